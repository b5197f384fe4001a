/*
 * Wraps OpenSSL certificates in a reference-counted context, made either from the leaf and chain a
 * TLS peer sent or from PEM files together with a private key, and reads descriptive fields from
 * the leaf. The SSL server policy check builds a chain against a trust store cached process-wide,
 * then matches the server name. A verify callback turns OpenSSL errors into policy errors and lets
 * through those the caller's flags ignore. It reaches the per-call VerifyState through an ex_data
 * slot on the store context. Every context must be released with CertFreeCertificateContext, once
 * per create or duplicate.
 */
#include "PlatformCertInternal.h"

#include <openssl/asn1.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <sys/stat.h>

// Created with one reference; each CertDuplicateCertificateContext adds one, and the
// CertFreeCertificateContext that brings the count to zero releases Leaf, Chain and Key.
struct CERT_CONTEXT {
    // Atomic so duplicates and frees on different threads keep the count exact.
    std::atomic<int> References{1};
    X509* Leaf = nullptr;
    STACK_OF(X509) * Chain = nullptr; // what the peer sent after its own certificate
    EVP_PKEY* Key = nullptr;          // a certificate of our own only
};

namespace {

struct StoreDeleter {
    void operator()(X509_STORE* s) const { X509_STORE_free(s); }
};
struct StoreCtxDeleter {
    void operator()(X509_STORE_CTX* c) const { X509_STORE_CTX_free(c); }
};

// The policy error of one verification failure, and the flag that ignores it
// (0: none can).
struct PolicyError {
    std::uint32_t Code;
    std::uint32_t IgnoreFlag;
};

// Example: X509_V_ERR_CERT_HAS_EXPIRED gives CERT_E_EXPIRED, ignorable with
// SECURITY_FLAG_IGNORE_CERT_DATE_INVALID. A bad signature gives TRUST_E_CERT_SIGNATURE, which no
// flag can ignore. Any error not listed falls back to CERT_E_CHAINING.
PolicyError MapVerifyError(int error) {
    switch (error) {
    case X509_V_ERR_CERT_HAS_EXPIRED:
    case X509_V_ERR_CERT_NOT_YET_VALID:
    case X509_V_ERR_ERROR_IN_CERT_NOT_BEFORE_FIELD:
    case X509_V_ERR_ERROR_IN_CERT_NOT_AFTER_FIELD:
        return {CERT_E_EXPIRED, SECURITY_FLAG_IGNORE_CERT_DATE_INVALID};
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
    case X509_V_ERR_CERT_UNTRUSTED:
        return {CERT_E_UNTRUSTEDROOT, SECURITY_FLAG_IGNORE_UNKNOWN_CA};
    case X509_V_ERR_INVALID_PURPOSE:
        return {CERT_E_WRONG_USAGE, SECURITY_FLAG_IGNORE_WRONG_USAGE};
    case X509_V_ERR_CERT_REVOKED:
        return {CERT_E_REVOKED, SECURITY_FLAG_IGNORE_REVOCATION};
    case X509_V_ERR_CERT_SIGNATURE_FAILURE:
    case X509_V_ERR_UNABLE_TO_DECRYPT_CERT_SIGNATURE:
        return {TRUST_E_CERT_SIGNATURE, 0};
    default:
        return {CERT_E_CHAINING, 0};
    }
}

// These are errors about finding or using a revocation list, as distinct from
// X509_V_ERR_CERT_REVOKED, which says a list did name the certificate.
bool IsRevocationUnknown(int error) {
    switch (error) {
    case X509_V_ERR_UNABLE_TO_GET_CRL:
    case X509_V_ERR_UNABLE_TO_GET_CRL_ISSUER:
    case X509_V_ERR_UNABLE_TO_DECRYPT_CRL_SIGNATURE:
    case X509_V_ERR_CRL_SIGNATURE_FAILURE:
    case X509_V_ERR_CRL_NOT_YET_VALID:
    case X509_V_ERR_CRL_HAS_EXPIRED:
    case X509_V_ERR_ERROR_IN_CRL_LAST_UPDATE_FIELD:
    case X509_V_ERR_ERROR_IN_CRL_NEXT_UPDATE_FIELD:
    case X509_V_ERR_KEYUSAGE_NO_CRL_SIGN:
    case X509_V_ERR_UNHANDLED_CRITICAL_CRL_EXTENSION:
    case X509_V_ERR_DIFFERENT_CRL_SCOPE:
    case X509_V_ERR_CRL_PATH_VALIDATION_ERROR:
        return true;
    default:
        return false;
    }
}

// Shared between CertVerifySslServerPolicy and VerifyCallback: Checks holds the caller's ignore
// flags, and Error holds the first policy error not ignored (0 while there is none).
struct VerifyState {
    std::uint32_t Checks = 0;
    std::uint32_t Error = 0;
};

int VerifyStateIndex() {
    // One slot index for the whole process, allocated on first use; the static initialisation runs
    // once even under concurrent callers.
    static const int index = X509_STORE_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return index;
}

// Ignored failures let the chain building go on; the first one that is not
// ignored ends it and is the result.
int VerifyCallback(int ok, X509_STORE_CTX* ctx) {
    // A nonzero ok means OpenSSL found nothing wrong at this step.
    if (ok) return 1;
    auto* state = static_cast<VerifyState*>(X509_STORE_CTX_get_ex_data(ctx, VerifyStateIndex()));
    const int error = X509_STORE_CTX_get_error(ctx);
    // Revocation is known only from the lists the trust store holds; a
    // certificate whose issuer has none there, or only an unusable one, is
    // not known to be revoked (the chain engine fetches nothing).
    if (IsRevocationUnknown(error)) return 1;
    const PolicyError e = MapVerifyError(error);
    // Example: Checks holds 0x100 and the error is UNABLE_TO_GET_ISSUER_CERT_LOCALLY, whose flag
    // is 0x100. The test passes, so returning 1 lets chain building go on. An IgnoreFlag of 0 is
    // never ignored.
    if (e.IgnoreFlag && (state->Checks & e.IgnoreFlag)) return 1;
    // Returning 0 stops verification; the guard still keeps the earliest code if OpenSSL calls
    // again.
    if (!state->Error) state->Error = e.Code;
    return 0;
}

std::string NameText(const X509_NAME* name) {
    if (!name) return {};
    int index = X509_NAME_get_index_by_NID(name, NID_commonName, -1);
    // Falls back to the first entry of any type when there is no common name; a name with no
    // entries gives empty text.
    if (index < 0 && X509_NAME_entry_count(name) > 0) index = 0;
    if (index < 0) return {};
    const ASN1_STRING* data = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, index));
    unsigned char* utf8 = nullptr;
    // The UTF-8 buffer is allocated by OpenSSL and freed after it has been copied into the string.
    const int length = ASN1_STRING_to_UTF8(&utf8, data);
    if (length < 0) return {};
    std::string text(reinterpret_cast<char*>(utf8), static_cast<std::size_t>(length));
    OPENSSL_free(utf8);
    return text;
}

