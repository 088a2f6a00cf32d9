/*
 * Reads the service manager's list afresh for each lookup and request, copies the matching entry
 * into a TServiceRec, and writes service settings through the registry key that ServiceKey builds.
 * Stop and start go through Request, which reads, sends and then hands the record to WaitFor.
 * WaitFor's polls re-enter ServiceByName. Lookups only log a failure to read the list, while
 * requests turn it into Error and ErrorCode. Registry writers run inside Guarded, so any
 * std::exception becomes a log line and False. The name tables map enum values to display texts by
 * index.
 */
#include "framework/system/T_Service.h"

#include "framework/log/FuncsLog.h"
#include "framework/platform/Processes.h"
#include "framework/platform/Registry.h"
#include "framework/platform/ServiceManager.h"
#include "framework/platform/SystemError.h"
#include "framework/system/T_Appl.h"
#include "framework/system/T_RegWin.h"
#include "framework/text/CaseFold.h"
#include "framework/text/TextUtils.h"

#include <array>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Indexed by TJclServiceState, whose values follow the manager's states as StateOf relies on;
// ServiceStateToStr reads by that index and ServiceStateByName searches it, so the order cannot
// change.
const std::array<const char*, 8> kStateNames{"Unknown",
                                             "Остановлена",
                                             "SERVICE_START_PENDING",
                                             "SERVICE_STOP_PENDING",
                                             "Выполняется",
                                             "SERVICE_CONTINUE_PENDING",
                                             "SERVICE_PAUSE_PENDING",
                                             "SERVICE_PAUSED"};
// Indexed by TJclServiceStartType in the order of the manager's start values 0 to 4, which FillAll
// casts straight; ServiceStartTypeList takes three entries from sstAuto on.
const std::array<const char*, 5> kStartTypeNames{"Boot", "System", "Автоматически", "Вручную", "Отключена"};

// Both follow the manager's own order.
TJclServiceState StateOf(platform::ServiceState s) { return static_cast<TJclServiceState>(s); }

// Turns the manager's type bit mask into a set, one member per listed bit that is set; other bits
// are dropped. Example: 0x110 gives stWin32OwnProcess and stInteractiveProcess.
TJclServiceTypes TypesOf(uint32_t type) {
    static const std::pair<uint32_t, TJclServiceType> bits[] = {
        {0x001, TJclServiceType::stKernelDriver},      {0x002, TJclServiceType::stFileSystemDriver},
        {0x004, TJclServiceType::stAdapter},           {0x008, TJclServiceType::stRecognizerDriver},
        {0x010, TJclServiceType::stWin32OwnProcess},   {0x020, TJclServiceType::stWin32ShareProcess},
        {0x100, TJclServiceType::stInteractiveProcess}};
    TJclServiceTypes types;
    for (const auto& [bit, t] : bits)
        if ((type & bit) != 0)
            types.insert(t);
    return types;
}

void FillShort(TServiceRec& rec, const platform::ServiceInfo& info) {
    rec.Name = info.name;
    rec.Proc = info.imagePath;
    rec.State = StateOf(info.status.state);
    // A stopped service reports 0 whatever pid the manager's status holds.
    rec.ProcessId = info.status.state == platform::ServiceState::Stopped ? 0 : info.status.pid;
}

void FillAll(TServiceRec& rec, const platform::ServiceInfo& info) {
    FillShort(rec, info);
    rec.DisplayName = info.displayName;
    rec.Description = info.description;
    rec.ObjectName = info.objectName;
    // Values 0 to 4 cast straight; anything above falls to sstDisabled, so 7 reads as disabled.
    rec.StartType =
        info.startType <= 4 ? static_cast<TJclServiceStartType>(info.startType) : TJclServiceStartType::sstDisabled;
    rec.ServiceType = TypesOf(info.serviceType);
}

// The manager's list; a failure leaves its text in error and, where asked,
// its Windows number in code.
std::vector<platform::ServiceInfo> Refresh(std::string& error, int* code = nullptr) {
    std::error_code ec;
    auto services = platform::EnumServices_sys(ec);
    // Empty on success, so callers test the text for emptiness; the list is returned either way
    // and is empty when nothing could be read.
    error = ec ? platform::OsErrorText(ec) : std::string();
    if (code != nullptr)
        *code = platform::ToWinError(ec).value();
    return services;
}

// Latin letters compared without case and the first match wins; the pointer points into services
// and is valid only while that vector lives.
const platform::ServiceInfo* Find(const std::vector<platform::ServiceInfo>& services, const std::string& name) {
    for (const auto& s : services)
        if (text::SameTextAscii(s.name, name))
            return &s;
    return nullptr;
}

