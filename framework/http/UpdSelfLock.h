#pragma once
// One self-update of a program file at a time: an exclusive flock on its lock
// file ("<name>.updlock" beside it), taken once an update is found needed and
// held until the new file is in place and its restart command has started;
// the command that copies the file in after the updater's end inherits the
// lock and holds it until then. A second updater of the same file waits for
// it and then looks again (the file is current by then), or skips the update
// when the wait runs out. The file is never removed: a third updater could
// otherwise lock a new file while the second still holds the old one.
#include "framework/platform/UniqueFd.h"

#include <chrono>
#include <string>
#include <system_error>

// Opens the lock file (made when missing) and takes the lock, waiting at most
// `wait`; held while the returned descriptor lives (close-on-exec). Still held
// by another after the wait: an empty fd and ec = resource_unavailable_try_again;
// a file that cannot be opened: ec as errno.
platform::UniqueFd TakeUpdSelfLock(const std::string& lockFile, std::chrono::milliseconds wait, std::error_code& ec);
