#include "framework/system/T_RegWin.h"
#include "tests/framework/system/ServiceFixture.h"
#include "tests/support/FbInstance.h"

#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

// A caller that may not write the machine's service state or registry
// (here: the same tool after setpriv to nobody) is refused with code 5, and
// the registry writers behind installation report their failure.
TEST_F(ServiceTest, ACallerWithoutRightsIsDeniedAccess) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to become nobody";
    InstallHelper("Guarded");
    ASSERT_EQ(Start("Guarded", 10).State, TJclServiceState::ssRunning);
    // nobody may look at the machine, not change it.
    for (fs::path p = Root(); p != p.parent_path() && p.string().size() > 1; p = p.parent_path())
        fs::permissions(p, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);

    auto asNobody = [](std::vector<std::string> args, std::string& out) {
        args.insert(args.begin(), {"--reuid=65534", "--regid=65534", "--clear-groups", SC_TOOL});
        return testsupport::RunProgram("/usr/bin/setpriv", args, {}, "", out);
    };
    std::string out;
    EXPECT_EQ(asNobody({"query", "Guarded"}, out), 0) << out;
    EXPECT_NE(out.find("Выполняется"), std::string::npos) << out;

    EXPECT_EQ(asNobody({"stop", "Guarded", "0"}, out), 1) << out;
    EXPECT_NE(out.find("Error: T_Service.ServiceStop: NtSvc.Stop(False): System Error.  Code: 5.\r\nAccess is denied."),
              std::string::npos)
        << out;
    EXPECT_EQ(T_Service::ServiceByName("Guarded").State, TJclServiceState::ssRunning);

    InstallHelper("Idle");
    EXPECT_EQ(asNobody({"start", "Idle", "0"}, out), 1) << out;
    EXPECT_NE(out.find("Code: 5."), std::string::npos) << out;
    EXPECT_EQ(asNobody({"config", "Guarded", "start=", "disabled"}, out), 1) << out;
    EXPECT_EQ(asNobody({"create", "Intruder", "/bin/true"}, out), 1) << out;
    EXPECT_EQ(asNobody({"delete", "Guarded"}, out), 1) << out;
    EXPECT_EQ(T_Service::ServiceByName("Guarded").StartType, TJclServiceStartType::sstAuto);
    EXPECT_EQ(T_Service::ServiceByName("Intruder").Name, "none");
}