// Waits up to ifTimeOut seconds until the service is in the wanted state;
// the record then holds the last reading, its Error kept. The state is read
// often, so a service that is ready in a moment is not waited for a whole
// second.
constexpr std::chrono::milliseconds kStatePoll{50};

void WaitFor(TServiceRec& rec, const std::string& cfName, TJclServiceState wanted, int ifTimeOut) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(ifTimeOut);
    // Stops once the wanted state is read or the deadline passes; a record already in the wanted
    // state skips the loop without a single read.
    while (rec.State != wanted && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(kStatePoll);
        TServiceRec now = T_Service::ServiceByName(cfName);
        // A fresh reading carries no request failure, so the record keeps the Error and ErrorCode
        // the request left and Refusal can still judge it after the wait.
        now.Error = std::move(rec.Error);
        now.ErrorCode = rec.ErrorCode;
        rec = std::move(now);
    }
}

template <size_t N>
int IndexByName(const std::array<const char*, N>& names, const std::string& name, int none) {
    // Only Latin letters are upper-cased, so names in other scripts match only with the same case.
    const std::string wanted = text::UpperAscii(name);
    int found = none;
    for (size_t i = 0; i < N; ++i)
        if (text::UpperAscii(names[i]) == wanted)
            found = static_cast<int>(i);
    return found;
}

template <size_t N>
std::string JoinNames(const std::array<const char*, N>& names, size_t first = 0, size_t count = N) {
    std::string out;
    // Names are joined with a bare comma, and first plus count must stay within N.
    for (size_t i = first; i < first + count; ++i)
        out += (out.empty() ? "" : ",") + std::string(names[i]);
    return out;
}

// The registry writers: a failure is logged after logHead and gives False.
bool Guarded(const std::string& logHead, const std::function<void()>& write) {
    try {
        write();
        return true;
    } catch (const std::exception& e) {
        WriteLog(logHead + e.what());
        return false;
    }
}

// Name, command line and state of the first (or last) service that matches.
TServiceRec FirstOrLast(const char* op, bool first, const std::function<bool(const platform::ServiceInfo&)>& match) {
    TServiceRec rec;
    std::string error;
    const auto services = Refresh(error);
    // A read failure is only logged; the search runs over whatever list came back, and rec stays
    // default when nothing matches.
    if (!error.empty())
        WriteLog(std::string("Error: T_Service.") + op + ": ScManager.Refresh(True): " + error);
    for (const auto& info : services)
        if (match(info)) {
            FillShort(rec, info);
            // Without the break, each later match overwrites rec and the last one stays.
            if (first)
                break;
        }
    return rec;
}

// A stop or a start: the texts of its failures, the state that makes the
// request needless, and the request itself.
struct RequestKind {
    const char* refreshFailed;
    const char* requestFailed;
    TJclServiceState done;
    // Takes the service name and answers the manager's error; an empty code means the request was
    // accepted.
    std::error_code (*send)(const std::string& name);
};
const RequestKind kStop{"Error: T_Service.ServiceStop: ScManager.Refresh(True): ",
                        "Error: T_Service.ServiceStop: NtSvc.Stop(False): ", TJclServiceState::ssStopped,
                        platform::StopService_sys};
const RequestKind kStart{"Error: ServiceStart: ScManager.Refresh(True): ", "Error: ServiceStart: NtSvc.Start(False): ",
                         TJclServiceState::ssRunning, platform::StartService_sys};

void Refused(TServiceRec& rec, const RequestKind& kind, const std::error_code& ec) {
    // Error carries the request's prefix and the system text; ErrorCode holds the Windows number
    // that Refusal decides by.
    rec.Error = kind.requestFailed + platform::OsErrorText(ec);
    rec.ErrorCode = platform::ToWinError(ec).value();
}

// Reads the service, sends the request unless it is already done, then polls
// up to ifTimeOut seconds. A name the manager does not know, and a request it
// refused for good (a disabled service, ...), are not waited for: no state
// the wait could see would come of them.
TServiceRec Request(const RequestKind& kind, const std::string& cfName, int ifTimeOut) {
    TServiceRec rec;
    std::string error;
    // A list the manager would not give refuses the request as surely as the
    // request itself would be refused: its code tells the caller whether to
    // try again.
    const auto services = Refresh(error, &rec.ErrorCode);
    if (!error.empty()) {
        rec.Error = kind.refreshFailed + error;
        return rec;
    }
    const auto* info = Find(services, cfName);
    if (info == nullptr) {
        rec.Name = TServiceRec::kNotFound;
        // An unknown name is reported as the manager's "does not exist" (1060), which Refusal
        // counts as srForGood, so no wait follows.
        Refused(rec, kind, platform::WinError(platform::kErrorServiceDoesNotExist));
        return rec;
    }
    FillShort(rec, *info);
    // Already in the wanted state: nothing is sent, and ErrorCode keeps what Refresh wrote on
    // success.
    if (rec.State != kind.done)
        if (const std::error_code ec = kind.send(info->name))
            Refused(rec, kind, ec);
    // Example: a start refused with 1058 returns at once, while one refused with 1056 during a
    // start pending is polled until running or timeout; ifTimeOut 0 never waits.
    if (ifTimeOut > 0 && T_Service::Refusal(rec) != TServiceRefusal::srForGood)
        WaitFor(rec, cfName, kind.done, ifTimeOut);
    return rec;
}

} // namespace

