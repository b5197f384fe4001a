/*
 * Keeps the process-wide list of authentication schemes and runs each challenge through it.
 * Registry builds the list once, on first use, with Basic, Digest and NTLM in that order.
 * Authorize walks the list backwards under the registry lock, so the last registered scheme is
 * asked first and the first non-empty answer is returned. FindChallenge finds one scheme's
 * challenge among the response's challenge lines, and the Basic scheme is built here on top of it.
 */
#include "clHttpAuth.h"

#include "PlatformSspi.h"
#include "RtlBase64.h"
#include "RtlStrings.h"
#include "RtlSync.h"
#include "clHttpDigestAuth.h"
#include "clHttpNtlmAuth.h"
#include "clTranslator.h"
#include "clUriUtils.h"

#include <utility>

namespace {

// The schemes with their lock. Built on first use with the built-in schemes;
// freed when the program ends.
struct TRegistry {
    // Guards the list and every scheme's per-call fields; Authorize holds it across
    // BuildAuthValue, so answers for different clients never interleave.
    TCriticalSection Lock;
    std::vector<std::unique_ptr<TclHttpAuthorization>> Schemes;

    TRegistry() {
        // The provider must outlive the handshakes the registry frees last.
        InitSecurityInterfaceA();
        Schemes.push_back(std::make_unique<TclHttpBasicAuthorization>());
        Schemes.push_back(std::make_unique<TclHttpDigestAuthorization>());
        Schemes.push_back(std::make_unique<TclHttpNtlmAuthorization>());
    }
};

// A function-local static, so it is built once, on the first call from any entry point, even when
// several threads call at the same time.
TRegistry& Registry() {
    static TRegistry registry;
    return registry;
}

bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t';
}

// Whether the scheme name at `at` stands where a challenge starts: first in
// the line or after the comma that ends the previous challenge's parameters.
bool StartsChallenge(StringView line, std::size_t at) {
    // Steps back over blanks before the name. In `Basic realm="a",  Digest nonce="b"` the blanks
    // before Digest are skipped and the comma is found; a word right after '=' is rejected.
    std::size_t i = at;
    while (i > 0 && IsBlank(line[i - 1]))
        --i;
    return i == 0 || line[i - 1] == u',';
}

} // namespace

TclHttpAuthorization::~TclHttpAuthorization() = default;

void TclHttpAuthorization::CloseSession(const void*) {}

TCriticalSection& TclHttpAuthorization::Lock() {
    return Registry().Lock;
}

bool TclHttpAuthorization::Authorize(const TclUrlParser& AUrl, StringView AMethod,
                                     StringView AUserName, StringView APassword,
                                     const TStrings& AuthChallenge, const void* AContext,
                                     bool& AStartNewConnection, String& AuthValue,
                                     StringView ARequestTarget) {
    TRegistry& registry = Registry();
    TCriticalSectionGuard guard(registry.Lock);
    AStartNewConnection = false;
    AuthValue.clear();
    // Reverse order: with the built-in list, NTLM is asked before Digest and Digest before Basic.
    // A response that offers both Basic and Digest is therefore answered with Digest when a user
    // name is set.
    for (auto it = registry.Schemes.rbegin(); it != registry.Schemes.rend(); ++it) {
        TclHttpAuthorization& scheme = **it;
        // The per-call fields are reset first because a scheme that gives no answer leaves
        // whatever it set. Basic sets StartNewConnection before it checks its credentials; only
        // the flag of an actual answer is passed back.
        scheme.FStartNewConnection = false;
        scheme.FAuthValue.clear();
        scheme.FRequestTarget = String(ARequestTarget);
        scheme.BuildAuthValue(AUrl, AMethod, AUserName, APassword, AuthChallenge, AContext);
        // Cleared so RequestTarget falls back to the URL's AbsolutePath outside an Authorize call.
        scheme.FRequestTarget.clear();
        if (!scheme.FAuthValue.empty()) {
            AStartNewConnection = scheme.FStartNewConnection;
            AuthValue = scheme.FAuthValue;
            return true;
        }
    }
    return false;
}

String TclHttpAuthorization::RequestTarget(const TclUrlParser& AUrl) const {
    return FRequestTarget.empty() ? AUrl.GetAbsolutePath() : FRequestTarget;
}

void TclHttpAuthorization::RegisterAuthorization(
    std::unique_ptr<TclHttpAuthorization> Authorization) {
    // A null scheme is ignored rather than stored.
    if (!Authorization) return;
    TRegistry& registry = Registry();
    TCriticalSectionGuard guard(registry.Lock);
    registry.Schemes.push_back(std::move(Authorization));
}

std::vector<TclHttpAuthorization*> TclHttpAuthorization::RegisteredAuthorizations() {
    TRegistry& registry = Registry();
    TCriticalSectionGuard guard(registry.Lock);
    std::vector<TclHttpAuthorization*> list;
    for (const auto& scheme : registry.Schemes)
        list.push_back(scheme.get());
    return list;
}

void TclHttpAuthorization::ReleaseContext(const void* AContext) {
    TRegistry& registry = Registry();
    TCriticalSectionGuard guard(registry.Lock);
    // Every scheme is called, whether or not it keeps anything, so a client need not know which
    // scheme handled it.
    for (const auto& scheme : registry.Schemes)
        scheme->CloseSession(AContext);
}

String TclHttpAuthorization::FindChallenge(const TStrings& AuthChallenge, StringView AScheme) {
    if (AScheme.empty()) return {};
    for (int n = 0; n < AuthChallenge.Count(); ++n) {
        const String line = AuthChallenge.Strings(n);
        bool quoted = false;
        // The scan stops where fewer characters remain than the name has. Quote state runs from
        // the start of the line, so a scheme name inside a realm such as "x, Basic" is never
        // matched.
        for (std::size_t i = 0; i + AScheme.size() <= line.size(); ++i) {
            // Inside quotes, a backslash and the character after it are both skipped, so an
            // escaped quote does not end the quoted string.
            if (quoted && line[i] == u'\\') {
                ++i; // an escaped character inside a quoted string
                continue;
            }
            if (line[i] == u'"') quoted = !quoted;
            if (quoted || !StartsChallenge(line, i)) continue;
            if (!SameText(StringView(line).substr(i, AScheme.size()), AScheme)) continue;
            const std::size_t end = i + AScheme.size();
            // The name must end at the end of the line, at a blank or at a comma, so searching for
            // "basic" does not match "Basically".
            if (end == line.size() || IsBlank(line[end]) || line[end] == u',')
                return Trim(StringView(line).substr(i));
        }
    }
    return {};
}

void TclHttpBasicAuthorization::BuildAuthValue(const TclUrlParser&, StringView,
                                               StringView AUserName, StringView APassword,
                                               const TStrings& AuthChallenge, const void*) {
    // Only a challenge that names Basic gets an answer. The new-connection flag is set before the
    // credential check; Authorize ignores it while the value stays empty.
    if (FindChallenge(AuthChallenge, u"basic").empty()) return;
    SetStartNewConnection(true);
    if (AUserName.empty() && APassword.empty()) return;
    // User "ann" and password "pw" give "ann:pw"; an empty user with password "pw" gives just
    // "pw". The bytes of that text are Base64-encoded after "Basic ".
    String credentials(AUserName);
    if (!AUserName.empty()) credentials += u':';
    credentials += APassword;
    SetAuthValue(u"Basic " + Base64Encode(TclTranslator::GetBytes(credentials)));
}
