// The download server named in the program's environment: applied when
// every value is well-formed, refused as a whole otherwise.
#include "converter/servers/DownloadServerSetting.h"
#include "framework/http/HttpSettings.h"
#include "tests/support/LogFixture.h"
#include "tests/support/ScopedHttpSettings.h"

#include <cstdlib>

namespace {

// Each test sets its own values through Set and captures the settings it compares against;
// settings_ lives as long as the fixture, and each case calls settings_.Apply() before setting its
// variables.
class DownloadServerSettingTest : public LogFixture {
protected:
    // The environment belongs to the whole process, so all three variables are removed after each
    // test; otherwise a value set here would reach the next test.
    void TearDown() override {
        for (const char* name : kNames)
            ::unsetenv(name);
        LogFixture::TearDown();
    }
    // A nullptr value removes that variable, so a case can leave the CA or the address out.
    static void Set(const char* host, const char* ca, const char* address) {
        const char* values[] = {host, ca, address};
        // values and kNames pair up by position: host, CA, address.
        for (int i = 0; i < 3; ++i) {
            if (values[i] != nullptr)
                ::setenv(kNames[i], values[i], 1);
            else
                ::unsetenv(kNames[i]);
        }
    }
    // The order must match the parameters of Set, which indexes this array by position.
    static constexpr const char* kNames[] = {"TOVAN_DOWNLOAD_HOST", "TOVAN_DOWNLOAD_CA", "TOVAN_DOWNLOAD_ADDRESS"};
    testsupport::ScopedHttpSettings settings_;
};

} // namespace

TEST_F(DownloadServerSettingTest, WellFormedValuesPointTheDownloadsAtTheServer) {
    const std::string ca = root_ / "ca.pem";
    testsupport::WriteBytes(ca, "pem");
    // The settings before any variable is applied; each refused case below is checked against
    // them.
    const THttpSettings before = HttpSettings();

    Set("kits.example.test:8443", ca.c_str(), "127.0.0.1");
    ASSERT_TRUE(ApplyDownloadServerEnvironment());
    THttpSettings now = HttpSettings();
    EXPECT_EQ(now.DownloadHost, "kits.example.test:8443");
    EXPECT_EQ(now.CaFile, ca);
    // The newest entry is the last one: host, port and address joined by colons, here with port
    // 8443 taken from the host.
    EXPECT_EQ(now.HostsOverride.back(), "kits.example.test:8443:127.0.0.1");

    settings_.Apply();
    // The host has no port and the CA variable is unset.
    Set("kits.example.test", nullptr, "::1");
    ASSERT_TRUE(ApplyDownloadServerEnvironment());
    now = HttpSettings();
    EXPECT_EQ(now.DownloadHost, "kits.example.test");
    // The CA file is left as it was when its variable is unset.
    EXPECT_EQ(now.CaFile, before.CaFile);
    // With no port in the host the entry holds 443, and the IPv6 address is written in brackets.
    EXPECT_EQ(now.HostsOverride.back(), "kits.example.test:443:[::1]");

    // A port out of 1..65535, a path or shell characters in the host, a CA file that does not
    // exist, an address that is a name or carries a port.
    const struct {
        const char* host;
        const char* ca;
        const char* address;
    } refused[] = {
        {"kits.test:0", nullptr, nullptr},         {"kits.test:65536", nullptr, nullptr},
        {"kits.test/x", nullptr, nullptr},         {"kits.test;rm -rf /", nullptr, nullptr},
        {"kits.test", "/nowhere/ca.pem", nullptr}, {"kits.test", nullptr, "kits.other.test"},
        {"kits.test", nullptr, "127.0.0.1:99"},
    };
    for (const auto& r : refused) {
        settings_.Apply();
        Set(r.host, r.ca, r.address);
        EXPECT_FALSE(ApplyDownloadServerEnvironment()) << r.host;
        // Neither the host nor the address entries change on refusal, even when the host alone
        // would be well-formed.
        EXPECT_EQ(HttpSettings().DownloadHost, before.DownloadHost) << r.host;
        EXPECT_EQ(HttpSettings().HostsOverride, before.HostsOverride) << r.host;
    }

    // With no variable set the call succeeds and leaves the settings as they were.
    Set(nullptr, nullptr, nullptr);
    EXPECT_TRUE(ApplyDownloadServerEnvironment());
    EXPECT_EQ(HttpSettings().DownloadHost, before.DownloadHost);
}

// The port of the address entry follows the scheme whatever its letter case;
// an IPv6 server is named in brackets, with or without its port.
TEST_F(DownloadServerSettingTest, TheEntryFollowsTheSchemeAndAnIpv6HostIsUnderstood) {
    THttpSettings plain = HttpSettings();
    // The scheme is given in upper case; the entry below still gets port 80.
    plain.DownloadScheme = "HTTP";
    SetHttpSettings(plain);
    Set("kits.example.test", nullptr, "127.0.0.1");
    ASSERT_TRUE(ApplyDownloadServerEnvironment());
    EXPECT_EQ(HttpSettings().HostsOverride.back(), "kits.example.test:80:127.0.0.1");

    // A bracketed IPv6 host is taken as written, with or without its port.
    for (const char* host : {"[::1]", "[::1]:8443"}) {
        settings_.Apply();
        Set(host, nullptr, nullptr);
        EXPECT_TRUE(ApplyDownloadServerEnvironment()) << host;
        EXPECT_EQ(HttpSettings().DownloadHost, host);
    }
    // An empty port, a name in brackets, a trailing colon, a user part and an unbracketed IPv6
    // address are each refused.
    for (const char* host : {"[::1]:", "[kits.test]", "kits.test:", "user@kits.test", "::1"}) {
        settings_.Apply();
        Set(host, nullptr, nullptr);
        EXPECT_FALSE(ApplyDownloadServerEnvironment()) << host;
    }
}