std::string T_Service::ProgramOf(const std::string& cfCommandLine) {
    const std::string line = text::Trim(cfCommandLine);
    // Example: "\"C:\\a b\\s.exe\" -run" gives C:\a b\s.exe; an unclosed quote gives everything
    // after it.
    if (line.starts_with('"')) {
        const auto close = line.find('"', 1);
        return close == std::string::npos ? line.substr(1) : line.substr(1, close - 1);
    }
    // With no blank, find gives npos and substr returns the whole trimmed line.
    return line.substr(0, line.find(' '));
}

TServiceRec T_Service::ServiceByName(const std::string& cfName) {
    TServiceRec rec;
    std::string error;
    const auto services = Refresh(error);
    if (!error.empty())
        WriteLog("Error: T_Service.ServiceByName: ScManager.Refresh(True): " + error);
    // A failed read gives an empty list, so it also ends in kNotFound.
    if (const auto* info = Find(services, cfName))
        FillAll(rec, *info);
    else
        rec.Name = TServiceRec::kNotFound;
    return rec;
}

TServiceRec T_Service::ServiceByProcess(const std::string& cfProc) {
    const std::string wanted = text::UpperAscii(cfProc);
    return FirstOrLast("ServiceByProcess", false, [&](const platform::ServiceInfo& info) {
        return text::UpperAscii(info.imagePath).starts_with(wanted);
    });
}

TServiceRec T_Service::ServiceOfProcess(const std::string& cfProc, uint32_t ifPID) {
    std::string error;
    const auto services = Refresh(error);
    if (!error.empty())
        WriteLog("Error: T_Service.ServiceOfProcess: ScManager.Refresh(True): " + error);
    const std::string wanted = text::UpperAscii(cfProc);
    std::vector<const platform::ServiceInfo*> running;
    // Only running services reporting a pid above 1 are candidates, so the pid a stopped service
    // reports never matches.
    for (const auto& info : services)
        if (info.status.state != platform::ServiceState::Stopped && info.status.pid > 1 &&
            text::UpperAscii(info.imagePath).starts_with(wanted))
            running.push_back(&info);
    // The process itself first, then its parent, its parent's parent ...: a
    // service whose program started the attached one as its child.
    int pid = static_cast<int>(ifPID);
    // Level 0 is the process itself, so four levels check up to five pids. The walk ends early at
    // pid 1 or 0, or when a parent cannot be read, which yields 0.
    for (int level = 0; level <= kAncestorLevels && pid > 1; ++level) {
        for (const platform::ServiceInfo* info : running)
            if (info->status.pid == pid) {
                TServiceRec rec;
                FillShort(rec, *info);
                return rec;
            }
        const auto stat = platform::ReadProcStat(pid);
        pid = stat ? stat->ppid : 0;
    }
    // No candidate on the chain: a default record with an empty Name.
    return {};
}

TServiceRec T_Service::ServiceByAppl(const std::string& cfAppl) {
    const std::string wanted = text::UpperAscii(cfAppl);
    // First match wins, and cfAppl may appear anywhere in the command line.
    return FirstOrLast("ServiceByAppl", true, [&](const platform::ServiceInfo& info) {
        return text::UpperAscii(info.imagePath).find(wanted) != std::string::npos;
    });
}

TServiceRec T_Service::ServiceStop(const std::string& cfName, uint32_t ifPID, bool lfTaskkill, int ifTimeOut) {
    if (!lfTaskkill)
        return Request(kStop, cfName, ifTimeOut);
    WriteLog("Info: T_Service.ServiceStop: Аварийная остановка службы " + cfName + " PID=" + std::to_string(ifPID));
    // The manager is not asked, so the record starts with no Error or ErrorCode; only the wait
    // fills Name and State, and with ifTimeOut 0 the record stays empty.
    T_Appl::Terminate(ifPID, 0);
    TServiceRec rec;
    if (ifTimeOut > 0)
        WaitFor(rec, cfName, TJclServiceState::ssStopped, ifTimeOut);
    return rec;
}

TServiceRec T_Service::ServiceStart(const std::string& cfName, int ifTimeOut) {
    return Request(kStart, cfName, ifTimeOut);
}

