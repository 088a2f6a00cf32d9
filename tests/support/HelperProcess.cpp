/*
 * Starts a child program with its standard output tied to a pipe, then lets a test wait for lines
 * the child prints or for its exit. The constructor keeps the pipe's read end in out_ and maps the
 * write end to the child's descriptor 1. WaitLine keeps everything it reads in buffered_, so text
 * read while waiting for one line is still there for later waits. WaitReady is WaitLine for
 * "ready", and WaitExit defers to the child process object.
 */
#include "tests/support/HelperProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <unistd.h>

namespace testsupport {

std::string TestHelperPath() { return DBC_TESTHELPER; }

HelperProcess::HelperProcess(std::vector<std::string> argv, std::vector<std::string> env) {
    int fds[2];
    // O_CLOEXEC closes both pipe descriptors on exec, so a spawned program gets the write end only
    // through the mapping to descriptor 1 below.
    if (::pipe2(fds, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe2");
    out_.reset(fds[0]);
    platform::UniqueFd writeEnd(fds[1]);
    platform::SpawnRequest request;
    request.argv = std::move(argv);
    request.env = std::move(env);
    request.fds = {{writeEnd.get(), 1}};
    std::error_code ec;
    child_ = platform::Spawn(request, ec);
    if (!child_)
        throw std::runtime_error("cannot start " + request.argv.at(0) + ": " + ec.message());
}

HelperProcess HelperProcess::Helper(const std::string& mode, std::vector<std::string> args,
                                    std::vector<std::string> env) {
    args.insert(args.begin(), {TestHelperPath(), mode});
    return HelperProcess(std::move(args), std::move(env));
}

bool HelperProcess::WaitReady(std::chrono::milliseconds timeout) { return WaitLine("ready", timeout); }

bool HelperProcess::WaitLine(const std::string& line, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // The search is for the text followed by a newline anywhere in the buffer. The buffer is never
    // trimmed, so a line seen earlier makes a later wait for it return true at once.
    while (buffered_.find(line + "\n") == std::string::npos) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd p{out_.get(), POLLIN, 0};
        // A poll time-out or an interrupted poll goes back to the top, which recomputes the time
        // left and returns false once it is gone.
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0)
            continue;
        char buf[256];
        const ssize_t n = ::read(out_.get(), buf, sizeof buf);
        // A read of 0 means every writer closed the pipe.
        if (n <= 0)
            return false; // ended without being ready
        buffered_.append(buf, static_cast<size_t>(n));
    }
    return true;
}

std::optional<int> HelperProcess::WaitExit(std::chrono::milliseconds timeout) {
    if (!child_.WaitFor(timeout))
        return std::nullopt;
    return child_.ExitStatus();
}

} // namespace testsupport
