// The certificate rule: on certificates made here, and in live handshakes
// against the loopback HTTPS server, where normal verification always runs
// first and the rule only refuses more.
#include "framework/http/CertificateRule.h"
#include "framework/http/T_Http.h"
#include "tests/framework/http/HttpFixture.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TestHttpServer.h"

using testsupport::HttpScript;

#include <filesystem>

using testsupport::CertProfile;
using testsupport::IssueCertificate;
using testsupport::TestCertificate;

namespace {

// Keeps the test certificates alive and lends OpenSSL a stack of their X509 pointers. The stack
// only borrows them, so it is valid only while the Chain lives.
class Chain {
public:
    explicit Chain(std::vector<TestCertificate> c) : certs(std::move(c)) {}
    // Each call builds a new stack, freeing the previous one through the reset. The certificates
    // go in the order given, leaf first.
    STACK_OF(X509) * stack() {
        stack_.reset(sk_X509_new_null());
        for (auto& c : certs)
            sk_X509_push(stack_.get(), c.cert());
        return stack_.get();
    }

private:
    std::vector<TestCertificate> certs;
    struct Free {
        // sk_X509_free frees the stack alone, not the certificates, which the TestCertificate
        // objects own.
        void operator()(STACK_OF(X509) * s) const { sk_X509_free(s); }
    };
    std::unique_ptr<STACK_OF(X509), Free> stack_;
};

// Words that mark a certificate as the maker's when found in its names; a chain carrying them
// passes only with an accepted issuer.
const std::vector<std::string> kLabels = {"vok", "dbconvertor"};

} // namespace

TEST(CertificateRule, NameValuesJoinEveryAttributeOfTheType) {
    TestCertificate c = IssueCertificate({"first", "Org", {}, {}, -1, 1, false}, nullptr);
    X509_NAME* name = X509_get_subject_name(c.cert());
    // Appends a second common name at the end of the subject, so the name holds two CN entries in
    // order.
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("second"), -1, -1, 0);
    // Values of one type are joined in order with the separator; an absent type gives an empty
    // text.
    EXPECT_EQ(CertNameValues(name, NID_commonName, " / "), "first / second");
    EXPECT_EQ(CertNameValues(name, NID_organizationName, " / "), "Org");
    EXPECT_EQ(CertNameValues(name, NID_localityName, " / "), "");
    // Two common names, one carrying a label: the joined text names the maker.
    EXPECT_TRUE(CertSubjectIsTrusted(c.cert(), {"second"}));
}

TEST(CertificateRule, ChainsThatNameTheMakerNeedAnAcceptedIssuer) {
    const TestCertificate unrelatedRoot = IssueCertificate({"Root", "Unrelated Org", {}, {}, -1, 10, true}, nullptr);
    // The accepted issuer's organisation is written in capitals, showing that the match ignores
    // letter case, as does the mixed-case product word below.
    const TestCertificate leRoot = IssueCertificate({"R3", "LET'S ENCRYPT", {}, {}, -1, 10, true}, nullptr);
    struct Case {
        const char* what;
        std::vector<TestCertificate> chain;
        bool accepted;
    };
    // A chain with no product word and no label is accepted whatever its issuer. One that carries
    // them anywhere, even only in its root, needs an accepted issuer. A self-signed product
    // certificate and a label under an unrelated issuer are refused. A subject with no common name
    // and no organisation has nothing to match and passes.
    const std::vector<Case> cases = {
        {"unrelated site", {IssueCertificate({"shop.example", "", {}, {}, -1, 10, false}, &unrelatedRoot), unrelatedRoot}, true},
        {"product word, issuer Let's Encrypt in capitals",
         {IssueCertificate({"update.Tovan.test", "", {}, {}, -1, 10, false}, &leRoot), leRoot},
         true},
        {"self-signed product name with an unrelated issuer",
         {IssueCertificate({"tovan-service", "Unrelated Org", {}, {}, -1, 10, false}, nullptr)},
         false},
        {"configured label, unrelated issuer", {IssueCertificate({"api.vok.test", "", {}, {}, -1, 10, false}, &unrelatedRoot)}, false},
        {"no common name and no organisation", {IssueCertificate({"", "", {}, {}, -1, 10, false}, nullptr)}, true},
        {"label only in the root, which an accepted issuer signed",
         {IssueCertificate({"plain", "", {}, {}, -1, 10, false}, &leRoot), IssueCertificate({"dbconvertor ca", "", {}, {}, -1, 10, true}, &leRoot)},
         true},
    };
    for (const auto& c : cases) {
        // The case's vector is copied into the Chain, which stays alive while CertChainAccepted
        // reads the stack.
        Chain chain(c.chain);
        EXPECT_EQ(CertChainAccepted(chain.stack(), kLabels), c.accepted) << c.what;
    }
}

class CertificateHandshake : public HttpFixture {};

