/*
 * Starts child processes with posix_spawnp and holds each one through a pidfd, so it is signalled
 * and waited on by identity rather than by a pid that could be reused. WaitFor and Wait record the
 * status with WNOWAIT and leave the zombie; Release, run on move-assignment and destruction, kills
 * and reaps it. RunWithInput builds on these to feed a child's stdin and collect its stdout and
 * stderr under one deadline, and the environment helpers shape what a child inherits.
 */
#include "framework/platform/Spawn.h"

#include "framework/platform/SigPipe.h"
#include "framework/platform/SystemError.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string_view>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

#ifndef P_PIDFD
#define P_PIDFD 3
#endif

namespace platform {

namespace {

std::vector<std::string> InheritedEnvironment() {
    std::vector<std::string> env;
    for (char** e = environ; e != nullptr && *e != nullptr; ++e)
        env.emplace_back(*e);
    return env;
}

// The pointers point into strings and stay valid only while that vector lives unchanged; the
// trailing nullptr ends the array as posix_spawn expects.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (auto& s : strings)
        out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

// A normal exit gives its exit code; any other end gives 128 plus the signal number, e.g. 137 for
// a child killed by SIGKILL.
int StatusOf(const siginfo_t& info) {
    return info.si_code == CLD_EXITED ? info.si_status : 128 + info.si_status;
}

struct FileActions {
    posix_spawn_file_actions_t actions;
    FileActions() { posix_spawn_file_actions_init(&actions); }
    ~FileActions() { posix_spawn_file_actions_destroy(&actions); }
};

struct Attributes {
    posix_spawnattr_t attr;
    Attributes() { posix_spawnattr_init(&attr); }
    ~Attributes() { posix_spawnattr_destroy(&attr); }
};

} // namespace

ChildProcess& ChildProcess::operator=(ChildProcess&& o) noexcept {
    if (this != &o) {
        Release();
        pid_ = o.pid_;
        ownGroup_ = o.ownGroup_;
        pidfd_ = std::move(o.pidfd_);
        status_ = o.status_;
    }
    return *this;
}

ChildProcess::~ChildProcess() { Release(); }

// Nothing is done without a pidfd. Otherwise the child is killed, then waitid without WNOWAIT
// blocks until it ends and reaps it, so the pid and group id are given up only here.
void ChildProcess::Release() {
    if (!pidfd_)
        return;
    Kill();
    siginfo_t info{};
    while (::waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(pidfd_.get()), &info, WEXITED) != 0 &&
           errno == EINTR) {
    }
    pidfd_.reset();
}

// True at once if a status is already held or there is no child. A pidfd turns readable when its
// process ends; a timeout or poll error gives false.
bool ChildProcess::WaitFor(std::chrono::milliseconds timeout) {
    if (status_ || !pidfd_)
        return true;
    pollfd p{pidfd_.get(), POLLIN, 0};
    int rc;
    do {
        rc = ::poll(&p, 1, static_cast<int>(timeout.count()));
    } while (rc < 0 && errno == EINTR);
    return rc > 0 && Collect();
}

int ChildProcess::Wait() {
    if (!status_ && pidfd_)
        Collect();
    return status_.value_or(-1);
}

// Blocks until the child has ended. WNOWAIT keeps the zombie: the pid and the
// group id stay ours until Release reaps it.
bool ChildProcess::Collect() {
    siginfo_t info{};
    int w;
    do {
        w = ::waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(pidfd_.get()), &info, WEXITED | WNOWAIT);
    } while (w != 0 && errno == EINTR);
    if (w != 0)
        return false;
    status_ = StatusOf(info);
    return true;
}

// Without its own group, a child whose status is already collected has ended, so no signal is
// sent; pidfd_send_signal reaches only the process the pidfd refers to.
void ChildProcess::Kill() {
    if (!pidfd_)
        return;
    // The leader is not reaped before Release, so the group id cannot belong to
    // anyone else; a group whose leader has ended may still have members.
    if (ownGroup_)
        ::kill(-pid_, SIGKILL);
    else if (!status_)
        ::syscall(SYS_pidfd_send_signal, pidfd_.get(), SIGKILL, nullptr, 0);
}

