#include "PlatformSspi.h"

#include "PlatformCertInternal.h"
#include "PlatformSspiInternal.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr std::uintptr_t kCredTag = 0x43524544; // "CRED"
constexpr std::uintptr_t kCtxtTag = 0x43545854; // "CTXT"
constexpr std::uint32_t kRecordHeader = 5;
constexpr std::uint32_t kMaxPlaintext = 16384;

struct TCredential {
    SSL_CTX* Ctx = nullptr;
    // The client certificate offered, with its private key; null: none.
    PCCERT_CONTEXT Certificate = nullptr;
    ~TCredential() {
        SSL_CTX_free(Ctx);
        CertFreeCertificateContext(Certificate);
    }
};

// The bytes OpenSSL may read next: a window over the caller's buffer, set
// to one record before each call and closed after it. OpenSSL reads the
// record straight from there, with no copy into a buffer of its own.
struct TWindow {
    const std::uint8_t* Data = nullptr;
    std::size_t Left = 0;
};

int WindowRead(BIO* bio, char* out, std::size_t length, std::size_t* taken) {
    auto* w = static_cast<TWindow*>(BIO_get_data(bio));
    BIO_clear_retry_flags(bio);
    *taken = 0;
    if (w->Left == 0) {
        BIO_set_retry_read(bio);
        return 0;
    }
    const std::size_t n = std::min(length, w->Left);
    std::memcpy(out, w->Data, n);
    w->Data += n;
    w->Left -= n;
    *taken = n;
    return 1;
}

long WindowControl(BIO* bio, int command, long, void*) {
    switch (command) {
    case BIO_CTRL_PENDING:
        return static_cast<long>(static_cast<TWindow*>(BIO_get_data(bio))->Left);
    case BIO_CTRL_FLUSH:
        return 1;
    default:
        return 0;
    }
}

int WindowCreate(BIO* bio) {
    BIO_set_init(bio, 1);
    return 1;
}

const BIO_METHOD* WindowMethod() {
    static BIO_METHOD* const method = [] {
        BIO_METHOD* m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "record window");
        BIO_meth_set_read_ex(m, WindowRead);
        BIO_meth_set_ctrl(m, WindowControl);
        BIO_meth_set_create(m, WindowCreate);
        return m;
    }();
    return method;
}

struct TContext {
    SSL* Ssl = nullptr;
    BIO* In = nullptr;  // owned by Ssl; reads from Window
    BIO* Out = nullptr; // owned by Ssl
    TWindow Window;
    // The credential of the call in progress, for the certificate callback.
    TCredential* Credential = nullptr;
    // The server asked for a client certificate and the caller was told.
    bool CertificateAsked = false;
    // The handshake waits for the caller's credentials.
    bool AwaitingCredentials = false;
    bool Established = false;
    bool ShutdownAsked = false;
    ~TContext() { SSL_free(Ssl); }

    // Opens the window over one record; returns how many of its bytes the
    // call took (OpenSSL reads whole records, so all or none).
    template <class F>
    std::uint32_t Feed(const std::uint8_t* record, std::uint32_t size, F&& call) {
        Window = TWindow{record, size};
        call();
        const auto taken = static_cast<std::uint32_t>(size - Window.Left);
        Window = TWindow{};
        return taken;
    }
};

// The server asks for a client certificate. Without one in the credential
// the handshake pauses once, so the caller can come back with one; the
// second time it goes on with what the credential has, or with none.
int ClientCertificateCallback(SSL* ssl, void* arg) {
    auto* ctx = static_cast<TContext*>(arg);
    const PCCERT_CONTEXT offered = ctx->Credential ? ctx->Credential->Certificate : nullptr;
    if (!offered && !ctx->CertificateAsked) {
        ctx->CertificateAsked = true;
        return -1;
    }
    if (!offered) return 1;
    if (SSL_use_certificate(ssl, CertLeaf(offered)) != 1 ||
        SSL_use_PrivateKey(ssl, CertPrivateKey(offered)) != 1 ||
        SSL_set1_chain(ssl, CertChain(offered)) != 1)
        return 0;
    return 1;
}

