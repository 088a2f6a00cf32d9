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
#include "tests/support/InstalledFbService.h"

#include <arpa/inet.h>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace testsupport;
namespace fs = std::filesystem;
using S = TJclServiceState;

namespace {

// A program that is no Firebird server listening on the port while it lives.
class PortTaken {
public:
    explicit PortTaken(int port) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const int yes = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd_, 1) != 0)
            throw std::runtime_error("the port cannot be taken");
    }
    ~PortTaken() { ::close(fd_); }
    PortTaken(const PortTaken&) = delete;
    PortTaken& operator=(const PortTaken&) = delete;

private:
    int fd_;
};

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
    std::optional<PortTaken> taken;
    if (std::string(c.name) == "ItsPortTaken")
        taken.emplace(fb.port());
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
