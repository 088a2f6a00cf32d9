/*
 * Reads process facts from /proc: stat fields, the executable link, status lines and the boot id.
 * ListProcesses takes a snapshot of every pid with its parent, group and executable. ProcessRef
 * pins one process through a pidfd so that waits and signals reach that process, not a later one
 * reusing its pid. OpenProcessTree combines the two: it maps parents to children from the
 * snapshot, then pins descendants breadth first, keeping a child only while it still names the
 * pinned parent and that parent has not ended.
 */
#include "framework/platform/Processes.h"

#include "framework/platform/SystemError.h"
#include "framework/platform/UniqueFd.h"
#include "framework/text/CaseFold.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <dirent.h>
#include <map>
#include <poll.h>
#include <sstream>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

namespace {

bool ParsePid(const char* s, int& pid) {
    if (*s == '\0')
        return false;
    long v = 0;
    for (; *s != '\0'; ++s) {
        // Rejects non-digits and names too long for int, e.g. "12345678901" fails at its eleventh
        // digit.
        if (*s < '0' || *s > '9' || v > INT_MAX / 10)
            return false;
        v = v * 10 + (*s - '0');
    }
    pid = static_cast<int>(v);
    return true;
}

std::string ReadExe(int pid) {
    char buf[PATH_MAX];
    const std::string link = "/proc/" + std::to_string(pid) + "/exe";
    const ssize_t n = ::readlink(link.c_str(), buf, sizeof buf);
    // A result that fills the whole buffer may be cut short, so it reads as no path.
    if (n <= 0 || static_cast<size_t>(n) >= sizeof buf)
        return {};
    std::string exe(buf, static_cast<size_t>(n));
    // A replaced binary still names the running program.
    constexpr std::string_view deleted = " (deleted)";
    if (exe.ends_with(deleted))
        exe.resize(exe.size() - deleted.size());
    return exe;
}

int ReadParentPid(int pid) {
    // -1 when the stat file cannot be read or parsed.
    const auto stat = ReadProcStat(pid);
    return stat ? stat->ppid : -1;
}

std::string_view FileNamePart(std::string_view s) {
    const auto i = s.find_last_of("/\\");
    return i == std::string_view::npos ? s : s.substr(i + 1);
}

std::string_view WithoutExe(std::string_view s) {
    // The suffix is matched case-insensitively and dropped only when a name remains, so "A.EXE"
    // becomes "A" but ".exe" stays.
    if (s.size() > 4 && text::SameTextAscii(s.substr(s.size() - 4), ".exe"))
        s.remove_suffix(4);
    return s;
}

} // namespace

std::optional<ProcStat> ReadProcStat(int pid) {
    std::string line;
    std::error_code ec;
    // A zero or negative pid never reaches the file system.
    if (pid <= 0 || !ReadFileBytes("/proc/" + std::to_string(pid) + "/stat", line, ec))
        return std::nullopt;
    // The command name in parentheses may hold blanks and ")": fields count
    // from the last ")". Then: state (3), ppid (4), pgrp (5) ... starttime (22).
    const auto close = line.rfind(')');
    if (close == std::string::npos)
        return std::nullopt;
    std::istringstream fields(line.substr(close + 1));
    ProcStat stat;
    if (!(fields >> stat.state >> stat.ppid >> stat.pgid))
        return std::nullopt;
    std::string skipped;
    // Discards the sixteen fields 6 to 21, so the next read is starttime; a line that is too short
    // fails that read.
    for (int n = 6; n < 22 && fields >> skipped; ++n) {
    }
    if (!(fields >> stat.startTime))
        return std::nullopt;
    return stat;
}

std::string SelfStatusField(const std::string& name) {
    std::string status;
    std::error_code ec;
    // A failed read leaves status empty, so the result is empty.
    ReadFileBytes("/proc/self/status", status, ec);
    std::istringstream in(status);
    std::string line;
    while (std::getline(in, line))
        if (line.starts_with(name))
            return line.substr(name.size());
    return {};
}

std::string BootId() {
    std::string id;
    std::error_code ec;
    if (!ReadFileBytes("/proc/sys/kernel/random/boot_id", id, ec))
        return {};
    while (!id.empty() && (id.back() == '\n' || id.back() == ' '))
        id.pop_back();
    return id;
}

ProcessIdentity IdentityOf(int pid) {
    const auto stat = ReadProcStat(pid);
    // Pairing pid with start time tells a reused pid apart; the identity is empty when stat is
    // unreadable.
    return stat ? ProcessIdentity{pid, stat->startTime} : ProcessIdentity{};
}

