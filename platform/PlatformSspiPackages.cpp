/*
 * Builds the single function table that InitSecurityInterfaceA returns, a router in front of the
 * TLS and GSSAPI providers. Calls that name a package are sent by name; calls that carry a handle
 * are sent by the tag the GSSAPI package puts in its handles. Anything not recognized as GSSAPI
 * goes to TLS, including null names and zeroed handles. Enumeration merges both lists into one
 * block, and freeing buffers is not routed at all.
 */
#include "PlatformSspiInternal.h"

#include <cstdlib>
#include <cstring>

namespace {

// Sends every call to the package that owns its name or handle. Both
// packages allocate output with malloc, so either frees the other's buffers.
class PackageRouter final : public SecurityFunctionTableA {
public:
    SECURITY_STATUS EnumerateSecurityPackagesA(std::uint32_t* pcPackages,
                                               SecPkgInfoA** ppPackageInfo) override {
        if (!pcPackages || !ppPackageInfo) return SEC_E_INTERNAL_ERROR;
        std::uint32_t tlsCount = 0;
        SecPkgInfoA* tls = nullptr;
        // The TLS list is copied into one combined block and its own block freed, so the caller
        // frees a single allocation.
        const SECURITY_STATUS status = Tls().EnumerateSecurityPackagesA(&tlsCount, &tls);
        if (SecFailed(status)) return status;
        // With one TLS entry the count is 3, and Negotiate and NTLM take indices 1 and 2.
        const std::uint32_t count = tlsCount + 2;
        auto* info = static_cast<SecPkgInfoA*>(std::calloc(count, sizeof(SecPkgInfoA)));
        if (!info) {
            std::free(tls);
            return SEC_E_INSUFFICIENT_MEMORY;
        }
        if (tlsCount) std::memcpy(info, tls, tlsCount * sizeof(SecPkgInfoA));
        std::free(tls);
        // Tokens of either package fit in the size Windows reports (48000).
        info[tlsCount] = SecPkgInfoA{0, 1, 9, 48000, NEGOSSP_NAME_A, "SPNEGO (Kerberos, NTLM)"};
        // The name and comment point at string literals, so the block holds no further allocations
        // to free.
        info[tlsCount + 1] = SecPkgInfoA{0, 1, 10, 2888, NTLMSP_NAME_A, "NTLM"};
        *pcPackages = count;
        *ppPackageInfo = info;
        return SEC_E_OK;
    }

    SECURITY_STATUS AcquireCredentialsHandleA(const char* pszPrincipal, const char* pszPackage,
                                              std::uint32_t fCredentialUse, const void* pAuthData,
                                              CredHandle* phCredential) override {
        return ByName(pszPackage)
            .AcquireCredentialsHandleA(pszPrincipal, pszPackage, fCredentialUse, pAuthData,
                                       phCredential);
    }
    SECURITY_STATUS FreeCredentialsHandle(CredHandle* phCredential) override {
        return ByHandle(phCredential).FreeCredentialsHandle(phCredential);
    }
    SECURITY_STATUS InitializeSecurityContextA(CredHandle* phCredential, CtxtHandle* phContext,
                                               const char* pszTargetName, std::uint32_t fContextReq,
                                               SecBufferDesc* pInput, CtxtHandle* phNewContext,
                                               SecBufferDesc* pOutput,
                                               std::uint32_t* pfContextAttr) override {
        // A first call has no context yet: the credential tells the package.
        SecurityFunctionTableA& package = phContext ? ByHandle(phContext) : ByHandle(phCredential);
        // A continuing call goes by its context. A first call goes by its credential, so a null
        // credential reaches TLS.
        return package.InitializeSecurityContextA(phCredential, phContext, pszTargetName,
                                                  fContextReq, pInput, phNewContext, pOutput,
                                                  pfContextAttr);
    }
    SECURITY_STATUS QueryContextAttributesA(CtxtHandle* phContext, std::uint32_t ulAttribute,
                                            void* pBuffer) override {
        return ByHandle(phContext).QueryContextAttributesA(phContext, ulAttribute, pBuffer);
    }
    SECURITY_STATUS ApplyControlToken(CtxtHandle* phContext, SecBufferDesc* pInput) override {
        return ByHandle(phContext).ApplyControlToken(phContext, pInput);
    }
    SECURITY_STATUS EncryptMessage(CtxtHandle* phContext, std::uint32_t fQOP,
                                   SecBufferDesc* pMessage, std::uint32_t MessageSeqNo) override {
        return ByHandle(phContext).EncryptMessage(phContext, fQOP, pMessage, MessageSeqNo);
    }
    SECURITY_STATUS DecryptMessage(CtxtHandle* phContext, SecBufferDesc* pMessage,
                                   std::uint32_t MessageSeqNo, std::uint32_t* pfQOP) override {
        return ByHandle(phContext).DecryptMessage(phContext, pMessage, MessageSeqNo, pfQOP);
    }
    SECURITY_STATUS DeleteSecurityContext(CtxtHandle* phContext) override {
        return ByHandle(phContext).DeleteSecurityContext(phContext);
    }
    // Not routed: both providers allocate with malloc, so std::free serves either.
    SECURITY_STATUS FreeContextBuffer(void* pvContextBuffer) override {
        std::free(pvContextBuffer);
        return SEC_E_OK;
    }
    SECURITY_STATUS CompleteAuthToken(CtxtHandle* phContext, SecBufferDesc* pToken) override {
        return ByHandle(phContext).CompleteAuthToken(phContext, pToken);
    }

private:
    static SecurityFunctionTableA& Tls() { return TlsSecurityProvider(); }
    // A null or unknown name goes to TLS, which then reports on the name itself.
    static SecurityFunctionTableA& ByName(const char* package) {
        return IsGssPackage(package) ? GssSecurityProvider() : Tls();
    }
    static SecurityFunctionTableA& ByHandle(const SecHandle* handle) {
        return IsGssHandle(handle) ? GssSecurityProvider() : Tls();
    }
};

} // namespace

// Function-local static: one router for the whole process, built on first call.
SecurityFunctionTableA* InitSecurityInterfaceA() {
    static PackageRouter router;
    return &router;
}
