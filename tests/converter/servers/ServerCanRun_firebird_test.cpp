// The proof that a Firebird server can take a port before the server serving
// it is stopped: a real server of a built kit, run as a service of a
// temporary machine, either passes (started on its own port, it answers) or
// says why not, and is left as it was found.
#include "converter/servers/ServerCanRun.h"
#include "converter/servers/TFirebird.h"
#include "framework/platform/ServiceManager.h"
#include "framework/system/T_Service.h"
#include "tests/framework/system/MachineRootFixture.h"
#include "tests/support/FbKits.h"
#include "tests/support/FileBytes.h"
#include "tests/support/HelperProcess.h"
#include "tests/support/InstalledFbService.h"

#include <filesystem>
#include <functional>
#include <optional>

using namespace testsupport;
namespace fs = std::filesystem;
using S = TJclServiceState;

namespace {

struct ProofCase {
    const char* name;
    bool running;                                          // the server runs when the proof begins
    std::function<void(const InstalledFbService&)> spoil; // what keeps it from running, if anything
    const char* says;                                      // part of the reason; empty: it passes
};

void PrintTo(const ProofCase& c, std::ostream* os) { *os << c.name; }

void NoExecRight(const InstalledFbService& fb) {
    fs::permissions(fb.programDir() + "/firebird", fs::perms::owner_exec | fs::perms::group_exec |
                                                        fs::perms::others_exec, fs::perm_options::remove);
}

// The wrapper the service runs ends at once, as a server that cannot start does.
void DiesAtStart(const InstalledFbService& fb) {
    const std::string program = fb.programDir() + "/firebird";
    WriteBytes(program, "#!/bin/sh\nexit 1\n");
    fs::permissions(program, fs::perms::owner_all);
}

class ServerProof : public MachineRootTest, public testing::WithParamInterface<ProofCase> {};

TEST_P(ServerProof, PassesOnlyForAServerThatRunsAndAnswers) {
    const ProofCase& c = GetParam();
    InstalledFbService fb("Firebird_3_x64", "", c.running);
    CopyKit("firebird_3_client", Root() + "Tovan/Firebird");
    if (c.spoil)
        c.spoil(fb);
    // Another program listening on its port.
    std::optional<HelperProcess> taken;
    if (std::string(c.name) == "ItsPortTaken") {
        taken.emplace(HelperProcess::Helper("listen", {std::to_string(fb.port())}));
        ASSERT_TRUE(taken->WaitReady());
    }
    auto pid = [&] {
        std::error_code ec;
        return platform::QueryServiceStatus_sys(fb.serviceName(), ec).pid;
    };
    const int before = pid();

    TFirebird list;
    TFirebirdItem& server = *list.FindByFBNum(3);
    const std::string why = servercanrun::Prove(server);

    const TServiceRec now = T_Service::ServiceByName(fb.serviceName());
    if (std::string(c.says).empty()) {
        EXPECT_EQ(why, "");
        EXPECT_EQ(now.State, S::ssRunning);
        if (c.running) {
            EXPECT_EQ(pid(), before); // not restarted
        }
    } else {
        EXPECT_NE(why.find(c.says), std::string::npos) << why;
        // Left as it was found: a server started for the proof is stopped again.
        EXPECT_EQ(now.State == S::ssRunning, c.running);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Servers, ServerProof,
    testing::Values(ProofCase{"Running", true, nullptr, ""}, ProofCase{"Stopped", false, nullptr, ""},
                    ProofCase{"NoExecRight", false, NoExecRight, "(нет права на выполнение)."},
                    ProofCase{"NoExecRightWhileRunning", true, NoExecRight, "(нет права на выполнение)."},
                    ProofCase{"DiesAtStart", false, DiesAtStart, " на порту "},
                    ProofCase{"ItsPortTaken", false, nullptr, "не может быть запущена на своем порту "}),
    [](const testing::TestParamInfo<ProofCase>& info) { return std::string(info.param.name); });

} // namespace
