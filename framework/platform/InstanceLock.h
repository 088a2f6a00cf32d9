#pragma once
// A program instance held as a lock, next to the window title that Windows
// programs search for: the title's window may not exist yet (or there is no
// display at all), but two copies can never both hold the lock.
#include "framework/platform/UniqueFd.h"

#include <string>
#include <system_error>

namespace platform {

// "<machine root>/run/lock/<name>.lock" ("/" in the name becomes "_"). The
// machine root keeps one machine's programs apart from another's (every test
// has its own root); /run/lock is where the system keeps such locks.
std::string InstanceLockPath(const std::string& name);

// Takes the lock without waiting and holds it for as long as the returned fd
// lives (close-on-exec: started tools never inherit it). Held by another copy:
// an empty fd and ec = resource_unavailable_try_again; other errors as errno.
UniqueFd TryInstanceLock(const std::string& name, std::error_code& ec);

} // namespace platform
