/*
 * Keeps a SIGPIPE raised by this thread's own pipe writes from reaching the process: the guard
 * blocks it for its scope, then on exit discards one raised meanwhile and restores the earlier
 * mask. A SIGPIPE already pending at entry is left alone.
 */
#include "framework/platform/SigPipe.h"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <pthread.h>

namespace platform {

namespace {
sigset_t PipeSet() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    return set;
}
} // namespace

SigPipeGuard::SigPipeGuard() {
    const sigset_t set = PipeSet();
    sigset_t old;
    pthread_sigmask(SIG_BLOCK, &set, &old);
    wasBlocked_ = sigismember(&old, SIGPIPE) == 1;
    sigset_t pending;
    sigpending(&pending);
    wasPending_ = sigismember(&pending, SIGPIPE) == 1;
}

SigPipeGuard::~SigPipeGuard() {
    const sigset_t set = PipeSet();
    if (!wasPending_) {
        // Consume the SIGPIPE our own writes raised while it was blocked.
        const timespec zero{0, 0};
        int rc;
        do {
            rc = sigtimedwait(&set, nullptr, &zero);
        } while (rc < 0 && errno == EINTR);
    }
    if (!wasBlocked_)
        pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

} // namespace platform
