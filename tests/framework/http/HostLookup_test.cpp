// The host lookup with fake resolvers on loopback HTTPS, and the engine's
// host replacement end to end: the URL's host does not answer, the resolver
// points at 127.0.0.2, and the third attempt gets there with the name intact.
#include "framework/http/TTovanCORU.h"
#include "framework/http/T_Http.h"
#include "tests/framework/http/HttpFixture.h"
#include "tests/support/TestHttpServer.h"

#include <algorithm>

using testsupport::HttpScript;
using testsupport::TestHttpServer;

namespace {
// These names appear in the fake servers' certificates and are mapped to their ports in SetUp.
const std::string kPublicName = "dns.fake.test";
const std::string kMakerName = "resolver.fake.test";
} // namespace

// Fake DNS-over-HTTPS resolver and fake resolver service, one HTTPS server
// each, with the names above in their certificates.
class HostLookup : public HttpFixture {
protected:
    // Both resolver URLs point at the fake servers by name. The names are mapped to the servers'
    // ports, and Apply makes them effective.
    void SetUp() override {
        HttpFixture::SetUp();
        settings_->PublicResolverUrl = publicDns_.Url(kPublicName);
        settings_->MakerResolverUrl = makerDns_.Url(kMakerName);
        settings_.MapHost(kPublicName, publicDns_.Port());
        settings_.MapHost(kMakerName, makerDns_.Port());
        settings_.Apply();
    }
    // Each helper scripts the single path its resolver is asked on, replacing any earlier answer.
    void AnswerPublic(const std::string& json) { publicDns_.Script("/resolve", HttpScript().Body(json)); }
    void AnswerMaker(const std::string& text) { makerDns_.Script("/arm/vok_services_dns.php", HttpScript().Body(text)); }
    // ResolverHits counts requests to both fake servers on any path, so any resolver traffic at
    // all shows up.
    int ResolverHits() const { return publicDns_.TotalHits() + makerDns_.TotalHits(); }

    TestHttpServer publicDns_{"127.0.0.1", pki_.Leaf(kPublicName, {kPublicName}), {&pki_.Intermediate()}};
    TestHttpServer makerDns_{"127.0.0.1", pki_.Leaf(kMakerName, {kMakerName}), {&pki_.Intermediate()}};
};

TEST_F(HostLookup, QuickLookupOfAnUnknownHostChangesNothing) {
    // "stale" proves that a lookup that replaces nothing clears the output parameter.
    std::string replaced = "stale";
    // The true argument is the quick lookup. For a host not in the cache it asks no resolver,
    // returns the URL unchanged and logs nothing.
    EXPECT_EQ(TTovanCORU::GetIPFromDNSName("https://kits.tovan.test/a", replaced, true), "https://kits.tovan.test/a");
    EXPECT_EQ(replaced, "");
    EXPECT_EQ(ResolverHits(), 0);
    EXPECT_TRUE(LogLines().empty());
}

TEST_F(HostLookup, FirstAddressRecordOfThePublicAnswerIsRememberedForTheRun) {
    // The answer has a type 5 record before a type 1 record. Only the type 1 record's data is used
    // as the address.
    AnswerPublic(R"({"Status":0,"Answer":[{"name":"kits.tovan.test.","type":5,"data":"cdn.tovan.test."},)"
                 R"({"name":"cdn.tovan.test.","type":1,"data":"10.0.0.5"}]})");
    std::string replaced;
    // The port, path and query survive, only the host is swapped, and replaced receives the
    // original host.
    EXPECT_EQ(TTovanCORU::GetIPFromDNSName("https://kits.tovan.test:8443/a?b=1", replaced, false),
              "https://10.0.0.5:8443/a?b=1");
    EXPECT_EQ(replaced, "kits.tovan.test");
    const auto asked = publicDns_.Requests("/resolve");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].query.find("name=kits.tovan.test"), std::string::npos);
    EXPECT_EQ(makerDns_.TotalHits(), 0) << "the second resolver is asked only when the first gave nothing";

    // The quick lookup finds the cached entry despite the different letter case. replaced holds
    // the host exactly as written in this URL.
    EXPECT_EQ(TTovanCORU::GetIPFromDNSName("http://KITS.Tovan.test/x", replaced, true), "http://10.0.0.5/x");
    EXPECT_EQ(replaced, "KITS.Tovan.test");
    const auto lines = LogTexts();
    // The lookup line is logged once, for the first URL only.
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                         "GetIPFromDNSName URL=https://kits.tovan.test:8443/a?b=1, IPCnt=1"),
              1);
}

