#include "framework/system/T_Service.h"

#include "framework/log/FuncsLog.h"
#include "framework/platform/ServiceManager.h"
#include "framework/platform/SystemError.h"
#include "framework/system/T_RegWin.h"
#include "framework/text/CaseFold.h"

#include <array>
#include <csignal>
#include <unistd.h>
#include <chrono>
#include <optional>
#include <thread>
#include <vector>

namespace {

const std::array<const char*, 8> kStateNames{"Unknown",
                                             "Остановлена",
                                             "SERVICE_START_PENDING",
                                             "SERVICE_STOP_PENDING",
                                             "Выполняется",
                                             "SERVICE_CONTINUE_PENDING",
                                             "SERVICE_PAUSE_PENDING",
                                             "SERVICE_PAUSED"};
const std::array<const char*, 5> kStartTypeNames{"Boot", "System", "Автоматически", "Вручную", "Отключена"};

const std::string kServicesKey = "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\";

// Both follow the manager's own order.
TJclServiceState StateOf(platform::ServiceState s) { return static_cast<TJclServiceState>(s); }

TJclServiceTypes TypesOf(uint32_t type) {
    static const std::pair<uint32_t, TJclServiceType> bits[] = {
        {0x001, TJclServiceType::stKernelDriver},     {0x002, TJclServiceType::stFileSystemDriver},
        {0x004, TJclServiceType::stAdapter},          {0x008, TJclServiceType::stRecognizerDriver},
        {0x010, TJclServiceType::stWin32OwnProcess},  {0x020, TJclServiceType::stWin32ShareProcess},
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
}

void FillAll(TServiceRec& rec, const platform::ServiceInfo& info) {
    FillShort(rec, info);
    rec.DisplayName = info.displayName;
    rec.Description = info.description;
    rec.ObjectName = info.objectName;
    rec.StartType = info.startType <= 4 ? static_cast<TJclServiceStartType>(info.startType)
                                        : TJclServiceStartType::sstDisabled;
    rec.ServiceType = TypesOf(info.serviceType);
}

// The manager's list; a failure leaves its text in error.
std::vector<platform::ServiceInfo> Refresh(std::string& error) {
    std::error_code ec;
    auto services = platform::EnumServices_sys(ec);
    error = ec ? platform::OsErrorText(ec) : std::string();
    return services;
}

const platform::ServiceInfo* Find(const std::vector<platform::ServiceInfo>& services, const std::string& name) {
    for (const auto& s : services)
        if (text::SameTextAscii(s.name, name))
            return &s;
    return nullptr;
}

// The key of a service. A name with a backslash would name another key (an
// empty one the whole Services key), so such names are refused.
std::string ServiceKey(const std::string& cfName) {
    if (!platform::ValidServiceName(cfName))
        throw ERegistryException("Недопустимое имя службы: \"" + cfName + "\"");
    return kServicesKey + cfName;
}

// Polls once a second, at most ifTimeOut times, until the service is in the
// wanted state; the record then holds the last reading, its Error kept.
void WaitFor(TServiceRec& rec, const std::string& cfName, TJclServiceState wanted, int ifTimeOut) {
    for (int i = 0; rec.State != wanted && i < ifTimeOut; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        const std::string error = rec.Error;
        rec = T_Service::ServiceByName(cfName);
        rec.Error = error;
    }
}

template <size_t N>
int IndexByName(const std::array<const char*, N>& names, const std::string& name, int none) {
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
    for (size_t i = first; i < first + count; ++i)
        out += (out.empty() ? "" : ",") + std::string(names[i]);
    return out;
}

// INTERIM until T_Appl lands: replaced by T_Appl::Terminate(ifPID, 0).
void TerminateServiceProcess(uint32_t pid) {
    if (pid > 1 && static_cast<int>(pid) != ::getpid())
        ::kill(static_cast<pid_t>(pid), SIGKILL);
}

} // namespace

TServiceRec T_Service::ServiceByName(const std::string& cfName) {
    TServiceRec rec;
    std::string error;
    const auto services = Refresh(error);
    if (!error.empty())
        WriteLog("Error: T_Service.ServiceByName: ScManager.Refresh(True): " + error);
    if (const auto* info = Find(services, cfName))
        FillAll(rec, *info);
    else
        rec.Name = "none";
    return rec;
}

TServiceRec T_Service::ServiceByProcess(const std::string& cfProc) {
    TServiceRec rec;
    std::string error;
    const auto services = Refresh(error);
    if (!error.empty())
        WriteLog("Error: T_Service.ServiceByProcess: ScManager.Refresh(True): " + error);
    const std::string wanted = text::UpperAscii(cfProc);
    for (const auto& info : services)
        if (text::UpperAscii(info.imagePath).starts_with(wanted))
            FillShort(rec, info);
    return rec;
}

TServiceRec T_Service::ServiceByAppl(const std::string& cfAppl) {
    TServiceRec rec;
    std::string error;
    const auto services = Refresh(error);
    if (!error.empty())
        WriteLog("Error: T_Service.ServiceByAppl: ScManager.Refresh(True): " + error);
    const std::string wanted = text::UpperAscii(cfAppl);
    for (const auto& info : services)
        if (text::UpperAscii(info.imagePath).find(wanted) != std::string::npos) {
            FillShort(rec, info);
            break;
        }
    return rec;
}

TServiceRec T_Service::ServiceStop(const std::string& cfName, uint32_t ifPID, bool lfTaskkill, int ifTimeOut) {
    TServiceRec rec;
    if (lfTaskkill) {
        WriteLog("Info: T_Service.ServiceStop: Аварийная остановка службы " + cfName + " PID=" + std::to_string(ifPID));
        TerminateServiceProcess(ifPID);
    } else {
        std::string error;
        const auto services = Refresh(error);
        if (!error.empty()) {
            rec.Error = "Error: T_Service.ServiceStop: ScManager.Refresh(True): " + error;
            return rec;
        }
        const auto* info = Find(services, cfName);
        if (info == nullptr) {
            // Nothing to wait for: the manager does not know the name.
            rec.Name = "none";
            rec.Error = "Error: T_Service.ServiceStop: NtSvc.Stop(False): " +
                        platform::OsErrorText(platform::WinError(platform::kErrorServiceDoesNotExist));
            return rec;
        }
        FillShort(rec, *info);
        if (rec.State != TJclServiceState::ssStopped)
            if (const std::error_code ec = platform::StopService_sys(info->name))
                rec.Error = "Error: T_Service.ServiceStop: NtSvc.Stop(False): " + platform::OsErrorText(ec);
    }
    if (ifTimeOut > 0)
        WaitFor(rec, cfName, TJclServiceState::ssStopped, ifTimeOut);
    return rec;
}

TServiceRec T_Service::ServiceStart(const std::string& cfName, int ifTimeOut) {
    TServiceRec rec;
    std::string error;
    const auto services = Refresh(error);
    if (!error.empty()) {
        rec.Error = "Error: ServiceStart: ScManager.Refresh(True): " + error;
        return rec;
    }
    const auto* info = Find(services, cfName);
    if (info == nullptr) {
        rec.Name = "none";
        rec.Error = "Error: ServiceStart: NtSvc.Start(False): " +
                    platform::OsErrorText(platform::WinError(platform::kErrorServiceDoesNotExist));
        return rec;
    }
    FillShort(rec, *info);
    if (rec.State != TJclServiceState::ssRunning)
        if (const std::error_code ec = platform::StartService_sys(info->name))
            rec.Error = "Error: ServiceStart: NtSvc.Start(False): " + platform::OsErrorText(ec);
    if (ifTimeOut > 0)
        WaitFor(rec, cfName, TJclServiceState::ssRunning, ifTimeOut);
    return rec;
}

bool T_Service::ServiceStartTypeSet(const std::string& cfName, TJclServiceStartType rfStartType) {
    try {
        T_RegWin::ValIntSet(ServiceKey(cfName) + "\\Start", static_cast<int32_t>(rfStartType));
        return true;
    } catch (const std::exception& e) {
        WriteLog(std::string("Error: T_Service.ServiceStartTypeSet: Ошибка изменения режима запуска службы: ") +
                 e.what());
        return false;
    }
}

bool T_Service::ServiceDescriptionSet(const std::string& cfName, const std::string& cfDescription) {
    try {
        T_RegWin::ValStrSet(ServiceKey(cfName) + "\\Description", cfDescription);
        return true;
    } catch (const std::exception& e) {
        WriteLog(std::string("Error: T_Service.ServiceDescriptionSet: Ошибка установки описания службы: ") +
                 e.what());
        return false;
    }
}

bool T_Service::ServiceInstall(const std::string& cfName, const std::string& cfDisplayName,
                               const std::string& cfDescription, const std::string& cfObjectName,
                               const std::string& cfAppl) {
    try {
        const std::string key = ServiceKey(cfName) + "\\";
        T_RegWin::ValStrSet(key + "DisplayName", cfDisplayName);
        T_RegWin::ValStrSet(key + "Description", cfDescription);
        T_RegWin::ValStrSet(key + "ObjectName", cfObjectName);
        T_RegWin::ValIntSet(key + "Type", 16);        // a process of its own
        T_RegWin::ValIntSet(key + "Start", 2);        // automatic
        T_RegWin::ValIntSet(key + "ErrorControl", 1); // normal
        T_RegWin::ValStrExpSet(key + "ImagePath", cfAppl);
        return true;
    } catch (const std::exception& e) {
        WriteLog(std::string("Error: T_Service.ServiceInstall: Ошибка установки службы: ") + e.what());
        return false;
    }
}

bool T_Service::ServiceUnInstall(const std::string& cfName) {
    try {
        const std::string key = ServiceKey(cfName) + "\\";
        if (!T_RegWin::Del(key))
            throw ERegistryException("Failed to delete key " + key);
        return true;
    } catch (const std::exception& e) {
        WriteLog(std::string("Error: T_Service.ServiceUnInstall: ") + e.what());
        return false;
    }
}

std::string T_Service::ServiceStateToStr(TJclServiceState rfState) {
    return kStateNames[static_cast<size_t>(rfState)];
}

TJclServiceState T_Service::ServiceStateByName(const std::string& cfState) {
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
