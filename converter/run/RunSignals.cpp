/*
 * Keeps one process-wide record, guarded by a mutex, of the run and the wait currently registered.
 * RunScope and WaitScope fill their slot for their own lifetime and clear it in their destructors.
 * Take, the handler for termination signals, decides by those slots: a wait with no run is ended,
 * a run is cancelled once, and with neither registered the program is left to end.
 */
#include "converter/run/RunSignals.h"

#include "converter/run/TDBConvertor.h"
#include "framework/log/FuncsLog.h"
#include "framework/platform/TerminationSignals.h"

#include <algorithm>
#include <cstdint>
#include <mutex>

namespace runsignals {

namespace {

struct Current {
    std::mutex mutex;
    TDBConvertor* run = nullptr;
    WaitScope* wait = nullptr;
};

Current& State() {
    static Current current;
    return current;
}

} // namespace

// The wait is acted on only while no run is registered, so once a run has begun, signals go to the
// run.
bool Take(int sig) {
    Current& c = State();
    std::lock_guard lock(c.mutex);
    if (c.run == nullptr && c.wait != nullptr) {
        int none = 0;
        // compare_exchange keeps only the first signal and logs only that one, but the event is
        // set on every signal.
        if (c.wait->signal_.compare_exchange_strong(none, sig))
            WriteLog("Info: runsignals.Take: Получен сигнал " + platform::SignalName(sig) +
                     " во время ожидания перед операцией: операция не начинается");
        c.wait->ended_.Set();
        return true;
    }
    if (c.run == nullptr) {
        WriteLog("Info: runsignals.Take: Получен сигнал " + platform::SignalName(sig) + ", программа завершается");
        return false;
    }
    // A nonzero CancelSignal means the run was already cancelled, so a repeated signal is only
    // logged.
    if (c.run->CancelSignal() != 0) {
        WriteLog("Warning: runsignals.Take: Повторный сигнал " + platform::SignalName(sig) +
                 ": операция уже прервана и завершается восстановлением БД");
        return true;
    }
    c.run->Cancel(sig);
    return true;
}

RunScope::RunScope(TDBConvertor& run) {
    Current& c = State();
    std::lock_guard lock(c.mutex);
    c.run = &run;
}

RunScope::~RunScope() {
    Current& c = State();
    std::lock_guard lock(c.mutex);
    c.run = nullptr;
}

WaitScope::WaitScope() {
    Current& c = State();
    std::lock_guard lock(c.mutex);
    c.wait = this;
}

WaitScope::~WaitScope() {
    Current& c = State();
    std::lock_guard lock(c.mutex);
    c.wait = nullptr;
}

// Negative times become 0 and overlong ones become UINT32_MAX. Wait returns true once the event is
// set, and that turns into false here.
bool WaitScope::Sleep(std::chrono::milliseconds time) {
    // The longest delay of "timeout" fits the event's wait.
    return !ended_.Wait(static_cast<uint32_t>(std::clamp<int64_t>(time.count(), 0, UINT32_MAX)));
}

} // namespace runsignals
