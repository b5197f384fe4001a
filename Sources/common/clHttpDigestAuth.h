// The Digest scheme (MD5 and MD5-sess, with or without qop "auth"): the
// challenge's parameters, the response hash and the answer's text.
//
// Every answer starts afresh from the server's challenge: a new client nonce
// with nonce count 1. Nothing is kept between answers.
#pragma once

#include "RtlDateTime.h"
#include "clHttpAuth.h"

#include <cstdint>
#include <functional>

// One Digest challenge, and the answer made from it.
class TclDigestChallenge {
public:
    // Reads the parameters of a "Digest ..." challenge; values lose their
    // quotes and blanks.
    void Parse(StringView AChallenge);
    // The answer's text from "Digest " on. Quoted values have '"' and '\'
    // escaped; opaque appears only when the challenge had it, algorithm only
    // when it is known, qop, nc and cnonce only with a qop.
    String BuildAuthorization() const;

    // "ab", then month, day, hour, minute, second (two digits each), the
    // milliseconds (four), ATicks and ATicks + 1 (eight each), all in
    // lower-case hexadecimal.
    static String MakeClientNonce(TDateTime ANow, std::uint32_t ATicks);

    bool GetStale() const { return FStale; }
    const String& GetRealm() const { return FRealm; }
    const String& GetAlgorithm() const { return FAlgorithm; }
    const String& GetQopOptions() const { return FQopOptions; }
    void SetQopOptions(const String& Value) { FQopOptions = Value; }
    const String& GetNonce() const { return FNonce; }
    const String& GetDomain() const { return FDomain; }
    const String& GetOpaque() const { return FOpaque; }
    bool HasOpaque() const { return FHasOpaque; }
    std::int32_t GetNonceCount() const { return FNonceCount; }
    void SetNonceCount(std::int32_t Value) { FNonceCount = Value; }
    const String& GetUserName() const { return FUserName; }
    void SetUserName(const String& Value) { FUserName = Value; }
    const String& GetClientNonce() const { return FClientNonce; }
    void SetClientNonce(const String& Value) { FClientNonce = Value; }
    const String& GetResponse() const { return FResponse; }
    void SetResponse(const String& Value) { FResponse = Value; }
    const String& GetUri() const { return FUri; }
    void SetUri(const String& Value) { FUri = Value; }
    const String& GetMethod() const { return FMethod; }
    void SetMethod(const String& Value) { FMethod = Value; }
    const String& GetCharSet() const { return FCharSet; }

private:
    bool FStale = false;
    String FRealm;
    String FAlgorithm;
    String FQopOptions;
    String FNonce;
    String FDomain;
    String FOpaque;
    std::int32_t FNonceCount = 0;
    String FUserName;
    String FClientNonce;
    String FResponse;
    String FUri;
    String FMethod;
    String FCharSet;
    // Servers reject an opaque they did not send, even an empty one.
    bool FHasOpaque = false;
};

class TclHttpDigestAuthorization : public TclHttpAuthorization {
public:
    // Where client nonces come from; the default reads the clock and the
    // millisecond counter. Tests put fixed nonces here.
    using TClientNonceSource = std::function<String()>;
    void SetClientNonceSource(TClientNonceSource ASource) {
        FClientNonceSource = std::move(ASource);
    }

protected:
    // No answer without a user name, for an algorithm other than MD5 and
    // MD5-sess, or when the server offers qops but not "auth".
    void BuildAuthValue(const TclUrlParser& AUrl, StringView AMethod, StringView AUserName,
                        StringView APassword, const TStrings& AuthChallenge,
                        const void* AContext) override;

private:
    String NewClientNonce() const;

    TClientNonceSource FClientNonceSource;
};
