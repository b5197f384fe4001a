// The security provider in the shape of the platform's security support
// interface with its TLS package: credentials, a client security context
// that turns received handshake bytes into tokens to send, stream sizes,
// record encryption and decryption in place, and the shutdown token.
//
// The same interface offers the "Negotiate" and "NTLM" packages for HTTP
// authentication: credentials (those of the logged-on user, or explicit ones
// in a SEC_WINNT_AUTH_IDENTITY_A record) and a client context that turns the
// server's token into the next token to send.
//
// The provider never holds bytes it has not reported as consumed: input is
// taken one complete record at a time, and whatever follows the records it
// used comes back as an "extra" buffer, so the caller can present the same
// bytes again. The handshake loop and record bookkeeping stay with the caller.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using SECURITY_STATUS = std::int32_t;

constexpr SECURITY_STATUS SecStatus(std::uint32_t value) {
    return static_cast<SECURITY_STATUS>(value);
}

constexpr SECURITY_STATUS SEC_E_OK = 0;
constexpr SECURITY_STATUS SEC_I_CONTINUE_NEEDED = SecStatus(0x00090312u);
constexpr SECURITY_STATUS SEC_I_COMPLETE_NEEDED = SecStatus(0x00090313u);
constexpr SECURITY_STATUS SEC_I_COMPLETE_AND_CONTINUE = SecStatus(0x00090314u);
constexpr SECURITY_STATUS SEC_I_CONTEXT_EXPIRED = SecStatus(0x00090317u);
constexpr SECURITY_STATUS SEC_I_INCOMPLETE_CREDENTIALS = SecStatus(0x00090320u);
constexpr SECURITY_STATUS SEC_I_RENEGOTIATE = SecStatus(0x00090321u);
constexpr SECURITY_STATUS SEC_E_INSUFFICIENT_MEMORY = SecStatus(0x80090300u);
constexpr SECURITY_STATUS SEC_E_INVALID_HANDLE = SecStatus(0x80090301u);
constexpr SECURITY_STATUS SEC_E_UNSUPPORTED_FUNCTION = SecStatus(0x80090302u);
constexpr SECURITY_STATUS SEC_E_TARGET_UNKNOWN = SecStatus(0x80090303u);
constexpr SECURITY_STATUS SEC_E_INTERNAL_ERROR = SecStatus(0x80090304u);
constexpr SECURITY_STATUS SEC_E_SECPKG_NOT_FOUND = SecStatus(0x80090305u);
constexpr SECURITY_STATUS SEC_E_INVALID_TOKEN = SecStatus(0x80090308u);
constexpr SECURITY_STATUS SEC_E_MESSAGE_ALTERED = SecStatus(0x8009030Fu);
constexpr SECURITY_STATUS SEC_E_OUT_OF_SEQUENCE = SecStatus(0x80090310u);
constexpr SECURITY_STATUS SEC_E_LOGON_DENIED = SecStatus(0x8009030Cu);
constexpr SECURITY_STATUS SEC_E_UNKNOWN_CREDENTIALS = SecStatus(0x8009030Du);
constexpr SECURITY_STATUS SEC_E_NO_CREDENTIALS = SecStatus(0x8009030Eu);
constexpr SECURITY_STATUS SEC_E_NO_AUTHENTICATING_AUTHORITY = SecStatus(0x80090311u);
constexpr SECURITY_STATUS SEC_E_INCOMPLETE_MESSAGE = SecStatus(0x80090318u);
constexpr SECURITY_STATUS SEC_E_BUFFER_TOO_SMALL = SecStatus(0x80090321u);
constexpr SECURITY_STATUS SEC_E_DECRYPT_FAILURE = SecStatus(0x80090330u);
constexpr SECURITY_STATUS SEC_E_ALGORITHM_MISMATCH = SecStatus(0x80090331u);
constexpr SECURITY_STATUS SEC_E_ILLEGAL_MESSAGE = SecStatus(0x80090326u);
constexpr SECURITY_STATUS SEC_E_CERT_UNKNOWN = SecStatus(0x80090327u);

constexpr bool SecFailed(SECURITY_STATUS s) {
    return s < 0;
}

struct SecHandle {
    std::uintptr_t dwLower = 0;
    std::uintptr_t dwUpper = 0;
    bool Valid() const { return dwLower || dwUpper; }
};
using CredHandle = SecHandle;
using CtxtHandle = SecHandle;

