#pragma once
// Starting child processes. A child is owned by a ChildProcess: it is reaped
// there and nowhere else, so its pid (and its process group's id) cannot be
// reused while the handle lives, and killing the group is always safe.
#include "framework/platform/UniqueFd.h"

#include <chrono>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace platform {

struct SpawnRequest {
    std::vector<std::string> argv;       // argv[0] without "/" is looked up in PATH
    std::vector<std::string> env;        // "NAME=value", set over the inherited environment
    std::vector<std::string> envDropPrefixes; // inherited variables whose names begin so are not passed on
    std::vector<std::pair<int, int>> fds; // {our fd, the child's fd}: passed on under that number
    bool newProcessGroup = true;          // the child leads a group of its own
    bool stdinNull = true;                // stdin is /dev/null; stdout and stderr are inherited
};

class ChildProcess {
public:
    ChildProcess() = default;
    ChildProcess(ChildProcess&&) noexcept = default;
    ChildProcess& operator=(ChildProcess&& o) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    // Kills what is left of the child's group (or the child) and reaps it.
    ~ChildProcess();

    explicit operator bool() const { return static_cast<bool>(pidfd_); }
    int pid() const { return pid_; }

    bool Running() { return !WaitFor(std::chrono::milliseconds(0)); }
    // True once the child has ended; waits at most timeout.
    bool WaitFor(std::chrono::milliseconds timeout);
    // Blocks until the child has ended; its exit status.
    int Wait();
    // Exit code, or 128 + signal number as the shell reports it; none while running.
    std::optional<int> ExitStatus() const { return status_; }
    // SIGKILL to the child's group (or to the child when it has none of its own).
    void Kill();

private:
    friend ChildProcess Spawn(const SpawnRequest&, std::error_code&);
    void Release();
    bool Collect();

    int pid_ = 0;
    bool ownGroup_ = false;
    UniqueFd pidfd_;
    std::optional<int> status_;
};

ChildProcess Spawn(const SpawnRequest& request, std::error_code& ec);

// Runs the request to its end with `input` on the child's stdin (for what
// must never be on a command line or in a file) and stdout and stderr
// together in `output` (the first kRunOutputLimit bytes; the rest is read and
// dropped). request.stdinNull is ignored. The exit status; -1 with ec set
// when the child could not be started, or did not end within `timeout`
// (std::errc::timed_out; its group is killed then).
int RunWithInput(const SpawnRequest& request, const std::string& input, std::string& output,
                 std::chrono::milliseconds timeout, std::error_code& ec);
inline constexpr size_t kRunOutputLimit = 1 << 20;

// base with each "NAME=value" of overrides set over it in turn: an entry of
// that name goes, the override is appended.
std::vector<std::string> MergeEnvironment(std::vector<std::string> base, const std::vector<std::string>& overrides);
// base without the entries whose names begin with one of prefixes.
std::vector<std::string> DropEnvironment(std::vector<std::string> base, const std::vector<std::string>& prefixes);

} // namespace platform
