#pragma once
// Writing to a socket the peer has closed raises SIGPIPE on POSIX, which ends
// the process. Network code holds this guard around its transfers: the signal
// is blocked for the calling thread only and a pending one is discarded, so
// no process-wide disposition is changed (children keep the default).
namespace platform {

class SigPipeGuard {
public:
    SigPipeGuard();
    ~SigPipeGuard();
    SigPipeGuard(const SigPipeGuard&) = delete;
    SigPipeGuard& operator=(const SigPipeGuard&) = delete;

private:
    bool wasBlocked_ = false;
    bool wasPending_ = false;
};

} // namespace platform
