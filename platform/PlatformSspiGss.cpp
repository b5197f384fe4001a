// The Negotiate and NTLM packages over GSSAPI: Negotiate is SPNEGO
// (Kerberos through MIT krb5, and NTLM when gss-ntlmssp is installed), NTLM
// is the NTLMSSP mechanism of gss-ntlmssp. Credentials are the default ones
// (the Kerberos ticket cache, gss-ntlmssp's user file) or, with an identity,
// a password; GSSAPI's results come back as the statuses Windows gives.
#include "PlatformSspiInternal.h"

#include <gssapi/gssapi.h>
#include <gssapi/gssapi_ext.h>
#include <krb5/krb5.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

// The tag in dwUpper marks a handle as this package's, while dwLower holds the object's address.
// AsCredential, AsContext and IsGssHandle test only this tag, and that is how the router tells
// these handles from the TLS package's.
constexpr std::uintptr_t kGssCredTag = 0x47435244; // "GCRD"
constexpr std::uintptr_t kGssCtxtTag = 0x47435458; // "GCTX"

// 1.3.6.1.5.5.2 and 1.3.6.1.4.1.311.2.2.10.
gss_OID_desc SpnegoOid{6, const_cast<char*>("\x2b\x06\x01\x05\x05\x02")};
// MechanismOf hands out the addresses of these two objects, so comparing a gss_OID with &SpnegoOid
// tells Negotiate from NTLM, as AcquireCredentialsHandleA does when it builds the user name.
gss_OID_desc NtlmsspOid{10, const_cast<char*>("\x2b\x06\x01\x04\x01\x82\x37\x02\x02\x0a")};

// The name must match exactly, case included. A null name or any other name gives null, which
// IsGssPackage and AcquireCredentialsHandleA read as "not a GSSAPI package".
gss_OID MechanismOf(const char* package) {
    if (!package) return nullptr;
    if (std::strcmp(package, NEGOSSP_NAME_A) == 0) return &SpnegoOid;
    if (std::strcmp(package, NTLMSP_NAME_A) == 0) return &NtlmsspOid;
    return nullptr;
}

// Owned through a credential handle: AcquireCredentialsHandleA creates it and
// FreeCredentialsHandle deletes it. The destructor releases the GSSAPI credential only if one was
// acquired, so destroying one after a failed acquisition frees nothing.
struct TGssCredential {
    gss_cred_id_t Cred = GSS_C_NO_CREDENTIAL;
    gss_OID Mechanism = nullptr;
    ~TGssCredential() {
        OM_uint32 minor = 0;
        if (Cred != GSS_C_NO_CREDENTIAL) gss_release_cred(&minor, &Cred);
    }
};

// Owned through a context handle. Target is the imported service name, kept because every
// gss_init_sec_context call of the conversation passes it again. Mechanism is copied from the
// credential when the context is created.
struct TGssContext {
    gss_ctx_id_t Ctx = GSS_C_NO_CONTEXT;
    gss_name_t Target = GSS_C_NO_NAME;
    gss_OID Mechanism = nullptr;
    ~TGssContext() {
        OM_uint32 minor = 0;
        if (Ctx != GSS_C_NO_CONTEXT) gss_delete_sec_context(&minor, &Ctx, GSS_C_NO_BUFFER);
        if (Target != GSS_C_NO_NAME) gss_release_name(&minor, &Target);
    }
};

// A handle without the tag yields null, and so does a zeroed handle or a null pointer. Every entry
// point therefore turns a foreign or freed handle into SEC_E_INVALID_HANDLE.
TGssCredential* AsCredential(const CredHandle* h) {
    return h && h->dwUpper == kGssCredTag ? reinterpret_cast<TGssCredential*>(h->dwLower) : nullptr;
}

TGssContext* AsContext(const CtxtHandle* h) {
    return h && h->dwUpper == kGssCtxtTag ? reinterpret_cast<TGssContext*>(h->dwLower) : nullptr;
}

// Releases the imported user name on every return path of AcquireCredentialsHandleA, including the
// early SEC_E_UNKNOWN_CREDENTIALS.
struct TNameGuard {
    gss_name_t Name = GSS_C_NO_NAME;
    ~TNameGuard() {
        OM_uint32 minor = 0;
        if (Name != GSS_C_NO_NAME) gss_release_name(&minor, &Name);
    }
};

