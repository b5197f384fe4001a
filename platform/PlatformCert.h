// Certificates in the shape of the platform certificate interface: a
// reference-counted certificate context (the server's certificate together
// with the chain it sent), its descriptive names, and the SSL server policy
// check against the system trust store. SSL_CERT_FILE and SSL_CERT_DIR, when
// set, name the trusted roots instead.
#pragma once

#include <cstdint>
#include <string>

struct CERT_CONTEXT;
using PCCERT_CONTEXT = const CERT_CONTEXT*;

PCCERT_CONTEXT CertDuplicateCertificateContext(PCCERT_CONTEXT pCertContext);
bool CertFreeCertificateContext(PCCERT_CONTEXT pCertContext);

// A certificate with its private key, for offering as a client certificate:
// a PEM file with the certificate (and the chain after it) and a PEM file
// with the key. Null when either cannot be read or they do not belong
// together.
PCCERT_CONTEXT CertCreateContextFromPemFiles(const std::string& certificateFile,
                                             const std::string& keyFile);

// The simple display name (common name, else the first name entry) of the
// subject, or of the issuer when `issuer`; UTF-8.
std::string CertSimpleName(PCCERT_CONTEXT pCertContext, bool issuer);
// The serial number in hexadecimal, most significant byte first.
std::string CertSerialNumber(PCCERT_CONTEXT pCertContext);

// Checks the policy may be told to ignore.
constexpr std::uint32_t SECURITY_FLAG_IGNORE_REVOCATION = 0x80;
constexpr std::uint32_t SECURITY_FLAG_IGNORE_UNKNOWN_CA = 0x100;
constexpr std::uint32_t SECURITY_FLAG_IGNORE_WRONG_USAGE = 0x200;
constexpr std::uint32_t SECURITY_FLAG_IGNORE_CERT_CN_INVALID = 0x1000;
constexpr std::uint32_t SECURITY_FLAG_IGNORE_CERT_DATE_INVALID = 0x2000;

// Policy errors.
constexpr std::uint32_t CERT_E_EXPIRED = 0x800B0101u;
constexpr std::uint32_t CERT_E_CHAINING = 0x800B010Au;
constexpr std::uint32_t CERT_E_UNTRUSTEDROOT = 0x800B0109u;
constexpr std::uint32_t CERT_E_REVOKED = 0x800B010Cu;
constexpr std::uint32_t CERT_E_CN_NO_MATCH = 0x800B010Fu;
constexpr std::uint32_t CERT_E_WRONG_USAGE = 0x800B0110u;
constexpr std::uint32_t TRUST_E_CERT_SIGNATURE = 0x80096004u;

// Builds the chain of a server certificate and checks it for a TLS server
// named `serverName` (UTF-8; a host name or an IP address). False when the
// check could not run; otherwise *pdwError is 0 or the first policy error
// that `fdwChecks` does not ignore.
bool CertVerifySslServerPolicy(PCCERT_CONTEXT pCertContext, const std::string& serverName,
                               std::uint32_t fdwChecks, std::uint32_t* pdwError);
