/*
 * Builds X.509 v3 certificates at run time, each with a fresh P-256 key. IssueCertificate fills
 * validity, subject, issuer and extensions from a CertProfile, then signs with the issuer's key,
 * or with its own when there is no issuer. TestPki issues a self-signed root first and then an
 * intermediate signed by it, and writes the root's PEM for the client to trust. Leaf sorts its
 * names into IP and DNS alternative names and has the intermediate or the root sign them. Serials
 * come from one process-wide counter, so no two certificates issued here share one.
 */
#include "tests/support/TestPki.h"

#include <arpa/inet.h>
#include <atomic>
#include <cstdio>
#include <openssl/pem.h>
#include <openssl/x509v3.h>
#include <stdexcept>

namespace testsupport {

namespace {

// An atomic counter, so certificates issued from concurrent tests still get distinct serial
// numbers.
std::atomic<long> serial{1000};

void Check(bool ok, const char* what) {
    if (!ok)
        throw std::runtime_error(std::string("test certificate: ") + what);
}

// The context carries both issuer and subject, which the key identifier values "hash" and
// "keyid:always" need. A value OpenSSL cannot parse throws, with that value as the message.
void AddExt(X509* cert, X509* issuer, int nid, const std::string& value) {
    X509V3_CTX ctx;
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
    Check(ext != nullptr, value.c_str());
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// A name that parses as IPv4 or IPv6 is an IP; anything else, such as "localhost", counts as a DNS
// name.
bool IsIp(const std::string& s) {
    unsigned char buf[16];
    return inet_pton(AF_INET, s.c_str(), buf) == 1 || inet_pton(AF_INET6, s.c_str(), buf) == 1;
}

} // namespace

void TestCertificate::WritePem(const std::string& path) const {
    FILE* f = std::fopen(path.c_str(), "w");
    Check(f != nullptr, "cannot write PEM");
    PEM_write_X509(f, cert());
    std::fclose(f);
}

TestCertificate IssueCertificate(const CertProfile& profile, const TestCertificate* issuer) {
    TestCertificate c;
    c.key_.reset(EVP_EC_gen("P-256"), EVP_PKEY_free);
    Check(c.key_ != nullptr, "key");
    c.cert_.reset(X509_new(), X509_free);
    X509* x = c.cert();
    // The value 2 means X.509 version 3, which extensions need.
    X509_set_version(x, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x), serial++);
    // Days become seconds from now: the default -1 puts notBefore 86400 s in the past, and 30 puts
    // notAfter 2592000 s ahead.
    X509_gmtime_adj(X509_getm_notBefore(x), static_cast<long>(profile.validFromDays) * 86400);
    X509_gmtime_adj(X509_getm_notAfter(x), static_cast<long>(profile.validToDays) * 86400);
    X509_set_pubkey(x, c.key());
    X509_NAME* name = X509_get_subject_name(x);
    if (!profile.organization.empty())
        X509_NAME_add_entry_by_txt(name, "O", MBSTRING_UTF8,
                                   reinterpret_cast<const unsigned char*>(profile.organization.c_str()), -1, -1, 0);
    if (!profile.commonName.empty())
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                                   reinterpret_cast<const unsigned char*>(profile.commonName.c_str()), -1, -1, 0);
    // With no issuer, the certificate names itself as issuer and the signature below uses its own
    // key.
    X509* signer = issuer ? issuer->cert() : x;
    X509_set_issuer_name(x, X509_get_subject_name(signer));

    AddExt(x, signer, NID_basic_constraints, profile.isCa ? "critical,CA:TRUE" : "critical,CA:FALSE");
    AddExt(x, signer, NID_key_usage, profile.isCa ? "critical,keyCertSign,cRLSign" : "critical,digitalSignature");
    AddExt(x, signer, NID_subject_key_identifier, "hash");
    // "keyid:always" copies the signer's subject key identifier, which every certificate made here
    // has.
    if (issuer)
        AddExt(x, signer, NID_authority_key_identifier, "keyid:always");
    if (!profile.isCa)
        AddExt(x, signer, NID_ext_key_usage, "serverAuth");
    std::string san;
    for (const auto& n : profile.dnsNames)
        san += (san.empty() ? "" : ",") + std::string("DNS:") + n;
    for (const auto& ip : profile.ipAddresses)
        san += (san.empty() ? "" : ",") + std::string("IP:") + ip;
    if (!san.empty())
        AddExt(x, signer, NID_subject_alt_name, san);

    Check(X509_sign(x, issuer ? issuer->key() : c.key(), EVP_sha256()) > 0, "sign");
    return c;
}

// root_ is declared before intermediate_, so the root exists by the time the intermediate is
// signed with it.
TestPki::TestPki(const std::string& folder)
    : root_(IssueCertificate({"Loopback Test Root", "Loopback Test Root", {}, {}, -1, 3650, true}, nullptr)),
      intermediate_(IssueCertificate(
          {"Loopback Test Issuer", "Let's Encrypt (loopback test)", {}, {}, -1, 3650, true}, &root_)),
      rootFile_(folder + "/test-root.pem") {
    root_.WritePem(rootFile_);
}

TestCertificate TestPki::Leaf(const std::string& commonName, const std::vector<std::string>& names,
                              bool byIntermediate, int validFromDays, int validToDays) const {
    CertProfile profile;
    profile.commonName = commonName;
    profile.validFromDays = validFromDays;
    profile.validToDays = validToDays;
    for (const auto& n : names)
        (IsIp(n) ? profile.ipAddresses : profile.dnsNames).push_back(n);
    return IssueCertificate(profile, byIntermediate ? &intermediate_ : &root_);
}

} // namespace testsupport