ChildProcess Spawn(const SpawnRequest& request, std::error_code& ec) {
    ChildProcess child;
    if (request.argv.empty() || request.argv[0].empty()) {
        ec = std::make_error_code(std::errc::invalid_argument);
        return child;
    }
    FileActions fa;
    if (request.stdinNull)
        posix_spawn_file_actions_addopen(&fa.actions, 0, "/dev/null", O_RDONLY, 0);
    // Each passed fd goes through a high close-on-exec copy first, so dup2 onto
    // the child's number never meets an fd of the same number (where it would
    // be a no-op that leaves close-on-exec set).
    std::vector<UniqueFd> copies;
    for (const auto& [ours, theirs] : request.fds) {
        // The copies are close-on-exec, so the child keeps only its dup2 targets, and copies holds
        // them until Spawn returns.
        const int copy = ::fcntl(ours, F_DUPFD_CLOEXEC, 100);
        if (copy < 0) {
            ec = Errno();
            return child;
        }
        copies.emplace_back(copy);
        posix_spawn_file_actions_adddup2(&fa.actions, copy, theirs);
    }

    Attributes at;
    short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&at.attr, &all); // no ignored SIGPIPE or SIGTERM passed on
    posix_spawnattr_setsigmask(&at.attr, &none);
    if (request.newProcessGroup) {
        flags |= POSIX_SPAWN_SETPGROUP;
        // Group 0 makes the child's pid its group id, which Kill later signals as -pid_.
        posix_spawnattr_setpgroup(&at.attr, 0);
    }
    posix_spawnattr_setflags(&at.attr, flags);

    std::vector<std::string> argv = request.argv;
    std::vector<std::string> env =
        MergeEnvironment(DropEnvironment(InheritedEnvironment(), request.envDropPrefixes), request.env);
    std::vector<char*> argvp = Pointers(argv);
    std::vector<char*> envp = Pointers(env);
    pid_t pid = 0;
    const int rc = ::posix_spawnp(&pid, argv[0].c_str(), &fa.actions, &at.attr, argvp.data(), envp.data());
    if (rc != 0) {
        ec = std::error_code(rc, std::generic_category());
        return child;
    }
    // Our unreaped child: its pid cannot be taken by another process before pidfd_open.
    const long fd = ::syscall(SYS_pidfd_open, pid, 0);
    // A child that cannot be tracked is killed and reaped here rather than left running.
    if (fd < 0) {
        ec = Errno();
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        return child;
    }
    child.pid_ = pid;
    child.ownGroup_ = request.newProcessGroup;
    child.pidfd_.reset(static_cast<int>(fd));
    ec.clear();
    return child;
}

