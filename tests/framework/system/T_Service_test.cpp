#include "framework/system/T_Service.h"

#include "framework/platform/SystemError.h"
#include "framework/platform/posix/ServiceState.h"
#include "framework/system/T_RegWin.h"
#include "tests/framework/system/ServiceFixture.h"
#include "tests/support/FbInstance.h"
#include "tests/support/FileBytes.h"

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using platform::ServiceState;
using S = TJclServiceState;

namespace {

const std::string kKey = "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\";

bool Contains(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Zombies have ended: orphans are not always reaped at once.
bool ProcessExists(int pid) { return platform::IsAlive(platform::IdentityOf(pid)); }

} // namespace

TEST_F(ServiceTest, InstallWritesTheServiceKeyAndByNameReadsIt) {
    ASSERT_TRUE(T_Service::ServiceInstall("FirebirdServerDefaultInstance", "Firebird Server - DefaultInstance",
                                          "Firebird Database Server", "LocalSystem",
                                          "\"/opt/Firebird/firebird\" -s DefaultInstance"));
    const std::string key = kKey + "FirebirdServerDefaultInstance\\";
    EXPECT_EQ(T_RegWin::ValIntGet(key + "Type"), 16);
    EXPECT_EQ(T_RegWin::ValIntGet(key + "Start"), 2);
    EXPECT_EQ(T_RegWin::ValIntGet(key + "ErrorControl"), 1);
    std::vector<std::string> names;
    ASSERT_TRUE(T_RegWin::ListValName(key, names));
    EXPECT_EQ(names, (std::vector<std::string>{"DisplayName", "Description", "ObjectName", "Type", "Start",
                                               "ErrorControl", "ImagePath"}));

    const TServiceRec rec = T_Service::ServiceByName("FIREBIRDSERVERDEFAULTINSTANCE");
    EXPECT_EQ(rec.Name, "FirebirdServerDefaultInstance");
    EXPECT_EQ(rec.Proc, "\"/opt/Firebird/firebird\" -s DefaultInstance");
    EXPECT_EQ(rec.State, S::ssStopped);
    EXPECT_EQ(rec.DisplayName, "Firebird Server - DefaultInstance");
    EXPECT_EQ(rec.Description, "Firebird Database Server");
    EXPECT_EQ(rec.ObjectName, "LocalSystem");
    EXPECT_EQ(rec.StartType, TJclServiceStartType::sstAuto);
    EXPECT_EQ(rec.ServiceType, TJclServiceTypes{TJclServiceType::stWin32OwnProcess});
    EXPECT_EQ(rec.Error, "");

    EXPECT_TRUE(T_Service::ServiceStartTypeSet("FirebirdServerDefaultInstance", TJclServiceStartType::sstDemand));
    EXPECT_TRUE(T_Service::ServiceDescriptionSet("FirebirdServerDefaultInstance", "nil"));
    const TServiceRec changed = T_Service::ServiceByName("FirebirdServerDefaultInstance");
    EXPECT_EQ(changed.StartType, TJclServiceStartType::sstDemand);
    EXPECT_EQ(changed.Description, "");
    EXPECT_FALSE(T_RegWin::Exists(key + "Description"));

    EXPECT_TRUE(T_Service::ServiceUnInstall("FirebirdServerDefaultInstance"));
    EXPECT_FALSE(T_RegWin::Exists(key));
    EXPECT_TRUE(T_Service::ServiceUnInstall("FirebirdServerDefaultInstance"));
}

TEST_F(ServiceTest, UnknownNamesAndKeysThatAreNoServices) {
    const TServiceRec none = T_Service::ServiceByName("NoSuchService");
    EXPECT_EQ(none.Name, "none");
    EXPECT_EQ(none.Proc, "");
    EXPECT_EQ(none.State, S::ssUnknown);

    // A start type for a name nobody installed creates the key with only "Start";
    // without a service type the manager does not take it for a service.
    EXPECT_TRUE(T_Service::ServiceStartTypeSet("Ghost", TJclServiceStartType::sstDisabled));
    std::vector<std::string> names;
    ASSERT_TRUE(T_RegWin::ListValName(kKey + "Ghost\\", names));
    EXPECT_EQ(names, std::vector<std::string>{"Start"});
    EXPECT_EQ(T_Service::ServiceByName("Ghost").Name, "none");

    const TServiceRec stop = T_Service::ServiceStop("NoSuchService", 0, false, 3);
    EXPECT_EQ(stop.State, S::ssUnknown);
    EXPECT_NE(stop.Error.find("Code: 1060."), std::string::npos) << stop.Error;
    EXPECT_EQ(stop.ErrorCode, platform::kErrorServiceDoesNotExist);
    const TServiceRec start = T_Service::ServiceStart("NoSuchService", 3);
    EXPECT_EQ(start.State, S::ssUnknown);
    EXPECT_NE(start.Error.find("Code: 1060."), std::string::npos) << start.Error;
    EXPECT_EQ(start.ErrorCode, platform::kErrorServiceDoesNotExist);
}

TEST_F(ServiceTest, NamesThatWouldReachOtherKeysAreRefused) {
    InstallHelper("Keep");
    for (const char* bad : {"", "Keep\\..", "a\\b", "x/y"}) {
        EXPECT_FALSE(T_Service::ServiceUnInstall(bad)) << bad;
        EXPECT_FALSE(T_Service::ServiceStartTypeSet(bad, TJclServiceStartType::sstDisabled)) << bad;
        EXPECT_FALSE(T_Service::ServiceInstall(bad, "d", "d", "", "/bin/true")) << bad;
        EXPECT_EQ(platform::StartService_sys(bad), platform::WinError(platform::kErrorInvalidName)) << bad;
    }
    EXPECT_EQ(T_Service::ServiceByName("Keep").StartType, TJclServiceStartType::sstAuto);
    EXPECT_TRUE(T_RegWin::Exists(kKey));
    EXPECT_FALSE(T_RegWin::Exists(kKey + "a\\b\\"));
}

TEST_F(ServiceTest, ByProcessTakesTheLastPrefixMatchAndByApplTheFirstContaining) {
    ASSERT_TRUE(T_Service::ServiceInstall("A1", "", "", "", "/opt/Firebird_3/firebird -s A"));
    ASSERT_TRUE(T_Service::ServiceInstall("B2", "", "", "", "/OPT/FIREBIRD_3/firebird -s B"));
    ASSERT_TRUE(T_Service::ServiceInstall("C3", "", "", "", "/srv/Кит/firebird -s C"));

    EXPECT_EQ(T_Service::ServiceByProcess("/opt/firebird_3/").Name, "B2");
    EXPECT_EQ(T_Service::ServiceByAppl("FIREBIRD -S").Name, "A1");
    const TServiceRec c = T_Service::ServiceByAppl("/Кит/");
    EXPECT_EQ(c.Name, "C3");
    EXPECT_EQ(c.Proc, "/srv/Кит/firebird -s C");
    EXPECT_EQ(c.State, S::ssStopped);
    // Cyrillic letters must match in case.
    EXPECT_EQ(T_Service::ServiceByAppl("/КИТ/").Name, "");
    EXPECT_EQ(T_Service::ServiceByProcess("/nowhere").State, S::ssUnknown);
}

// One program run as two services and by hand: the service of a process is
// the one that runs it, itself or as its ancestor; the process started by
// hand is no service's, though every command line matches its program.
TEST_F(ServiceTest, OfProcessIsTheServiceThatRunsIt) {
    const std::string record = Root() + "b.record";
    InstallHelper("SvcA");
    InstallHelper("SvcB", "--record " + record + " --child");
    ASSERT_EQ(Start("SvcA", 10).State, S::ssRunning);
    ASSERT_EQ(Start("SvcB", 10).State, S::ssRunning);
    const std::vector<std::string> lines = WaitRecord(record);
    ASSERT_GE(lines.size(), 2u);
    ASSERT_EQ(lines[lines.size() - 2], "--child--");
    const int childOfB = std::stoi(lines.back());
    testsupport::HelperProcess byHand = testsupport::HelperProcess::Helper("sleep");
    ASSERT_TRUE(byHand.WaitReady());

    const TServiceRec a = T_Service::ServiceByName("SvcA"), b = T_Service::ServiceByName("SvcB");
    ASSERT_GT(a.ProcessId, 1);
    ASSERT_GT(b.ProcessId, 1);
    EXPECT_NE(a.ProcessId, b.ProcessId);
    const std::string program = "\"" + Helper() + "\"";
    // Every service of the program matches its command line: the last one.
    EXPECT_EQ(T_Service::ServiceByProcess(program).Name, "SvcB");
    const struct {
        int pid;
        const char* service;
    } cases[] = {{a.ProcessId, "SvcA"}, {b.ProcessId, "SvcB"}, {childOfB, "SvcB"}, {byHand.pid(), ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pid);
        const TServiceRec rec = T_Service::ServiceOfProcess(program, static_cast<uint32_t>(c.pid));
        EXPECT_EQ(rec.Name, c.service);
        EXPECT_EQ(rec.Found(), *c.service != '\0');
    }
    EXPECT_FALSE(T_Service::ServiceOfProcess("/nowhere", static_cast<uint32_t>(a.ProcessId)).Found());

    // A stopped service has no process.
    ASSERT_EQ(T_Service::ServiceStop("SvcA", 0, false, 20).State, S::ssStopped);
    EXPECT_EQ(T_Service::ServiceByName("SvcA").ProcessId, 0);
    EXPECT_FALSE(T_Service::ServiceOfProcess(program, static_cast<uint32_t>(a.ProcessId)).Found());
}

TEST_F(ServiceTest, StartsAndStopsAServiceThatOutlivesItsCaller) {
    InstallHelper("Worker");
    const TServiceRec started = Start("Worker", 10);
    EXPECT_EQ(started.Error, "");
    ASSERT_EQ(started.State, S::ssRunning);

    std::error_code ec;
    const platform::ServiceStatus running = platform::QueryServiceStatus_sys("worker", ec);
    ASSERT_TRUE(ProcessExists(running.pid));
    // Another process sees the same state: it lives in the machine, not in us.
    std::string out;
    ASSERT_EQ(testsupport::RunProgram(SC_TOOL, {"query", "WORKER"}, {}, "", out), 0) << out;
    EXPECT_NE(out.find("Выполняется"), std::string::npos) << out;
    EXPECT_NE(out.find("PID         : " + std::to_string(running.pid)), std::string::npos) << out;

    // Asked again while it runs: nothing is sent.
    EXPECT_EQ(T_Service::ServiceStart("Worker", 5).Error, "");
    EXPECT_EQ(platform::StartService_sys("Worker"), platform::WinError(platform::kErrorServiceAlreadyRunning));

    const TServiceRec stopped = T_Service::ServiceStop("Worker", 0, false, 10);
    EXPECT_EQ(stopped.Error, "");
    EXPECT_EQ(stopped.State, S::ssStopped);
    EXPECT_FALSE(ProcessExists(running.pid));
    EXPECT_EQ(platform::QueryServiceStatus_sys("Worker", ec).exitCode, 0);

    // Stopped already: nothing is sent, the record says so at once.
    const TServiceRec again = T_Service::ServiceStop("Worker", 0, false, 10);
    EXPECT_EQ(again.Error, "");
    EXPECT_EQ(again.State, S::ssStopped);
    EXPECT_EQ(platform::StopService_sys("Worker"), platform::WinError(platform::kErrorServiceNotActive));
}

TEST_F(ServiceTest, WithoutTimeOutTheRecordIsTheOneReadBeforeTheRequest) {
    InstallHelper("Quick");
    const TServiceRec rec = Start("Quick", 0);
    EXPECT_EQ(rec.Error, "");
    EXPECT_EQ(rec.State, S::ssStopped);
    EXPECT_EQ(WaitState("Quick", ServiceState::Running).state, ServiceState::Running);
    EXPECT_EQ(T_Service::ServiceStop("Quick", 0, false, 0).State, S::ssRunning);
    EXPECT_EQ(WaitState("Quick", ServiceState::Stopped).state, ServiceState::Stopped);
}

// Starts the manager refuses for good: the record comes back at once with
// the reason, however long the caller would wait (ten minutes here, longer
// than the test may take), and says it was refused for good.
TEST_F(ServiceTest, AStartRefusedForGoodIsNotWaitedFor) {
    InstallHelper("Off");
    ASSERT_TRUE(T_Service::ServiceStartTypeSet("Off", TJclServiceStartType::sstDisabled));
    ASSERT_TRUE(T_Service::ServiceInstall("Gone", "", "", "", "\"" + Root() + "no/such/program\" -s x"));
    const std::string garbage = Root() + "garbage";
    testsupport::WriteBytes(garbage, "no program at all\n");
    std::filesystem::permissions(garbage, std::filesystem::perms::owner_all);
    ASSERT_TRUE(T_Service::ServiceInstall("Garbage", "", "", "", "\"" + garbage + "\""));
    const struct {
        const char* name;
        int code;
    } refusals[] = {{"Off", 1058}, {"Gone", 2}, {"Garbage", 193}};
    for (const auto& r : refusals) {
        const TServiceRec rec = Start(r.name, 600);
        EXPECT_NE(rec.Error.find("Error: ServiceStart: NtSvc.Start(False): System Error.  Code: " +
                                 std::to_string(r.code) + ".\r\n"),
                  std::string::npos)
            << r.name << ": " << rec.Error;
        EXPECT_EQ(rec.State, S::ssStopped) << r.name;
        EXPECT_EQ(rec.ErrorCode, r.code) << r.name;
        EXPECT_EQ(T_Service::Refusal(rec), TServiceRefusal::srForGood) << r.name;
    }
}

// The service host runs services in Windows' own accounts only (under its
// own user); a service set to any other account cannot log on (1069): that
// start is refused for good, at once, however long the caller would wait.
TEST_F(ServiceTest, OnlyTheBuiltInAccountsLogOn) {
    const struct {
        const char* account;
        bool logsOn;
    } accounts[] = {{"", true},
                    {"LocalSystem", true},
                    {"NT AUTHORITY\\LocalService", true},
                    {"nt authority\\networkservice", true},
                    {"NT SERVICE\\TovanKeeper", true},
                    {".\\tovan", false},
                    {"OFFICE\\admin", false},
                    {"LocalSystem2", false}};
    int n = 0;
    for (const auto& a : accounts) {
        SCOPED_TRACE(a.account);
        const std::string name = "Account" + std::to_string(++n);
        ASSERT_TRUE(T_Service::ServiceInstall(name, "", "", a.account, "\"" + Helper() + "\" service"));
        const TServiceRec rec = Start(name, a.logsOn ? 10 : 600);
        if (a.logsOn) {
            EXPECT_EQ(rec.Error, "");
            EXPECT_EQ(rec.State, S::ssRunning);
            continue;
        }
        EXPECT_NE(rec.Error.find("Error: ServiceStart: NtSvc.Start(False): System Error.  Code: 1069.\r\n"),
                  std::string::npos)
            << rec.Error;
        EXPECT_EQ(rec.ErrorCode, platform::kErrorServiceLogonFailed);
        EXPECT_EQ(T_Service::Refusal(rec), TServiceRefusal::srForGood);
        EXPECT_EQ(rec.State, S::ssStopped);
    }
}

// A list the manager will not give refuses the stop or start as the manager
// itself would: the record carries the code beside the text, so a caller can
// tell a refusal for good (here access denied: the caller may not read the
// machine's services) from one that may pass.
TEST_F(ServiceTest, AListTheManagerWillNotGiveRefusesWithItsCode) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to read as nobody";
    InstallHelper("Listed");
    const std::string hive = HiveFile(), kept = testsupport::ReadBytes(hive);