TCredential* AsCredential(const CredHandle* h) {
    return h && h->dwUpper == kCredTag ? reinterpret_cast<TCredential*>(h->dwLower) : nullptr;
}

TContext* AsContext(const CtxtHandle* h) {
    return h && h->dwUpper == kCtxtTag ? reinterpret_cast<TContext*>(h->dwLower) : nullptr;
}

// The length of the complete record at the start of `data`, or 0 when the
// bytes there do not hold one yet.
std::uint32_t CompleteRecord(const std::uint8_t* data, std::uint32_t size) {
    if (size < kRecordHeader) return 0;
    const std::uint32_t length = kRecordHeader + (std::uint32_t{data[3]} << 8 | data[4]);
    return length <= size ? length : 0;
}

// How many bytes the record at the start of `data` still lacks (at least 1).
std::uint32_t MissingBytes(const std::uint8_t* data, std::uint32_t size) {
    if (size < kRecordHeader) return kRecordHeader - size;
    const std::uint32_t length = kRecordHeader + (std::uint32_t{data[3]} << 8 | data[4]);
    return length > size ? length - size : 1;
}

// What the provider has written for the peer, moved out of the memory BIO.
std::vector<std::uint8_t> TakeOutput(BIO* out) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(BIO_ctrl_pending(out)));
    if (!bytes.empty()) BIO_read(out, bytes.data(), static_cast<int>(bytes.size()));
    return bytes;
}

void* AllocateBuffer(const std::vector<std::uint8_t>& bytes) {
    void* p = std::malloc(std::max<std::size_t>(bytes.size(), 1));
    if (p && !bytes.empty()) std::memcpy(p, bytes.data(), bytes.size());
    return p;
}

// A host name as SNI knows it: letters, digits, hyphens and dots, with at
// least one letter. Addresses and other placeholders never go out as SNI.
bool IsHostName(const char* name) {
    if (!name) return false;
    const std::size_t length = std::strlen(name);
    if (length == 0 || length > 253) return false;
    bool letter = false;
    for (std::size_t i = 0; i < length; ++i) {
        const char c = name[i];
        const bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!(alpha || (c >= '0' && c <= '9') || c == '-' || c == '.')) return false;
        letter = letter || alpha;
    }
    return letter;
}

// The status of a failed handshake, from the reason OpenSSL recorded.
SECURITY_STATUS HandshakeFailure() {
    const unsigned long error = ERR_peek_last_error();
    switch (ERR_GET_LIB(error) == ERR_LIB_SSL ? ERR_GET_REASON(error) : 0) {
    case SSL_R_UNSUPPORTED_PROTOCOL:
    case SSL_R_NO_PROTOCOLS_AVAILABLE:
    case SSL_R_WRONG_VERSION_NUMBER:
    case SSL_R_NO_SHARED_CIPHER:
    case SSL_R_NO_CIPHERS_AVAILABLE:
    case SSL_R_TLSV1_ALERT_PROTOCOL_VERSION:
    case SSL_R_SSLV3_ALERT_HANDSHAKE_FAILURE:
    case SSL_R_TLSV1_ALERT_INSUFFICIENT_SECURITY:
    case SSL_R_VERSION_TOO_LOW:
        return SEC_E_ALGORITHM_MISMATCH;
    case SSL_R_DECRYPTION_FAILED_OR_BAD_RECORD_MAC:
        return SEC_E_DECRYPT_FAILURE;
    default:
        return SEC_E_INVALID_TOKEN;
    }
}

