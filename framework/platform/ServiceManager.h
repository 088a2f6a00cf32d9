#pragma once
// The Windows service control manager. A service is configured in the
// registry under HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\<name>
// (ImagePath, DisplayName, Description, ObjectName, Start, Type; keys
// without a Type are no services). Start and stop are requests: they return
// once the manager has taken them, and the caller polls the state. Failures
// are Windows error numbers (SystemError.h): 5 no right to control the
// service, 123 a malformed name, 1056 already running (paused ones too, as on
// Windows), 1058 disabled, 1060 no such service, 1061 busy starting or
// stopping, 1062 not running; a start also 2 (its program missing), 1063 (the
// service host missing) and 1069 (its account cannot log on).
//
// POSIX: each running service has a supervisor of ours (tovan-svchost,
// detached in a session of its own: the service host) that runs the
// ImagePath's program and keeps the service's state file under
// <root>/Tovan/services/; the state outlives the caller, and pids in it are
// checked against their process start time and boot, so a reused pid is
// never taken for the service. The supervisor runs services under its own
// user: only the built-in accounts log on (see tools/svchost/Supervisor.h).
#include <cstdint>
#include <string>
#include <system_error>
#include <vector>

namespace platform {

// In the order of the service library's state type.
enum class ServiceState { Unknown, Stopped, StartPending, StopPending, Running, ContinuePending, PausePending, Paused };

inline constexpr const char* kServicesKey = "SYSTEM\\CurrentControlSet\\Services";
// The search path services and their supervisor run with: the system's,
// never their starter's.
inline constexpr const char* kServicePathVar = "PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin";
// The service's key below HKEY_LOCAL_MACHINE.
inline std::string ServiceKeyPath(const std::string& name) { return std::string(kServicesKey) + "\\" + name; }

struct ServiceStatus {
    ServiceState state = ServiceState::Stopped;
    int pid = 0;      // the service's process while it is not stopped
    int exitCode = 0; // Windows exit code of the last run: 0, or 1067 when it ended by itself with a failure
};

struct ServiceInfo {
    std::string name; // as the registry spells it
    std::string imagePath, displayName, description, objectName;
    uint32_t startType = 3;
    uint32_t serviceType = 0x10;
    ServiceStatus status;
};

// Not empty, no "\" and no "/": Windows refuses both in service names.
bool ValidServiceName(const std::string& name);

// Every service with its configuration and state, ordered by name ignoring case.
std::vector<ServiceInfo> EnumServices_sys(std::error_code& ec);
ServiceStatus QueryServiceStatus_sys(const std::string& name, std::error_code& ec);
std::error_code StartService_sys(const std::string& name);
std::error_code StopService_sys(const std::string& name);

} // namespace platform
