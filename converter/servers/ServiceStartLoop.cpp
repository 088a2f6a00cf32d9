/*
 * Starts a service with retries and says in Russian why it is not running. StartUntilRunning asks
 * the manager for a start, classifies any refusal, waits in Settled while the state is pending,
 * and stops at running, gone, ended at once, or refused for good, pausing between tries through
 * the options' hook or a sleep. RefusalText and NotRunningText word the result for the user; the
 * system's own error text goes only to the log and, as the last one seen, onto the returned
 * record.
 */
#include "converter/servers/ServiceStartLoop.h"

#include "framework/log/FuncsLog.h"
#include "framework/platform/SystemError.h"
#include "framework/system/T_Service.h"
#include "framework/text/Escape.h"
#include "framework/text/TextUtils.h"

#include <algorithm>
#include <thread>

namespace servicestart {

namespace {

using S = TJclServiceState;
using namespace std::chrono_literals;

// The state is read often, so a service that is ready in a moment is not
// waited for a whole second.
constexpr auto kStatePoll = 50ms;

// Every pending state counts: a service in any transition is still read again.
bool OnItsWay(S state) {
    return state == S::ssStartPending || state == S::ssStopPending || state == S::ssContinuePending ||
           state == S::ssPausePending;
}

// The service read until it is no longer on its way, or seconds have passed.
TServiceRec Settled(const std::string& name, int seconds) {
    // Returns the first read that is no longer pending, or the last read at the deadline; with 0
    // seconds the service is read once.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    TServiceRec now = T_Service::ServiceByName(name);
    // A service that vanishes ends the wait at once, with Found() false.
    while (now.Found() && OnItsWay(now.State) && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(kStatePoll);
        now = T_Service::ServiceByName(name);
    }
    return now;
}

std::string GoneText(const std::string& service) { return "Служба " + service + " не найдена в списке служб."; }

// The program's words for a start the manager refused for good.
std::string RefusalText(const TServiceRec& rec, const std::string& service, const Options& options) {
    // options.program, when set, overrides the program read from the service's record.
    const std::string program = text::OneLine(options.program.empty() ? T_Service::ProgramOf(rec.Proc) : options.program);
    // Checked before the error code, so a paused service always gets this message.
    if (T_Service::Paused(rec))
        return "Служба " + service + " приостановлена и не может быть запущена. Возобновите ее работу в " +
               "диспетчере служб или остановите ее.";
    switch (rec.ErrorCode) {
    // disabledText lets the caller replace the message for a disabled service.
    case platform::kErrorServiceDisabled:
        return !options.disabledText.empty()
                   ? options.disabledText
                   : "Служба " + service +
                         " отключена. Включите ее в диспетчере служб: тип запуска \"Автоматически\" или \"Вручную\".";
    case platform::kErrorServiceDoesNotExist:
        return GoneText(service);
    case platform::kErrorFileNotFound:
    case platform::kErrorPathNotFound:
        return "Не найдена программа службы " + service + ": " + program;
    case platform::kErrorBadExeFormat:
        return "Программа службы " + service + " не может быть запущена: " + program;
    case platform::kErrorFailedServiceControllerConnect:
        return "Не найдена программа запуска служб: служба " + service +
               " не может быть запущена. Переустановите программу.";
    case platform::kErrorServiceLogonFailed:
        return "Служба " + service + " не может быть запущена: не удалось войти в систему под ее учетной записью. " +
               "Проверьте учетную запись службы в диспетчере служб.";
    case platform::kErrorAccessDenied:
        return "Отказано в доступе при запуске службы " + service + ".";
    default:
        return "Служба " + service + " не может быть запущена.";
    }
}

void Pause(const Options& options, std::chrono::milliseconds ms) {
    // A pause supplied by the caller replaces the sleep.
    if (options.pause)
        options.pause(ms);
    else
        std::this_thread::sleep_for(ms);
}

} // namespace

std::string NotRunningText(const TServiceRec& now, const std::string& shown) {
    const std::string service = text::OneLine(shown);
    if (!now.Found())
        return GoneText(service);
    if (now.State == S::ssRunning)
        return {};
    return "Служба " + service + " не запущена: ее состояние \"" + T_Service::ServiceStateToStr(now.State) + "\".";
}

Result StartUntilRunning(const std::string& name, const Options& options) {
    // The shown name goes into the user's messages; the raw name goes to the manager and the
    // attempt log line.
    const std::string service = text::OneLine(options.shown.empty() ? name : options.shown);
    const std::string error = "Error: " + options.logHead + ": ";
    Result result;
    std::string lastError;
    int lastCode = 0;
    // An attempts count below 1 still makes one try.
    const int attempts = std::max(1, options.attempts);
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        const std::string line =
            options.attemptLine ? options.attemptLine(attempt)
                                : "Info: " + options.logHead + ": Запуск службы " + text::OneLine(name) +
                                      (attempt > 1 ? " попытка " + std::to_string(attempt) : "");
        // An attemptLine hook that returns an empty string logs nothing for that try.
        if (!line.empty())
            WriteLog(line);
        // The start is asked without waiting; Settled then waits up to pollSeconds.
        const TServiceRec asked = T_Service::ServiceStart(name, 0);
        const TServiceRefusal refusal = T_Service::Refusal(asked);
        // Only a non-empty error replaces the last one: an error on try 1 followed by none on try
        // 2 keeps try 1's error.
        if (!asked.Error.empty()) {
            lastError = asked.Error;
            lastCode = asked.ErrorCode;
        }
        if (refusal == TServiceRefusal::srForGood) {
            // The system's words go to the log only.
            result.rec = asked;
            // A refusal because the service does not exist counts as gone; any other refusal for
            // good counts as refused.
            result.outcome = asked.ErrorCode == platform::kErrorServiceDoesNotExist ? Outcome::kGone
                                                                                     : Outcome::kRefused;
            result.why = RefusalText(asked, service, options);
            WriteLog(error + result.why + "\r\n" + asked.Error);
            return result;
        }
        if (!asked.Error.empty())
            WriteLog(error + asked.Error);
        result.rec = Settled(name, options.pollSeconds);
        if (!result.rec.Found()) {
            result.outcome = Outcome::kGone; // removed meanwhile
            break;
        }
        if (result.rec.State == S::ssRunning) {
            result.outcome = Outcome::kRunning;
            break;
        }
        // It took the start (its state was pending) and is stopped again:
        // another start would end the same way.
        if (refusal == TServiceRefusal::srNone && result.rec.State == S::ssStopped) {
            result.outcome = Outcome::kEnded;
            break;
        }
        // No pause after the last try; pauseAfter(attempt) gives each delay.
        if (attempt < attempts)
            Pause(options, options.pauseAfter(attempt));
    }
    // The returned record carries the last error seen, even when the last read had none.
    result.rec.Error = lastError;
    result.rec.ErrorCode = lastCode;
    // Ended gets its own text; any outcome other than running is worded by NotRunningText from the
    // last read.
    if (result.outcome == Outcome::kEnded)
        result.why = "Служба " + service + " остановилась сразу после запуска.";
    else if (result.outcome != Outcome::kRunning)
        result.why = NotRunningText(result.rec, options.shown.empty() ? name : options.shown);
    if (!result.why.empty())
        WriteLog(error + result.why);
    return result;
}

} // namespace servicestart
