#include "framework/platform/EventObject.h"

#include "framework/platform/SystemError.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <chrono>
#include <poll.h>
#include <sys/eventfd.h>
#include <system_error>
#include <unistd.h>

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

// poll for readability, retrying EINTR with the time that is left.
bool PollReadable(int fd, Clock::time_point deadline) {
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd p{fd, POLLIN, 0};
        const int n = ::poll(&p, 1, static_cast<int>(std::clamp<decltype(left)>(left, 0, INT_MAX)));
        if (n > 0)
            return true;
        if (n == 0 || errno != EINTR)
            return false;
    }
}

} // namespace

EventObject::EventObject(bool manualReset, bool initialState)
    : fd_(::eventfd(initialState ? 1 : 0, EFD_CLOEXEC | EFD_NONBLOCK)), manualReset_(manualReset) {
    if (!fd_)
        throw std::system_error(Errno(), "eventfd");
}

void EventObject::Set() noexcept {
    const uint64_t one = 1;
    // A full counter (2^64 - 2 sets without a reset) is signalled all the same.
    while (::write(fd_.get(), &one, sizeof one) < 0 && errno == EINTR) {
    }
}

void EventObject::Reset() noexcept {
    uint64_t count = 0;
    while (::read(fd_.get(), &count, sizeof count) < 0 && errno == EINTR) {
    }
}

bool EventObject::Wait(uint32_t timeoutMs) noexcept {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (!PollReadable(fd_.get(), deadline))
            return false;
        if (manualReset_)
            return true;
        // Two waiters may see one signal; the read decides which one takes it.
        uint64_t count = 0;
        if (::read(fd_.get(), &count, sizeof count) == sizeof count)
            return true;
        if (Clock::now() >= deadline)
            return false;
    }
}

bool EventObject::IsSet() const noexcept {
    pollfd p{fd_.get(), POLLIN, 0};
    return ::poll(&p, 1, 0) > 0;
}

} // namespace platform
