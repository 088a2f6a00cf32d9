// The pure helpers of the HTTP functions: URL parameters, header lists, the
// header lines an attempt sends, URL parts, body codecs and the checksum.
#include "framework/http/T_Http.h"
#include "framework/http/UrlParts.h"
#include "framework/http/ZlibCodec.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestHttpServer.h"

#include <set>

#include <gtest/gtest.h>

// The cases show that AddUrlParams adds a slash only after a bare host, with or without a port and
// whatever the scheme's letter case. It opens with "?" unless the URL already has one, joins the
// rest with "&", and leaves spaces unescaped. An empty URL just gets "?rn=1".
TEST(HttpHelpers, AddUrlParamsPlacesTheSlashAndSeparators) {
    struct Case {
        std::string url;
        std::vector<std::string> params;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"http://HOST", {"rn=7"}, "http://HOST/?rn=7"},
        {"HTTPS://host:8080", {"rn=7"}, "HTTPS://host:8080/?rn=7"},
        {"http://HOST/a?x=1", {"rn=7"}, "http://HOST/a?x=1&rn=7"},
        {"http://HOST/dir/", {"rn=7"}, "http://HOST/dir/?rn=7"},
        {"http://HOST/a", {"x=1", "y=2 3"}, "http://HOST/a?x=1&y=2 3"},
        {"", {"rn=1"}, "?rn=1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(T_Http::AddUrlParams(c.url, c.params), c.expected) << c.url;
}

TEST(HttpHelpers, RandomParamStaysInRangeAndVaries) {
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        const std::string p = T_Http::RandomParam();
        ASSERT_EQ(p.rfind("rn=", 0), 0u);
        const int n = std::stoi(p.substr(3));
        EXPECT_GE(n, 0);
        EXPECT_LE(n, 9999);
        seen.insert(p);
    }
    // With 10000 possible values, 200 draws give about 198 distinct ones on average, so a floor of
    // 100 proves variation without making the test flaky.
    EXPECT_GT(seen.size(), 100u);
}

TEST(HttpHelpers, HeaderListLooksUpNamesIgnoringCaseAndKeepsTheBlank) {
    THeaderList h{"Content-Type: text/plain", "X-Empty:", "cache-control: no-cache"};
    // Values returns the text after the colon with its leading blank kept, so callers must trim it
    // themselves.
    EXPECT_EQ(h.Values("content-type"), " text/plain");
    EXPECT_EQ(h.Values("Cache-Control"), " no-cache");
    EXPECT_EQ(h.Values("X-Empty"), "");
    // An empty value and a missing name both give "", so only IndexOfName tells them apart.
    EXPECT_EQ(h.Values("Missing"), "");
    EXPECT_EQ(h.IndexOfName("X-EMPTY"), 1);
    EXPECT_EQ(h.IndexOfName("Missing"), -1);
}

TEST(HttpHelpers, RewriteHostHeaderDropsThePseudoLineAndDuplicates) {
    std::string host;
    const THeaderLines sent =
        T_Http::RewriteHostHeader({"Cache-Control: no-cache", "ReplaceHost: a.test", "X: 1", "ReplaceHost: b.test"},
                                  {"X: 1", "Accept: */*"}, host);
    EXPECT_EQ(host, "b.test") << "the last ReplaceHost line wins";
    // The sent lines start with the base list in its order, then add the request lines not already
    // there. Every ReplaceHost line is dropped, so "X: 1" appears once.
    EXPECT_EQ(sent, (THeaderLines{"X: 1", "Accept: */*", "Cache-Control: no-cache"}));

    // Without a ReplaceHost line the host is reset to "" rather than left at "b.test".
    T_Http::RewriteHostHeader({"Cache-Control: no-cache"}, {}, host);
    EXPECT_EQ(host, "");
}