// What names the trusted roots: the environment's choice of file and folder,
// and when the file last changed.
std::string TrustSourceKey() {
    const char* file = std::getenv(X509_get_default_cert_file_env());
    const char* dir = std::getenv(X509_get_default_cert_dir_env());
    const std::string path = file ? file : X509_get_default_cert_file();
    struct stat st {};
    // A missing file gives -1 and size 0, so the key changes when the file appears. Only the
    // file's time and size enter the key; the folder contributes its name alone.
    const long long changed = ::stat(path.c_str(), &st) == 0 ? st.st_mtim.tv_sec : -1;
    const long long changedNs = changed >= 0 ? st.st_mtim.tv_nsec : 0;
    return path + '\n' + (dir ? dir : X509_get_default_cert_dir()) + '\n' +
           std::to_string(changed) + '.' + std::to_string(changedNs) + '\n' +
           std::to_string(changed >= 0 ? static_cast<long long>(st.st_size) : 0);
}

// The trust store, read once and kept while its sources stay the same:
// reading the system's bundle costs more than a whole handshake.
std::shared_ptr<X509_STORE> TrustStore() {
    static std::mutex lock;
    static std::shared_ptr<X509_STORE> store;
    static std::string key;
    // The key is computed before taking the lock, so the stat call never holds up other callers.
    const std::string now = TrustSourceKey();
    const std::lock_guard<std::mutex> guard(lock);
    // Callers holding an earlier shared_ptr keep using the old store while it is replaced. A
    // failed rebuild returns null and leaves the previous store and key in place.
    if (!store || key != now) {
        std::shared_ptr<X509_STORE> fresh(X509_STORE_new(), StoreDeleter{});
        if (!fresh || X509_STORE_set_default_paths(fresh.get()) != 1) return nullptr;
        store = std::move(fresh);
        key = now;
    }
    return store;
}

