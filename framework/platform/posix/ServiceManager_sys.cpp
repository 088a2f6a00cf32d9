#include "framework/platform/ServiceManager.h"

#include "framework/platform/MachineRoot.h"
#include "framework/platform/Process.h"
#include "framework/platform/Processes.h"
#include "framework/platform/Registry.h"
#include "framework/platform/SystemError.h"
#include "framework/platform/posix/ServiceState.h"
#include "framework/text/CaseFold.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr const char* kSupervisor = "tovan-svchost";
// How long a start waits for the supervisor to report the service's process
// started (Windows gives a service 30 s to answer).
constexpr int kStartAnswerMs = 30000;

// The service's configuration; nullopt (ec clear) when it is not installed.
std::optional<ServiceInfo> ReadConfig(const std::string& name, std::error_code& ec) {
    auto values = RegReadValues_sys(RegRoot::LocalMachine, ServiceKeyPath(name), ec);
    if (!values)
        return std::nullopt;
    ServiceInfo info;
    info.name = name;
    bool hasType = false;
    for (const auto& [valueName, value] : *values) {
        const bool text = value.kind == RegKind::Sz || value.kind == RegKind::ExpandSz;
        if (text::SameText(valueName, "ImagePath") && text)
            info.imagePath = value.data;
        else if (text::SameText(valueName, "DisplayName") && text)
            info.displayName = value.data;
        else if (text::SameText(valueName, "Description") && text)
            info.description = value.data;
        else if (text::SameText(valueName, "ObjectName") && text)
            info.objectName = value.data;
        else if (text::SameText(valueName, "Start") && value.kind == RegKind::Dword)
            info.startType = value.number;
        else if (text::SameText(valueName, "Type") && value.kind == RegKind::Dword) {
            info.serviceType = value.number;
            hasType = true;
        }
    }
    // The manager takes only keys with a service type for services.
    if (!hasType)
        return std::nullopt;
    return info;
}

ServiceStatus StatusOf(const svc::ServiceRecord& rec) {
    ServiceStatus status;
    status.state = svc::EffectiveState(rec);
    status.exitCode = rec.exitCode;
    if (status.state != ServiceState::Stopped)
        status.pid = rec.process.pid;
    return status;
}

// The supervisor lies next to our own executable (an installed program), or
// in the build's tools folder (tests and tools run from the build tree).
std::string SupervisorPath() {
    const std::string own = ExecutablePath();
    const std::string beside = own.substr(0, own.rfind('/') + 1) + kSupervisor;
    if (::access(beside.c_str(), X_OK) == 0)
        return beside;
#ifdef DBC_TOOLS_DIR
    const std::string built = std::string(DBC_TOOLS_DIR) + "/" + kSupervisor;
    if (::access(built.c_str(), X_OK) == 0)
        return built;
#endif
    return {};
}

// Signals the process only if it is still the one recorded: pinned by a
// pidfd first, then its start time compared, so a reused pid is never hit.
std::error_code SignalIdentified(const ProcessIdentity& id, int sig) {
    if (!IsAlive(id))
        return std::make_error_code(std::errc::no_such_process);
    std::error_code ec;
    const ProcessRef process = ProcessRef::Open(id.pid, ec);
    if (!process)
        return ec;
    if (!IsAlive(id))
        return std::make_error_code(std::errc::no_such_process);
    process.Signal(sig, ec);
    return ec;
}

// Reads the supervisor's one-line answer: a Windows error number, 0 when the
// service's process started. nullopt when it ended without answering.
std::optional<int> ReadAnswer(int fd) {
    std::string text;
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        const int rc = ::poll(&p, 1, kStartAnswerMs);
        if (rc < 0 && errno == EINTR)
            continue;
        if (rc <= 0)
            return std::nullopt;
        char buf[64];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        text.append(buf, static_cast<size_t>(n));
        if (text.find('\n') != std::string::npos)
            break;
    }
    if (text.empty() || text.back() != '\n')
        return std::nullopt;
    return std::atoi(text.c_str());
}

class SpawnAttrs {
public:
    SpawnAttrs() {
        posix_spawnattr_init(&attr);
        posix_spawn_file_actions_init(&actions);
    }
    ~SpawnAttrs() {
        posix_spawnattr_destroy(&attr);
        posix_spawn_file_actions_destroy(&actions);
    }
    SpawnAttrs(const SpawnAttrs&) = delete;
    SpawnAttrs& operator=(const SpawnAttrs&) = delete;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_t actions;
};

// Starts the supervisor in a session of its own, detached from our terminal
// and our output; it inherits the locked state file as fd 3 and the answer
// pipe as fd 4 and nothing else of ours (it and the service outlive us: an
// inherited database, log or pipe would stay open with them), and forks once
// more so that it is nobody's child of ours.
std::error_code SpawnSupervisor(const std::string& path, const std::string& name, int stateFd, int answerFd,
                                pid_t& pid) {
    SpawnAttrs s;
    posix_spawn_file_actions_addopen(&s.actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&s.actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&s.actions, 1, 2);
    posix_spawn_file_actions_adddup2(&s.actions, stateFd, 3);
    posix_spawn_file_actions_adddup2(&s.actions, answerFd, 4);
    posix_spawn_file_actions_addclosefrom_np(&s.actions, 5);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int sig : {SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGTERM, SIGCHLD})
        sigaddset(&defaults, sig);
    posix_spawnattr_setsigmask(&s.attr, &none);
    posix_spawnattr_setsigdefault(&s.attr, &defaults);
    posix_spawnattr_setflags(&s.attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    // The supervisor gets the machine and nothing else of our environment.
    std::string root = "TOVAN_MACHINE_ROOT=" + MachineRoot();
    std::string pathVar = kServicePathVar;
    char* envp[] = {root.data(), pathVar.data(), nullptr};
    std::string arg0 = path, arg1 = name;
    char* argv[] = {arg0.data(), arg1.data(), nullptr};
    const int rc = ::posix_spawn(&pid, path.c_str(), &s.actions, &s.attr, argv, envp);
    return rc == 0 ? std::error_code() : std::error_code(rc, std::generic_category());
}