    // Readable by its owner only, and read as nobody: by a thread whose file
    // system user is nobody's (a Linux thread's own credential).
    std::filesystem::permissions(hive, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    TServiceRec denied;
    std::thread([&] {
        ::setfsuid(65534);
        ::setfsgid(65534);
        denied = T_Service::ServiceStop("Listed", 0, false, 600);
    }).join();
    EXPECT_NE(denied.Error.find("Error: T_Service.ServiceStop: ScManager.Refresh(True): System Error.  Code: 5.\r\n"),
              std::string::npos)
        << denied.Error;
    EXPECT_EQ(denied.ErrorCode, platform::kErrorAccessDenied);
    EXPECT_EQ(T_Service::Refusal(denied), TServiceRefusal::srForGood);

    // A hive that is no hive at all: a reason not known to last.
    testsupport::WriteBytes(hive, "not a hive");
    const TServiceRec corrupt = T_Service::ServiceStart("Listed", 600);
    EXPECT_NE(corrupt.Error.find("Error: ServiceStart: ScManager.Refresh(True): System Error.  Code: 1009.\r\n"),
              std::string::npos)
        << corrupt.Error;
    EXPECT_EQ(corrupt.ErrorCode, platform::kErrorBadDb);
    EXPECT_EQ(T_Service::Refusal(corrupt), TServiceRefusal::srWorthWaiting);
    testsupport::WriteBytes(hive, kept);
}

TEST_F(ServiceTest, AServiceSlowToStopRefusesASecondStop) {
    InstallHelper("Slow", "--stop-delay 3000");
    ASSERT_EQ(Start("Slow", 10).State, S::ssRunning);
    EXPECT_EQ(T_Service::ServiceStop("Slow", 0, false, 0).Error, "");
    EXPECT_EQ(T_Service::ServiceByName("Slow").State, S::ssStopPending);

    const TServiceRec second = T_Service::ServiceStop("Slow", 0, false, 0);
    EXPECT_EQ(second.State, S::ssStopPending);
    EXPECT_NE(second.Error.find("Error: T_Service.ServiceStop: NtSvc.Stop(False): System Error.  Code: 1061.\r\n"),
              std::string::npos)
        << second.Error;
    EXPECT_EQ(second.ErrorCode, platform::kErrorServiceCannotAcceptCtrl);
    EXPECT_EQ(T_Service::Refusal(second), TServiceRefusal::srWorthWaiting);
    // A start meanwhile is refused too, and the stop completes; a stop that
    // waits for it keeps its refusal, code and all.
    EXPECT_EQ(platform::StartService_sys("Slow"), platform::WinError(platform::kErrorServiceAlreadyRunning));
    const TServiceRec waited = T_Service::ServiceStop("Slow", 0, false, 10);
    EXPECT_EQ(waited.State, S::ssStopped);
    EXPECT_EQ(waited.ErrorCode, platform::kErrorServiceCannotAcceptCtrl);
    EXPECT_NE(waited.Error.find("Code: 1061."), std::string::npos) << waited.Error;
}

// The state is read often, but the wait still ends after ifTimeOut seconds:
// a service that takes longer is reported as it stands then.
TEST_F(ServiceTest, TheWaitEndsAfterItsSecondsWhileTheServiceIsStillOnItsWay) {
    InstallHelper("Slower", "--stop-delay 4000");
    ASSERT_EQ(Start("Slower", 10).State, S::ssRunning);
    const TServiceRec pending = T_Service::ServiceStop("Slower", 0, false, 1);
    EXPECT_EQ(pending.Error, "");
    EXPECT_EQ(pending.State, S::ssStopPending);
    EXPECT_EQ(T_Service::ServiceStop("Slower", 0, false, 10).State, S::ssStopped);
}

TEST_F(ServiceTest, AServiceThatIgnoresStopIsKilledWithItsGroup) {
    T_RegWin::ValStrSet("HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\WaitToKillServiceTimeout", "300");
    const std::string record = root_ / "stubborn.txt";
    InstallHelper("Stubborn", "--ignore-stop --child --record \"" + record + "\"");
    ASSERT_EQ(Start("Stubborn", 10).State, S::ssRunning);
    const auto lines = WaitRecord(record);
    ASSERT_GE(lines.size(), 2u);
    const int child = std::stoi(lines.back());
    ASSERT_TRUE(ProcessExists(child));

    EXPECT_EQ(T_Service::ServiceStop("Stubborn", 0, false, 10).State, S::ssStopped);
    // The child the service left behind went with it.
    for (int i = 0; i < 100 && ProcessExists(child); ++i)
        ::usleep(20000);
    EXPECT_FALSE(ProcessExists(child));
}

TEST_F(ServiceTest, AServiceThatEndsByItselfIsStoppedWithItsFailure) {
    InstallHelper("Crashy", "--exit-after 50 3");
    Start("Crashy", 0);
    const platform::ServiceStatus status = WaitState("Crashy", ServiceState::Stopped);
    EXPECT_EQ(status.state, ServiceState::Stopped);
    EXPECT_EQ(status.exitCode, platform::kErrorProcessAborted);

    ASSERT_TRUE(T_Service::ServiceInstall("Missing", "", "", "", "/no/such/program --x"));
    const TServiceRec missing = Start("Missing", 1);
    EXPECT_NE(missing.Error.find("Code: 2."), std::string::npos) << missing.Error;
    EXPECT_EQ(missing.ErrorCode, platform::kErrorFileNotFound);
    EXPECT_EQ(missing.State, S::ssStopped);
}

TEST_F(ServiceTest, TheCommandLineIsSplitNotShelledAndTheEnvironmentIsTheSystems) {
    const std::string dir = root_ / "Program Files/Test Kit";
    std::filesystem::create_directories(dir);
    std::filesystem::copy_file(Helper(), dir + "/helper");
    const std::string record = root_ / "recorded args.txt";
    ASSERT_TRUE(T_Service::ServiceInstall("Args", "", "", "",
                                          "\"" + dir + "/helper\" service --record \"" + record +
                                              "\" plain \"two words\" \"say \\\"hi\\\"\" $HOME;id `x`"));
    T_RegWin::ValMultiStrSet(kKey + "Args\\Environment", "FIREBIRD=/opt/kit\r\nLANG=ru_RU.UTF-8");
    ::setenv("ISC_PASSWORD", "not for services", 1);
    Start("Args", 10);
    ::unsetenv("ISC_PASSWORD");
    const auto lines = WaitRecord(record);
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 6),
              (std::vector<std::string>{"--record", record, "plain", "two words", "say \"hi\"", "$HOME;id"}));
    EXPECT_TRUE(Contains(lines, "FIREBIRD=/opt/kit"));
    EXPECT_TRUE(Contains(lines, "LANG=ru_RU.UTF-8"));
    EXPECT_TRUE(Contains(lines, "TOVAN_MACHINE_ROOT=" + Root()));
    for (const auto& line : lines)
        EXPECT_NE(line.rfind("ISC_PASSWORD=", 0), 0u) << line;
}

