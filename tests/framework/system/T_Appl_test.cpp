/*
 * Tests T_Appl's process functions against copies of the test helper started under names of their
 * own. It covers counting by executable name, ending a process politely or by force, refusing this
 * process and system ids, killing a process tree or every process of a name, and letting only one
 * copy of a program run. Results are read from exit codes (128 + signal for a signal) and from the
 * last lines of the day's log.
 */
#include "framework/system/T_Appl.h"

#include "framework/platform/Processes.h"
#include "framework/text/CaseFold.h"
#include "tests/framework/system/SystemFixture.h"
#include "tests/support/HelperProcess.h"

#include <random>
#include <unistd.h>

namespace fs = std::filesystem;
using testsupport::HelperProcess;

namespace {

// A copy of the helper under another executable name.
std::string HelperNamed(const testsupport::TempDir& dir, const std::string& name) {
    // Only the executable's name differs from the helper's; the counting and killing under test go
    // by that name.
    const std::string path = dir / name;
    fs::copy_file(testsupport::TestHelperPath(), path);
    return path;
}

// For example dbc_victim_48213; the random part keeps this test's processes apart from those of
// other runs.
std::string UniqueName() { return "dbc_victim_" + std::to_string(std::random_device{}() % 1000000); }

} // namespace

using Processes = SystemFixture;

// A name of this test's own: gbak of parallel Firebird tests must not count.
TEST_F(Processes, CountsProcessesByExecutableNameWithoutExe) {
    const std::string name = UniqueName();
    const std::string upper = text::UpperAscii(name);
    EXPECT_EQ(T_Appl::GetCountExeLoad(name + ".exe"), 0);
    HelperProcess a({HelperNamed(root_, name), "sleep"});
    fs::create_directories(root_ / "other");
    // The folder, the ASCII case and an .EXE ending all differ from the first copy, yet both are
    // counted below: dbc_victim_7 matches DBC_VICTIM_7.EXE.
    HelperProcess b({HelperNamed(root_, "other/" + upper + ".EXE"), "sleep"});
    ASSERT_TRUE(a.WaitReady() && b.WaitReady());
    EXPECT_EQ(T_Appl::GetCountExeLoad(name + ".exe"), 2);
    // Only the last component of a path counts, with backslashes taken as separators too.
    EXPECT_EQ(T_Appl::GetCountExeLoad("C:\\Program Files\\Firebird\\Firebird_3_x64\\" + name + ".exe"), 2);
    EXPECT_EQ(T_Appl::GetCountExeLoad("/usr/bin/" + upper), 2);
    // Neither a cut ending nor a shorter name matches: the name is compared whole.
    EXPECT_EQ(T_Appl::GetCountExeLoad(name + ".ex"), 0);
    EXPECT_EQ(T_Appl::GetCountExeLoad(name.substr(0, name.size() - 1)), 0);
}

TEST_F(Processes, TerminateClosesOrKills) {
    HelperProcess polite = HelperProcess::Helper("sleep");
    HelperProcess stubborn = HelperProcess::Helper("ignore-term");
    ASSERT_TRUE(polite.WaitReady() && stubborn.WaitReady());
    std::string res = "old";
    // The helper ends on SIGTERM within the 5000 ms, so the result is taClean and res is cleared;
    // its exit code is 128 + 15 = 143.
    EXPECT_EQ(T_Appl::Terminate(static_cast<uint32_t>(polite.pid()), 5000, res), taClean);
    EXPECT_EQ(res, "");
    EXPECT_EQ(polite.WaitExit(), 128 + SIGTERM);
    // ignore-term outlasts the 200 ms it is given, so it is killed: 128 + 9 = 137.
    EXPECT_EQ(T_Appl::Terminate(static_cast<uint32_t>(stubborn.pid()), 200, res), taKill);
    EXPECT_EQ(res, "");
    EXPECT_EQ(stubborn.WaitExit(), 128 + SIGKILL);
    EXPECT_EQ(Messages().back(), "Info: T_Appl.Terminate: Закрытие приложения PID = " +
                                     std::to_string(stubborn.pid()) + "   Res=");
}

// Only the program named: a process whose id now belongs to another
// executable is left running.
TEST_F(Processes, TerminateExeActsOnlyOnTheNamedExecutable) {
    const std::string syncRecv = HelperNamed(root_, "SyncRecv.exe");
    HelperProcess p({syncRecv, "sleep"});
    ASSERT_TRUE(p.WaitReady());
    const auto pid = static_cast<uint32_t>(p.pid());
    std::string res;
    // The pid runs SyncRecv.exe, not SyncSend.exe, so the result is taError, res names both paths,
    // and the process keeps running.
    EXPECT_EQ(T_Appl::TerminateExe(pid, root_ / "SyncSend.exe", 0, res), taError);
    EXPECT_EQ(res, "процесс " + syncRecv + " не " + root_ / "SyncSend.exe");
    EXPECT_TRUE(p.Running());
    // The helper that the copy was made from is another file, so it is refused too.
    EXPECT_EQ(T_Appl::TerminateExe(pid, testsupport::TestHelperPath(), 0, res), taError);
    EXPECT_TRUE(p.Running());

    EXPECT_EQ(T_Appl::TerminateExe(pid, syncRecv, 2000, res), taClean);
    EXPECT_EQ(res, "");
    EXPECT_EQ(p.WaitExit(), 128 + SIGTERM);
    EXPECT_EQ(Messages().back(),
              "Info: T_Appl.TerminateExe: Закрытие приложения PID = " + std::to_string(pid) + " " + syncRecv + "   Res=");
    EXPECT_EQ(T_Appl::TerminateExe(static_cast<uint32_t>(::getpid()), fs::read_symlink("/proc/self/exe"), 0, res),
              taError);
}