// Each server shows one certificate; the request names kits.tovan.test (or
// another name), mapped to the loopback server by the hosts table.
TEST_F(CertificateHandshake, OnlyVerifiedChainsThatPassTheRuleConnect) {
    std::filesystem::create_directories(root_ / "other");
    // A second CA that the client's verification does not know, used for the unknown-CA case.
    const testsupport::TestPki otherCa(root_ / "other");
    const std::string host = "kits.tovan.test";
    CertProfile selfSpec{"kits.tovan.test", "Tovan", {"kits.tovan.test"}, {}, -1, 30, false};
    struct Case {
        const char* what;
        TestCertificate leaf;
        std::vector<const TestCertificate*> chain;
        bool connects;
    };
    // Normal verification refuses the unknown CA, the expired certificate and the wrong host. The
    // rule then refuses the self-signed product certificate and the product name without an
    // accepted intermediate. An unrelated name straight from the root passes both.
    const std::vector<Case> cases = {
        {"product name via the accepted intermediate", pki_.Leaf(host, {host}), {&pki_.Intermediate()}, true},
        {"unrelated name straight from the root", pki_.Leaf("files.example.test", {host}, false), {}, true},
        {"unknown CA", otherCa.Leaf(host, {host}), {&otherCa.Intermediate()}, false},
        {"expired", pki_.Leaf(host, {host}, true, -30, -1), {&pki_.Intermediate()}, false},
        {"wrong host", pki_.Leaf("other.tovan.test", {"other.tovan.test"}), {&pki_.Intermediate()}, false},
        {"self-signed, naming the product, issuer organisation Tovan", IssueCertificate(selfSpec, nullptr), {}, false},
        {"product name, chain without an accepted issuer", pki_.Leaf(host, {host}, false), {}, false},
    };
    for (const auto& c : cases) {
        // A new server per case, with its own port, so the host is mapped again and the settings
        // applied before each request.
        testsupport::TestHttpServer server("127.0.0.1", c.leaf, c.chain);
        server.Script("/ping", HttpScript().Body("pong"));
        settings_.MapHost(host, server.Port());
        settings_.Apply();
        const TResponsePtr r = T_Http::ReadResponse(server.Url(host) + "/ping", 3000, {}, swNoLog, htSBB, 1);
        if (c.connects) {
            EXPECT_EQ(r->StatusCode, 200) << c.what;
            EXPECT_EQ(r->ContentAsString(), "pong") << c.what;
            EXPECT_EQ(server.Hits("/ping"), 1) << c.what;
        } else {
            // A refused handshake gives status 0, and the server sees no request.
            EXPECT_EQ(r->StatusCode, 0) << c.what;
            EXPECT_EQ(server.Hits("/ping"), 0) << c.what << ": nothing is sent over a refused connection";
        }
    }
}

// A redirect may move a secure request to another secure address, never to
// plain HTTP: not in the download, not in the engine that follows redirects
// itself.
TEST_F(CertificateHandshake, SecureRequestsAreNeverRedirectedToPlainHttp) {
    const std::string host = "kits.tovan.test";
    testsupport::TestHttpServer secure("127.0.0.1", pki_.Leaf(host, {host}), {&pki_.Intermediate()});
    testsupport::TestHttpServer plain;
    // Both paths are scripted on both servers, so a request that did get through would be answered
    // and counted in the hits.
    for (auto* server : {&secure, &plain}) {
        server->Script("/kit.zip", HttpScript().Body("kit"));
        server->Script("/kit.zip&cnt=0", HttpScript().Body("kit"));
    }
    secure.Script("/to-plain", HttpScript().RedirectTo(plain.Url() + "/kit.zip"));
    // Redirects to the same host name over HTTPS, which the host mapping sends back to the secure
    // server.
    secure.Script("/to-secure", HttpScript().RedirectTo(secure.Url(host) + "/kit.zip"));
    settings_.MapHost(host, secure.Port());
    settings_.Apply();
    const std::string base = secure.Url(host);
    const std::string target = root_ / "kit.zip";

    // Both the download and the engine that follows redirects itself reach the file across a
    // secure-to-secure redirect.
    EXPECT_EQ(T_Http::DownloadFile(base + "/to-secure", target, nullptr, uwUpdate, "", "", "", 0), "");
    EXPECT_EQ(testsupport::ReadBytes(target), "kit");
    EXPECT_EQ(T_Http::DoRequestSynapse(base + "/to-secure", 10000, {}, swNoLog, 1), "kit");
    std::filesystem::remove(target);

    EXPECT_NE(T_Http::DownloadFile(base + "/to-plain", target, nullptr, uwUpdate, "", "", "", 0), "");
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_EQ(T_Http::DoRequestSynapse(base + "/to-plain", 10000, {}, swNoLog, 1), "");
    // Neither call contacted the plain server.
    EXPECT_EQ(plain.TotalHits(), 0);
}
