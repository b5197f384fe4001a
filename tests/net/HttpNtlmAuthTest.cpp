// Negotiate and NTLM as the scheme drives the security provider, with a
// scripted provider in its place: the legs of a handshake, sessions per
// client, the first leg that has nothing to offer, and provider failures.
// The real provider against a KDC and gss-ntlmssp is tested in the
// integration suite.
#include "RtlBase64.h"
#include "RtlStrings.h"
#include "clHttpNtlmAuth.h"
#include "clSspi.h"
#include "clSspiAuth.h"
#include "clUriUtils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

namespace {

// Each InitializeSecurityContextA answers with the next scripted status and
// a token naming the leg ("t1", "t2", ...). Handles are counted so that a
// leak shows.
class TScriptedProvider : public SecurityFunctionTableA {
public:
    // Each InitializeSecurityContextA call takes one status from the front of this queue; once the
    // queue is empty, every call answers SEC_E_OK.
    std::deque<SECURITY_STATUS> Statuses;
    // Returned by AcquireCredentialsHandleA when it is a failure code. The identity passed in is
    // recorded first in any case.
    SECURITY_STATUS AcquireStatus = SEC_E_OK;
    SECURITY_STATUS CompleteStatus = SEC_E_OK;
    // Credentials and Contexts go up when a handle is created and down when it is freed. TearDown
    // expects both to be back at 0, so any handle that is never released shows up as a leak.
    int Credentials = 0;
    int Contexts = 0;
    int Completed = 0;
    // Numbers the output tokens. It is never reset, so the legs keep counting across all
    // handshakes within one test.
    int Legs = 0;
    std::string Package, Target, User, Domain, Password, LastInput;
    std::uint32_t Flags = 0;

