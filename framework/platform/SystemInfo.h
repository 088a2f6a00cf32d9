#pragma once
// Small facts of the machine that Windows keeps in version resources and the
// socket library.
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// The "FileVersion" text of a file. Windows reads the version resource; on
// POSIX a file carries its version in a sidecar "<file>.version" (one line),
// which the kit builder writes for the Firebird binaries. Empty when none.
std::string FileVersion_sys(const std::string& path);

// Addresses the machine's own host name resolves to, joined by ",".
std::string LocalAddressList_sys();

// Administrator rights: the effective user is root, or the process holds
// both CAP_KILL and CAP_SYS_PTRACE (what the Windows debug privilege gives:
// opening and ending any process).
bool IsAdministrator_sys();

// The effective user is root (Windows has no such user: false there).
bool IsRootUser_sys();

// The arguments of the running process (/proc/self/cmdline), executable first.
std::vector<std::string> CommandLineArgs_sys();

// Installed physical memory in bytes; 0 when unknown.
int64_t PhysicalMemoryBytes_sys();

} // namespace platform
