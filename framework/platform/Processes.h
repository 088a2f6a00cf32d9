#pragma once
// Other processes of the machine: found through /proc, acted on through a
// pidfd. A pid is looked up, pinned by its pidfd, and its identity (parent,
// executable) read again after pinning, so a pid that was reused in between is
// never signalled. pid 0, 1 and our own pid are never opened.
#include "framework/platform/UniqueFd.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace platform {

struct ProcessEntry {
    int pid = 0;
    int ppid = 0;
    int pgid = 0; // the process group
    // Target of /proc/<pid>/exe; empty when it cannot be read (kernel threads,
    // zombies, other users' processes without the right to look).
    std::string exe;
};

// What /proc/<pid>/stat tells of a process; nullopt when there is none.
struct ProcStat {
    char state = 0;         // "R", "S", "Z" (ended, not yet reaped) ...
    int ppid = 0;
    int pgid = 0;
    uint64_t startTime = 0; // clock ticks after boot
};
std::optional<ProcStat> ReadProcStat(int pid);

// The text after a "Name:" line's name in /proc/self/status ("TracerPid:",
// "CapEff:"); empty when there is no such line.
std::string SelfStatusField(const std::string& name);

// The kernel's id of this boot: start times (ticks after boot) and process
// ids of another boot mean nothing. Empty when it cannot be read.
std::string BootId();

// A process as it was seen: a pid alone may name another process later.
struct ProcessIdentity {
    int pid = 0;
    uint64_t startTime = 0; // clock ticks after boot, field 22 of /proc/<pid>/stat
};
// The identity of a process (pid 0 when there is none).
ProcessIdentity IdentityOf(int pid);
// The process still runs (a zombie has ended) and is the one that was seen.
bool IsAlive(const ProcessIdentity& id);

// Every process in /proc. Throws std::system_error when /proc cannot be read.
std::vector<ProcessEntry> ListProcesses();

// Executable names compare by their file-name part ("/" or "\" ends the
// folder), without a final ".exe", ignoring the case of Latin letters: a
// Windows name "C:\x\GBAK.EXE" matches the Linux program /usr/bin/gbak.
bool SameExeName(const std::string& exePath, const std::string& name);

// A process pinned by a pidfd, opened once.
class ProcessRef {
public:
    ProcessRef() = default;
    // Refuses pid <= 1 and our own pid (operation_not_permitted); a missing
    // process gives no_such_process.
    static ProcessRef Open(int pid, std::error_code& ec);

    int pid() const { return pid_; }
    explicit operator bool() const { return static_cast<bool>(fd_); }

    bool Ended() const { return WaitEnd(std::chrono::milliseconds(0)); }
    // True once the process has ended (a zombie has ended); waits at most timeout.
    bool WaitEnd(std::chrono::milliseconds timeout) const;
    bool Signal(int sig, std::error_code& ec) const;
    // Read while the pidfd shows the process alive, so they belong to it.
    // Empty / -1 once it has ended.
    std::string Exe() const;
    int ParentPid() const;

private:
    int pid_ = 0;
    UniqueFd fd_;
};

// The process and every process below it, each pinned, the root first.
// Children are checked against their parent after pinning. ec is set (and the
// list empty) when the root cannot be opened.
std::vector<ProcessRef> OpenProcessTree(int pid, std::error_code& ec);

} // namespace platform