bool T_Service::Paused(const TServiceRec& rec) {
    return rec.ErrorCode == platform::kErrorServiceAlreadyRunning &&
           (rec.State == TJclServiceState::ssPaused || rec.State == TJclServiceState::ssPausePending);
}

TServiceRefusal T_Service::Refusal(const TServiceRec& rec) {
    if (Paused(rec))
        return TServiceRefusal::srForGood;
    // Codes are Windows numbers, including a failure to read the list, which Request stores in
    // ErrorCode too.
    switch (rec.ErrorCode) {
    case platform::kErrorSuccess:
        return TServiceRefusal::srNone;
    case platform::kErrorFileNotFound:
    case platform::kErrorPathNotFound:
    case platform::kErrorAccessDenied:
    case platform::kErrorInvalidName:
    case platform::kErrorBadExeFormat:
    case platform::kErrorServiceDisabled:
    case platform::kErrorServiceDoesNotExist:
    case platform::kErrorFailedServiceControllerConnect:
    case platform::kErrorServiceLogonFailed:
        return TServiceRefusal::srForGood;
    default:
        return TServiceRefusal::srWorthWaiting;
    }
}

std::string T_Service::ServiceKey(const std::string& cfName) {
    if (!platform::ValidServiceName(cfName))
        throw ERegistryException("Недопустимое имя службы: \"" + cfName + "\"");
    return std::string(platform::RegRootName(platform::RegRoot::LocalMachine)) + "\\" +
           platform::ServiceKeyPath(cfName);
}

bool T_Service::ServiceStartTypeSet(const std::string& cfName, TJclServiceStartType rfStartType) {
    return Guarded("Error: T_Service.ServiceStartTypeSet: Ошибка изменения режима запуска службы: ",
                   [&] { T_RegWin::ValIntSet(ServiceKey(cfName) + "\\Start", static_cast<int32_t>(rfStartType)); });
}

bool T_Service::ServiceDescriptionSet(const std::string& cfName, const std::string& cfDescription) {
    return Guarded("Error: T_Service.ServiceDescriptionSet: Ошибка установки описания службы: ",
                   [&] { T_RegWin::ValStrSet(ServiceKey(cfName) + "\\Description", cfDescription); });
}

bool T_Service::ServiceInstall(const std::string& cfName, const std::string& cfDisplayName,
                               const std::string& cfDescription, const std::string& cfObjectName,
                               const std::string& cfAppl) {
    return Guarded("Error: T_Service.ServiceInstall: Ошибка установки службы: ", [&] {
        // The trailing backslash names the key, so each appended name names a value inside it.
        const std::string key = ServiceKey(cfName) + "\\";
        // Values are written one by one with no undo, so a failure midway leaves the earlier ones
        // in place; a description of exactly "nil" deletes instead of writing.
        T_RegWin::ValStrSet(key + "DisplayName", cfDisplayName);
        T_RegWin::ValStrSet(key + "Description", cfDescription);
        T_RegWin::ValStrSet(key + "ObjectName", cfObjectName);
        T_RegWin::ValIntSet(key + "Type", 16);        // a process of its own
        T_RegWin::ValIntSet(key + "Start", 2);        // automatic
        T_RegWin::ValIntSet(key + "ErrorControl", 1); // normal
        T_RegWin::ValStrExpSet(key + "ImagePath", cfAppl);
    });
}

bool T_Service::ServiceUnInstall(const std::string& cfName) {
    return Guarded("Error: T_Service.ServiceUnInstall: ", [&] {
        const std::string key = ServiceKey(cfName) + "\\";
        // An absent key counts as deleted, so a second uninstall still succeeds; False comes from
        // a failed delete or a protected key.
        if (!T_RegWin::Del(key))
            throw ERegistryException("Failed to delete key " + key);
    });
}

// No range check, so rfState must be one of the eight states.
std::string T_Service::ServiceStateToStr(TJclServiceState rfState) { return kStateNames[static_cast<size_t>(rfState)]; }

TJclServiceState T_Service::ServiceStateByName(const std::string& cfState) {
    // Unknown names give index 0, ssUnknown.
    return static_cast<TJclServiceState>(IndexByName(kStateNames, cfState, 0));
}

std::string T_Service::ServiceStateList() { return JoinNames(kStateNames); }

std::string T_Service::ServiceStartTypeToStr(TJclServiceStartType rfStartType) {
    return kStartTypeNames[static_cast<size_t>(rfStartType)];
}

TJclServiceStartType T_Service::ServiceStartTypeByName(const std::string& cfStartType) {
    return static_cast<TJclServiceStartType>(
        IndexByName(kStartTypeNames, cfStartType, static_cast<int>(TJclServiceStartType::sstDisabled)));
}

std::string T_Service::ServiceStartTypeList() {
    return JoinNames(kStartTypeNames, static_cast<size_t>(TJclServiceStartType::sstAuto), 3);
}