// A service outlives its starter: neither the supervisor nor the service may
// keep a file of the starter open (a database, a log, the pipe a test runner
// reads), whatever a library opened without close-on-exec.
TEST_F(ServiceTest, NeitherSupervisorNorServiceKeepsTheStartersFiles) {
    InstallHelper("Detached");
    const std::string held = root_ / "held by the starter";
    testsupport::WriteBytes(held, "x");
    const int opened = ::open(held.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(opened, 0);
    const int fd = ::fcntl(opened, F_DUPFD, 50); // inheritable on purpose, above the numbers a spawn fills
    ::close(opened);
    ASSERT_GE(fd, 50);
    const TServiceRec rec = Start("Detached", 10);
    ::close(fd);
    ASSERT_EQ(rec.State, S::ssRunning);

    const std::string state = testsupport::ReadBytes(Root() + "Tovan/services/DETACHED.state");
    const int supervisor = std::stoi(state.substr(state.find("supervisor=") + 11));
    std::error_code ec;
    const int service = platform::QueryServiceStatus_sys("Detached", ec).pid;
    for (const int pid : {supervisor, service}) {
        int seen = 0;
        for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) {
            ++seen;
            std::error_code linkEc;
            EXPECT_NE(std::filesystem::read_symlink(entry.path(), linkEc).string(), held) << "pid " << pid;
        }
        EXPECT_GE(seen, 3) << "pid " << pid; // stdin, stdout, stderr at least: the listing worked
    }
}

