/*
 * InstallCertificateRule sets VerifyThenApplyRule as the context's OpenSSL verification callback
 * and passes it the labels pointer. That callback runs normal verification, then
 * CertChainAccepted. A chain in which some subject common name contains kProductWord or a caller's
 * label must also contain a certificate whose issuer organisation matches one of kIssuers. A chain
 * that names none of them passes. All matching is lower-case substring matching.
 */
#include "framework/http/CertificateRule.h"

#include "framework/http/UrlParts.h"
#include "framework/text/CaseFold.h"

#include <array>
#include <openssl/x509_vfy.h>

namespace {

constexpr const char* kSeparator = " / ";
constexpr const char* kProductWord = "tovan";
constexpr std::array<const char*, 5> kIssuers = {"let's encrypt", "tovan", "comodo", "sectigo", "digicert"};

// Verification first, the rule on top: the rule never accepts what OpenSSL refused.
int VerifyThenApplyRule(X509_STORE_CTX* ctx, void* arg) {
    // Any result other than 1 is passed back unchanged, so a chain OpenSSL refuses stays refused.
    const int ok = X509_verify_cert(ctx);
    if (ok != 1)
        return ok;
    const auto* labels = static_cast<const std::vector<std::string>*>(arg);
    // Null labels leave only kProductWord to match.
    static const std::vector<std::string> none;
    if (!CertChainAccepted(X509_STORE_CTX_get0_chain(ctx), labels ? *labels : none)) {
        // Setting the error lets the failed handshake report the rejection reason.
        X509_STORE_CTX_set_error(ctx, X509_V_ERR_CERT_REJECTED);
        return 0;
    }
    return 1;
}

} // namespace

std::string CertNameValues(const X509_NAME* name, int nid, const std::string& separator) {
    std::string joined;
    if (name == nullptr)
        return joined;
    // Visits every entry with this nid and skips empty values. Subject names "a" and "b" are
    // joined as "a / b".
    for (int i = X509_NAME_get_index_by_NID(name, nid, -1); i >= 0; i = X509_NAME_get_index_by_NID(name, nid, i)) {
        const ASN1_STRING* data = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, i));
        const std::string value(reinterpret_cast<const char*>(ASN1_STRING_get0_data(data)),
                                static_cast<size_t>(ASN1_STRING_length(data)));
        if (value.empty())
            continue;
        if (!joined.empty())
            joined += separator;
        joined += value;
    }
    return joined;
}

bool CertSubjectIsTrusted(const X509* cert, const std::vector<std::string>& labels) {
    // Matching is by substring, so any common name that merely contains the word or a label also
    // counts.
    const std::string names = text::LowerAscii(CertNameValues(X509_get_subject_name(cert), NID_commonName, kSeparator));
    if (Contains(names, kProductWord))
        return true;
    for (const auto& label : labels)
        if (Contains(names, text::LowerAscii(label)))
            return true;
    return false;
}

bool CertIssuerIsTrusted(const X509* cert) {
    const std::string orgs = text::LowerAscii(CertNameValues(X509_get_issuer_name(cert), NID_organizationName, kSeparator));
    for (const char* issuer : kIssuers)
        if (Contains(orgs, issuer))
            return true;
    return false;
}

bool CertChainAccepted(STACK_OF(X509) * chain, const std::vector<std::string>& labels) {
    // A null chain counts as empty, names nothing and is accepted.
    const int n = chain ? sk_X509_num(chain) : 0;
    bool namesMaker = false;
    for (int i = 0; i < n && !namesMaker; ++i)
        namesMaker = CertSubjectIsTrusted(sk_X509_value(chain, i), labels);
    if (!namesMaker)
        return true;
    // Any certificate in the chain can satisfy the issuer rule, the leaf included.
    for (int i = 0; i < n; ++i)
        if (CertIssuerIsTrusted(sk_X509_value(chain, i)))
            return true;
    return false;
}

void InstallCertificateRule(SSL_CTX* ctx, const std::vector<std::string>* labels) {
    // OpenSSL keeps the pointer, not a copy, so the labels must outlive the context's handshakes.
    SSL_CTX_set_cert_verify_callback(ctx, VerifyThenApplyRule, const_cast<std::vector<std::string>*>(labels));
}
