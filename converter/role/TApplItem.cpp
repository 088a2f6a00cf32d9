/*
 * Acts on one attached program reported by the server: stopping and restarting its service, or
 * ending its process. Every step that signals a process first passes ProcessVerified, which
 * compares the running executable of the PID with the path the server reported. ServiceStop sets
 * ServiceNeedOn and records the manager's refusal, so ServiceStart later restarts only what this
 * tool stopped. Failures leave their text and code in MsgError and MsgErrorCode.
 */
#include "converter/role/TApplItem.h"

#include "converter/servers/ServiceStartLoop.h"
#include "framework/log/FuncsLog.h"
#include "framework/platform/Process.h"
#include "framework/platform/Processes.h"
#include "framework/system/T_Appl.h"
#include "framework/system/T_Service.h"
#include "framework/text/Escape.h"

#include <utility>

namespace {

std::string Pid(uint32_t pid) { return std::to_string(pid); }

// The program as the texts name it: its path (what the client told the
// server) and process id, on one line whatever the path holds.
std::string Program(const TApplItem& item) {
    return text::OneLine(item.REMOTE_PROCESS) + " (" + Pid(item.REMOTE_PID) + ")";
}

} // namespace

TApplItem::TApplItem(int ifIndex, uint32_t ifPID, std::string cfProcess, std::string cfAddress)
    : Index(ifIndex), REMOTE_PID(ifPID), REMOTE_PROCESS(std::move(cfProcess)), REMOTE_ADDRESS(std::move(cfAddress)) {}

std::string TApplItem::StateToStr() const { return T_Service::ServiceStateToStr(ServiceState); }

bool TApplItem::ServiceStop(bool lfTaskkill) {
    // Reset first, so an early return leaves srNone, meaning no request was sent.
    StopRefusal = TServiceRefusal::srNone;
    if (!IsService || !IsActive || ServiceState == TJclServiceState::ssStopped)
        return true;
    WriteLog("Info: TApplItem.ServiceStop: Остановка службы " + text::OneLine(ServiceName) + " процесса " +
             Program(*this));
    // Set before the stop is attempted, so even a failed stop is followed by a restart attempt.
    ServiceNeedOn = true;
    // The emergency stop kills by process id: only a process we can identify.
    const TServiceRec rec =
        T_Service::ServiceStop(ServiceName, REMOTE_PID, lfTaskkill && ProcessVerified(), PollSeconds);
    ServiceState = rec.State;
    StopRefusal = T_Service::Refusal(rec);
    // An error text from the manager makes the result False even when the state read back as
    // stopped.
    bool result = ServiceState == TJclServiceState::ssStopped;
    if (!rec.Error.empty()) {
        MsgError = rec.Error;
        MsgErrorCode = rec.ErrorCode;
        WriteLog("Error: TApplItem.ServiceStop: " + MsgError);
        result = false;
    }
    return result;
}

bool TApplItem::ServiceStart(int attempts, const std::function<void(std::chrono::milliseconds)>& pause) {
    // A service this tool never stopped, or one already running, needs nothing and counts as
    // success.
    if (!ServiceNeedOn || ServiceState == TJclServiceState::ssRunning)
        return true;
    servicestart::Options options;
    options.attempts = attempts;
    options.pollSeconds = PollSeconds;
    // The same pause follows every failed attempt, whatever its number.
    options.pauseAfter = [](int) { return kStartPause; };
    options.pause = pause;
    options.logHead = "TApplItem.ServiceStart";
    options.attemptLine = [this](int attempt) {
        return "Info: TApplItem.ServiceStart: Запуск службы " + text::OneLine(ServiceName) + " процесса " +
               Program(*this) + (attempt > 1 ? " попытка " + std::to_string(attempt) : "");
    };
    const servicestart::Result result = servicestart::StartUntilRunning(ServiceName, options);
    ServiceState = result.rec.State;
    if (result.Running())
        return true;
    // The manager's refusal, as a stop's is kept (its code counts); else the reason.
    if (!result.rec.Error.empty()) {
        MsgError = result.rec.Error;
        MsgErrorCode = result.rec.ErrorCode;
    } else {
        MsgError = result.why;
    }
    return false;
}

bool TApplItem::ApplClose() {
    // Services are never closed this way, since ServiceStop handles them, and neither is this
    // process itself.
    if (static_cast<int64_t>(REMOTE_PID) == platform::CurrentProcessId() || IsService)
        return false;
    WriteLog("Info: TApplItem.ApplClose: Закрытие приложения PID=" + Pid(REMOTE_PID) + " " +
             text::OneLine(REMOTE_PROCESS) + ", " + text::OneLine(ServiceName));
    if (!ProcessVerified()) {
        WriteLog("Warning: TApplItem.ApplClose: Процесс PID=" + Pid(REMOTE_PID) + " " + text::OneLine(REMOTE_PROCESS) +
                 " не завершается: это не процесс подключенной программы");
        return false;
    }
    T_Appl::TerminateByPID(static_cast<int>(REMOTE_PID));
    return true;
}

bool TApplItem::LocalAddress(const std::string& cfAddress) {
    // The server writes the client's address and port: "127.0.0.1/40512", "::1/40512".
    const std::string host = cfAddress.substr(0, cfAddress.rfind('/'));
    return host.empty() || host.starts_with("127.") || host == "::1" || host.starts_with("::ffff:127.");
}

bool TApplItem::ProcessVerified() const {
    if (!IsLocal() || REMOTE_PID <= 1 || REMOTE_PROCESS.empty() ||
        static_cast<int64_t>(REMOTE_PID) == platform::CurrentProcessId())
        return false;
    std::error_code ec;
    const platform::ProcessRef process = platform::ProcessRef::Open(static_cast<int>(REMOTE_PID), ec);
    // A PID that cannot be opened, or that now runs another executable, fails the check.
    return process && process.Exe() == REMOTE_PROCESS;
}

bool TApplItem::Terminate(int Timeout) {
    std::string why;
    // The reasons are checked in order and only the first applies; the last branch keeps
    // TerminateExe's own text.
    if (!IsLocal())
        why = "подключение с другого компьютера " + text::OneLine(REMOTE_ADDRESS);
    else if (static_cast<int64_t>(REMOTE_PID) == platform::CurrentProcessId())
        why = "это процесс самой программы";
    else if (REMOTE_PROCESS.empty())
        why = "сервер не сообщил путь процесса";
    else if (std::string res; T_Appl::TerminateExe(REMOTE_PID, REMOTE_PROCESS, Timeout, res) != taError)
        return true;
    else
        why = res;
    WriteLog("Warning: TApplItem.Terminate: Процесс PID=" + Pid(REMOTE_PID) + " " + text::OneLine(REMOTE_PROCESS) +
             " не завершен: " + why);
    return false;
}