TEST_F(Processes, TerminateRefusesOwnAndSystemProcesses) {
    std::string res = "old";
    const auto own = static_cast<uint32_t>(::getpid());
    EXPECT_EQ(T_Appl::Terminate(own, 0, res), taError);
    EXPECT_EQ(res, "");
    EXPECT_EQ(Messages().back(), "Info: T_Appl.Terminate: Закрытие приложения PID = " + std::to_string(own) + "   Res=");
    // 0xFFFFFFFF becomes -1 as a signed pid, and kill with 0 or -1 signals a group or every
    // process; all three are refused with a reason.
    for (uint32_t pid : {0u, 1u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(pid);
        EXPECT_EQ(T_Appl::Terminate(pid, 0, res), taError);
        EXPECT_FALSE(res.empty());
    }
    // TerminateByPID returns nothing; its refusal shows only in the log.
    T_Appl::TerminateByPID(1);
    T_Appl::TerminateByPID(::getpid());
    EXPECT_TRUE(Messages().back().starts_with("Warning: T_Appl.TerminateByPID: Закрытие программы PID = " +
                                              std::to_string(::getpid()) + " невозможно: "));
}

// The process and everything it started.
TEST_F(Processes, TerminateByPidKillsTheTree) {
    const std::string helper = testsupport::TestHelperPath();
    // The shell gets the helper as $0, starts two sleeping copies in the background, then prints
    // ready and waits for them.
    HelperProcess root({"sh", "-c", "\"$0\" sleep & \"$0\" sleep & echo ready; wait", helper});
    ASSERT_TRUE(root.WaitReady());
    std::vector<platform::ProcessRef> kids;
    // The children may not be listed yet when the shell is ready, so the list is rebuilt every 10
    // ms, for up to 5 s, until both are seen.
    for (int i = 0; i < 500 && kids.size() < 2; ++i) {
        kids.clear();
        for (const platform::ProcessEntry& p : platform::ListProcesses())
            if (p.ppid == root.pid() && platform::SameExeName(p.exe, helper)) {
                std::error_code ec;
                kids.push_back(platform::ProcessRef::Open(p.pid, ec));
            }
        usleep(10000);
    }
    ASSERT_EQ(kids.size(), 2u);
    T_Appl::TerminateByPID(root.pid());
    EXPECT_EQ(root.WaitExit(), 128 + SIGKILL);
    for (const auto& kid : kids)
        EXPECT_TRUE(kid.WaitEnd(std::chrono::seconds(10)));
    EXPECT_EQ(Messages().back(), "Info: T_Appl.TerminateByPID: Закрытие программы PID = " + std::to_string(root.pid()));
}

TEST_F(Processes, TerminateByExeName) {
    const std::string name = UniqueName();
    // With nothing to kill the result is false, yet the attempt is still logged.
    EXPECT_FALSE(T_Appl::TerminateByExeName(name + ".exe"));
    EXPECT_EQ(Messages().back(), "KillProcess " + name + ".exe");

    HelperProcess a({HelperNamed(root_, name), "ignore-term"});
    fs::create_directories(root_ / "b");
    HelperProcess b({HelperNamed(root_, "b/" + name), "sleep"});
    HelperProcess bystander = HelperProcess::Helper("sleep");
    ASSERT_TRUE(a.WaitReady() && b.WaitReady() && bystander.WaitReady());
    // Ends both copies, including the one that ignores SIGTERM, and leaves the helper running
    // under its own name.
    EXPECT_TRUE(T_Appl::TerminateByExeName(name + ".EXE"));
    EXPECT_EQ(a.WaitExit(), 128 + SIGKILL);
    EXPECT_EQ(b.WaitExit(), 128 + SIGKILL);
    EXPECT_EQ(T_Appl::GetCountExeLoad(name), 0);
    EXPECT_TRUE(bystander.Running());
}

// Copies started at one moment: exactly one holds the title, the others end
// with exit code 1 and say why. No display: the lock alone decides.
TEST_F(Processes, SecondCopyIsRefusedAtomicallyWithoutADisplay) {
    const std::string title = "Тован Конвертор БД тест";
    auto start = [&](int i) {
        // Each copy logs into a program folder of its own: one log file shared by
        // several processes drops the lines that find it busy.
        const std::string program = root_ / ("copy" + std::to_string(i) + "/dbconvertor");
        // An empty DISPLAY rules out finding a window, and the machine root puts the lock under
        // root_.
        return HelperProcess::Helper("instance", {title},
                                     {HelperProgramEnv(program), "DISPLAY=", "TOVAN_MACHINE_ROOT=" + root_.path()});
    };
    std::vector<HelperProcess> copies;
    for (int i = 0; i < 6; ++i)
        copies.push_back(start(i));
    int ready = 0;
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        if (copies[i].WaitReady()) {
            ++ready;
            continue;
        }
        // A refused copy never gets ready: it exits with 1, and its own log says why.
        EXPECT_EQ(copies[i].WaitExit(), 1);
        EXPECT_EQ(MessagesIn(DayFileOf(root_ / ("copy" + std::to_string(i) + "/"))).back(),
                  "Info: T_Appl.TerminateSecondWindow: Блокировка запуска второй копии программы \"" + title + "\"");
    }
    EXPECT_EQ(ready, 1);
    EXPECT_TRUE(fs::exists(root_ / ("run/lock/" + title + ".lock")));

    copies.clear(); // the holder ends; its lock goes with it
    // A seventh copy, in a folder of its own, gets the lock that the holder left.
    HelperProcess next = start(6);
    EXPECT_TRUE(next.WaitReady());
}