// What every request does first: check the name, read the configuration
// and take the state file's lock, which only a caller with the right to
// control gets. A service that is not installed is unknown, unless
// runningWillDo and it still runs (removed while running).
std::error_code BeginRequest(const std::string& name, bool runningWillDo, std::optional<ServiceInfo>& config,
                             svc::StateFile& file) {
    if (!ValidServiceName(name))
        return WinError(kErrorInvalidName);
    std::error_code ec;
    config = ReadConfig(name, ec);
    if (ec)
        return ToWinError(ec);
    if (!config && (!runningWillDo || svc::EffectiveState(svc::ReadRecord(name, ec)) == ServiceState::Stopped))
        return WinError(kErrorServiceDoesNotExist);
    file = svc::StateFile::Lock(name, ec);
    return file ? std::error_code() : ToWinError(ec);
}

void Reap(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

} // namespace

bool ValidServiceName(const std::string& name) {
    return !name.empty() && name.find_first_of("\\/") == std::string::npos;
}

std::vector<ServiceInfo> EnumServices_sys(std::error_code& ec) {
    std::vector<ServiceInfo> services;
    const auto names = RegSubKeyNames_sys(RegRoot::LocalMachine, kServicesKey, ec);
    if (ec || !names)
        return services;
    for (const std::string& name : *names) {
        auto info = ReadConfig(name, ec);
        if (ec)
            return {};
        if (!info || !ValidServiceName(name))
            continue;
        std::error_code stateEc;
        info->status = StatusOf(svc::ReadRecord(name, stateEc));
        services.push_back(std::move(*info));
    }
    std::sort(services.begin(), services.end(), [](const ServiceInfo& a, const ServiceInfo& b) {
        return text::UpperText(a.name) < text::UpperText(b.name);
    });
    return services;
}

ServiceStatus QueryServiceStatus_sys(const std::string& name, std::error_code& ec) {
    if (!ValidServiceName(name)) {
        ec = WinError(kErrorInvalidName);
        return {};
    }
    std::error_code stateEc;
    const svc::ServiceRecord rec = svc::ReadRecord(name, stateEc);
    const ServiceStatus status = StatusOf(rec);
    if (status.state == ServiceState::Stopped) {
        const auto config = ReadConfig(name, ec);
        if (!ec && !config)
            ec = WinError(kErrorServiceDoesNotExist);
    }
    return status;
}

std::error_code StartService_sys(const std::string& name) {
    std::optional<ServiceInfo> config;
    svc::StateFile file;
    if (const std::error_code refused = BeginRequest(name, false, config, file))
        return refused;
    if (config->startType == 4)
        return WinError(kErrorServiceDisabled);
    if (svc::EffectiveState(file.Read()) != ServiceState::Stopped)
        return WinError(kErrorServiceAlreadyRunning);
    // Not the service's program that is missing, but our own host of every
    // service: told apart, as the cure is another.
    const std::string supervisor = SupervisorPath();
    if (supervisor.empty())
        return WinError(kErrorFailedServiceControllerConnect);

    svc::ServiceRecord rec;
    rec.state = ServiceState::StartPending;
    rec.boot = BootId();
    std::error_code ec;
    if (!file.Write(rec, ec))
        return ToWinError(ec);

    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return ToWinError(Errno());
    UniqueFd readEnd(pipeFds[0]), writeEnd(pipeFds[1]);
    pid_t pid = 0;
    ec = SpawnSupervisor(supervisor, name, file.fd(), writeEnd.get(), pid);
    writeEnd.reset();
    std::optional<int> answer;
    if (!ec) {
        Reap(pid); // the supervisor's first process: it forks and ends at once
        answer = ReadAnswer(readEnd.get());
    }
    if (!answer) {
        // The supervisor never took over: the state we wrote is ours to undo.
        rec.state = ServiceState::Stopped;
        std::error_code writeEc;
        file.Write(rec, writeEc);
        return ec ? ToWinError(ec) : WinError(kErrorServiceRequestTimeout);
    }
    return *answer == 0 ? std::error_code() : WinError(*answer);
}

std::error_code StopService_sys(const std::string& name) {
    std::optional<ServiceInfo> config;
    svc::StateFile file;
    if (const std::error_code refused = BeginRequest(name, true, config, file))
        return refused;
    svc::ServiceRecord rec = file.Read();
    const ServiceState state = svc::EffectiveState(rec);
    // A service removed from the registry while it runs can still be stopped.
    if (!config && state == ServiceState::Stopped)
        return WinError(kErrorServiceDoesNotExist);
    if (state == ServiceState::Stopped)
        return WinError(kErrorServiceNotActive);
    if (state != ServiceState::Running)
        return WinError(kErrorServiceCannotAcceptCtrl);

    // The supervisor stops the process and records the end; when the
    // supervisor itself is gone, the process is asked directly.
    const bool supervised = IsAlive(rec.supervisor);
    std::error_code ec = SignalIdentified(supervised ? rec.supervisor : rec.process, SIGTERM);
    if (ec == std::errc::no_such_process) {
        rec.state = ServiceState::Stopped;
        file.Write(rec, ec);
        return WinError(kErrorServiceNotActive);
    }
    if (ec)
        return ToWinError(ec);
    rec.state = ServiceState::StopPending;
    if (!file.Write(rec, ec))
        return ToWinError(ec);
    return {};
}

} // namespace platform
