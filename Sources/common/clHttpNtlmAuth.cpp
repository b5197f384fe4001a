#include "clHttpNtlmAuth.h"

#include "RtlBase64.h"
#include "RtlStrings.h"
#include "RtlSync.h"
#include "clSspiAuth.h"
#include "clUriUtils.h"

#include <optional>

namespace {

std::uintptr_t KeyOf(const void* AContext) {
    return reinterpret_cast<std::uintptr_t>(AContext);
}

// Failures of a first leg that mean "not here": the provider lacks the
// package or has nothing to authenticate with.
bool MeansNoAnswer(const EclSSPIError& AError) {
    return AError.ErrorCode() == SEC_E_NO_CREDENTIALS ||
           AError.ErrorCode() == SEC_E_SECPKG_NOT_FOUND;
}

} // namespace

TclHttpNtlmAuthorization::TclHttpNtlmAuthorization() = default;

// Nobody else can reach the scheme any more: no lock (the registry that
// holds it may be going away).
TclHttpNtlmAuthorization::~TclHttpNtlmAuthorization() = default;

void TclHttpNtlmAuthorization::CloseSessions() {
    TCriticalSectionGuard guard(Lock());
    FSessions.clear();
}

int TclHttpNtlmAuthorization::SessionCount() const {
    TCriticalSectionGuard guard(Lock());
    return static_cast<int>(FSessions.size());
}

void TclHttpNtlmAuthorization::CloseSession(const void* AContext) {
    TCriticalSectionGuard guard(Lock());
    FSessions.erase(KeyOf(AContext));
}

void TclHttpNtlmAuthorization::BuildAuthValue(const TclUrlParser& AUrl, StringView,
                                              StringView AUserName, StringView APassword,
                                              const TStrings& AuthChallenge, const void* AContext) {
    String package = u"Negotiate";
    String challenge = FindChallenge(AuthChallenge, package);
    if (challenge.empty()) {
        package = u"NTLM";
        challenge = FindChallenge(AuthChallenge, package);
    }
    if (challenge.empty()) return;

    TCriticalSectionGuard guard(Lock());
    auto& session = FSessions[KeyOf(AContext)];
    if (!session) session = std::make_unique<TclNtAuthClientSspi>(FFunctionTable);

    const String token = Trim(StringView(challenge).substr(package.size()));
    const bool firstLeg = token.empty();
    SetStartNewConnection(firstLeg);
    TBytes buffer;
    if (!Base64Decode(token, buffer)) {
        FSessions.erase(KeyOf(AContext));
        RaiseSspiError(SEC_E_INVALID_TOKEN);
    }
    std::optional<TclAuthIdentity> identity;
    if (!AUserName.empty()) identity.emplace(AUserName, APassword);

    bool complete = false;
    try {
        complete = session->GenChallenge(package, buffer, u"HTTP/" + AUrl.GetHost(),
                                         identity ? &*identity : nullptr);
    } catch (const EclSSPIError& e) {
        // A broken handshake cannot go on; the next challenge starts anew.
        FSessions.erase(KeyOf(AContext));
        if (firstLeg && MeansNoAnswer(e)) return;
        throw;
    }
    if (complete) FSessions.erase(KeyOf(AContext));
    // A complete handshake with nothing left to say has no answer.
    if (!buffer.empty()) SetAuthValue(package + u" " + Base64Encode(buffer));
}