// What a failed mechanism reported, beyond the GSSAPI routine error: the
// Kerberos codes that mean there is nothing to authenticate with, nobody to
// ask, or a refusal.
SECURITY_STATUS KerberosStatus(OM_uint32 minor) {
    // The minor status is read as a krb5 error code whatever the mechanism, NTLM included. Any
    // code not listed becomes SEC_E_INTERNAL_ERROR.
    switch (static_cast<krb5_error_code>(minor)) {
    case KRB5_FCC_NOFILE:
    case KRB5_CC_NOTFOUND:
    case KRB5_CONFIG_NODEFREALM:
        return SEC_E_NO_CREDENTIALS;
    case KRB5_KDC_UNREACH:
    case KRB5_REALM_CANT_RESOLVE:
    case KRB5_REALM_UNKNOWN:
        return SEC_E_NO_AUTHENTICATING_AUTHORITY;
    case KRB5KDC_ERR_S_PRINCIPAL_UNKNOWN:
        return SEC_E_TARGET_UNKNOWN;
    case KRB5KDC_ERR_C_PRINCIPAL_UNKNOWN:
    case KRB5KDC_ERR_PREAUTH_FAILED:
    case KRB5KRB_AP_ERR_BAD_INTEGRITY:
    case KRB5KDC_ERR_CLIENT_REVOKED:
    case KRB5KDC_ERR_KEY_EXP:
        return SEC_E_LOGON_DENIED;
    default:
        return SEC_E_INTERNAL_ERROR;
    }
}

// Completion and continuation map directly. Otherwise the routine-error part of major picks the
// status, and a routine error with no case here falls back to the mechanism's minor code.
SECURITY_STATUS StatusOf(OM_uint32 major, OM_uint32 minor) {
    if (major == GSS_S_COMPLETE) return SEC_E_OK;
    if (major == GSS_S_CONTINUE_NEEDED) return SEC_I_CONTINUE_NEEDED;
    switch (GSS_ROUTINE_ERROR(major)) {
    case GSS_S_BAD_MECH:
    case GSS_S_UNAVAILABLE:
    case GSS_S_BAD_MECH_ATTR:
        return SEC_E_SECPKG_NOT_FOUND;
    case GSS_S_NO_CRED:
    case GSS_S_CREDENTIALS_EXPIRED:
        return SEC_E_NO_CREDENTIALS;
    case GSS_S_DEFECTIVE_CREDENTIAL:
        return SEC_E_UNKNOWN_CREDENTIALS;
    case GSS_S_BAD_NAME:
    case GSS_S_BAD_NAMETYPE:
        return SEC_E_TARGET_UNKNOWN;
    case GSS_S_DEFECTIVE_TOKEN:
    case GSS_S_BAD_SIG:
    case GSS_S_DUPLICATE_TOKEN:
    case GSS_S_OLD_TOKEN:
        return SEC_E_INVALID_TOKEN;
    case GSS_S_NO_CONTEXT:
        return SEC_E_INVALID_HANDLE;
    case GSS_S_CONTEXT_EXPIRED:
        return SEC_E_NO_CREDENTIALS;
    default:
        return KerberosStatus(minor);
    }
}

// The request flags in GSSAPI's terms. Delegation follows the realm's
// policy (the server's ok-as-delegate mark), as Windows does.
OM_uint32 RequestFlags(std::uint32_t isc) {
    // Only these six request bits are translated. ISC_REQ_CONNECTION, ISC_REQ_ALLOCATE_MEMORY,
    // ISC_REQ_STREAM and ISC_REQ_EXTENDED_ERROR are dropped without effect.
    OM_uint32 flags = 0;
    if (isc & ISC_REQ_DELEGATE) flags |= GSS_C_DELEG_POLICY_FLAG;
    if (isc & ISC_REQ_MUTUAL_AUTH) flags |= GSS_C_MUTUAL_FLAG;
    if (isc & ISC_REQ_REPLAY_DETECT) flags |= GSS_C_REPLAY_FLAG;
    if (isc & ISC_REQ_SEQUENCE_DETECT) flags |= GSS_C_SEQUENCE_FLAG;
    if (isc & ISC_REQ_CONFIDENTIALITY) flags |= GSS_C_CONF_FLAG;
    if (isc & ISC_REQ_INTEGRITY) flags |= GSS_C_INTEG_FLAG;
    return flags;
}

// Copies exactly length bytes, so no terminating zero is needed. A null pointer gives an empty
// string whatever the length.
std::string Text(const unsigned char* text, std::uint32_t length) {
    return text ? std::string(reinterpret_cast<const char*>(text), length) : std::string();
}

