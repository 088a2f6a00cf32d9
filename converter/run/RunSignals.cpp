#include "converter/run/RunSignals.h"

#include "converter/run/TDBConvertor.h"
#include "framework/log/FuncsLog.h"
#include "framework/platform/TerminationSignals.h"

#include <mutex>

namespace runsignals {

namespace {

struct Current {
    std::mutex mutex;
    TDBConvertor* run = nullptr;
};

Current& State() {
    static Current current;
    return current;
}

} // namespace

bool Take(int sig) {
    Current& c = State();
    std::lock_guard lock(c.mutex);
    if (c.run == nullptr) {
        WriteLog("Info: runsignals.Take: Получен сигнал " + platform::SignalName(sig) + ", программа завершается");
        return false;
    }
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

} // namespace runsignals