bool IsIpAddress(const std::string& name) {
    // The parse only decides whether the name is matched as an IP address or as a host name.
    ASN1_OCTET_STRING* ip = a2i_IPADDRESS(name.c_str());
    if (!ip) return false;
    ASN1_OCTET_STRING_free(ip);
    return true;
}

} // namespace

// A null chain becomes an empty stack, so Chain is never null. X509_chain_up_ref copies the stack
// and takes a reference on each member.
PCCERT_CONTEXT CertCreateFromPeer(X509* leaf, STACK_OF(X509) * chain) {
    if (!leaf) return nullptr;
    auto* c = new CERT_CONTEXT;
    X509_up_ref(leaf);
    c->Leaf = leaf;
    c->Chain = chain ? X509_chain_up_ref(chain) : sk_X509_new_null();
    return c;
}

X509* CertLeaf(PCCERT_CONTEXT pCertContext) {
    return pCertContext ? pCertContext->Leaf : nullptr;
}

STACK_OF(X509) * CertChain(PCCERT_CONTEXT pCertContext) {
    return pCertContext ? pCertContext->Chain : nullptr;
}

EVP_PKEY* CertPrivateKey(PCCERT_CONTEXT pCertContext) {
    return pCertContext ? pCertContext->Key : nullptr;
}

// The first certificate in the file becomes the leaf, and any following ones go into Chain in file
// order.
PCCERT_CONTEXT CertCreateContextFromPemFiles(const std::string& certificateFile,
                                             const std::string& keyFile) {
    ERR_clear_error();
    std::unique_ptr<BIO, decltype(&BIO_free)> certs(BIO_new_file(certificateFile.c_str(), "r"),
                                                    BIO_free);
    std::unique_ptr<BIO, decltype(&BIO_free)> key(BIO_new_file(keyFile.c_str(), "r"), BIO_free);
    if (!certs || !key) return nullptr;
    X509* leaf = PEM_read_bio_X509(certs.get(), nullptr, nullptr, nullptr);
    if (!leaf) return nullptr;
    auto* c = new CERT_CONTEXT;
    c->Leaf = leaf;
    c->Chain = sk_X509_new_null();
    while (X509* next = PEM_read_bio_X509(certs.get(), nullptr, nullptr, nullptr))
        sk_X509_push(c->Chain, next);
    c->Key = PEM_read_bio_PrivateKey(key.get(), nullptr, nullptr, nullptr);
    // The read loop ends on an end-of-data error left in OpenSSL's queue; clearing it keeps later
    // error reporting clean.
    ERR_clear_error();
    // A missing key or a key that does not match the leaf frees the whole context; since
    // References is 1, the leaf and chain are released with it.
    if (!c->Key || X509_check_private_key(leaf, c->Key) != 1) {
        CertFreeCertificateContext(c);
        return nullptr;
    }
    return c;
}

PCCERT_CONTEXT CertDuplicateCertificateContext(PCCERT_CONTEXT pCertContext) {
    // The const_cast is needed because the public handle is const while the count lives in the
    // object.
    if (pCertContext) ++const_cast<CERT_CONTEXT*>(pCertContext)->References;
    return pCertContext;
}

bool CertFreeCertificateContext(PCCERT_CONTEXT pCertContext) {
    if (!pCertContext) return true;
    auto* c = const_cast<CERT_CONTEXT*>(pCertContext);
    // Only the call whose decrement reaches zero frees; every other call returns true without
    // touching the members.
    if (--c->References > 0) return true;
    X509_free(c->Leaf);
    sk_X509_pop_free(c->Chain, X509_free);
    EVP_PKEY_free(c->Key);
    delete c;
    return true;
}