TEST_F(ServiceTest, AStateLeftByAnotherProcessOrBootIsNotBelieved) {
    InstallHelper("Stale");
    std::filesystem::create_directories(Root() + "Tovan/services");
    const std::string state = Root() + "Tovan/services/STALE.state";
    std::string boot = testsupport::ReadBytes("/proc/sys/kernel/random/boot_id");
    boot.pop_back();
    // Our own pid with another start time: a reused pid, not the supervisor.
    testsupport::WriteBytes(state, "state=4\nboot=" + boot + "\nsupervisor=" + std::to_string(::getpid()) +
                                       " 1\nprocess=" + std::to_string(::getpid()) + " 1\nexit=0\n");
    EXPECT_EQ(T_Service::ServiceByName("Stale").State, S::ssStopped);
    EXPECT_EQ(platform::StopService_sys("Stale"), platform::WinError(platform::kErrorServiceNotActive));
    // The right processes, but an earlier boot.
    testsupport::WriteBytes(state, "state=4\nboot=00000000-0000-0000-0000-000000000000\nsupervisor=1 1\nexit=0\n");
    EXPECT_EQ(T_Service::ServiceByName("Stale").State, S::ssStopped);
    EXPECT_EQ(Start("Stale", 10).State, S::ssRunning);
}

