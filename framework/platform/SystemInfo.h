#pragma once
// Small facts of the machine that Windows keeps in version resources and the
// socket library.
#include <string>

namespace platform {

// The "FileVersion" text of a file. Windows reads the version resource; on
// POSIX a file carries its version in a sidecar "<file>.version" (one line),
// which the kit builder writes for the Firebird binaries. Empty when none.
std::string FileVersion_sys(const std::string& path);

// Addresses the machine's own host name resolves to, joined by ",".
std::string LocalAddressList_sys();

} // namespace platform