    // This stub and the ones like it answer SEC_E_UNSUPPORTED_FUNCTION and touch no state.
    SECURITY_STATUS EnumerateSecurityPackagesA(std::uint32_t*, SecPkgInfoA**) override {
        return SEC_E_UNSUPPORTED_FUNCTION;
    }
    SECURITY_STATUS AcquireCredentialsHandleA(const char*, const char* pszPackage, std::uint32_t,
                                              const void* pAuthData, CredHandle* h) override {
        Package = pszPackage;
        User = Domain = Password = "<none>";
        if (const auto* id = static_cast<const SEC_WINNT_AUTH_IDENTITY_A*>(pAuthData)) {
            // Each field copies exactly its stated length, so the recorded strings do not depend
            // on any terminator.
            User.assign(reinterpret_cast<const char*>(id->User), id->UserLength);
            Domain.assign(reinterpret_cast<const char*>(id->Domain), id->DomainLength);
            Password.assign(reinterpret_cast<const char*>(id->Password), id->PasswordLength);
        }
        // A failed acquire leaves the count unchanged, so there is no handle to free.
        if (SecFailed(AcquireStatus)) return AcquireStatus;
        ++Credentials;
        *h = SecHandle{1, 1};
        return SEC_E_OK;
    }
    SECURITY_STATUS FreeCredentialsHandle(CredHandle* h) override {
        --Credentials;
        *h = {};
        return SEC_E_OK;
    }
    SECURITY_STATUS InitializeSecurityContextA(CredHandle*, CtxtHandle* phContext,
                                               const char* pszTargetName, std::uint32_t fContextReq,
                                               SecBufferDesc* pInput, CtxtHandle* phNewContext,
                                               SecBufferDesc* pOutput, std::uint32_t*) override {
        Target = pszTargetName;
        Flags = fContextReq;
        LastInput = pInput ? std::string(static_cast<const char*>(pInput->pBuffers[0].pvBuffer),
                                         pInput->pBuffers[0].cbBuffer)
                           : "<none>";
        const SECURITY_STATUS status = Statuses.empty() ? SEC_E_OK : Statuses.front();
        if (!Statuses.empty()) Statuses.pop_front();
        // A failure returns before any context is created or output written, so nothing is left to
        // delete or free.
        if (SecFailed(status)) return status;
        // Only a call without an existing context creates one; later legs of the same handshake
        // reuse it.
        if (!phContext) {
            ++Contexts;
            *phNewContext = SecHandle{2, 2};
        }
        const std::string token = "t" + std::to_string(++Legs);
        // The token is allocated with malloc so that FreeContextBuffer can release it with free.
        void* p = std::malloc(token.size());
        std::memcpy(p, token.data(), token.size());
        pOutput->pBuffers[0] =
            SecBuffer{static_cast<std::uint32_t>(token.size()), SECBUFFER_TOKEN, p};
        // Success codes such as SEC_I_CONTINUE_NEEDED are passed back as scripted, so the scheme
        // sees the continue and complete signals.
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
    SECURITY_STATUS DeleteSecurityContext(CtxtHandle* h) override {
        --Contexts;
        *h = {};
        return SEC_E_OK;
    }
    SECURITY_STATUS FreeContextBuffer(void* p) override {
        std::free(p);
        return SEC_E_OK;
    }
    SECURITY_STATUS CompleteAuthToken(CtxtHandle*, SecBufferDesc*) override {
        // Counts the calls, and CompleteStatus lets a test make this step fail.
        ++Completed;
        return CompleteStatus;
    }
};

// Finds the first registered authorization that is the NTLM scheme. If none is registered, it
// throws so the tests fail at once.
TclHttpNtlmAuthorization& Ntlm() {
    for (TclHttpAuthorization* a : TclHttpAuthorization::RegisteredAuthorizations())
        if (auto* n = dynamic_cast<TclHttpNtlmAuthorization*>(a)) return *n;
    throw std::logic_error("the NTLM scheme is not registered");
}

// Encodes the raw bytes of a test string, both for expected header values and for the server
// tokens passed in.
String B64(const std::string& text) {
    return Base64Encode(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

class HttpAuthNtlm : public testing::Test {
protected:
    void SetUp() override {
        // Clears any leftover sessions so that the counts start at zero.
        Ntlm().CloseSessions();
        Ntlm().SetFunctionTable(&Provider);
    }
    void TearDown() override {
        // Sessions are closed while the scripted table is still installed, so the frees reach this
        // provider's counters before the leak check runs.
        Ntlm().CloseSessions();
        Ntlm().SetFunctionTable(nullptr);
        EXPECT_EQ(Provider.Credentials, 0) << "credentials leaked";
        EXPECT_EQ(Provider.Contexts, 0) << "contexts leaked";
    }

    // Each challenge string becomes one line, as the authenticate list of a response would hold
    // it. The client pointer keys the session, and Authorize writes Reconnect and Value. The
    // return value tells whether an answer was produced.
    bool Ask(std::initializer_list<String> challenges, const void* client, StringView user = u"",
             StringView password = u"") {
        TclUrlParser url;
        url.Parse(u"http://www.example.test:8080/app");
        TStringList lines;
        for (const String& c : challenges)
            lines.Add(c);
        return TclHttpAuthorization::Authorize(url, u"GET", user, password, lines, client,
                                               Reconnect, Value);
    }

    TScriptedProvider Provider;
    bool Reconnect = false;
    String Value;
    // These fields only serve as two distinct addresses, so the sessions of two clients can be
    // told apart.
    int FClientA = 0;
    int FClientB = 0;
};

} // namespace

TEST_F(HttpAuthNtlm, NtlmHandshakeOverTwoLegs) {
    Provider.Statuses = {SEC_I_CONTINUE_NEEDED, SEC_E_OK};
    // "CORP\\alice" is split into a domain and a user before it reaches the provider.
    ASSERT_TRUE(Ask({u"NTLM"}, &FClientA, u"CORP\\alice", u"pw"));
    EXPECT_EQ(Value, u"NTLM " + B64("t1"));
    EXPECT_TRUE(Reconnect) << "a first leg goes on a new connection";
    EXPECT_EQ(Provider.Package, "NTLM");
    // The target is "HTTP/" followed by the host only; port 8080 does not appear in it.
    EXPECT_EQ(Provider.Target, "HTTP/www.example.test");
    EXPECT_EQ(Provider.Flags, 0x1091Fu);
    EXPECT_EQ(Provider.LastInput, "<none>");
    EXPECT_EQ(Provider.User, "alice");
    EXPECT_EQ(Provider.Domain, "CORP");
    EXPECT_EQ(Provider.Password, "pw");
    EXPECT_EQ(Ntlm().SessionCount(), 1);

    // The server token is Base64-decoded before the provider sees it. The scripted SEC_E_OK then
    // ends the handshake, and both the session and its credentials are released.
    ASSERT_TRUE(Ask({u"NTLM " + B64("server challenge")}, &FClientA, u"CORP\\alice", u"pw"));
    EXPECT_EQ(Value, u"NTLM " + B64("t2"));
    EXPECT_FALSE(Reconnect) << "later legs stay on the connection";
    EXPECT_EQ(Provider.LastInput, "server challenge");
    EXPECT_EQ(Ntlm().SessionCount(), 0) << "a complete handshake is forgotten";
    EXPECT_EQ(Provider.Credentials, 0);
}

TEST_F(HttpAuthNtlm, NegotiateWinsOverNtlmAndBasic) {
    Provider.Statuses = {SEC_I_CONTINUE_NEEDED};
    // Negotiate is chosen even though it is listed last, so the order of the challenges does not
    // decide.
    ASSERT_TRUE(Ask({u"Basic realm=\"r\"", u"NTLM", u"Negotiate"}, &FClientA, u"bob", u"pw"));
    EXPECT_EQ(Value, u"Negotiate " + B64("t1"));
    EXPECT_EQ(Provider.Package, "Negotiate");
    EXPECT_EQ(Provider.User, "bob");
    // A user name without a separator gives an empty domain.
    EXPECT_EQ(Provider.Domain, "");
}

TEST_F(HttpAuthNtlm, LoggedOnUserWithoutUserName) {
    Provider.Statuses = {SEC_I_CONTINUE_NEEDED};
    ASSERT_TRUE(Ask({u"Negotiate"}, &FClientA));
    EXPECT_EQ(Provider.User, "<none>");
}

TEST_F(HttpAuthNtlm, SessionsAreKeptPerClientAndReleasedWithIt) {
    Provider.Statuses = {SEC_I_CONTINUE_NEEDED, SEC_I_CONTINUE_NEEDED};
    ASSERT_TRUE(Ask({u"NTLM"}, &FClientA));
    ASSERT_TRUE(Ask({u"NTLM"}, &FClientB));
    EXPECT_EQ(Ntlm().SessionCount(), 2);
    // Each client gets its own context, so two clients make two.
    EXPECT_EQ(Provider.Contexts, 2);
    // The client goes away half-way: its handshake goes with it.
    TclHttpAuthorization::ReleaseContext(&FClientA);
    EXPECT_EQ(Ntlm().SessionCount(), 1);
    EXPECT_EQ(Provider.Contexts, 1);
    // Releasing the same client a second time changes nothing.
    TclHttpAuthorization::ReleaseContext(&FClientA);
    TclHttpAuthorization::ReleaseContext(&FClientB);
    EXPECT_EQ(Ntlm().SessionCount(), 0);
}

TEST_F(HttpAuthNtlm, CompleteAuthTokenWhenTheProviderAsks) {
    // SEC_I_COMPLETE_AND_CONTINUE calls CompleteAuthToken and keeps the session;
    // SEC_I_COMPLETE_NEEDED calls it and ends the handshake.
    Provider.Statuses = {SEC_I_COMPLETE_AND_CONTINUE, SEC_I_COMPLETE_NEEDED};
    ASSERT_TRUE(Ask({u"NTLM"}, &FClientA));
    EXPECT_EQ(Provider.Completed, 1);
    EXPECT_EQ(Ntlm().SessionCount(), 1) << "complete-and-continue is not the end";
    ASSERT_TRUE(Ask({u"NTLM " + B64("c")}, &FClientA));
    EXPECT_EQ(Provider.Completed, 2);
    EXPECT_EQ(Ntlm().SessionCount(), 0) << "complete-needed ends the handshake";

    Provider.Statuses = {SEC_I_COMPLETE_NEEDED};
    // A failing CompleteAuthToken is raised as EclSSPIError carrying the provider's status, and
    // the session is dropped.
    Provider.CompleteStatus = SEC_E_INVALID_TOKEN;
    try {
        Ask({u"NTLM"}, &FClientA);
        FAIL() << "a failing CompleteAuthToken is raised";
    } catch (const EclSSPIError& e) {
        EXPECT_EQ(e.ErrorCode(), SEC_E_INVALID_TOKEN);
    }
    EXPECT_EQ(Ntlm().SessionCount(), 0);
}

TEST_F(HttpAuthNtlm, FirstLegWithNothingToOfferLeavesTheOtherSchemes) {
    // Both statuses mean the provider has nothing to offer.
    for (SECURITY_STATUS nothing : {SEC_E_NO_CREDENTIALS, SEC_E_SECPKG_NOT_FOUND}) {
        // From the credentials ...
        Provider.AcquireStatus = nothing;
        ASSERT_TRUE(Ask({u"Negotiate", u"Basic realm=\"r\""}, &FClientA, u"u", u"p"));
        // On the first leg the scheme gives way, and the Basic challenge answers with the given
        // user and password.
        EXPECT_EQ(Value, u"Basic dTpw");
        // With Negotiate as the only challenge, nothing answers, and Authorize returns false.
        EXPECT_FALSE(Ask({u"Negotiate"}, &FClientA));
        // ... or from the first context.
        Provider.AcquireStatus = SEC_E_OK;
        // The same status from the first context call also gives way, and it leaves no session
        // behind.
        Provider.Statuses = {nothing};
        ASSERT_TRUE(Ask({u"Negotiate", u"Basic realm=\"r\""}, &FClientA, u"u", u"p"));
        EXPECT_EQ(Value, u"Basic dTpw");
        EXPECT_EQ(Ntlm().SessionCount(), 0);
    }
    // Later in a handshake the same status is a failure.
    Provider.Statuses = {SEC_I_CONTINUE_NEEDED, SEC_E_NO_CREDENTIALS};
    ASSERT_TRUE(Ask({u"Negotiate"}, &FClientA));
    EXPECT_THROW(Ask({u"Negotiate " + B64("x"), u"Basic realm=\"r\""}, &FClientA, u"u", u"p"),
                 EclSSPIError);
}

TEST_F(HttpAuthNtlm, ProviderFailuresAreRaisedWithTheirText) {
    Provider.Statuses = {SEC_E_LOGON_DENIED};
    try {
        Ask({u"NTLM"}, &FClientA);
        FAIL() << "expected EclSSPIError";
    } catch (const EclSSPIError& e) {
        EXPECT_EQ(e.ErrorCode(), SEC_E_LOGON_DENIED);
        // The exception carries the provider's text for the status, not just its code.
        EXPECT_EQ(e.Message(), u"The logon attempt failed");
    }
    Provider.AcquireStatus = SEC_E_UNKNOWN_CREDENTIALS;
    // A failure while acquiring credentials is raised in the same way.
    EXPECT_THROW(Ask({u"NTLM"}, &FClientA), EclSSPIError);
    // A server token that is not Base64 is the server's fault, not ours.
    Provider.AcquireStatus = SEC_E_OK;
    Provider.Statuses = {SEC_I_CONTINUE_NEEDED};
    ASSERT_TRUE(Ask({u"NTLM"}, &FClientA));
    try {
        // "***" is not Base64, so it is raised with SEC_E_INVALID_TOKEN and the open session is
        // dropped.
        Ask({u"NTLM ***"}, &FClientA);
        FAIL() << "expected EclSSPIError";
    } catch (const EclSSPIError& e) {
        EXPECT_EQ(e.ErrorCode(), SEC_E_INVALID_TOKEN);
    }
    EXPECT_EQ(Ntlm().SessionCount(), 0);
}

TEST(AuthIdentity, DomainAndUser) {
    struct {
        const char16_t* Given;
        const char16_t* Domain;
        const char16_t* User;
    } cases[] = {
        {u"CORP\\alice", u"CORP", u"alice"}, {u"corp/alice", u"corp", u"alice"},
        {u"a\\b/c", u"a", u"b/c"},           {u"alice@corp.example", u"", u"alice@corp.example"},
        {u"\\alice", u"", u"alice"},
    };
    // The domain ends at the first backslash or slash: "a\\b/c" gives domain "a" and user "b/c".
    // The "@" form stays whole with no domain, and a leading backslash gives an empty domain.
    for (const auto& c : cases) {
        const TclAuthIdentity id(c.Given, u"p\u00E4ss");
        EXPECT_EQ(id.GetDomain(), c.Domain);
        EXPECT_EQ(id.GetUser(), c.User);
        const auto& rec = id.GetIdentity();
        EXPECT_EQ(rec.Flags, SEC_WINNT_AUTH_IDENTITY_ANSI);
        // The identity strings are stored as null-terminated UTF-8 bytes and flagged as ANSI.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(rec.User)), StringToUtf8(c.User));
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(rec.Password)), "p\xC3\xA4ss");
        // The "ä" takes two bytes in UTF-8, so the four characters of the password give a length
        // of 5.
        EXPECT_EQ(rec.PasswordLength, 5u);
    }
}