// Protocol bits to the version range, with the versions between them that
// are not asked for switched off. SSL 2.0 and 3.0 are never offered.
bool ApplyVersions(SSL_CTX* ctx, std::uint32_t bits, bool strong) {
    struct Version {
        std::uint32_t Bit;
        int Number;
        std::uint64_t Off;
    };
    static constexpr Version kVersions[] = {
        {SP_PROT_TLS1_0_CLIENT, TLS1_VERSION, SSL_OP_NO_TLSv1},
        {SP_PROT_TLS1_1_CLIENT, TLS1_1_VERSION, SSL_OP_NO_TLSv1_1},
        {SP_PROT_TLS1_2_CLIENT, TLS1_2_VERSION, SSL_OP_NO_TLSv1_2},
        {SP_PROT_TLS1_3_CLIENT, TLS1_3_VERSION, SSL_OP_NO_TLSv1_3},
    };
    int lowest = 0;
    int highest = 0;
    for (const Version& v : kVersions) {
        if (bits & v.Bit) {
            if (!lowest) lowest = v.Number;
            highest = v.Number;
        }
    }
    if (!lowest) return false;
    for (const Version& v : kVersions)
        if (v.Number > lowest && v.Number < highest && !(bits & v.Bit))
            SSL_CTX_set_options(ctx, v.Off);
    SSL_CTX_set_min_proto_version(ctx, lowest);
    SSL_CTX_set_max_proto_version(ctx, highest);
    // The old versions' signatures and ciphers are below every other level.
    if (lowest < TLS1_2_VERSION && !strong) {
        SSL_CTX_set_security_level(ctx, 0);
        SSL_CTX_set_cipher_list(ctx, "DEFAULT:@SECLEVEL=0");
    }
    return true;
}

class OpenSslProvider final : public SecurityFunctionTableA {
public:
    SECURITY_STATUS EnumerateSecurityPackagesA(std::uint32_t* pcPackages,
                                               SecPkgInfoA** ppPackageInfo) override {
        if (!pcPackages || !ppPackageInfo) return SEC_E_INTERNAL_ERROR;
        auto* info = static_cast<SecPkgInfoA*>(std::malloc(sizeof(SecPkgInfoA)));
        if (!info) return SEC_E_INSUFFICIENT_MEMORY;
        *info = SecPkgInfoA{};
        info->cbMaxToken = kRecordHeader + kMaxPlaintext + 2048;
        info->Name = UNISP_NAME_A;
        info->Comment = "TLS";
        *pcPackages = 1;
        *ppPackageInfo = info;
        return SEC_E_OK;
    }

    SECURITY_STATUS AcquireCredentialsHandleA(const char*, const char* pszPackage,
                                              std::uint32_t fCredentialUse, const void* pAuthData,
                                              CredHandle* phCredential) override {
        ERR_clear_error();
        if (!phCredential) return SEC_E_INTERNAL_ERROR;
        if (!pszPackage || std::strcmp(pszPackage, UNISP_NAME_A) != 0)
            return SEC_E_SECPKG_NOT_FOUND;
        if (fCredentialUse != SECPKG_CRED_OUTBOUND) return SEC_E_UNSUPPORTED_FUNCTION;
        const SCHANNEL_CRED defaults{};
        const SCHANNEL_CRED& cred =
            pAuthData ? *static_cast<const SCHANNEL_CRED*>(pAuthData) : defaults;
        auto c = std::make_unique<TCredential>();
        c->Ctx = SSL_CTX_new(TLS_client_method());
        if (!c->Ctx) return SEC_E_INSUFFICIENT_MEMORY;
        std::uint32_t bits = cred.grbitEnabledProtocols;
        if (!bits) bits = SP_PROT_TLS1_2_CLIENT | SP_PROT_TLS1_3_CLIENT;
        if (!ApplyVersions(c->Ctx, bits, cred.dwFlags & SCH_USE_STRONG_CRYPTO))
            return SEC_E_ALGORITHM_MISMATCH;
        // Every conversation is new; a server without secure renegotiation is
        // refused; the caller checks the certificate itself.
        SSL_CTX_set_session_cache_mode(c->Ctx, SSL_SESS_CACHE_OFF);
        SSL_CTX_set_options(c->Ctx, SSL_OP_NO_TICKET);
        SSL_CTX_clear_options(c->Ctx, SSL_OP_LEGACY_SERVER_CONNECT);
        SSL_CTX_set_verify(c->Ctx, SSL_VERIFY_NONE, nullptr);
        // The first certificate that carries its private key is the one offered.
        for (std::uint32_t i = 0; cred.paCred && i < cred.cCreds && !c->Certificate; ++i)
            if (CertPrivateKey(cred.paCred[i]))
                c->Certificate = CertDuplicateCertificateContext(cred.paCred[i]);
        if (cred.cCreds > 0 && !c->Certificate) return SEC_E_NO_CREDENTIALS;
        phCredential->dwLower = reinterpret_cast<std::uintptr_t>(c.release());
        phCredential->dwUpper = kCredTag;
        return SEC_E_OK;
    }