TEST_F(ServiceTest, AServiceWhoseSupervisorDiedCanStillBeStopped) {
    InstallHelper("Orphan");
    ASSERT_EQ(Start("Orphan", 10).State, S::ssRunning);
    const std::string state = testsupport::ReadBytes(Root() + "Tovan/services/ORPHAN.state");
    const auto at = state.find("supervisor=") + 11;
    const int supervisor = std::stoi(state.substr(at));
    std::error_code ec;
    const int pid = platform::QueryServiceStatus_sys("Orphan", ec).pid;
    ASSERT_EQ(::kill(supervisor, SIGKILL), 0);
    for (int i = 0; i < 100 && ProcessExists(supervisor); ++i)
        ::usleep(20000);
    EXPECT_EQ(T_Service::ServiceByName("Orphan").State, S::ssRunning);
    EXPECT_EQ(platform::StartService_sys("Orphan"), platform::WinError(platform::kErrorServiceAlreadyRunning));
    EXPECT_EQ(T_Service::ServiceStop("Orphan", 0, false, 10).State, S::ssStopped);
    EXPECT_FALSE(ProcessExists(pid));
}

TEST_F(ServiceTest, AnEmergencyStopEndsTheProcessAndIsLogged) {
    InstallHelper("Hung", "--ignore-stop");
    ASSERT_EQ(Start("Hung", 10).State, S::ssRunning);
    std::error_code ec;
    const int pid = platform::QueryServiceStatus_sys("Hung", ec).pid;
    const TServiceRec rec = T_Service::ServiceStop("Hung", static_cast<uint32_t>(pid), true, 10);
    EXPECT_EQ(rec.State, S::ssStopped);
    EXPECT_EQ(rec.Error, "");
    EXPECT_FALSE(ProcessExists(pid));
    // It ended without being asked to by the manager.
    EXPECT_EQ(platform::QueryServiceStatus_sys("Hung", ec).exitCode, platform::kErrorProcessAborted);
    const auto log = LogTail();
    EXPECT_NE(
        std::find(log.begin(), log.end(),
                  "[main] Info: T_Service.ServiceStop: Аварийная остановка службы Hung PID=" + std::to_string(pid)),
        log.end());
}
