// Who listens on a TCP port: real sockets of this process, bound to the
// addresses that a connection to the local host does or does not reach.
#include "framework/platform/TcpListen.h"
#include "framework/platform/UniqueFd.h"
#include "tests/support/AsNobody.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A socket of this process listening at the address on a port the kernel
// picks; port 0 when the address cannot be had here (no IPv6).
struct Listening {
    platform::UniqueFd fd;
    int port = 0;
};

Listening Listen(const std::string& address) {
    Listening l;
    sockaddr_storage storage{};
    socklen_t size = 0;
    const bool v6 = address.find(':') != std::string::npos;
    if (v6) {
        auto* a = reinterpret_cast<sockaddr_in6*>(&storage);
        a->sin6_family = AF_INET6;
        if (::inet_pton(AF_INET6, address.c_str(), &a->sin6_addr) != 1)
            return l;
        size = sizeof *a;
    } else {
        auto* a = reinterpret_cast<sockaddr_in*>(&storage);
        a->sin_family = AF_INET;
        if (::inet_pton(AF_INET, address.c_str(), &a->sin_addr) != 1)
            return l;
        size = sizeof *a;
    }
    l.fd.reset(::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!l.fd || ::bind(l.fd.get(), reinterpret_cast<sockaddr*>(&storage), size) != 0 || ::listen(l.fd.get(), 4) != 0)
        return l;
    if (::getsockname(l.fd.get(), reinterpret_cast<sockaddr*>(&storage), &size) != 0)
        return l;
    l.port = ntohs(v6 ? reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port
                      : reinterpret_cast<sockaddr_in*>(&storage)->sin_port);
    return l;
}

struct ListenerCase {
    const char* name;
    const char* address;
    bool reached; // a connection to the local host reaches it
};

void PrintTo(const ListenerCase& c, std::ostream* os) { *os << c.name; }

class LocalTcpListeners : public testing::TestWithParam<ListenerCase> {};

TEST_P(LocalTcpListeners, ReportsTheListenersALocalConnectionReaches) {
    const Listening l = Listen(GetParam().address);
    if (l.port == 0 && std::string(GetParam().address).find(':') != std::string::npos)
        GTEST_SKIP() << "no IPv6 here";
    ASSERT_NE(l.port, 0);
    std::error_code ec;
    const std::vector<platform::TcpListener> found = platform::LocalTcpListeners_sys(l.port, ec);
    ASSERT_FALSE(ec) << ec.message();
    // Judged by this socket's own inode: another program may listen on the
    // same port number at an address of its own meanwhile.
    struct stat st {};
    ASSERT_EQ(::fstat(l.fd.get(), &st), 0);
    const auto ours = std::find_if(found.begin(), found.end(),
                                   [&](const platform::TcpListener& t) { return t.inode == st.st_ino; });
    if (!GetParam().reached) {
        EXPECT_EQ(ours, found.end());
        return;
    }
    ASSERT_NE(ours, found.end());
    EXPECT_EQ(ours->pids, std::vector<int>{::getpid()});
}

INSTANTIATE_TEST_SUITE_P(Addresses, LocalTcpListeners,
                         testing::Values(ListenerCase{"Loopback", "127.0.0.1", true},
                                         ListenerCase{"AnyAddress", "0.0.0.0", true},
                                         ListenerCase{"AnotherLoopbackAddress", "127.0.0.2", false},
                                         ListenerCase{"Ipv6Loopback", "::1", true},
                                         ListenerCase{"Ipv6AnyAddress", "::", true},
                                         ListenerCase{"Ipv4LoopbackInIpv6Form", "::ffff:127.0.0.1", true},
                                         ListenerCase{"AnotherIpv4AddressInIpv6Form", "::ffff:127.0.0.2", false}),
                         [](const testing::TestParamInfo<ListenerCase>& info) { return std::string(info.param.name); });

// A port that was listened on and is not any more, and a socket that is
// connected through the port but does not listen, are nobody listening.
TEST(LocalTcpListenersOf, APortNoLongerListenedOnHasNobody) {
    int port = 0;
    {
        Listening l = Listen("127.0.0.1");
        ASSERT_NE(l.port, 0);
        port = l.port;
        const platform::UniqueFd client(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<uint16_t>(port));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::connect(client.get(), reinterpret_cast<sockaddr*>(&to), sizeof to), 0) << errno;
        std::error_code ec;
        EXPECT_EQ(platform::LocalTcpListeners_sys(port, ec).size(), 1u);
    }
    std::error_code ec;
    EXPECT_TRUE(platform::LocalTcpListeners_sys(port, ec).empty());
    EXPECT_FALSE(ec);
}

// A socket of another user's process (this one, seen by nobody): it is
// found, but with no holder, for that process's open files may not be looked
// into; a process's own may.
TEST(LocalTcpListenersOf, AnotherUsersListenerHasNoHolderToBeSeen) {
    if (!testsupport::CanBecomeNobody())
        GTEST_SKIP() << "needs root to become nobody";
    const Listening l = Listen("127.0.0.1");
    ASSERT_NE(l.port, 0);
    struct stat st {};
    ASSERT_EQ(::fstat(l.fd.get(), &st), 0);
    const int owner = ::getpid();
    const std::optional<std::string> seen = testsupport::AnswerAsNobody([&] {
        std::error_code ec;
        std::string text;
        for (const platform::TcpListener& t : platform::LocalTcpListeners_sys(l.port, ec))
            if (t.inode == st.st_ino)
                text += "holders " + std::to_string(t.pids.size());
        return text + (ec ? " error" : "") + (platform::CanSeeOpenFiles_sys(owner) ? " owner seen" : "") +
               (platform::CanSeeOpenFiles_sys(::getpid()) ? " own seen" : "");
    });
    ASSERT_TRUE(seen.has_value()) << "the child did not answer as nobody";
    EXPECT_EQ(*seen, "holders 0 own seen");
    EXPECT_TRUE(platform::CanSeeOpenFiles_sys(owner));
}

// The kernel's tables are read in pieces while sockets come and go, so one
// listening socket may stand in them twice: it is one listener.
TEST(LocalTcpListenersOf, ASocketListedTwiceIsOneListener) {
    const std::string head = "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout "
                             "inode\n";
    // [::]:3051 listening, twice; a connected socket on the port; [::]:3052.
    const std::string any = "   0: 00000000000000000000000000000000:0BEB 00000000000000000000000000000000:0000 0A "
                            "00000000:00000000 00:00000000 00000000     0        0 4242 1 0000000000000000 100 0 0 10 0\n";
    const std::string table6 =
        head + any + any +
        "   1: 0000000000000000FFFF00000100007F:0BEB 0000000000000000FFFF00000100007F:D431 01 "
        "00000000:00000000 00:00000000 00000000     0        0 4343 1 0000000000000000 20 4 30 10 -1\n"
        "   2: 00000000000000000000000000000000:0BEC 00000000000000000000000000000000:0000 0A "
        "00000000:00000000 00:00000000 00000000     0        0 4444 1 0000000000000000 100 0 0 10 0\n";
    EXPECT_EQ(platform::LocalListeningInodes(head, table6, 3051), std::vector<uint64_t>{4242});
}

} // namespace
