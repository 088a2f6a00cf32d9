#pragma once
// Certificates made at run time with OpenSSL for the loopback HTTPS servers:
// a root that the tests trust, an intermediate, and leaves of every kind the
// certificate tests need. Nothing of it is ever written to the source tree.
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>
#include <string>
#include <vector>

namespace testsupport {

struct CertProfile {
    std::string commonName;
    std::string organization; // empty: no O attribute
    std::vector<std::string> dnsNames;
    std::vector<std::string> ipAddresses;
    int validFromDays = -1; // relative to now
    int validToDays = 30;
    bool isCa = false;
};

class TestCertificate {
public:
    X509* cert() const { return cert_.get(); }
    EVP_PKEY* key() const { return key_.get(); }
    void WritePem(const std::string& path) const;

private:
    friend TestCertificate IssueCertificate(const CertProfile&, const TestCertificate*);
    std::shared_ptr<X509> cert_;
    std::shared_ptr<EVP_PKEY> key_;
};

// Signed by the issuer, or self-signed without one.
TestCertificate IssueCertificate(const CertProfile& profile, const TestCertificate* issuer);

// The test's certificate authority: a root (written to RootFile() for the
// client's trust store) and an intermediate whose organisation is an accepted
// issuer of the certificate rule ("Let's Encrypt ...").
class TestPki {
public:
    // Writes the root's PEM into the folder.
    explicit TestPki(const std::string& folder);

    const std::string& RootFile() const { return rootFile_; }
    const TestCertificate& Root() const { return root_; }
    const TestCertificate& Intermediate() const { return intermediate_; }

    // A server certificate for the names (DNS names and IP addresses mixed),
    // issued by the intermediate (chain: leaf, intermediate) or by the root.
    TestCertificate Leaf(const std::string& commonName, const std::vector<std::string>& names,
                         bool byIntermediate = true, int validFromDays = -1, int validToDays = 30) const;

private:
    TestCertificate root_;
    TestCertificate intermediate_;
    std::string rootFile_;
};

} // namespace testsupport