// The user's name as the mechanism reads it: "user@DOMAIN" (a Kerberos
// realm is the domain in upper case), or the user alone.
std::string UserName(const SEC_WINNT_AUTH_IDENTITY_A& id, bool kerberos) {
    std::string user = Text(id.User, id.UserLength);
    std::string domain = Text(id.Domain, id.DomainLength);
    if (domain.empty() && kerberos) {
        const std::size_t at = user.rfind('@');
        if (at != std::string::npos) {
            domain = user.substr(at + 1);
            user.resize(at);
        }
    }
    if (domain.empty()) return user;
    // Upper-casing touches ASCII letters only; other bytes of a UTF-8 realm pass unchanged.
    if (kerberos)
        for (char& c : domain)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return user + "@" + domain;
}

// "HTTP/host" is the service "HTTP" on "host": "HTTP@host".
std::string ServiceName(const char* target) {
    std::string name = target ? target : "";
    const std::size_t slash = name.find('/');
    if (slash != std::string::npos) name[slash] = '@';
    return name;
}

// Serves only the Negotiate and NTLM conversation. Every handle it issues carries one of the two
// tags, and the TLS entry points report SEC_E_UNSUPPORTED_FUNCTION.
class GssProvider final : public SecurityFunctionTableA {
public:
    SECURITY_STATUS EnumerateSecurityPackagesA(std::uint32_t*, SecPkgInfoA**) override {
        return SEC_E_UNSUPPORTED_FUNCTION; // the router lists the packages
    }

    SECURITY_STATUS AcquireCredentialsHandleA(const char*, const char* pszPackage,
                                              std::uint32_t fCredentialUse, const void* pAuthData,
                                              CredHandle* phCredential) override {
        if (!phCredential) return SEC_E_INTERNAL_ERROR;
        gss_OID mechanism = MechanismOf(pszPackage);
        if (!mechanism) return SEC_E_SECPKG_NOT_FOUND;
        // Only client (outbound) credentials are supported. The package name is checked first, so
        // an unknown name reports SEC_E_SECPKG_NOT_FOUND even with a wrong use.
        if (fCredentialUse != SECPKG_CRED_OUTBOUND) return SEC_E_UNSUPPORTED_FUNCTION;
        // The credential is acquired for the package's single mechanism, the one GSSAPI later uses
        // for every context made from it.
        gss_OID_set_desc mechanisms{1, mechanism};
        auto c = std::make_unique<TGssCredential>();
        c->Mechanism = mechanism;
        OM_uint32 minor = 0;
        OM_uint32 major = 0;
        const auto* id = static_cast<const SEC_WINNT_AUTH_IDENTITY_A*>(pAuthData);
        // An identity with an empty user name falls through to the default credentials, so a
        // record holding only a domain or a password is ignored.
        if (id && id->UserLength > 0) {
            if (id->Flags != SEC_WINNT_AUTH_IDENTITY_ANSI) return SEC_E_UNSUPPORTED_FUNCTION;
            // The Kerberos form of the name (realm split out and upper-cased) is built only for
            // Negotiate; NTLM gets user and domain as given.
            const std::string user = UserName(*id, mechanism == &SpnegoOid);
            std::string password = Text(id->Password, id->PasswordLength);
            gss_buffer_desc userBuffer{user.size(), const_cast<char*>(user.data())};
            TNameGuard name;
            major = gss_import_name(&minor, &userBuffer, GSS_C_NT_USER_NAME, &name.Name);
            if (GSS_ERROR(major)) return SEC_E_UNKNOWN_CREDENTIALS;
            gss_buffer_desc secret{password.size(), password.data()};
            major = gss_acquire_cred_with_password(&minor, name.Name, &secret, GSS_C_INDEFINITE,
                                                   &mechanisms, GSS_C_INITIATE, &c->Cred, nullptr,
                                                   nullptr);
            // The local copy of the password is overwritten once the acquire call returns, before
            // the string is destroyed.
            std::fill(password.begin(), password.end(), '\0');
        } else {
            // GSS_C_NO_NAME asks the mechanism for its default credential, such as the ticket
            // cache.
            major = gss_acquire_cred(&minor, GSS_C_NO_NAME, GSS_C_INDEFINITE, &mechanisms,
                                     GSS_C_INITIATE, &c->Cred, nullptr, nullptr);
        }
        // On failure the unique_ptr destroys the credential object and phCredential is left
        // untouched.
        if (GSS_ERROR(major)) return StatusOf(major, minor);
        // Ownership moves into the handle; only FreeCredentialsHandle gives it back.
        phCredential->dwLower = reinterpret_cast<std::uintptr_t>(c.release());
        phCredential->dwUpper = kGssCredTag;
        return SEC_E_OK;
    }