TEST(HttpHelpers, UrlPartsSwapTheHostAndRebuildTheRest) {
    struct Case {
        std::string url, host, port, rebuiltWithAddress;
        int effectivePort;
    };
    // An absent port stays empty in Port, and EffectivePort falls back to the scheme's default of
    // 80 or 443. User info survives the rebuild.
    const std::vector<Case> cases = {
        {"https://kits.tovan.test:8443/a/b?x=1#f", "kits.tovan.test", "8443", "https://10.0.0.5:8443/a/b?x=1#f", 8443},
        {"http://user:pw@host/path", "host", "", "http://user:pw@10.0.0.5/path", 80},
        {"https://host", "host", "", "https://10.0.0.5", 443},
        {"http://[::1]:81/x", "::1", "81", "http://10.0.0.5:81/x", 81},
    };
    for (const auto& c : cases) {
        TUrlParts p = TUrlParts::Parse(c.url);
        EXPECT_EQ(p.Host, c.host) << c.url;
        EXPECT_EQ(p.Port, c.port) << c.url;
        EXPECT_EQ(p.EffectivePort(), c.effectivePort) << c.url;
        EXPECT_EQ(p.Build(), c.url) << "rebuilt unchanged";
        p.Host = "10.0.0.5";
        EXPECT_EQ(p.Build(), c.rebuiltWithAddress);
    }
    // The parsed IPv6 host is stored without brackets, and Build puts them back for an IPv6 host
    // set by hand.
    TUrlParts v6 = TUrlParts::Parse("https://h:1/p");
    v6.Host = "2001:db8::1";
    EXPECT_EQ(v6.Build(), "https://[2001:db8::1]:1/p");
}

TEST(HttpHelpers, IpAddressesParseAndNamesDoNot) {
    for (const char* ok : {"127.0.0.2", "10.0.0.5", "::1", "2001:db8::1"})
        EXPECT_TRUE(IsIpAddress(ok)) << ok;
    // The whole string must be an address, so a trailing blank or appended text is refused.
    for (const char* bad : {"", "localhost", "1.2.3", "127.0.0.1 ", "1.2.3.4; rm -rf /", "<html>"})
        EXPECT_FALSE(IsIpAddress(bad)) << bad;
}

TEST(HttpHelpers, FileNameFromUrl) {
    EXPECT_EQ(GetFileNameFromURL("http://h/download/firebird/kit.zip"), "kit.zip");
    // A URL that ends in a slash names no file, and a bare name comes back unchanged.
    EXPECT_EQ(GetFileNameFromURL("http://h/download/"), "");
    EXPECT_EQ(GetFileNameFromURL("kit.zip"), "kit.zip");
}

TEST(HttpHelpers, StreamsInflateAndGunzipInPlace) {
    // The Cyrillic makes the text multibyte UTF-8, and the run of x's makes it long and
    // compressible.
    const std::string text = "Конвертор " + std::string(5000, 'x');
    std::stringstream s(ZlibCompress(text));
    T_Http::InflateStream(s);
    EXPECT_EQ(s.str(), text);
    std::string read((std::istreambuf_iterator<char>(s)), std::istreambuf_iterator<char>());
    EXPECT_EQ(read, text) << "the stream is rewound";

    std::stringstream bad("not compressed");
    EXPECT_THROW(T_Http::InflateStream(bad), ZlibError);
    EXPECT_THROW(T_Http::GUnzipStream(bad), ZlibError);
    // Twenty bytes of a valid stream must throw rather than yield partial text.
    std::stringstream truncated(ZlibCompress(text).substr(0, 20));
    EXPECT_THROW(T_Http::InflateStream(truncated), ZlibError);

    // An empty body that names an encoding is simply empty.
    std::stringstream none;
    EXPECT_NO_THROW(T_Http::GUnzipStream(none));
    EXPECT_EQ(none.str(), "");
}

TEST(HttpHelpers, Crc32IsTheZipChecksumInDecimal) {
    testsupport::TempDir dir;
    testsupport::WriteBytes(dir / "check.txt", "123456789");
    EXPECT_EQ(T_Http::FileCrc32Text(dir / "check.txt"), "3421780262"); // 0xCBF43926
    testsupport::WriteBytes(dir / "empty.bin", "");
    // An empty file and a missing one both give "0", so the text alone cannot tell them apart.
    EXPECT_EQ(T_Http::FileCrc32Text(dir / "empty.bin"), "0");
    EXPECT_EQ(T_Http::FileCrc32Text(dir / "missing.bin"), "0");
    const std::string big(100000, '\xA5'); // across many 2048-byte blocks
    testsupport::WriteBytes(dir / "big.bin", big);
    // The independent helper checks that the running CRC carries across the 48 full blocks and the
    // partial last one.
    EXPECT_EQ(T_Http::FileCrc32Text(dir / "big.bin"), testsupport::Crc32Text(big));
}