    SECURITY_STATUS FreeCredentialsHandle(CredHandle* phCredential) override {
        TCredential* c = AsCredential(phCredential);
        if (!c) return SEC_E_INVALID_HANDLE;
        delete c;
        *phCredential = {};
        return SEC_E_OK;
    }

    SECURITY_STATUS InitializeSecurityContextA(CredHandle* phCredential, CtxtHandle* phContext,
                                               const char* pszTargetName, std::uint32_t,
                                               SecBufferDesc* pInput, CtxtHandle* phNewContext,
                                               SecBufferDesc* pOutput,
                                               std::uint32_t* pfContextAttr) override {
        ERR_clear_error();
        if (pfContextAttr) *pfContextAttr = 0;
        SecBuffer* out = pOutput && pOutput->cBuffers > 0 ? &pOutput->pBuffers[0] : nullptr;
        if (out) *out = SecBuffer{0, SECBUFFER_TOKEN, nullptr};
        TCredential* cred = AsCredential(phCredential);
        if (!phContext) return Start(cred, pszTargetName, phNewContext, out);
        TContext* ctx = AsContext(phContext);
        if (!ctx) return SEC_E_INVALID_HANDLE;
        if (ctx->ShutdownAsked) {
            SSL_shutdown(ctx->Ssl);
            return Emit(ctx, out, SEC_E_OK);
        }
        if (!pInput || pInput->cBuffers < 2) return SEC_E_INVALID_TOKEN;
        if (cred) ctx->Credential = cred;
        SecBuffer& in = pInput->pBuffers[0];
        SecBuffer& rest = pInput->pBuffers[1];
        auto* data = static_cast<std::uint8_t*>(in.pvBuffer);
        const std::uint32_t size = data ? in.cbBuffer : 0;
        std::uint32_t used = 0;
        if (ctx->AwaitingCredentials) {
            // The handshake goes on from where it paused, before any new bytes.
            ctx->AwaitingCredentials = false;
            const int r = SSL_do_handshake(ctx->Ssl);
            if (r == 1) {
                ctx->Established = true;
            } else {
                const int error = SSL_get_error(ctx->Ssl, r);
                if (error == SSL_ERROR_WANT_X509_LOOKUP) {
                    ctx->AwaitingCredentials = true;
                    rest = size ? SecBuffer{size, SECBUFFER_EXTRA, nullptr} : SecBuffer{};
                    return SEC_I_INCOMPLETE_CREDENTIALS;
                }
                if (error != SSL_ERROR_WANT_READ) {
                    if (pfContextAttr) *pfContextAttr |= ISC_RET_EXTENDED_ERROR;
                    return Emit(ctx, out, HandshakeFailure());
                }
            }
            if (BIO_ctrl_pending(ctx->Out) > 0 || ctx->Established) {
                rest = size ? SecBuffer{size, SECBUFFER_EXTRA, nullptr} : SecBuffer{};
                return Emit(ctx, out, ctx->Established ? SEC_E_OK : SEC_I_CONTINUE_NEEDED);
            }
        }
        // One record at a time, until the handshake ends, something must go
        // to the server, or no complete record is left.
        while (!ctx->Established) {
            const std::uint32_t record = CompleteRecord(data + used, size - used);
            if (!record) break;
            int r = 0;
            const std::uint32_t taken =
                ctx->Feed(data + used, record, [&] { r = SSL_do_handshake(ctx->Ssl); });
            used += taken;
            if (r == 1) {
                ctx->Established = true;
                break;
            }
            const int error = SSL_get_error(ctx->Ssl, r);
            if (error == SSL_ERROR_WANT_X509_LOOKUP) {
                // The server asked for a certificate the credential lacks.
                ctx->AwaitingCredentials = true;
                rest = used < size ? SecBuffer{size - used, SECBUFFER_EXTRA, nullptr} : SecBuffer{};
                return SEC_I_INCOMPLETE_CREDENTIALS; // what OpenSSL wrote goes with the next token
            }
            if (error != SSL_ERROR_WANT_READ) {
                // The alert OpenSSL wrote goes to the server as the token.
                if (pfContextAttr) *pfContextAttr |= ISC_RET_EXTENDED_ERROR;
                return Emit(ctx, out, HandshakeFailure());
            }
            if (BIO_ctrl_pending(ctx->Out) > 0 || taken < record) break;
        }
        rest = SecBuffer{};
        // A renegotiation starts with the hello the record reader wrote.
        if (used == 0 && !ctx->Established && BIO_ctrl_pending(ctx->Out) == 0) {
            rest = SecBuffer{MissingBytes(data, size), SECBUFFER_MISSING, nullptr};
            return SEC_E_INCOMPLETE_MESSAGE;
        }
        if (used < size) rest = SecBuffer{size - used, SECBUFFER_EXTRA, nullptr};
        return Emit(ctx, out, ctx->Established ? SEC_E_OK : SEC_I_CONTINUE_NEEDED);
    }