    SECURITY_STATUS FreeCredentialsHandle(CredHandle* phCredential) override {
        TGssCredential* c = AsCredential(phCredential);
        if (!c) return SEC_E_INVALID_HANDLE;
        // The handle is zeroed after the delete, so freeing it a second time returns
        // SEC_E_INVALID_HANDLE.
        delete c;
        *phCredential = {};
        return SEC_E_OK;
    }

    SECURITY_STATUS InitializeSecurityContextA(CredHandle* phCredential, CtxtHandle* phContext,
                                               const char* pszTargetName, std::uint32_t fContextReq,
                                               SecBufferDesc* pInput, CtxtHandle* phNewContext,
                                               SecBufferDesc* pOutput,
                                               std::uint32_t* pfContextAttr) override {
        // Outputs are reset first, so any failure leaves the attributes at 0 and an empty token
        // buffer.
        if (pfContextAttr) *pfContextAttr = 0;
        // Only the first output buffer is used, and only for the token.
        SecBuffer* out = pOutput && pOutput->cBuffers > 0 ? &pOutput->pBuffers[0] : nullptr;
        if (out) *out = SecBuffer{0, SECBUFFER_TOKEN, nullptr};
        TGssCredential* cred = AsCredential(phCredential);
        std::unique_ptr<TGssContext> created;
        TGssContext* ctx = nullptr;
        OM_uint32 minor = 0;
        // A continuing call takes everything from the context. The credential may then be null or
        // foreign, in which case GSS_C_NO_CREDENTIAL is passed.
        if (phContext) {
            ctx = AsContext(phContext);
            if (!ctx) return SEC_E_INVALID_HANDLE;
        } else {
            // A first call needs this package's credential and somewhere to put the new handle.
            if (!cred) return SEC_E_INVALID_HANDLE;
            if (!phNewContext) return SEC_E_INTERNAL_ERROR;
            created = std::make_unique<TGssContext>();
            created->Mechanism = cred->Mechanism;
            const std::string service = ServiceName(pszTargetName);
            gss_buffer_desc nameBuffer{service.size(), const_cast<char*>(service.data())};
            const OM_uint32 major =
                gss_import_name(&minor, &nameBuffer, GSS_C_NT_HOSTBASED_SERVICE, &created->Target);
            if (GSS_ERROR(major)) return SEC_E_TARGET_UNKNOWN;
            ctx = created.get();
        }
        gss_buffer_desc input = GSS_C_EMPTY_BUFFER;
        // Takes the first non-empty token buffer and skips other buffer types. The input buffers
        // are never rewritten, so nothing comes back as extra or missing.
        for (std::uint32_t i = 0; pInput && i < pInput->cBuffers; ++i) {
            const SecBuffer& b = pInput->pBuffers[i];
            if (b.BufferType == SECBUFFER_TOKEN && b.pvBuffer && b.cbBuffer) {
                input = gss_buffer_desc{b.cbBuffer, b.pvBuffer};
                break;
            }
        }
        gss_buffer_desc output = GSS_C_EMPTY_BUFFER;
        OM_uint32 returned = 0;
        // Passing &ctx->Ctx lets GSSAPI create the context on the first leg and update it on later
        // ones. An empty input becomes GSS_C_NO_BUFFER.
        const OM_uint32 major = gss_init_sec_context(
            &minor, cred ? cred->Cred : GSS_C_NO_CREDENTIAL, &ctx->Ctx, ctx->Target, ctx->Mechanism,
            RequestFlags(fContextReq), GSS_C_INDEFINITE, GSS_C_NO_CHANNEL_BINDINGS,
            input.length ? &input : GSS_C_NO_BUFFER, nullptr, &output, &returned, nullptr);
        SECURITY_STATUS status = StatusOf(major, minor);
        // Past the first leg, "no mechanism" is the server refusing every
        // one we could authenticate with (SPNEGO's reject): a failed logon,
        // not a missing package.
        if (!created && status == SEC_E_SECPKG_NOT_FOUND) status = SEC_E_LOGON_DENIED;
        // The token is copied into malloc'd memory so the caller can free it with
        // FreeContextBuffer. The GSSAPI buffer is released right after in every case. A token with
        // no output buffer to hold it turns the call into SEC_E_INTERNAL_ERROR.
        if (output.length > 0 && !SecFailed(status)) {
            if (!out) {
                status = SEC_E_INTERNAL_ERROR;
            } else if (void* token = std::malloc(output.length)) {
                std::memcpy(token, output.value, output.length);
                *out = SecBuffer{static_cast<std::uint32_t>(output.length), SECBUFFER_TOKEN, token};
            } else {
                status = SEC_E_INSUFFICIENT_MEMORY;
            }
        }
        OM_uint32 ignored = 0;
        gss_release_buffer(&ignored, &output);
        // On failure a continuing context stays with its handle, untouched.
        if (SecFailed(status)) return status; // a new context dies with `created`
        // The returned GSSAPI flags are reported back as the ISC_REQ bits they came from.
        if (pfContextAttr) {
            if (returned & GSS_C_DELEG_FLAG) *pfContextAttr |= ISC_REQ_DELEGATE;
            if (returned & GSS_C_MUTUAL_FLAG) *pfContextAttr |= ISC_REQ_MUTUAL_AUTH;
            if (returned & GSS_C_REPLAY_FLAG) *pfContextAttr |= ISC_REQ_REPLAY_DETECT;
            if (returned & GSS_C_SEQUENCE_FLAG) *pfContextAttr |= ISC_REQ_SEQUENCE_DETECT;
            if (returned & GSS_C_CONF_FLAG) *pfContextAttr |= ISC_REQ_CONFIDENTIALITY;
            if (returned & GSS_C_INTEG_FLAG) *pfContextAttr |= ISC_REQ_INTEGRITY;
        }
        // A new handle is issued only on success. On a continuing call, a separate phNewContext
        // gets a copy of the existing handle.
        if (created) {
            phNewContext->dwLower = reinterpret_cast<std::uintptr_t>(created.release());
            phNewContext->dwUpper = kGssCtxtTag;
        } else if (phNewContext && phNewContext != phContext) {
            *phNewContext = *phContext;
        }
        // Either SEC_E_OK when the conversation is complete, or SEC_I_CONTINUE_NEEDED when the
        // caller must send the token and pass the server's reply back in.
        return status;
    }

