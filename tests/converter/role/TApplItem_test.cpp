// Which attached programs may be ended: only a local attachment whose
// process is still the program the server reported, never our own.
#include "converter/role/TApplItem.h"
#include "tests/converter/RoleLog.h"
#include "tests/framework/system/MachineRootFixture.h"
#include "tests/support/HelperProcess.h"

#include <csignal>
#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;
using testsupport::HelperProcess;

// An empty address counts as local. Any 127.x.x.x, ::1 and the IPv4-mapped loopback are local,
// whatever port follows the '/'. "1270.0.0.1" shows that a bare "127" prefix is not enough.
TEST(TApplItem, LocalAddresses) {
    const std::pair<const char*, bool> cases[] = {
        {"", true},
        {"127.0.0.1/45078", true},
        {"127.1.2.3/1", true},
        {"::1/3050", true},
        {"::ffff:127.0.0.1/3050", true},
        {"10.0.0.5/45078", false},
        {"1270.0.0.1/1", false},
        {"192.168.1.20", false},
        {"fe80::1/3050", false},
    };
    for (const auto& [address, local] : cases)
        EXPECT_EQ(TApplItem::LocalAddress(address), local) << address;
}

class AttachedProcess : public MachineRootTest {
protected:
    // The test helper is copied under a program's name so that the running process's path is that
    // name.
    std::string Copy(const std::string& name) {
        const std::string path = root_ / name;
        fs::copy_file(testsupport::TestHelperPath(), path);
        return path;
    }
    std::vector<std::string> Log() const { return testsupport::ReadLogMessages(DayFile()); }
};

// Each row names a reason to refuse: a remote address, a path that is not the running executable,
// this test's own process, or no path. Every refusal must leave the helper running and log a
// warning with the PID, the path and the reason.
TEST_F(AttachedProcess, OnlyAVerifiedLocalProcessIsEnded) {
    const std::string sync = Copy("SyncRecv.exe");
    HelperProcess p({sync, "sleep"});
    ASSERT_TRUE(p.WaitReady());
    const auto pid = static_cast<uint32_t>(p.pid());
    const std::string local = "127.0.0.1/40001";

    struct Case {
        const char* what;
        uint32_t pid;
        std::string process, address;
        const char* why;
    };
    const Case refused[] = {
        {"remote client with the same id", pid, sync, "10.0.0.5/40001",
         "подключение с другого компьютера 10.0.0.5/40001"},
        {"id now held by another program", pid, root_ / "SyncSend.exe", local, "не "},
        {"our own process", static_cast<uint32_t>(::getpid()), fs::read_symlink("/proc/self/exe"), local,
         "это процесс самой программы"},
        {"no process path", pid, "", local, "сервер не сообщил путь процесса"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        TApplItem item(0, c.pid, c.process, c.address);
        EXPECT_FALSE(item.ProcessVerified());
        EXPECT_FALSE(item.Terminate(0));
        EXPECT_TRUE(p.Running());
        const std::string line = Log().back();
        EXPECT_TRUE(line.starts_with("Warning: TApplItem.Terminate: Процесс PID=" + std::to_string(c.pid) + " " +
                                     c.process + " не завершен: "))
            << line;
        EXPECT_NE(line.find(c.why), std::string::npos) << line;
        EXPECT_FALSE(item.ApplClose());
        EXPECT_TRUE(p.Running());
    }

    // Only a local address plus the helper's real path passes verification; Terminate then ends it
    // with SIGTERM.
    TApplItem item(0, pid, sync, local);
    EXPECT_TRUE(item.ProcessVerified());
    EXPECT_TRUE(item.Terminate(2000));
    EXPECT_EQ(p.WaitExit(), 128 + SIGTERM);
    EXPECT_FALSE(item.ProcessVerified()); // gone
    // A program that has ended (as one does with its service) is not reported
    // as one that would not end.
    EXPECT_TRUE(item.Terminate(0));
    EXPECT_EQ(Log().back(), "Info: T_Appl.TerminateExe: Закрытие приложения PID = " + std::to_string(pid) + " " +
                                sync + "   Res=процесс уже завершен");
}

// The helper ignores SIGTERM, so ending it takes SIGKILL. While IsService is set, ApplClose
// refuses and leaves the process alone.
TEST_F(AttachedProcess, ApplCloseEndsAVerifiedProgramButNoService) {
    const std::string renewer = Copy("Renewer.exe");
    HelperProcess p({renewer, "ignore-term"});
    ASSERT_TRUE(p.WaitReady());
    TApplItem item(0, static_cast<uint32_t>(p.pid()), renewer, "");
    item.IsService = true;
    item.ServiceName = "Renewer";
    EXPECT_FALSE(item.ApplClose());
    EXPECT_TRUE(p.Running());
    item.IsService = false;
    EXPECT_TRUE(item.ApplClose());
    EXPECT_EQ(p.WaitExit(), 128 + SIGKILL);
    EXPECT_TRUE(HasLine(Log(), "Info: TApplItem.ApplClose: Закрытие приложения PID=" + std::to_string(p.pid()) + " " +
                                   renewer + ", Renewer"));
}
