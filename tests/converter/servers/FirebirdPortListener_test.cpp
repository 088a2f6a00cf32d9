// Who listens on the port a Firebird tool connects to, and what the user is
// told of it: a table over the judgement of what was found, and for real a
// listener whose holder this program may not look into (the test's own
// socket, looked at as nobody).
#include "converter/servers/FirebirdPortListener.h"

#include "framework/platform/UniqueFd.h"
#include "tests/support/AsNobody.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace {

using Kind = fbport::PortListener::Kind;

// The machine: the new server's process and one below it, a 2.5 server of
// another kit, and programs that are no server.
const std::vector<platform::ProcessEntry> kProcesses = {
    {200, 1, 200, "/usr/sbin/firebird"},
    {201, 200, 200, "/usr/sbin/firebird"},
    {300, 1, 300, "/opt/Firebird/Firebird_2_x64/bin/fbserver"},
    {400, 1, 400, "/usr/bin/nc"},
    {500, 1, 500, "/usr/bin/firebird-exporter"},
};

struct JudgedCase {
    const char* name;
    std::vector<int> holders; // of the one listener; none: no process to be seen; {-1}: nobody listens
    fbport::ServerProcess server;
    Kind kind;
    const char* text;
};

void PrintTo(const JudgedCase& c, std::ostream* os) { *os << c.name; }

class JudgedListeners : public testing::TestWithParam<JudgedCase> {};

TEST_P(JudgedListeners, AreTheServerOrSayWhoElse) {
    const JudgedCase& c = GetParam();
    std::vector<platform::TcpListener> listeners;
    if (c.holders != std::vector<int>{-1})
        listeners.push_back({7, c.holders});

    const fbport::PortListener found = fbport::JudgeListeners(listeners, kProcesses, c.server);

    EXPECT_EQ(found.kind, c.kind);
    EXPECT_EQ(fbport::NotTheServerText("3051", found), c.text);
}

const fbport::ServerProcess kRunning{"FirebirdServerV4vok", 200, true};
const fbport::ServerProcess kStopped{"FirebirdServerV4vok", 0, true};
const fbport::ServerProcess kRunningUnseen{"FirebirdServerV4vok", 200, false};

INSTANTIATE_TEST_SUITE_P(
    Listeners, JudgedListeners,
    testing::Values(
        JudgedCase{"Nobody", {-1}, kRunning, Kind::Nobody, ""},
        JudgedCase{"TheServersProcess", {200}, kRunning, Kind::Server, ""},
        JudgedCase{"AProcessBelowTheServer", {201}, kRunning, Kind::Server, ""},
        JudgedCase{"AnotherProgram", {400}, kRunning, Kind::Other,
                   "На порту 3051 работает не сервер Firebird, а программа /usr/bin/nc (процесс 400)"},
        JudgedCase{"AProgramNamedLikeTheServer", {500}, kRunning, Kind::Other,
                   "На порту 3051 работает не сервер Firebird, а программа /usr/bin/firebird-exporter (процесс 500)"},
        JudgedCase{"AFirebirdServerWhileTheServiceIsStopped", {200}, kStopped, Kind::OtherServer,
                   "На порту 3051 работает другой сервер Firebird: /usr/sbin/firebird (процесс 200)"},
        JudgedCase{"AServerOfAnotherKit", {300}, kRunning, Kind::OtherServer,
                   "На порту 3051 работает другой сервер Firebird: /opt/Firebird/Firebird_2_x64/bin/fbserver "
                   "(процесс 300)"},
        JudgedCase{"AHolderNotToBeSeen", {}, kStopped, Kind::Hidden,
                   "Не удалось проверить, какая программа работает на порту 3051: процесс, который слушает порт, "
                   "недоступен для просмотра (например, это процесс другого пользователя)"},
        JudgedCase{"AHolderNotToBeSeenBesideTheServerSeen", {}, kRunning, Kind::Hidden,
                   "Не удалось проверить, какая программа работает на порту 3051: процесс, который слушает порт, "
                   "недоступен для просмотра (например, это процесс другого пользователя)"},
        JudgedCase{"AHolderNotToBeSeenNorTheServer", {}, kRunningUnseen, Kind::Hidden,
                   "Не удалось проверить, какая программа работает на порту 3051: процесс, который слушает порт, "
                   "недоступен для просмотра, как и процесс 200 службы FirebirdServerV4vok (например, служба "
                   "работает от имени другого пользователя): убедиться, что порт слушает ее сервер Firebird, "
                   "нельзя"}),
    [](const testing::TestParamInfo<JudgedCase>& info) { return std::string(info.param.name); });

// The test's own socket, looked at by nobody: it cannot be checked, and is
// never taken for a program that is no server.
TEST(WhoListens, AListenerOfAnotherUserCannotBeChecked) {
    if (!testsupport::CanBecomeNobody())
        GTEST_SKIP() << "needs root to become nobody";
    const platform::UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    ASSERT_TRUE(fd);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    ASSERT_EQ(::bind(fd.get(), reinterpret_cast<sockaddr*>(&a), size), 0);
    ASSERT_EQ(::listen(fd.get(), 1), 0);
    ASSERT_EQ(::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&a), &size), 0);
    const std::string port = std::to_string(ntohs(a.sin_port));

    const std::optional<std::string> told =
        testsupport::AnswerAsNobody([&] { return fbport::NotTheServerText(port, fbport::WhoListens(port, nullptr)); });

    ASSERT_TRUE(told.has_value()) << "the child did not answer as nobody";
    EXPECT_EQ(*told, "Не удалось проверить, какая программа работает на порту " + port +
                         ": процесс, который слушает порт, недоступен для просмотра (например, это процесс другого "
                         "пользователя)");
}

} // namespace