TEST_F(HostLookup, AnswersAreUsedOnlyWhenTheyAreAddresses) {
    struct Case {
        const char* what;
        std::string publicJson;
        std::string makerText;
        std::string expectedHost; // empty: unchanged
    };
    // With no usable answer, the service's trimmed text is used. A type 28 address is put in
    // brackets. Text that is no address is refused from both resolvers, and two silent resolvers
    // leave the URL unchanged.
    const std::vector<Case> cases = {
        {"no Answer: the service's text, trimmed", R"({"Status":3})", " 127.0.0.9\r\n", "127.0.0.9"},
        {"no JSON at all", "<html>busy</html>", "10.1.1.1", "10.1.1.1"},
        {"AAAA record", R"({"Answer":[{"type":28,"data":"2001:db8::7"}]})", "", "[2001:db8::7]"},
        {"records that are no address", R"({"Answer":[{"type":1,"data":"evil.example; rm -rf /"}]})", "also not", ""},
        {"both silent", R"({"Answer":[]})", "", ""},
    };
    // n gives each case its own host, and ClearCache empties the cache as well, so no earlier case
    // can answer.
    int n = 0;
    for (const auto& c : cases) {
        TTovanCORU::ClearCache();
        AnswerPublic(c.publicJson);
        AnswerMaker(c.makerText);
        const std::string url = "https://host" + std::to_string(++n) + ".tovan.test/f";
        std::string replaced;
        const std::string result = TTovanCORU::GetIPFromDNSName(url, replaced, false);
        if (c.expectedHost.empty()) {
            EXPECT_EQ(result, url) << c.what;
            EXPECT_EQ(replaced, "") << c.what;
        } else {
            EXPECT_EQ(result, "https://" + c.expectedHost + "/f") << c.what;
            EXPECT_EQ(replaced, "host" + std::to_string(n) + ".tovan.test") << c.what;
        }
    }
    const auto lines = LogTexts();
    // A type 1 record whose data is not an address is logged as a bad parse, with the whole JSON
    // text.
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        R"(Bad parse (GetIPFromDNSName) of json: {"Answer":[{"type":1,"data":"evil.example; rm -rf /"}]})"),
              lines.end());
}

// A URL on a resolver's own host comes back unchanged. No lookup is counted for it and no resolver
// request is made.
TEST_F(HostLookup, ResolverUrlsAreNeverLookedUp) {
    const int before = TTovanCORU::LookupCount();
    std::string replaced;
    const std::string url = settings_->PublicResolverUrl + "/resolve?name=x";
    EXPECT_EQ(TTovanCORU::GetIPFromDNSName(url, replaced, false), url);
    EXPECT_EQ(TTovanCORU::GetIPFromDNSName(settings_->MakerResolverUrl + "/arm", replaced, false),
              settings_->MakerResolverUrl + "/arm");
    EXPECT_EQ(TTovanCORU::LookupCount(), before);
    EXPECT_EQ(ResolverHits(), 0);
}

// The full lookup asks again for a host that is already cached and returns the new address. The
// later quick lookup still gives 10.0.0.5.
TEST_F(HostLookup, FullLookupOfACachedHostAsksForTheNameAndKeepsTheEntry) {
    AnswerPublic(R"({"Answer":[{"type":1,"data":"10.0.0.5"}]})");
    std::string replaced;
    TTovanCORU::GetIPFromDNSName("https://kits.tovan.test/a", replaced, false);
    AnswerPublic(R"({"Answer":[{"type":1,"data":"10.0.0.6"}]})");
    EXPECT_EQ(TTovanCORU::GetIPFromDNSName("https://kits.tovan.test/a", replaced, false), "https://10.0.0.6/a");
    EXPECT_EQ(replaced, "kits.tovan.test") << "the name, never the cached address";
    const auto asked = publicDns_.Requests("/resolve");
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_NE(asked[1].query.find("name=kits.tovan.test"), std::string::npos);
    EXPECT_EQ(TTovanCORU::GetIPFromDNSName("https://kits.tovan.test/a", replaced, true), "https://10.0.0.5/a")
        << "the first entry of a name wins";
}

TEST_F(HostLookup, ThirdAttemptReachesTheLookedUpAddressWithTheNameInSniAndHost) {
    const std::string name = "kits.tovan.test";
    TestHttpServer target("127.0.0.2", pki_.Leaf(name, {name}), {&pki_.Intermediate()});
    target.Script("/download/firebird/kit.zip_crc", HttpScript().Body("42"));
    // The name's own address answers nothing: 127.0.0.3 has no listener.
    settings_.MapHost(name, target.Port(), "127.0.0.3");
    settings_.Apply();
    AnswerPublic(R"({"Answer":[{"type":1,"data":"127.0.0.2"}]})");

    const std::string url = target.Url(name) + "/download/firebird/kit.zip_crc";
    const TResponsePtr r = T_Http::ReadResponse(url, 2000, {}, swWriteLog, htSBB, 3);
    EXPECT_EQ(r->StatusCode, 200);
    EXPECT_EQ(r->ContentAsString(), "42");
    EXPECT_EQ(Pauses().size(), 2u);
    const auto seen = target.Requests("/download/firebird/kit.zip_crc");
    ASSERT_EQ(seen.size(), 1u);
    // SNI and the Host header keep the name and port, and no ReplaceHost header reaches the
    // server.
    EXPECT_EQ(seen[0].sni, name);
    EXPECT_EQ(seen[0].headers.find("Host")->second, name + ":" + std::to_string(target.Port()));
    EXPECT_EQ(seen[0].headers.count("ReplaceHost"), 0u);

    const auto lines = LogTexts();
    // The log shows the URL with the address in place of the name.
    const std::string replacedUrl = "https://127.0.0.2:" + std::to_string(target.Port()) + "/download/firebird/kit.zip_crc";
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Посылаем запрос узнать строку " + replacedUrl), lines.end());

    // The next request starts from the cache and makes one attempt.
    pauses_.clear();
    // With one attempt and no pauses, the cached address is used from the first try.
    EXPECT_EQ(T_Http::ReadText(url, 2000, {}, swNoLog, htSBB, 1), "42");
    EXPECT_TRUE(Pauses().empty());
}