std::string CertSimpleName(PCCERT_CONTEXT pCertContext, bool issuer) {
    if (!pCertContext) return {};
    return NameText(issuer ? X509_get_issuer_name(pCertContext->Leaf)
                           : X509_get_subject_name(pCertContext->Leaf));
}

std::string CertSerialNumber(PCCERT_CONTEXT pCertContext) {
    if (!pCertContext) return {};
    // BN_bn2hex writes two uppercase digits per byte, skipping leading zero bytes; for example
    // serial 427 gives "01AB".
    BIGNUM* bn = ASN1_INTEGER_to_BN(X509_get0_serialNumber(pCertContext->Leaf), nullptr);
    if (!bn) return {};
    char* hex = BN_bn2hex(bn);
    std::string text = hex ? hex : "";
    OPENSSL_free(hex);
    BN_free(bn);
    return text;
}

namespace {

// Writes the high nibble first; for example bytes {0x0A, 0xF3} give "0AF3".
std::string Hex(const unsigned char* data, std::size_t size) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        text += digits[data[i] >> 4];
        text += digits[data[i] & 0xF];
    }
    return text;
}

std::string ObjectText(const ASN1_OBJECT* object, bool dotted) {
    char text[128];
    const int n = OBJ_obj2txt(text, sizeof text, object, dotted ? 1 : 0);
    // OBJ_obj2txt returns the full length even when it truncates, so text that does not fit in 128
    // bytes yields empty rather than cut text. With dotted false it gives the long name when one
    // is known.
    return n > 0 && static_cast<std::size_t>(n) < sizeof text ? std::string(text, n)
                                                              : std::string();
}

std::int64_t Seconds(const ASN1_TIME* time) {
    struct tm t {};
    if (!time || ASN1_TIME_to_tm(time, &t) != 1) return 0;
    // timegm reads the fields as UTC; a missing or unparsable time gives 0.
    return static_cast<std::int64_t>(timegm(&t));
}

std::string SubjectText(const X509_NAME* name) {
    std::unique_ptr<BIO, decltype(&BIO_free)> out(BIO_new(BIO_s_mem()), BIO_free);
    // Uses RFC 2253 flags but keeps bytes above 0x7F unescaped, so UTF-8 names stay readable.
    if (!out || X509_NAME_print_ex(out.get(), name, 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB) < 0)
        return {};
    char* data = nullptr;
    const long size = BIO_get_mem_data(out.get(), &data);
    return size > 0 ? std::string(data, static_cast<std::size_t>(size)) : std::string();
}

std::string EmailOf(X509* leaf) {
    STACK_OF(OPENSSL_STRING)* emails = X509_get1_email(leaf);
    // Takes only the first address X509_get1_email collected.
    std::string email = sk_OPENSSL_STRING_num(emails) > 0 ? sk_OPENSSL_STRING_value(emails, 0) : "";
    X509_email_free(emails);
    return email;
}

} // namespace

