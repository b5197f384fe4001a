// Answers to authentication challenges: from the "WWW-Authenticate" or
// "Proxy-Authenticate" values of a 401 or 407 response, the value of the
// "Authorization" or "Proxy-Authorization" field of the next request.
//
// The schemes are process-wide objects in one registry. They are asked from
// the last registered to the first, so the built-in order Basic, Digest,
// NTLM/Negotiate means the strongest offered scheme answers. One lock guards
// registration, every Authorize call and the scheme state they share (the
// NTLM and Negotiate handshakes in progress).
//
// Callers (the HTTP client, the proxy tunnel):
// - after a 401/407, Authorize with the challenges of the response; True
//   gives the field value to send, and whether to send it on a new
//   connection;
// - when the client object is destroyed, ReleaseContext(client), so a
//   handshake it left half-way does not outlive it.
#pragma once

#include "RtlString.h"

#include <memory>
#include <vector>

class TCriticalSection;
class TStrings;
class TclUrlParser;

class TclHttpAuthorization {
public:
    TclHttpAuthorization() = default;
    virtual ~TclHttpAuthorization();
    TclHttpAuthorization(const TclHttpAuthorization&) = delete;
    TclHttpAuthorization& operator=(const TclHttpAuthorization&) = delete;

    // Asks the registered schemes, the last registered first; the first one
    // that gives an answer wins and its answer and StartNewConnection come
    // back with True. No answer: False, AStartNewConnection False, AuthValue
    // empty. AuthChallenge holds one challenge per line. AContext is the
    // identity of the requesting client: schemes that need several round
    // trips keep their state per client. ARequestTarget is the target of
    // the request line when the URL's AbsolutePath is not (a CONNECT's
    // "host:port", the absolute URL of a request to a proxy); schemes that
    // sign the target (Digest) take it. Errors of the security provider pass
    // out as EclSSPIError.
    static bool Authorize(const TclUrlParser& AUrl, StringView AMethod, StringView AUserName,
                          StringView APassword, const TStrings& AuthChallenge, const void* AContext,
                          bool& AStartNewConnection, String& AuthValue,
                          StringView ARequestTarget = {});

    // Adds a scheme to the registry, which owns it from then on.
    static void RegisterAuthorization(std::unique_ptr<TclHttpAuthorization> Authorization);
    // The registered schemes, in registration order (the registry owns them).
    static std::vector<TclHttpAuthorization*> RegisteredAuthorizations();

    // Drops whatever any scheme keeps for the client AContext. Clients call
    // it when they are destroyed; calling it for a client without state is
    // harmless.
    static void ReleaseContext(const void* AContext);

    // The answer of the last BuildAuthValue; empty means no answer.
    bool GetStartNewConnection() const { return FStartNewConnection; }
    const String& GetAuthValue() const { return FAuthValue; }

protected:
    // Sets AuthValue (empty for no answer) and possibly StartNewConnection;
    // both are cleared before the call.
    virtual void BuildAuthValue(const TclUrlParser& AUrl, StringView AMethod, StringView AUserName,
                                StringView APassword, const TStrings& AuthChallenge,
                                const void* AContext) = 0;
    // Releases what the scheme keeps for AContext; most keep nothing.
    virtual void CloseSession(const void* AContext);

    // The challenge of scheme AScheme: from the first line of AuthChallenge
    // that names it (any case) as a scheme, the text from that name on,
    // trimmed; empty when no line does. Only a word that stands where a
    // challenge starts counts, never one inside a quoted realm or a token.
    static String FindChallenge(const TStrings& AuthChallenge, StringView AScheme);
    // The registry's lock (recursive), for state that schemes share across
    // calls.
    static TCriticalSection& Lock();

    void SetStartNewConnection(bool Value) { FStartNewConnection = Value; }
    void SetAuthValue(const String& Value) { FAuthValue = Value; }
    // The request target of the Authorize call under way: its ARequestTarget,
    // or else AUrl's AbsolutePath.
    String RequestTarget(const TclUrlParser& AUrl) const;

private:
    bool FStartNewConnection = false;
    String FAuthValue;
    String FRequestTarget;
};

// "Basic" followed by the Base64 of "user:password" (the colon left out with
// an empty user name); always on a new connection.
class TclHttpBasicAuthorization : public TclHttpAuthorization {
protected:
    void BuildAuthValue(const TclUrlParser& AUrl, StringView AMethod, StringView AUserName,
                        StringView APassword, const TStrings& AuthChallenge,
                        const void* AContext) override;
};
