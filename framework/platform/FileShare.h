#pragma once
// Windows opens files with share modes; the program relies on "opened without
// sharing" to tell a busy file (a log another process writes, a database a
// server holds). On POSIX the equivalent is an advisory flock: Firebird holds
// one on every open database, and our own exclusive opens take one too.
#include "framework/platform/UniqueFd.h"

#include <string>
#include <system_error>

namespace platform {

// flock(op), waiting for the lock, retrying EINTR.
bool Flock(int fd, int op, std::error_code& ec);
// flock(op | LOCK_NB), retrying EINTR. Held by another open file description:
// ec is std::errc::resource_unavailable_try_again.
bool TryFlock(int fd, int op, std::error_code& ec);

// Opens and takes an exclusive flock without waiting. When another open file
// description holds a lock, ec is std::errc::resource_unavailable_try_again.
UniqueFd OpenExclusive(const std::string& path, int flags, int mode, std::error_code& ec);

// True when some other open file description holds a lock on the file
// (Firebird's on an attached database). A missing file is not held.
bool FileHeldByOther(const std::string& path);

} // namespace platform