bool CertDescribe(PCCERT_CONTEXT pCertContext, CertDescription* pDescription) {
    if (!pCertContext || !pDescription) return false;
    X509* leaf = pCertContext->Leaf;
    CertDescription d;
    d.Subject = SubjectText(X509_get_subject_name(leaf));
    d.Email = EmailOf(leaf);
    if (const unsigned char* alias = X509_alias_get0(leaf, nullptr))
        d.FriendlyName = reinterpret_cast<const char*>(alias);
    d.NotBefore = Seconds(X509_get0_notBefore(leaf));
    d.NotAfter = Seconds(X509_get0_notAfter(leaf));
    const std::uint32_t usage = X509_get_key_usage(leaf);
    // UINT32_MAX means the extension is absent. OpenSSL's bit values match the CERT_*_KEY_USAGE
    // constants, so they pass through unchanged.
    d.KeyUsage = usage == UINT32_MAX ? 0 : usage;
    // X509_get_version counts from 0 (0 for v1).
    d.Version = static_cast<int>(X509_get_version(leaf)) + 1;
    const X509_ALGOR* signature = nullptr;
    X509_get0_signature(nullptr, &signature, leaf);
    if (signature) {
        const ASN1_OBJECT* object = nullptr;
        X509_ALGOR_get0(&object, nullptr, nullptr, signature);
        d.SignatureAlgorithm = ObjectText(object, true);
        d.SignatureAlgorithmName = ObjectText(object, false);
    }
    if (X509_PUBKEY* key = X509_get_X509_PUBKEY(leaf)) {
        ASN1_OBJECT* object = nullptr;
        X509_PUBKEY_get0_param(&object, nullptr, nullptr, nullptr, key);
        d.PublicKeyAlgorithm = ObjectText(object, true);
        d.PublicKeyAlgorithmName = ObjectText(object, false);
    }
    if (EVP_PKEY* key = X509_get0_pubkey(leaf)) d.KeyLength = EVP_PKEY_get_bits(key);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // SHA-1 of the DER encoding: 20 bytes, giving 40 hex digits.
    if (X509_digest(leaf, EVP_sha1(), digest, &length) == 1) d.Thumbprint = Hex(digest, length);
    if (const ASN1_OCTET_STRING* id = X509_get0_subject_key_id(leaf))
        d.SubjectKeyIdentifier = Hex(ASN1_STRING_get0_data(id), ASN1_STRING_length(id));
    *pDescription = std::move(d);
    // Clears anything the lookups above may have queued in OpenSSL's error stack.
    ERR_clear_error();
    return true;
}

// False only when the check could not run (null arguments, no trust store, setup failure); a
// policy failure still returns true with its code in *pdwError.
bool CertVerifySslServerPolicy(PCCERT_CONTEXT pCertContext, const std::string& serverName,
                               std::uint32_t fdwChecks, std::uint32_t* pdwError) {
    if (!pCertContext || !pdwError) return false;
    *pdwError = 0;
    ERR_clear_error();
    const std::shared_ptr<X509_STORE> store = TrustStore();
    std::unique_ptr<X509_STORE_CTX, StoreCtxDeleter> ctx(X509_STORE_CTX_new());
    if (!store || !ctx) return false;
    if (X509_STORE_CTX_init(ctx.get(), store.get(), pCertContext->Leaf, pCertContext->Chain) != 1)
        return false;
    // Checks the leaf for TLS server use; a failure arrives as X509_V_ERR_INVALID_PURPOSE and maps
    // to CERT_E_WRONG_USAGE.
    X509_STORE_CTX_set_purpose(ctx.get(), X509_PURPOSE_SSL_SERVER);
    // Every certificate of the chain is checked against the revocation lists
    // of the trust store (SSL_CERT_FILE may carry them after the roots).
    if (!(fdwChecks & SECURITY_FLAG_IGNORE_REVOCATION))
        X509_STORE_CTX_set_flags(ctx.get(), X509_V_FLAG_CRL_CHECK | X509_V_FLAG_CRL_CHECK_ALL);
    VerifyState state;
    state.Checks = fdwChecks;
    // state lives on this stack frame, which is valid because X509_verify_cert runs synchronously
    // and ctx is freed before the function returns.
    X509_STORE_CTX_set_ex_data(ctx.get(), VerifyStateIndex(), &state);
    X509_STORE_CTX_set_verify_cb(ctx.get(), VerifyCallback);
    const int verified = X509_verify_cert(ctx.get());
    if (verified != 1) {
        *pdwError = state.Error ? state.Error : CERT_E_CHAINING;
        return true;
    }
    if (!(fdwChecks & SECURITY_FLAG_IGNORE_CERT_CN_INVALID)) {
        const int match = IsIpAddress(serverName)
                              ? X509_check_ip_asc(pCertContext->Leaf, serverName.c_str(), 0)
                              : X509_check_host(pCertContext->Leaf, serverName.data(),
                                                serverName.size(), 0, nullptr);
        if (match != 1) *pdwError = CERT_E_CN_NO_MATCH;
    }
    return true;
}