    SECURITY_STATUS QueryContextAttributesA(CtxtHandle* phContext, std::uint32_t ulAttribute,
                                            void* pBuffer) override {
        ERR_clear_error();
        TContext* ctx = AsContext(phContext);
        if (!ctx) return SEC_E_INVALID_HANDLE;
        if (!pBuffer) return SEC_E_INTERNAL_ERROR;
        switch (ulAttribute) {
        case SECPKG_ATTR_STREAM_SIZES: {
            if (!ctx->Established) return SEC_E_INVALID_HANDLE;
            auto* sizes = static_cast<SecPkgContext_StreamSizes*>(pBuffer);
            sizes->cbHeader = kRecordHeader;
            // Room for the explicit IV or nonce, the MAC or tag, padding, and
            // a short post-handshake record written ahead of the data.
            sizes->cbTrailer = SSL3_RT_MAX_ENCRYPTED_OVERHEAD;
            sizes->cbMaximumMessage = kMaxPlaintext;
            sizes->cBuffers = 4;
            sizes->cbBlockSize = 16;
            return SEC_E_OK;
        }
        case SECPKG_ATTR_REMOTE_CERT_CONTEXT: {
            X509* peer = SSL_get1_peer_certificate(ctx->Ssl);
            if (!peer) return SEC_E_CERT_UNKNOWN;
            *static_cast<PCCERT_CONTEXT*>(pBuffer) =
                CertCreateFromPeer(peer, SSL_get_peer_cert_chain(ctx->Ssl));
            X509_free(peer);
            return SEC_E_OK;
        }
        default:
            return SEC_E_UNSUPPORTED_FUNCTION;
        }
    }

    SECURITY_STATUS ApplyControlToken(CtxtHandle* phContext, SecBufferDesc* pInput) override {
        TContext* ctx = AsContext(phContext);
        if (!ctx) return SEC_E_INVALID_HANDLE;
        if (!pInput || pInput->cBuffers < 1 || pInput->pBuffers[0].cbBuffer < 4 ||
            !pInput->pBuffers[0].pvBuffer)
            return SEC_E_INVALID_TOKEN;
        std::uint32_t token = 0;
        std::memcpy(&token, pInput->pBuffers[0].pvBuffer, sizeof token);
        if (token != SCHANNEL_SHUTDOWN) return SEC_E_UNSUPPORTED_FUNCTION;
        ctx->ShutdownAsked = true;
        return SEC_E_OK;
    }

