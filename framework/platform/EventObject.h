#pragma once
// The Windows event object the timers' notifications set: signalled or not,
// set, reset and waited on from any thread. A manual-reset event stays
// signalled until Reset; an auto-reset one lets exactly one wait through and
// falls back to not signalled.
//
// POSIX keeps the state in an eventfd (a non-zero counter is "signalled"), so
// Set is one write from any thread without a lock or an allocation, and a
// waiter can poll it together with other descriptors.
#include "framework/platform/UniqueFd.h"

#include <cstdint>

namespace platform {

class EventObject {
public:
    // Throws std::system_error when the system gives no event.
    explicit EventObject(bool manualReset = false, bool initialState = false);

    void Set() noexcept;
    void Reset() noexcept;
    // True when the event was (or became) signalled within timeoutMs; an
    // auto-reset event is taken back by the wait that saw it.
    bool Wait(uint32_t timeoutMs) noexcept;
    bool IsSet() const noexcept;

    // The descriptor to poll for readability (signalled).
    int Handle() const { return fd_.get(); }

private:
    UniqueFd fd_;
    bool manualReset_;
};

} // namespace platform