// Returns the status as Wait gives it, or -1 with ec set on a pipe, spawn or poll error or on
// timeout; stdout and stderr share one pipe, capped together at kRunOutputLimit bytes.
int RunWithInput(const SpawnRequest& request, const std::string& input, std::string& output,
                 std::chrono::milliseconds timeout, std::error_code& ec) {
    output.clear();
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0) {
        ec = Errno();
        return -1;
    }
    UniqueFd inRead(in[0]), inWrite(in[1]);
    if (::pipe2(out, O_CLOEXEC) != 0) {
        ec = Errno();
        return -1;
    }
    UniqueFd outRead(out[0]), outWrite(out[1]);
    SpawnRequest withPipes = request;
    withPipes.stdinNull = false;
    withPipes.fds.insert(withPipes.fds.end(), {{inRead.get(), 0}, {outWrite.get(), 1}, {outWrite.get(), 2}});
    ChildProcess child = Spawn(withPipes, ec);
    // The output pipe reaches end-of-file only once every write end is closed, and a write to the
    // input pipe fails only once no read end is left, so our copies of the child's ends close
    // here.
    inRead.reset();
    outWrite.reset();
    if (!child)
        return -1;

    // Input and output go on together in one poll loop: a child that answers
    // before it has read everything never blocks against us. A child that
    // ends without reading its input raises no SIGPIPE here.
    const SigPipeGuard noSigPipe;
    ::fcntl(inWrite.get(), F_SETFL, O_NONBLOCK);
    size_t written = 0;
    // Empty input closes stdin at once so the child sees end-of-file.
    if (input.empty())
        inWrite.reset();
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    auto remaining = [&] {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        return std::max<std::chrono::milliseconds>(left, std::chrono::milliseconds(0));
    };
    char buf[4096];
    while (outRead) {
        pollfd fds[2] = {{outRead.get(), POLLIN, 0}, {inWrite.get(), POLLOUT, 0}};
        const nfds_t count = inWrite ? 2 : 1;
        const auto left = remaining();
        // Returning ends the child: its destructor kills and reaps it.
        if (left.count() == 0) {
            ec = std::make_error_code(std::errc::timed_out);
            return -1;
        }
        const int rc = ::poll(fds, count, static_cast<int>(left.count()));
        if (rc < 0 && errno == EINTR)
            continue;
        if (rc < 0) {
            ec = Errno();
            return -1;
        }
        if (fds[0].revents != 0) {
            const ssize_t n = ::read(outRead.get(), buf, sizeof buf);
            // Past the limit, data is still read and dropped so the child never blocks on a full
            // pipe; e.g. with 10 bytes of room left, a 100-byte read keeps 10.
            if (n > 0 && output.size() < kRunOutputLimit)
                output.append(buf, std::min(static_cast<size_t>(n), kRunOutputLimit - output.size()));
            else if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN))
                outRead.reset();
        }
        if (count == 2 && fds[1].revents != 0) {
            // An error or hang-up without POLLOUT: the child reads no more.
            bool done = (fds[1].revents & POLLOUT) == 0;
            if (!done) {
                // The descriptor is non-blocking, so a full pipe gives EAGAIN or a short write
                // instead of stalling the loop.
                const ssize_t n = ::write(inWrite.get(), input.data() + written, input.size() - written);
                if (n > 0)
                    written += static_cast<size_t>(n);
                else if (n < 0 && errno != EINTR && errno != EAGAIN)
                    done = true;
                done = done || written == input.size();
            }
            if (done)
                inWrite.reset();
        }
    }
    // Output ended first: any unsent input is dropped so the child is not left waiting on it.
    inWrite.reset();
    if (!child.WaitFor(remaining())) {
        ec = std::make_error_code(std::errc::timed_out);
        return -1;
    }
    ec.clear();
    return child.Wait();
}

// An entry's name is the text before its first '=', or the whole entry without one; a name
// starting with any prefix is removed, and an empty prefix removes every entry.
std::vector<std::string> DropEnvironment(std::vector<std::string> base, const std::vector<std::string>& prefixes) {
    std::erase_if(base, [&](const std::string& entry) {
        const std::string_view name = std::string_view(entry).substr(0, entry.find('='));
        return std::any_of(prefixes.begin(), prefixes.end(),
                           [&](const std::string& prefix) { return name.starts_with(prefix); });
    });
    return base;
}

// Each override removes every base entry with the same name, compared exactly, and is appended;
// e.g. base {A=1, B=2} with {A=3} gives {B=2, A=3}, and of two overrides for one name the later
// wins.
std::vector<std::string> MergeEnvironment(std::vector<std::string> base, const std::vector<std::string>& overrides) {
    auto nameOf = [](const std::string& entry) { return std::string_view(entry).substr(0, entry.find('=')); };
    for (const std::string& entry : overrides) {
        std::erase_if(base, [&](const std::string& e) { return nameOf(e) == nameOf(entry); });
        base.push_back(entry);
    }
    return base;
}

} // namespace platform
