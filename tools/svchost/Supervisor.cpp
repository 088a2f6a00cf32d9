#include "tools/svchost/Supervisor.h"

#include "framework/platform/CommandLine.h"
#include "framework/platform/MachineRoot.h"
#include "framework/platform/Registry.h"
#include "framework/platform/ServiceManager.h"
#include "framework/platform/Spawn.h"
#include "framework/platform/SystemError.h"
#include "framework/text/CaseFold.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/signalfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace platform;
using Clock = std::chrono::steady_clock;

namespace {

// A process that lives this long after its start counts as running.
constexpr std::chrono::milliseconds kRunningAfter{500};

std::string ReadText(const std::string& key, const std::string& name) {
    std::error_code ec;
    const auto value = RegReadValue_sys(RegRoot::LocalMachine, key, name, ec);
    if (!value)
        return {};
    if (value->kind == RegKind::Dword)
        return std::to_string(value->number);
    return value->kind == RegKind::Sz || value->kind == RegKind::ExpandSz ? value->data : std::string();
}

// By system call: glibc 2.36 declares the pidfd functions without C linkage for C++.
UniqueFd PidfdOpen(int pid) { return UniqueFd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0))); }
void PidfdSignal(int pidfd, int sig) { ::syscall(SYS_pidfd_send_signal, pidfd, sig, nullptr, 0); }

// Windows' own accounts, which log on without a password; a service runs
// under our own user in each. Any other account (".\user", "DOMAIN\user")
// would need a logon this host cannot make: its service is refused rather
// than run with rights it was not given.
bool BuiltInAccount(const std::string& account) {
    const std::string upper = text::UpperAscii(account);
    for (const char* name : {"", "LOCALSYSTEM", ".\\LOCALSYSTEM", "NT AUTHORITY\\SYSTEM", "NT AUTHORITY\\LOCALSERVICE",
                             "NT AUTHORITY\\NETWORKSERVICE"})
        if (upper == name)
            return true;
    // The virtual account of a service.
    return upper.starts_with("NT SERVICE\\");
}

void Say(const std::string& text) { std::fprintf(stderr, "tovan-svchost: %s\n", text.c_str()); }

} // namespace

Supervisor::Supervisor(std::string name, svc::StateFile startLock, UniqueFd answer)
    : name_(std::move(name)), startLock_(std::move(startLock)), answer_(std::move(answer)) {}

Supervisor::Launch Supervisor::ReadLaunch(int& error) const {
    Launch launch;
    const std::string key = ServiceKeyPath(name_);
    launch.argv = SplitCommandLine(ReadText(key, "ImagePath"));
    // The logon comes before the program is looked for, as on Windows.
    if (!BuiltInAccount(ReadText(key, "ObjectName")))
        error = kErrorServiceLogonFailed;
    else
        error = launch.argv.empty() || launch.argv[0].empty() || launch.argv[0][0] != '/' ? kErrorFileNotFound : 0;

    // Services see the system's environment, not their starter's: a fixed
    // base, the machine, then the service's own "Environment" lines.
    launch.env = {kServicePathVar, "LANG=C.UTF-8", "TOVAN_MACHINE_ROOT=" + MachineRoot()};
    std::error_code ec;
    if (auto extra = RegReadValue_sys(RegRoot::LocalMachine, key, "Environment", ec);
        extra && extra->kind == RegKind::MultiSz) {
        std::erase_if(extra->lines, [](const std::string& line) {
            const auto eq = line.find('=');
            return eq == std::string::npos || eq == 0;
        });
        launch.env = MergeEnvironment(std::move(launch.env), extra->lines);
    }

    const std::string timeout = ReadText("SYSTEM\\CurrentControlSet\\Control", "WaitToKillServiceTimeout");
    if (!timeout.empty() && timeout.find_first_not_of("0123456789") == std::string::npos && timeout.size() < 10)
        launch.stopTimeout = std::chrono::milliseconds(std::stol(timeout));
    return launch;
}

void Supervisor::Record(const std::function<void(svc::ServiceRecord&)>& change) {
    std::error_code ec;
    svc::StateFile file = svc::StateFile::Lock(name_, ec);
    svc::ServiceRecord rec = file ? file.Read() : svc::ServiceRecord{};
    change(rec);
    if (!file || !file.Write(rec, ec))
        Say(name_ + ": cannot write the state: " + ec.message());
}

void Supervisor::Answer(int error) {
    const std::string line = std::to_string(error) + "\n";
    std::error_code ec;
    WriteAll(answer_.get(), line.data(), line.size(), ec);
    answer_.reset();
    startLock_.Close();
}