// Buffer types.
constexpr std::uint32_t SECBUFFER_EMPTY = 0;
constexpr std::uint32_t SECBUFFER_DATA = 1;
constexpr std::uint32_t SECBUFFER_TOKEN = 2;
constexpr std::uint32_t SECBUFFER_MISSING = 4;
constexpr std::uint32_t SECBUFFER_EXTRA = 5;
constexpr std::uint32_t SECBUFFER_STREAM_TRAILER = 6;
constexpr std::uint32_t SECBUFFER_STREAM_HEADER = 7;
constexpr std::uint32_t SECBUFFER_ALERT = 17;

struct SecBuffer {
    std::uint32_t cbBuffer = 0;
    std::uint32_t BufferType = SECBUFFER_EMPTY;
    void* pvBuffer = nullptr;
};

struct SecBufferDesc {
    std::uint32_t ulVersion = 0;
    std::uint32_t cBuffers = 0;
    SecBuffer* pBuffers = nullptr;
};

// Protocol bits of the credential record (client side).
constexpr std::uint32_t SP_PROT_SSL2_CLIENT = 0x8;
constexpr std::uint32_t SP_PROT_SSL3_CLIENT = 0x20;
constexpr std::uint32_t SP_PROT_TLS1_0_CLIENT = 0x80;
constexpr std::uint32_t SP_PROT_TLS1_1_CLIENT = 0x200;
constexpr std::uint32_t SP_PROT_TLS1_2_CLIENT = 0x800;
constexpr std::uint32_t SP_PROT_TLS1_3_CLIENT = 0x2000;

// Credential flags.
constexpr std::uint32_t SCH_CRED_MANUAL_CRED_VALIDATION = 0x8;
constexpr std::uint32_t SCH_CRED_NO_DEFAULT_CREDS = 0x10;
constexpr std::uint32_t SCH_SEND_ROOT_CERT = 0x40000;
constexpr std::uint32_t SCH_USE_STRONG_CRYPTO = 0x400000;
constexpr std::uint32_t SCHANNEL_CRED_VERSION = 4;
constexpr std::uint32_t SCHANNEL_SHUTDOWN = 1;

struct CERT_CONTEXT;
using PCCERT_CONTEXT = const CERT_CONTEXT*;

struct SCHANNEL_CRED {
    std::uint32_t dwVersion = SCHANNEL_CRED_VERSION;
    // The client certificates offered (each with its private key); the
    // provider keeps references of its own.
    std::uint32_t cCreds = 0;
    const PCCERT_CONTEXT* paCred = nullptr;
    std::uint32_t grbitEnabledProtocols = 0;
    std::uint32_t dwFlags = 0;
};

constexpr std::uint32_t SECPKG_CRED_OUTBOUND = 2;

// Explicit credentials for the Negotiate and NTLM packages; with
// SEC_WINNT_AUTH_IDENTITY_ANSI the texts are 8-bit in the ANSI code page
// (UTF-8), lengths without the terminating zero.
constexpr std::uint32_t SEC_WINNT_AUTH_IDENTITY_ANSI = 1;

struct SEC_WINNT_AUTH_IDENTITY_A {
    const unsigned char* User = nullptr;
    std::uint32_t UserLength = 0;
    const unsigned char* Domain = nullptr;
    std::uint32_t DomainLength = 0;
    const unsigned char* Password = nullptr;
    std::uint32_t PasswordLength = 0;
    std::uint32_t Flags = SEC_WINNT_AUTH_IDENTITY_ANSI;
};

// Context request and return flags. For Negotiate, ISC_REQ_DELEGATE hands the
// server a forwardable ticket only where the realm's policy marks the server
// as trusted for delegation, never unconditionally.
constexpr std::uint32_t ISC_REQ_DELEGATE = 0x1;
constexpr std::uint32_t ISC_REQ_MUTUAL_AUTH = 0x2;
constexpr std::uint32_t ISC_REQ_CONNECTION = 0x800;
constexpr std::uint32_t ISC_REQ_INTEGRITY = 0x10000;
constexpr std::uint32_t ISC_REQ_SEQUENCE_DETECT = 0x8;
constexpr std::uint32_t ISC_REQ_REPLAY_DETECT = 0x4;
constexpr std::uint32_t ISC_REQ_CONFIDENTIALITY = 0x10;
constexpr std::uint32_t ISC_REQ_ALLOCATE_MEMORY = 0x100;
constexpr std::uint32_t ISC_REQ_EXTENDED_ERROR = 0x4000;
constexpr std::uint32_t ISC_REQ_STREAM = 0x8000;
constexpr std::uint32_t ISC_RET_EXTENDED_ERROR = 0x4000;

// Context attributes.
constexpr std::uint32_t SECPKG_ATTR_STREAM_SIZES = 4;
constexpr std::uint32_t SECPKG_ATTR_REMOTE_CERT_CONTEXT = 0x53;