    SECURITY_STATUS EncryptMessage(CtxtHandle* phContext, std::uint32_t, SecBufferDesc* pMessage,
                                   std::uint32_t) override {
        ERR_clear_error();
        TContext* ctx = AsContext(phContext);
        if (!ctx || !ctx->Established) return SEC_E_INVALID_HANDLE;
        if (!pMessage || pMessage->cBuffers < 3) return SEC_E_INVALID_TOKEN;
        SecBuffer* b = pMessage->pBuffers;
        if (b[1].cbBuffer > kMaxPlaintext) return SEC_E_BUFFER_TOO_SMALL;
        const std::uint32_t room = b[0].cbBuffer + b[1].cbBuffer + b[2].cbBuffer;
        if (b[1].cbBuffer > 0 &&
            SSL_write(ctx->Ssl, b[1].pvBuffer, static_cast<int>(b[1].cbBuffer)) <= 0)
            return SEC_E_INTERNAL_ERROR;
        // The record goes straight from OpenSSL's output into the caller's buffers.
        const auto total = static_cast<std::uint32_t>(BIO_ctrl_pending(ctx->Out));
        if (total > room) return SEC_E_BUFFER_TOO_SMALL;
        if (total > 0) BIO_read(ctx->Out, b[0].pvBuffer, static_cast<int>(total));
        b[0].cbBuffer = std::min(total, kRecordHeader);
        b[1].cbBuffer = std::min(b[1].cbBuffer, total - b[0].cbBuffer);
        b[2].cbBuffer = total - b[0].cbBuffer - b[1].cbBuffer;
        return SEC_E_OK;
    }

    SECURITY_STATUS DecryptMessage(CtxtHandle* phContext, SecBufferDesc* pMessage, std::uint32_t,
                                   std::uint32_t*) override {
        ERR_clear_error();
        TContext* ctx = AsContext(phContext);
        if (!ctx || !ctx->Established) return SEC_E_INVALID_HANDLE;
        if (!pMessage || pMessage->cBuffers < 4) return SEC_E_INVALID_TOKEN;
        SecBuffer* b = pMessage->pBuffers;
        auto* data = static_cast<std::uint8_t*>(b[0].pvBuffer);
        const std::uint32_t size = data ? b[0].cbBuffer : 0;
        for (int i = 1; i < 4; ++i)
            b[i] = SecBuffer{};
        const std::uint32_t record = CompleteRecord(data, size);
        if (!record) {
            b[1] = SecBuffer{MissingBytes(data, size), SECBUFFER_MISSING, nullptr};
            return SEC_E_INCOMPLETE_MESSAGE;
        }
        // The plaintext is never longer than the record's body: it is written
        // back over it, once OpenSSL has read the record.
        std::uint32_t plain = 0;
        SECURITY_STATUS status = SEC_E_OK;
        ctx->Window = TWindow{data, record};
        for (;;) {
            const int room = static_cast<int>(record - kRecordHeader - plain);
            if (room <= 0) break;
            const int r = SSL_read(ctx->Ssl, data + kRecordHeader + plain, room);
            if (r > 0) {
                plain += static_cast<std::uint32_t>(r);
                // The record is used up: asking again would only be told so.
                if (ctx->Window.Left == 0 && SSL_pending(ctx->Ssl) == 0) break;
                continue;
            }
            const int error = SSL_get_error(ctx->Ssl, r);
            if (error == SSL_ERROR_ZERO_RETURN)
                status = SEC_I_CONTEXT_EXPIRED;
            else if (error != SSL_ERROR_WANT_READ)
                status = HandshakeFailure() == SEC_E_DECRYPT_FAILURE ? SEC_E_DECRYPT_FAILURE
                                                                     : SEC_E_MESSAGE_ALTERED;
            break;
        }
        ctx->Window = TWindow{};
        if (SecFailed(status)) return status;
        if (status == SEC_E_OK && SSL_in_init(ctx->Ssl)) {
            // The server asked for a new handshake; the client's hello waits
            // in the output for the next InitializeSecurityContext.
            ctx->Established = false;
            status = SEC_I_RENEGOTIATE;
        }
        b[0] = SecBuffer{kRecordHeader, SECBUFFER_STREAM_HEADER, data};
        b[1] = SecBuffer{plain, SECBUFFER_DATA, data + kRecordHeader};
        b[2] = SecBuffer{record - kRecordHeader - plain, SECBUFFER_STREAM_TRAILER,
                         data + kRecordHeader + plain};
        if (record < size) b[3] = SecBuffer{size - record, SECBUFFER_EXTRA, data + record};
        return status;
    }

