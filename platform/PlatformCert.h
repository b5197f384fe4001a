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

// What a certificate says of itself, read in one go; texts are UTF-8.
struct CertDescription {
    std::string Subject;        // the whole subject name, RFC 2253 order (CN first)
    std::string Email;          // the subject's e-mail address, else the first in the alt names
    std::string FriendlyName;   // the alias a store gave it; empty for a peer's
    std::int64_t NotBefore = 0; // seconds since 1970-01-01 UTC
    std::int64_t NotAfter = 0;
    std::uint32_t KeyUsage = 0;         // CERT_*_KEY_USAGE bits; 0 without the extension
    int Version = 1;                    // 1 to 3
    std::string SignatureAlgorithm;     // object identifier, dotted
    std::string SignatureAlgorithmName; // its name
    std::string PublicKeyAlgorithm;
    std::string PublicKeyAlgorithmName;
    int KeyLength = 0;                // bits
    std::string Thumbprint;           // SHA-1 of the encoding, hexadecimal
    std::string SubjectKeyIdentifier; // hexadecimal; empty without the extension
};

// Key usage bits.
constexpr std::uint32_t CERT_DIGITAL_SIGNATURE_KEY_USAGE = 0x80;
constexpr std::uint32_t CERT_NON_REPUDIATION_KEY_USAGE = 0x40;
constexpr std::uint32_t CERT_KEY_ENCIPHERMENT_KEY_USAGE = 0x20;
constexpr std::uint32_t CERT_DATA_ENCIPHERMENT_KEY_USAGE = 0x10;
constexpr std::uint32_t CERT_KEY_AGREEMENT_KEY_USAGE = 0x08;
constexpr std::uint32_t CERT_KEY_CERT_SIGN_KEY_USAGE = 0x04;
constexpr std::uint32_t CERT_CRL_SIGN_KEY_USAGE = 0x02;
constexpr std::uint32_t CERT_ENCIPHER_ONLY_KEY_USAGE = 0x01;
constexpr std::uint32_t CERT_DECIPHER_ONLY_KEY_USAGE = 0x8000;

bool CertDescribe(PCCERT_CONTEXT pCertContext, CertDescription* pDescription);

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
