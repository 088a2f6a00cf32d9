#pragma once
// The maker's rule for server certificates. It runs after OpenSSL has verified
// the chain (trusted root, dates, signatures) and restricts it further: a chain
// whose subjects name the maker must show one of the known issuers.
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <string>
#include <vector>

// Values of all attributes of one type (NID_commonName, NID_organizationName)
// in name order, one character per stored byte, empty ones skipped, joined.
std::string CertNameValues(const X509_NAME* name, int nid, const std::string& separator);

// The subject's common names carry "tovan" or one of the further labels.
bool CertSubjectIsTrusted(const X509* cert, const std::vector<std::string>& labels);
// The issuer's organisation names carry one of the accepted issuers.
bool CertIssuerIsTrusted(const X509* cert);

// The rule over a chain, leaf first: accepted when no subject names the maker,
// or when some certificate of the chain has an accepted issuer.
bool CertChainAccepted(STACK_OF(X509) * chain, const std::vector<std::string>& labels);

// Makes every handshake on the context verify the chain normally and then
// apply the rule; a refusal fails the handshake as an untrusted certificate.
void InstallCertificateRule(SSL_CTX* ctx, const std::vector<std::string>* labels);