int Supervisor::StartProcess() {
    int error = 0;
    launch_ = ReadLaunch(error);
    if (error != 0)
        return error;

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    // Output goes to <NAME>.log beside the state file, begun anew on each start.
    const std::string log = svc::ServiceFileBase(name_) + ".log";
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addchdir_np(&actions, "/");
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int sig : {SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGTERM, SIGCHLD})
        sigaddset(&defaults, sig);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    // A group of its own, so that what the service leaves behind can be ended with it.
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> argv, envp;
    for (std::string& a : launch_.argv)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : launch_.env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    const int rc = ::posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0)
        return WinCodeFromErrno(rc);
    pid_ = pid;
    pidfd_ = PidfdOpen(pid);
    if (!pidfd_) {
        ::kill(pid, SIGKILL); // our own unreaped child: the pid is still ours
        ::waitpid(pid, nullptr, 0);
        return WinCodeFromErrno(errno);
    }

    // Still under the starter's lock: no reader sees a start without its processes.
    svc::ServiceRecord rec = startLock_.Read();
    rec.state = ServiceState::StartPending;
    rec.boot = BootId();
    rec.supervisor = IdentityOf(::getpid());
    rec.process = IdentityOf(pid);
    rec.exitCode = 0;
    std::error_code ec;
    startLock_.Write(rec, ec);
    return 0;
}

void Supervisor::Watch() {
    sigset_t term;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    UniqueFd signals(::signalfd(-1, &term, SFD_CLOEXEC));
    const auto started = Clock::now();
    bool pending = true;
    constexpr auto kNever = Clock::time_point::max();
    auto killAt = kNever;
    for (;;) {
        auto next = killAt;
        if (pending)
            next = std::min(next, started + kRunningAfter);
        int timeout = -1;
        if (next != kNever)
            timeout = static_cast<int>(std::max<int64_t>(
                0, std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()).count() + 1));
        pollfd fds[2] = {{pidfd_.get(), POLLIN, 0}, {signals.get(), POLLIN, 0}};
        const int rc = ::poll(fds, 2, timeout);
        if (rc < 0 && errno != EINTR)
            Say(name_ + ": poll: " + std::strerror(errno));
        if (fds[0].revents != 0)
            return;
        if (fds[1].revents != 0) {
            signalfd_siginfo info{};
            if (::read(signals.get(), &info, sizeof info) == sizeof info && !stopRequested_) {
                stopRequested_ = true;
                pending = false;
                Record([](svc::ServiceRecord& rec) { rec.state = ServiceState::StopPending; });
                PidfdSignal(pidfd_.get(), SIGTERM);
                killAt = Clock::now() + launch_.stopTimeout;
            }
        }
        const auto now = Clock::now();
        if (pending && now >= started + kRunningAfter) {
            pending = false;
            // Unless a stop came first.
            Record([](svc::ServiceRecord& rec) {
                if (rec.state == ServiceState::StartPending)
                    rec.state = ServiceState::Running;
            });
        }
        if (now >= killAt) {
            killAt = kNever;
            ::kill(-pid_, SIGKILL); // not reaped yet, so the group id is still the service's
        }
    }
}

void Supervisor::Finish() {
    siginfo_t info{};
    ::waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(pidfd_.get()), &info, WEXITED | WNOWAIT);
    // Children the service left in its group go with it; the group id cannot
    // have been reused while the service is unreaped.
    ::kill(-pid_, SIGKILL);
    ::waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(pidfd_.get()), &info, WEXITED);
    const bool clean = stopRequested_ || (info.si_code == CLD_EXITED && info.si_status == 0);
    Record([&](svc::ServiceRecord& rec) {
        rec.state = ServiceState::Stopped;
        rec.process = {};
        rec.supervisor = {};
        rec.exitCode = clean ? 0 : kErrorProcessAborted;
    });
}

int Supervisor::Run() {
    // A stop request is SIGTERM: taken from a signalfd, never by a handler.
    sigset_t term;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    ::sigprocmask(SIG_BLOCK, &term, nullptr);
    for (int sig : {SIGHUP, SIGINT, SIGPIPE})
        ::signal(sig, SIG_IGN);

    const int error = StartProcess();
    if (error != 0) {
        svc::ServiceRecord rec = startLock_.Read();
        rec.state = ServiceState::Stopped;
        rec.process = rec.supervisor = {};
        rec.exitCode = error;
        std::error_code ec;
        startLock_.Write(rec, ec);
        Answer(error);
        return 1;
    }
    Answer(0);
    Watch();
    Finish();
    return 0;
}
