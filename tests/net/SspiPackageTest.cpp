// Which package the TLS provider object asks for credentials: the most
// preferred one the provider has, unless a package is named.
#include "clSspiTls.h"

#include "RtlStream.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A provider that lists the given packages and records what it was asked.
class Packages final : public SecurityFunctionTableA {
public:
    // A function table whose package list and failure status the test chooses; it records the
    // package name asked for and how many buffers were freed.
    explicit Packages(std::vector<const char*> names, SECURITY_STATUS status = SEC_E_OK)
        : FNames(std::move(names)), FStatus(status) {}

    // Returns FStatus when it is a failure. Otherwise it hands out a zeroed calloc array one entry
    // longer than the list, whose names point into FNames, for FreeContextBuffer to release.
    SECURITY_STATUS EnumerateSecurityPackagesA(std::uint32_t* pcPackages,
                                               SecPkgInfoA** ppPackageInfo) override {
        if (SecFailed(FStatus)) return FStatus;
        auto* info = static_cast<SecPkgInfoA*>(std::calloc(FNames.size() + 1, sizeof(SecPkgInfoA)));
        for (std::size_t i = 0; i < FNames.size(); ++i)
            info[i].Name = FNames[i];
        *pcPackages = static_cast<std::uint32_t>(FNames.size());
        *ppPackageInfo = info;
        return SEC_E_OK;
    }
    // Records the requested package name and then refuses the credentials, so a conversation stops
    // as soon as the choice is known.
    SECURITY_STATUS AcquireCredentialsHandleA(const char*, const char* pszPackage, std::uint32_t,
                                              const void*, CredHandle*) override {
        FAskedFor = pszPackage;
        return SEC_E_SECPKG_NOT_FOUND;
    }
    SECURITY_STATUS FreeCredentialsHandle(CredHandle*) override { return SEC_E_OK; }
    SECURITY_STATUS InitializeSecurityContextA(CredHandle*, CtxtHandle*, const char*, std::uint32_t,
                                               SecBufferDesc*, CtxtHandle*, SecBufferDesc*,
                                               std::uint32_t*) override {
        return SEC_E_UNSUPPORTED_FUNCTION;
    }
    SECURITY_STATUS QueryContextAttributesA(CtxtHandle*, std::uint32_t, void*) override {
        return SEC_E_UNSUPPORTED_FUNCTION;
    }
    SECURITY_STATUS ApplyControlToken(CtxtHandle*, SecBufferDesc*) override { return SEC_E_OK; }
    SECURITY_STATUS EncryptMessage(CtxtHandle*, std::uint32_t, SecBufferDesc*,
                                   std::uint32_t) override {
        return SEC_E_UNSUPPORTED_FUNCTION;
    }
    SECURITY_STATUS DecryptMessage(CtxtHandle*, SecBufferDesc*, std::uint32_t,
                                   std::uint32_t*) override {
        return SEC_E_UNSUPPORTED_FUNCTION;
    }
    SECURITY_STATUS DeleteSecurityContext(CtxtHandle*) override { return SEC_E_OK; }
    // Counts each release, so a test can check that the package list was freed.
    SECURITY_STATUS FreeContextBuffer(void* p) override {
        ++FFreed;
        std::free(p);
        return SEC_E_OK;
    }

    std::vector<const char*> FNames;
    SECURITY_STATUS FStatus;
    std::string FAskedFor;
    int FFreed = 0;
};

// Starts a conversation, which asks for credentials; the provider refuses
// them, which is all this needs.
void StartConversation(TclTlsClientSspi& sspi) {
    TMemoryStream buffer;
    TclCertificateList certificates(false);
    EXPECT_THROW(sspi.GenContext(&buffer, &certificates, false), EclSSPIError);
}

} // namespace

TEST(SspiPackage, TheMostPreferredInstalledPackageIsChosen) {
    Packages provider({"Kerberos", "Negotiate", "NTLM", "Microsoft SSL 3.0x"});
    TclTlsClientSspi sspi(&provider);
    // The constructor has already enumerated the packages and released the list once.
    EXPECT_EQ(sspi.PackageNo(), 2);
    EXPECT_EQ(provider.FFreed, 1);
    StartConversation(sspi);
    // Of the four listed names, NTLM is the one credentials are asked for.
    EXPECT_EQ(provider.FAskedFor, "NTLM");
}

TEST(SspiPackage, ANamedPackageOverridesTheChoice) {
    Packages provider({"Microsoft Unified Security Protocol Provider"});
    TclTlsClientSspi sspi(&provider);
    // Spaces around the name are trimmed, and the name is used even though the provider does not
    // list it.
    sspi.FSecurityPackage = u"  Custom TLS  ";
    StartConversation(sspi);
    EXPECT_EQ(provider.FAskedFor, "Custom TLS");
}

TEST(SspiPackage, NoKnownPackageOrNoListIsAnError) {
    // Neither listed name is a package the class accepts, so construction fails with code -5.
    Packages none({"Kerberos", "microsoft ssl 3.0"});
    try {
        TclTlsClientSspi sspi(&none);
        ADD_FAILURE() << "a package was chosen";
    } catch (const EclSSPIError& e) {
        EXPECT_EQ(e.ErrorCode(), -5);
        EXPECT_EQ(e.Message(), u"None of needed security package was found");
    }
    // Enumeration fails before any list is returned, so construction fails with the query message
    // instead.
    Packages failing({}, SEC_E_INSUFFICIENT_MEMORY);
    try {
        TclTlsClientSspi sspi(&failing);
        ADD_FAILURE() << "a package was chosen";
    } catch (const EclSSPIError& e) {
        EXPECT_EQ(static_cast<std::uint32_t>(e.ErrorCode()), 0x80090300u);
        EXPECT_EQ(e.Message(), u"Could not query package information");
    }
}
