/*
 * Handles SIGTERM, SIGINT and SIGHUP on a dedicated thread. The signals are blocked so they stay
 * pending, a signalfd reads them, and an eventfd wakes the thread when it must stop. A handler
 * receives each signal number and returns whether it took the signal. If it declines or throws,
 * the process ends through that signal's default action. The signals must be blocked in every
 * thread for the descriptor to see them; new threads inherit the mask of the thread that creates
 * them.
 */
#include "framework/platform/TerminationSignals.h"

#include "framework/platform/SystemError.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <system_error>
#include <unistd.h>

namespace platform {

namespace {

sigset_t TerminationSet() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        sigaddset(&set, sig);
    return set;
}

} // namespace

void BlockTerminationSignals() {
    const sigset_t set = TerminationSet();
    // This affects only the calling thread's mask and threads it creates afterwards.
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void UnblockTerminationSignals() {
    const sigset_t set = TerminationSet();
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

std::string SignalName(int sig) {
    switch (sig) {
    case SIGTERM:
        return "SIGTERM";
    case SIGINT:
        return "SIGINT";
    case SIGHUP:
        return "SIGHUP";
    default:
        // Any other signal is named by number, for example "signal 10".
        return "signal " + std::to_string(sig);
    }
}

TerminationSignalThread::TerminationSignalThread(Handler handler) : handler_(std::move(handler)) {
    const sigset_t set = TerminationSet();
    // Passing -1 creates a new descriptor reading the pending signals of the set.
    signalFd_.reset(::signalfd(-1, &set, SFD_CLOEXEC));
    if (!signalFd_)
        throw std::system_error(Errno(), "signalfd");
    stopFd_.reset(::eventfd(0, EFD_CLOEXEC));
    if (!stopFd_)
        throw std::system_error(Errno(), "eventfd");
    // The thread starts last, so a throw above leaves no thread that the destructor would have to
    // join.
    thread_ = std::thread([this] { Loop(); });
}

TerminationSignalThread::~TerminationSignalThread() {
    const uint64_t one = 1;
    // An eventfd takes an 8-byte count; the write is retried while a signal interrupts it.
    while (::write(stopFd_.get(), &one, sizeof one) < 0 && errno == EINTR) {
    }
    thread_.join();
}

void TerminationSignalThread::Loop() {
    for (;;) {
        pollfd fds[2] = {{signalFd_.get(), POLLIN, 0}, {stopFd_.get(), POLLIN, 0}};
        // With no timeout, the thread waits until a signal arrives or a stop is requested.
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // Stop is checked before any signal is read, so a signal pending at shutdown is left
        // unhandled.
        if ((fds[1].revents & POLLIN) != 0)
            return;
        signalfd_siginfo info{};
        const ssize_t n = ::read(signalFd_.get(), &info, sizeof info);
        // A short or failed read is skipped and the loop polls again.
        if (n != static_cast<ssize_t>(sizeof info))
            continue;
        const int sig = static_cast<int>(info.ssi_signo);
        bool taken = false;
        try {
            taken = handler_ && handler_(sig);
        } catch (...) {
            taken = false; // a handler that fails must not keep the program alive against the request
        }
        if (!taken)
            EndBySignal(sig);
    }
}

// Restores the default action, unblocks the signal in this thread and raises it here. If control
// somehow returns, the exit status is 128 plus the number, for example 143 for SIGTERM (15).
void EndBySignal(int sig) {
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(sig, &dfl, nullptr);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, sig);
    // Raised at this thread with the signal unblocked here: the default action
    // ends the whole process at once.
    pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
    ::pthread_kill(::pthread_self(), sig);
    std::_Exit(128 + sig); // not reached
}

} // namespace platform
