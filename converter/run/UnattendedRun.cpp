/*
 * Runs the unattended path in a fixed order. It first refuses the run when any parameter value
 * could not be read. It then waits out the "timeout" delay and waits for the blocking windows'
 * programs to end, and a termination signal cuts either wait short. Last it makes one conversion
 * run. Every refusal is logged and returns kExitRunFailed, and only a conversion that reports
 * success returns kExitOk. Both waits share one WaitScope, so a signal caught during the delay
 * also skips the window wait.
 */
#include "converter/run/UnattendedRun.h"

#include "converter/role/TParam.h"
#include "converter/role/TParamValues.h"
#include "converter/run/RunSignals.h"
#include "converter/run/TDBConvertor.h"
#include "framework/log/FuncsLog.h"
#include "framework/platform/TerminationSignals.h"
#include "framework/system/T_Appl.h"
#include "framework/text/Escape.h"

namespace unattended {

namespace {

constexpr const char* kProc = "unattended.Run";

// The waits before the run, each ended early by a termination signal; False
// when one came (logged).
bool WaitBeforeRun(const TParam& param, const Options& options) {
    runsignals::WaitScope waits;
    // When Delay yields no value the delay is 0 s, and the delay step is skipped.
    const std::chrono::seconds delay = paramvalues::Delay(param.timeout()).value_or(std::chrono::seconds(0));
    // WaitFinish is handed the scope's own sleep, so a signal during the window wait also ends it
    // early and shows up in waits.Signal().
    const auto sleep = [&waits](std::chrono::milliseconds time) { return waits.Sleep(time); };
    if (delay.count() > 0) {
        WriteLog("Info: " + std::string(kProc) + ": Задержка перед операцией " + std::to_string(delay.count()) +
                 " с (параметр timeout)");
        sleep(delay);
    }
    // The window wait runs only if no signal came during the delay; the signal is checked again
    // afterwards because WaitFinish sleeps through the same scope.
    if (waits.Signal() == 0)
        T_Appl::WaitFinish(BlockingWindowTitles(), options.waitFinishMs, sleep);
    if (waits.Signal() == 0)
        return true;
    WriteLog("Error: " + std::string(kProc) + ": Операция не начата: ожидание перед ней прервано сигналом " +
             platform::SignalName(waits.Signal()));
    return false;
}

} // namespace

const std::vector<std::string>& BlockingWindowTitles() {
    static const std::vector<std::string> titles = {"Репликация (Прием)", "Репликация (Отправка)",
                                                    "Тован.Обновление"};
    return titles;
}

std::string RefusalOfValues(const TParam& param) {
    std::string text;
    // Each refused value becomes one line with the value (flattened by OneLine), the parameter's
    // name, where it was given and why it failed.
    for (const R_ParRefused& r : param.RefusedValues())
        text += "Значение \"" + text::OneLine(r.cVal) + "\" параметра " + r.cName + " (" + param.OriginText(r.origin) +
                ") не читается: " + r.cWhy + ". \r\n";
    // When nothing was refused the empty text comes back, which Run takes as leave to go on;
    // otherwise the lines are framed by the refusal head and the request to fix the value.
    return text.empty() ? text : "Операция не начата. \r\n" + text + "Исправьте значение и повторите запуск. \r\n";
}

int Run(const TParam& param, const Options& options) {
    // Read another way, such a value would run an operation nobody asked for.
    if (const std::string refusal = RefusalOfValues(param); !refusal.empty()) {
        WriteLog("Error: " + std::string(kProc) + ": " + refusal);
        return kExitRunFailed;
    }
    if (!WaitBeforeRun(param, options))
        return kExitRunFailed;
    return TDBConvertor::RunDoDBConvert() ? kExitOk : kExitRunFailed;
}

} // namespace unattended