    SECURITY_STATUS DeleteSecurityContext(CtxtHandle* phContext) override {
        TContext* ctx = AsContext(phContext);
        if (!ctx) return SEC_E_INVALID_HANDLE;
        delete ctx;
        *phContext = {};
        return SEC_E_OK;
    }

    SECURITY_STATUS FreeContextBuffer(void* pvContextBuffer) override {
        std::free(pvContextBuffer);
        return SEC_E_OK;
    }

private:
    static SECURITY_STATUS Start(TCredential* cred, const char* target, CtxtHandle* phNewContext,
                                 SecBuffer* out) {
        if (!cred) return SEC_E_INVALID_HANDLE;
        if (!phNewContext) return SEC_E_INTERNAL_ERROR;
        auto ctx = std::make_unique<TContext>();
        ctx->Ssl = SSL_new(cred->Ctx);
        ctx->In = BIO_new(WindowMethod());
        ctx->Out = BIO_new(BIO_s_mem());
        if (!ctx->Ssl || !ctx->In || !ctx->Out) {
            BIO_free(ctx->In);
            BIO_free(ctx->Out);
            return SEC_E_INSUFFICIENT_MEMORY;
        }
        BIO_set_data(ctx->In, &ctx->Window);
        SSL_set_bio(ctx->Ssl, ctx->In, ctx->Out);
        SSL_set_connect_state(ctx->Ssl);
        ctx->Credential = cred;
        SSL_set_cert_cb(ctx->Ssl, ClientCertificateCallback, ctx.get());
        if (IsHostName(target)) {
            // The server name never carries the root's trailing dot.
            std::string name(target);
            if (name.back() == '.') name.pop_back();
            SSL_set_tlsext_host_name(ctx->Ssl, name.c_str());
        }
        const int r = SSL_do_handshake(ctx->Ssl);
        if (r != 1 && SSL_get_error(ctx->Ssl, r) != SSL_ERROR_WANT_READ) return HandshakeFailure();
        TContext* raw = ctx.release();
        phNewContext->dwLower = reinterpret_cast<std::uintptr_t>(raw);
        phNewContext->dwUpper = kCtxtTag;
        return Emit(raw, out, SEC_I_CONTINUE_NEEDED);
    }

    // Hands what the provider wrote to the caller as the output token.
    static SECURITY_STATUS Emit(TContext* ctx, SecBuffer* out, SECURITY_STATUS status) {
        const std::vector<std::uint8_t> token = TakeOutput(ctx->Out);
        if (token.empty() || !out) return status;
        out->pvBuffer = AllocateBuffer(token);
        if (!out->pvBuffer) return SEC_E_INSUFFICIENT_MEMORY;
        out->cbBuffer = static_cast<std::uint32_t>(token.size());
        out->BufferType = SECBUFFER_TOKEN;
        return status;
    }
};

} // namespace

SecurityFunctionTableA& TlsSecurityProvider() {
    static OpenSslProvider provider;
    return provider;
}
