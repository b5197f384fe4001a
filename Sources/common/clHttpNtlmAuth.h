// Negotiate and NTLM through the platform security provider. A handshake
// takes several round trips, so the scheme keeps one provider context per
// requesting client (the AContext of Authorize) from the first leg until the
// handshake completes, the client goes away (ReleaseContext), or
// CloseSessions.
#pragma once

#include "clHttpAuth.h"

#include <cstdint>
#include <map>
#include <memory>

class SecurityFunctionTableA;
class TclNtAuthClientSspi;

class TclHttpNtlmAuthorization : public TclHttpAuthorization {
public:
    TclHttpNtlmAuthorization();
    ~TclHttpNtlmAuthorization() override;

    // Frees every client's handshake.
    void CloseSessions();
    // How many handshakes are in progress.
    int SessionCount() const;
    // The provider new handshakes use; null: the platform's. For tests.
    void SetFunctionTable(SecurityFunctionTableA* ATable) { FFunctionTable = ATable; }

protected:
    // "Negotiate" when a challenge names it, else "NTLM". No answer when
    // neither does, and none when a first leg finds no credentials or no
    // such package in the provider, so a server that also offers Basic or
    // Digest gets that answer instead.
    void BuildAuthValue(const TclUrlParser& AUrl, StringView AMethod, StringView AUserName,
                        StringView APassword, const TStrings& AuthChallenge,
                        const void* AContext) override;
    // Frees the handshake of the client AContext.
    void CloseSession(const void* AContext) override;

private:
    std::map<std::uintptr_t, std::unique_ptr<TclNtAuthClientSspi>> FSessions;
    SecurityFunctionTableA* FFunctionTable = nullptr;
};