    SECURITY_STATUS QueryContextAttributesA(CtxtHandle*, std::uint32_t, void*) override {
        return SEC_E_UNSUPPORTED_FUNCTION;
    }
    SECURITY_STATUS ApplyControlToken(CtxtHandle*, SecBufferDesc*) override {
        return SEC_E_UNSUPPORTED_FUNCTION;
    }
    SECURITY_STATUS EncryptMessage(CtxtHandle*, std::uint32_t, SecBufferDesc*,
                                   std::uint32_t) override {
        return SEC_E_UNSUPPORTED_FUNCTION;
    }
    SECURITY_STATUS DecryptMessage(CtxtHandle*, SecBufferDesc*, std::uint32_t,
                                   std::uint32_t*) override {
        return SEC_E_UNSUPPORTED_FUNCTION;
    }

    SECURITY_STATUS DeleteSecurityContext(CtxtHandle* phContext) override {
        TGssContext* ctx = AsContext(phContext);
        if (!ctx) return SEC_E_INVALID_HANDLE;
        delete ctx;
        *phContext = {};
        return SEC_E_OK;
    }

    // Pairs with the std::malloc in InitializeSecurityContextA; a null pointer is accepted, as
    // std::free accepts it.
    SECURITY_STATUS FreeContextBuffer(void* pvContextBuffer) override {
        std::free(pvContextBuffer);
        return SEC_E_OK;
    }

    // GSSAPI tokens are complete as they come out.
    SECURITY_STATUS CompleteAuthToken(CtxtHandle* phContext, SecBufferDesc*) override {
        // Does no work beyond checking that the handle belongs to this package.
        return AsContext(phContext) ? SEC_E_OK : SEC_E_INVALID_HANDLE;
    }
};

} // namespace

// Function-local static: constructed on first use and kept until the process exits.
SecurityFunctionTableA& GssSecurityProvider() {
    static GssProvider provider;
    return provider;
}

// Lets the router send AcquireCredentialsHandleA by package name.
bool IsGssPackage(const char* APackage) {
    return MechanismOf(APackage) != nullptr;
}

// True for either tag; the router sends every handle-carrying call by this test.
bool IsGssHandle(const SecHandle* AHandle) {
    return AsCredential(AHandle) || AsContext(AHandle);
}
