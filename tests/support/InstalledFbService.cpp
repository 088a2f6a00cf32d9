/*
 * Installs a copied server kit as a service on the test's machine root and removes it again. The
 * constructor copies the kit, writes a free port into it, registers it with the kit's instsvc and,
 * if asked, starts it. Start, Stop and Cleanup each run inside a RootScope, so TOVAN_MACHINE_ROOT
 * names the root recorded at construction. The destructor's Cleanup stops the service, kills it if
 * it will not stop, and uninstalls it. WaitListening polls a port until it reaches the wanted
 * state.
 */
#include "tests/support/InstalledFbService.h"

#include "converter/servers/FirebirdKit.h"
#include "framework/platform/MachineRoot.h"
#include "framework/platform/ServiceManager.h"
#include "framework/system/T_Service.h"
#include "framework/system/T_WinInfo.h"
#include "tests/support/FbInstance.h"
#include "tests/support/FbKits.h"

#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <thread>

namespace testsupport {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// TOVAN_MACHINE_ROOT set to root for the scope when it names another one.
class RootScope {
public:
    explicit RootScope(const std::string& root) {
        // The variable is only changed when the current root differs. changed_ records that, so
        // the destructor restores the old value, or removes it, only in that case.
        if (platform::MachineRoot() == root)
            return;
        if (const char* env = std::getenv("TOVAN_MACHINE_ROOT"))
            saved_ = env;
        ::setenv("TOVAN_MACHINE_ROOT", root.c_str(), 1);
        changed_ = true;
    }
    ~RootScope() {
        if (!changed_)
            return;
        if (saved_)
            ::setenv("TOVAN_MACHINE_ROOT", saved_->c_str(), 1);
        else
            ::unsetenv("TOVAN_MACHINE_ROOT");
    }
    RootScope(const RootScope&) = delete;
    RootScope& operator=(const RootScope&) = delete;

private:
    bool changed_ = false;
    std::optional<std::string> saved_;
};

// "Firebird_3_x64" -> "V3vok"
std::string OwnInstanceOf(const std::string& kitName) {
    const std::string prefix = "Firebird_";
    // The name must be "Firebird_" followed by a digit, and only that first digit is used.
    // "Firebird_3_x64" gives 3, while "Firebird_" or "Firebird_x64" throws.
    if (!kitName.starts_with(prefix) || kitName.size() <= prefix.size() ||
        !std::isdigit(static_cast<unsigned char>(kitName[prefix.size()])))
        throw std::invalid_argument("not a server kit: " + kitName);
    return fbkit::OwnInstance(kitName[prefix.size()] - '0');
}

platform::ServiceState StateOf(const std::string& name, int& pid) {
    std::error_code ec;
    // A query error is ignored; the state and pid of whatever status comes back are used as they
    // are.
    const platform::ServiceStatus status = platform::QueryServiceStatus_sys(name, ec);
    pid = status.pid;
    return status.state;
}

// Polls up to the time-out until the service is stopped.
bool WaitStopped(const std::string& name, std::chrono::milliseconds timeout) {
    int pid = 0;
    // The loop checks every 50 ms until the deadline. The check after the loop catches a stop
    // during the last sleep, and it is the only check when the time-out is zero.
    for (auto end = std::chrono::steady_clock::now() + timeout; std::chrono::steady_clock::now() < end;
         std::this_thread::sleep_for(50ms))
        if (StateOf(name, pid) == platform::ServiceState::Stopped)
            return true;
    return StateOf(name, pid) == platform::ServiceState::Stopped;
}

} // namespace

bool WaitListening(int port, bool listening) {
    // 200 checks 50 ms apart make about 10 s.
    for (int i = 0; i < 200; ++i) {
        if (PortListening(port) == listening)
            return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

InstalledFbService::InstalledFbService(const std::string& kitName, const std::string& instance, bool start)
    : machineRoot_(platform::MachineRoot()), instance_(instance.empty() ? OwnInstanceOf(kitName) : instance),
      serviceName_(fbkit::kServicePrefix + instance_) {
    // A root of "/" would install the kit and the service on the real machine, so it is refused.
    if (machineRoot_ == "/")
        throw std::logic_error("InstalledFbService needs a machine root of the test (TOVAN_MACHINE_ROOT)");
    kitDir_ = CopyKit(kitName, T_WinInfo::GetProgramW6432Dir() + "Firebird");
    // A kit with bin/firebird keeps its programs in bin/ and is installed with "-c". Otherwise the
    // programs sit in the kit folder itself.
    const bool inBin = fs::exists(kitDir_ + "/bin/firebird");
    programDir_ = inBin ? kitDir_ + "/bin" : kitDir_;
    // The port is chosen and written into the kit before instsvc registers it, so the service
    // listens there from its first start.
    port_ = FreeTcpPort();
    SetKitPort(kitDir_, port_);

    std::vector<std::string> args{"install"};
    if (inBin)
        args.push_back("-c");
    args.insert(args.end(), {"-name", instance_});
    std::string out;
    if (RunProgram(programDir_ + "/instsvc", args, {}, "", out) != 0)
        throw std::runtime_error("instsvc install failed: " + out);
    // A constructor that throws gets no destructor call, so a failed start runs Cleanup here to
    // remove the service that was just installed.
    if (start) {
        try {
            Start();
        } catch (...) {
            Cleanup();
            throw;
        }
    }
}

InstalledFbService::~InstalledFbService() { Cleanup(); }

void InstalledFbService::Start() {
    RootScope scope(machineRoot_);
    const TServiceRec rec = T_Service::ServiceStart(serviceName_, 30);
    if (rec.State != TJclServiceState::ssRunning)
        throw std::runtime_error("service " + serviceName_ + " did not start: " + rec.Error);
    // Reaching the running state is not enough; the port must also accept connections within about
    // 10 s.
    if (!WaitListening(port_, true))
        throw std::runtime_error("service " + serviceName_ + " does not listen on " + std::to_string(port_));
}

void InstalledFbService::Stop() {
    RootScope scope(machineRoot_);
    const TServiceRec rec = T_Service::ServiceStop(serviceName_, 0, false, 30);
    if (rec.State != TJclServiceState::ssStopped)
        throw std::runtime_error("service " + serviceName_ + " did not stop: " + rec.Error);
}

// Called from the destructor, so it catches every standard exception and only reports it on
// stderr.
void InstalledFbService::Cleanup() noexcept {
    try {
        RootScope scope(machineRoot_);
        int pid = 0;
        // The kill only happens when the service is still not stopped 20 s after the stop request.
        // pid > 1 excludes 0, which would signal the whole process group, and 1.
        if (StateOf(serviceName_, pid) != platform::ServiceState::Stopped) {
            platform::StopService_sys(serviceName_);
            // The service's own process only, and only when it ignores the stop.
            if (!WaitStopped(serviceName_, 20s) && StateOf(serviceName_, pid) != platform::ServiceState::Stopped &&
                pid > 1)
                ::kill(pid, SIGKILL);
            WaitStopped(serviceName_, 5s);
        }
        if (T_Service::ServiceByName(serviceName_).Name != "none")
            T_Service::ServiceUnInstall(serviceName_);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "InstalledFbService: clean-up of %s: %s\n", serviceName_.c_str(), e.what());
    }
}

std::string InstalledFbService::Address(const std::string& databaseFile) const {
    return ServerAddress(port_, databaseFile);
}

std::string InstalledFbService::Isql(const std::string& script, const std::string& database) const {
    // An empty database runs the script with no connection address given to isql.
    return KitIsql(programDir_, script, database.empty() ? "" : Address(database));
}

} // namespace testsupport
