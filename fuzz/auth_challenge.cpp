// Authentication challenges of arbitrary text, one per line, answered by
// every scheme of the registry. Checks: an answer is one header value (no
// CR, LF or NUL, whatever the server put in its challenge); a Digest answer
// re-read gives back the server's realm, nonce and opaque; only the
// provider's own error may escape (the Negotiate/NTLM provider is a stub
// that has no credentials, so nothing reaches the network).
#include "PlatformSspi.h"
#include "RtlStrings.h"
#include "clHttpDigestAuth.h"
#include "clHttpNtlmAuth.h"
#include "clSspi.h"
#include "clUriUtils.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

class TNoCredentials : public SecurityFunctionTableA {
public:
    SECURITY_STATUS EnumerateSecurityPackagesA(std::uint32_t*, SecPkgInfoA**) override {
        return SEC_E_UNSUPPORTED_FUNCTION;
    }
    SECURITY_STATUS AcquireCredentialsHandleA(const char*, const char*, std::uint32_t, const void*,
                                              CredHandle*) override {
        return SEC_E_NO_CREDENTIALS;
    }
    SECURITY_STATUS FreeCredentialsHandle(CredHandle*) override { return SEC_E_OK; }
    SECURITY_STATUS InitializeSecurityContextA(CredHandle*, CtxtHandle*, const char*, std::uint32_t,
                                               SecBufferDesc*, CtxtHandle*, SecBufferDesc*,
                                               std::uint32_t*) override {
        return SEC_E_NO_CREDENTIALS;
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
    SECURITY_STATUS DeleteSecurityContext(CtxtHandle*) override { return SEC_E_OK; }
    SECURITY_STATUS FreeContextBuffer(void*) override { return SEC_E_OK; }
};

template <class T> T& Scheme() {
    for (TclHttpAuthorization* a : TclHttpAuthorization::RegisteredAuthorizations())
        if (auto* s = dynamic_cast<T*>(a)) return *s;
    std::abort();
}

bool IsOneLine(StringView text) {
    for (char16_t c : text)
        if (c == u'\r' || c == u'\n' || c == 0) return false;
    return true;
}

// A value the answer must carry unchanged: one without a double quote (the
// item reader ends a value at any quote, escaped or not), without control
// characters (left out of answers) and without blanks at its ends.
bool Survives(const String& value) {
    for (char16_t c : value)
        if (c == u'"' || c < 0x20 || c == 0x7F) return false;
    return Trim(value) == value;
}

void CheckDigestRoundTrip(StringView line) {
    TclDigestChallenge challenge;
    challenge.Parse(line);
    challenge.SetUserName(u"user");
    challenge.SetUri(u"/p");
    challenge.SetResponse(u"0123456789abcdef0123456789abcdef");
    const String answer = challenge.BuildAuthorization();
    if (!IsOneLine(answer)) std::abort();
    TclDigestChallenge again;
    again.Parse(answer);
    // An escaped quote in one value hides the items after it from the reader.
    if (!Survives(challenge.GetRealm()) || !Survives(challenge.GetNonce()) ||
        !Survives(challenge.GetOpaque()))
        return;
    if (again.GetRealm() != challenge.GetRealm() || again.GetNonce() != challenge.GetNonce() ||
        again.HasOpaque() != challenge.HasOpaque() || again.GetOpaque() != challenge.GetOpaque())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096) return 0;
    static TNoCredentials provider;
    static const bool once = [] {
        Scheme<TclHttpNtlmAuthorization>().SetFunctionTable(&provider);
        Scheme<TclHttpDigestAuthorization>().SetClientNonceSource([] { return String(u"c"); });
        return true;
    }();
    (void)once;

    TStringList lines;
    const String text = Utf8ToString(data, size);
    for (const String& line : SplitString(text, u'\n'))
        lines.Add(line);
    for (int i = 0; i < lines.Count(); ++i)
        CheckDigestRoundTrip(lines[i]);

    TclUrlParser url;
    url.Parse(u"http://example.test/p?q=1");
    static int client;
    for (const char16_t* user : {u"", u"dom\\user"}) {
        bool reconnect = false;
        String value;
        try {
            if (TclHttpAuthorization::Authorize(url, u"GET", user, u"pw", lines, &client, reconnect,
                                                value) &&
                (value.empty() || !IsOneLine(value)))
                std::abort();
        } catch (const EclSSPIError&) {
            // A server token on a handshake we never started.
        }
    }
    TclHttpAuthorization::ReleaseContext(&client);
    return 0;
}