struct SecPkgContext_StreamSizes {
    std::uint32_t cbHeader = 0;
    std::uint32_t cbTrailer = 0;
    std::uint32_t cbMaximumMessage = 0;
    std::uint32_t cBuffers = 0;
    std::uint32_t cbBlockSize = 0;
};

struct SecPkgInfoA {
    std::uint32_t fCapabilities = 0;
    std::uint16_t wVersion = 1;
    std::uint16_t wRPCID = 0;
    std::uint32_t cbMaxToken = 0;
    const char* Name = nullptr;
    const char* Comment = nullptr;
};

// The provider's function table. Tests may put a scripted provider in its
// place.
class SecurityFunctionTableA {
public:
    virtual ~SecurityFunctionTableA() = default;

    virtual SECURITY_STATUS EnumerateSecurityPackagesA(std::uint32_t* pcPackages,
                                                       SecPkgInfoA** ppPackageInfo) = 0;
    // pAuthData: a SCHANNEL_CRED for the TLS package, a
    // SEC_WINNT_AUTH_IDENTITY_A (or null for the logged-on user) for
    // Negotiate and NTLM.
    virtual SECURITY_STATUS AcquireCredentialsHandleA(const char* pszPrincipal,
                                                      const char* pszPackage,
                                                      std::uint32_t fCredentialUse,
                                                      const void* pAuthData,
                                                      CredHandle* phCredential) = 0;
    virtual SECURITY_STATUS FreeCredentialsHandle(CredHandle* phCredential) = 0;
    // phContext null starts a conversation and fills phNewContext. When the
    // server asks for a client certificate and the credential offers none,
    // the first answer is SEC_I_INCOMPLETE_CREDENTIALS; the next call (with
    // new credentials, or the same ones to go on without) supplies the
    // credential's certificate, or none. pInput
    // may be null; its second buffer comes back as SECBUFFER_EXTRA with the
    // count of bytes not consumed (they are the last bytes of the first
    // buffer), or as SECBUFFER_MISSING when a record is incomplete.
    // Output tokens are allocated by the provider (FreeContextBuffer).
    virtual SECURITY_STATUS
    InitializeSecurityContextA(CredHandle* phCredential, CtxtHandle* phContext,
                               const char* pszTargetName, std::uint32_t fContextReq,
                               SecBufferDesc* pInput, CtxtHandle* phNewContext,
                               SecBufferDesc* pOutput, std::uint32_t* pfContextAttr) = 0;
    // SECPKG_ATTR_STREAM_SIZES fills SecPkgContext_StreamSizes;
    // SECPKG_ATTR_REMOTE_CERT_CONTEXT fills a PCCERT_CONTEXT that the caller
    // frees with CertFreeCertificateContext.
    virtual SECURITY_STATUS QueryContextAttributesA(CtxtHandle* phContext,
                                                    std::uint32_t ulAttribute, void* pBuffer) = 0;
    virtual SECURITY_STATUS ApplyControlToken(CtxtHandle* phContext, SecBufferDesc* pInput) = 0;
    // Buffers: stream header, data, stream trailer, empty. The record is
    // written over them contiguously from the header's start.
    virtual SECURITY_STATUS EncryptMessage(CtxtHandle* phContext, std::uint32_t fQOP,
                                           SecBufferDesc* pMessage, std::uint32_t MessageSeqNo) = 0;
    // The first buffer holds received bytes; one record is decrypted in
    // place and the buffers come back as header, data, trailer and extra
    // (the bytes after that record), or as missing when it is incomplete.
    virtual SECURITY_STATUS DecryptMessage(CtxtHandle* phContext, SecBufferDesc* pMessage,
                                           std::uint32_t MessageSeqNo, std::uint32_t* pfQOP) = 0;
    virtual SECURITY_STATUS DeleteSecurityContext(CtxtHandle* phContext) = 0;
    virtual SECURITY_STATUS FreeContextBuffer(void* pvContextBuffer) = 0;
    // Finishes a token after SEC_I_COMPLETE_NEEDED or
    // SEC_I_COMPLETE_AND_CONTINUE; packages that never ask for it do not
    // support it.
    virtual SECURITY_STATUS CompleteAuthToken(CtxtHandle* phContext, SecBufferDesc* pToken) {
        return SEC_E_UNSUPPORTED_FUNCTION;
    }
};

// The platform's provider; it lives as long as the process.
SecurityFunctionTableA* InitSecurityInterfaceA();

// The names of the packages the platform provider offers: TLS, and the two
// for HTTP authentication.
constexpr const char* UNISP_NAME_A = "Microsoft Unified Security Protocol Provider";
constexpr const char* NEGOSSP_NAME_A = "Negotiate";
constexpr const char* NTLMSP_NAME_A = "NTLM";
