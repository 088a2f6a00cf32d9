/*
 * Runs a function in a forked child that has dropped to uid and gid 65534, and returns what the
 * child wrote to a pipe. The result is nullopt when the pipe or fork fails, when the child cannot
 * drop its ids, when nothing arrives within 60 seconds (the child is then killed), or when the
 * child exits with a status other than 0.
 */
#include "tests/support/AsNobody.h"

#include <csignal>
#include <grp.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

namespace {

constexpr uid_t kNobody = 65534;
constexpr int kHangGuardMs = 60000;

} // namespace

bool CanBecomeNobody() { return ::geteuid() == 0; }

std::optional<std::string> AnswerAsNobody(const std::function<std::string()>& fn) {
    int out[2];
    if (::pipe(out) != 0)
        return std::nullopt;
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The child holds none of the test's files: a socket it inherited
        // would be one of its own.
        ::close_range(3, static_cast<unsigned>(out[1]) - 1, 0);
        ::close_range(static_cast<unsigned>(out[1]) + 1, ~0U, 0);
        // Groups and gid are dropped before the uid, because once the uid is no longer root they
        // could not be changed.
        if (::setgroups(0, nullptr) != 0 || ::setresgid(kNobody, kNobody, kNobody) != 0 ||
            ::setresuid(kNobody, kNobody, kNobody) != 0)
            ::_exit(3);
        const std::string text = fn();
        (void)!::write(out[1], text.data(), text.size());
        ::_exit(0);
    }
    ::close(out[1]);
    std::string text;
    pollfd p{out[0], POLLIN, 0};
    // After the first data arrives, reading blocks until the child exits and its write end closes.
    if (pid > 0 && ::poll(&p, 1, kHangGuardMs) == 1) {
        char buf[1024];
        ssize_t n;
        while ((n = ::read(out[0], buf, sizeof buf)) > 0)
            text.append(buf, static_cast<size_t>(n));
    } else if (pid > 0) {
        ::kill(pid, SIGKILL);
    }
    ::close(out[0]);
    int status = 0;
    if (pid > 0)
        ::waitpid(pid, &status, 0);
    if (pid <= 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return text;
}

} // namespace testsupport