bool IsAlive(const ProcessIdentity& id) {
    const auto stat = ReadProcStat(id.pid);
    // A zombie counts as ended, and a different start time means the pid now belongs to another
    // process.
    return stat && stat->state != 'Z' && stat->startTime == id.startTime;
}

std::vector<ProcessEntry> ListProcesses() {
    DIR* dir = ::opendir("/proc");
    // Only failing to open /proc throws; processes that vanish mid-scan are skipped below.
    if (dir == nullptr)
        throw std::system_error(Errno(), "/proc");
    std::vector<ProcessEntry> out;
    while (dirent* e = ::readdir(dir)) {
        ProcessEntry p;
        if (!ParsePid(e->d_name, p.pid))
            continue;
        const auto stat = ReadProcStat(p.pid);
        if (!stat)
            continue; // ended meanwhile
        p.ppid = stat->ppid;
        p.pgid = stat->pgid;
        // Empty when the link cannot be read.
        p.exe = ReadExe(p.pid);
        out.push_back(std::move(p));
    }
    ::closedir(dir);
    return out;
}

bool SameExeName(const std::string& exePath, const std::string& name) {
    const std::string_view a = WithoutExe(FileNamePart(exePath));
    const std::string_view b = WithoutExe(FileNamePart(name));
    // Compares base names without ".exe": "/opt/a/gbak" matches "C:\x\GBAK.EXE". An empty
    // left-hand name never matches.
    return !a.empty() && text::SameTextAscii(a, b);
}

ProcessRef ProcessRef::Open(int pid, std::error_code& ec) {
    ProcessRef ref;
    // pid 1, non-positive pids and this process itself are refused.
    if (pid <= 1 || pid == ::getpid()) {
        ec = std::make_error_code(std::errc::operation_not_permitted);
        return ref;
    }
    const long fd = ::syscall(SYS_pidfd_open, pid, 0); // close-on-exec by definition
    if (fd < 0) {
        ec = Errno();
        return ref;
    }
    ec.clear();
    ref.pid_ = pid;
    ref.fd_.reset(static_cast<int>(fd));
    return ref;
}

bool ProcessRef::WaitEnd(std::chrono::milliseconds timeout) const {
    // A ref that was never opened counts as ended.
    if (!fd_)
        return true;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // The remaining time is recomputed on each pass so retries after EINTR keep the original
        // deadline; once past it, poll runs with 0 and only checks.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p{fd_.get(), POLLIN, 0};
        const int rc = ::poll(&p, 1, static_cast<int>(std::max<long long>(0, left.count())));
        // The pidfd becomes readable when the process exits.
        if (rc > 0)
            return true;
        if (rc == 0)
            return false;
        // Any poll error other than EINTR reports the process as not ended.
        if (errno != EINTR)
            return false;
    }
}

bool ProcessRef::Signal(int sig, std::error_code& ec) const {
    if (!fd_) {
        ec = std::make_error_code(std::errc::no_such_process);
        return false;
    }
    // Signalling through the pidfd cannot reach a process that reused the pid.
    if (::syscall(SYS_pidfd_send_signal, fd_.get(), sig, nullptr, 0) != 0) {
        ec = Errno();
        return false;
    }
    ec.clear();
    return true;
}

std::string ProcessRef::Exe() const {
    std::string exe = ReadExe(pid_);
    // The link is read before Ended() is asked, so a value read after the process ended is
    // dropped.
    return Ended() ? std::string() : exe;
}

int ProcessRef::ParentPid() const {
    const int ppid = ReadParentPid(pid_);
    return Ended() ? -1 : ppid;
}

std::vector<ProcessRef> OpenProcessTree(int pid, std::error_code& ec) {
    std::vector<ProcessRef> tree;
    ProcessRef root = ProcessRef::Open(pid, ec);
    if (!root)
        return tree;
    std::multimap<int, int> children;
    // ListProcesses throws if /proc cannot be opened.
    for (const ProcessEntry& p : ListProcesses())
        children.emplace(p.ppid, p.pid);
    tree.push_back(std::move(root));
    // Breadth first: a child is pinned only while its pinned parent is still its parent.
    for (size_t i = 0; i < tree.size(); ++i) {
        const int parent = tree[i].pid();
        const auto [from, to] = children.equal_range(parent);
        for (auto it = from; it != to; ++it) {
            std::error_code childEc;
            ProcessRef child = ProcessRef::Open(it->second, childEc);
            // The child is pinned first and its parent checked afterwards; this keeps only
            // children whose parent link held while both were pinned.
            if (child && child.ParentPid() == parent && !tree[i].Ended())
                tree.push_back(std::move(child));
        }
    }
    return tree;
}

} // namespace platform
