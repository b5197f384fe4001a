/*
 * Computes Digest answers to a server's challenge. BuildAuthValue finds the Digest line with
 * FindChallenge, reads its parameters through TclDigestChallenge::Parse and picks qop "auth" when
 * one is offered. It then fills in the method, user name and request target, hashes with MD5, and
 * hands the text from BuildAuthorization back to the registry. The helpers in the unnamed
 * namespace format hexadecimal, quote and unquote parameter values, and choose the qop.
 */
#include "clHttpDigestAuth.h"

#include "RtlConvert.h"
#include "RtlStrings.h"
#include "WinSystem.h"
#include "clCryptHash.h"
#include "clHeaderFieldList.h"
#include "clUriUtils.h"

namespace {

String Hex(std::uint64_t value, int digits) {
    return LowerCase(IntToHex(value, digits));
}

// The nonce count as it goes on the wire and into the hash.
String NonceCountText(std::int32_t ACount) {
    // Eight hexadecimal digits of the count taken as unsigned, e.g. 1 gives 00000001. The same
    // text goes into the hash and into the nc parameter, so the two always agree.
    return IntToHex(static_cast<std::uint32_t>(ACount), 8);
}

// A quoted-string: the value between double quotes, with the two characters
// that would end it early escaped. Control characters (a server's realm may
// hold anything) are left out: they have no place in a header line.
String Quoted(StringView value) {
    String text = u"\"";
    for (char16_t c : value) {
        // Tab is kept; other characters below 0x20 and DEL are dropped. For example, a"b\c becomes
        // "a\"b\\c".
        if ((c < 0x20 && c != u'\t') || c == 0x7F) continue;
        if (c == u'"' || c == u'\\') text += u'\\';
        text += c;
    }
    return text + u"\"";
}

// The qop to answer with: "auth" when the server offers it, else empty (no
// answer is possible: "auth-int" needs the body, which is not at hand here).
String ChooseQop(StringView offered) {
    // Offered "auth-int, auth" splits into "auth-int" and " auth", and the trimmed second piece
    // matches; "auth-int" alone gives an empty result.
    for (const String& piece : SplitString(LowerCase(offered), u','))
        if (Trim(piece) == u"auth") return u"auth";
    return {};
}

// A parameter's value: a quoted-string loses its quotes and its escapes
// ("DOMAIN\\users" is DOMAIN\users), a token is taken as it stands.
String ItemValue(const TclHeaderFieldList& AItems, StringView AChallenge, StringView AName) {
    const String raw = Trim(AItems.FindFieldItem(AChallenge, AName).Value);
    // A value that is too short, has unmatched ends or starts with no quote character is returned
    // as it stands, so a token such as MD5 passes through.
    if (raw.size() < 2 || raw.front() != raw.back() || !TclHeaderFieldList::IsQuoteChar(raw[0]))
        return raw;
    // A quote character other than the double quote only loses its two ends; escapes are read only
    // inside double quotes.
    if (raw[0] != u'"') return raw.substr(1, raw.size() - 2);
    String value;
    for (std::size_t i = 1; i + 1 < raw.size(); ++i) {
        // The i + 2 bound keeps a backslash right before the closing quote as an ordinary
        // character.
        if (raw[i] == u'\\' && i + 2 < raw.size()) ++i;
        value += raw[i];
    }
    return value;
}

} // namespace

void TclDigestChallenge::Parse(StringView AChallenge) {
    const TclHeaderFieldList items;
    auto item = [&](StringView name) { return ItemValue(items, AChallenge, name); };
    FCharSet = item(u"charset");
    FRealm = item(u"realm");
    FDomain = item(u"domain");
    FNonce = item(u"nonce");
    FOpaque = item(u"opaque");
    // Presence is tracked apart from the value, so opaque="" is still sent back.
    FHasOpaque = items.FindFieldItem(AChallenge, u"opaque").Start != 0;
    FStale = SameText(item(u"stale"), u"true");
    FAlgorithm = item(u"algorithm");
    FQopOptions = item(u"qop");
    FUserName = item(u"username");
    FUri = item(u"uri");
    FClientNonce = item(u"cnonce");
    std::int64_t count = 0;
    const String nc = item(u"nc");
    // The $ prefix has TryStrToInt64 read nc as hexadecimal, matching NonceCountText: "0000000a"
    // gives 10. An unreadable nc gives 0.
    FNonceCount =
        !nc.empty() && TryStrToInt64(u"$" + nc, count) ? static_cast<std::int32_t>(count) : 0;
    FResponse = item(u"response");
}

String TclDigestChallenge::BuildAuthorization() const {
    std::vector<String> items;
    auto quoted = [&](StringView name, StringView value) {
        items.push_back(TclHeaderFieldList::GetItemNameValuePair(name, Quoted(value)));
    };
    quoted(u"username", FUserName);
    quoted(u"realm", FRealm);
    if (!FQopOptions.empty()) quoted(u"qop", FQopOptions);
    if (!FAlgorithm.empty()) quoted(u"algorithm", FAlgorithm);
    quoted(u"uri", FUri);
    quoted(u"nonce", FNonce);
    if (!FQopOptions.empty()) {
        // nc is the one parameter written without quotes.
        items.push_back(
            TclHeaderFieldList::GetItemNameValuePair(u"nc", NonceCountText(FNonceCount)));
        quoted(u"cnonce", FClientNonce);
    }
    if (FHasOpaque) quoted(u"opaque", FOpaque);
    quoted(u"response", FResponse);
    String text = u"Digest ";
    for (std::size_t i = 0; i < items.size(); ++i)
        text += (i ? u", " : u"") + items[i];
    return text;
}

String TclDigestChallenge::MakeClientNonce(TDateTime ANow, std::uint32_t ATicks) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
    DecodeDateTime(ANow, year, month, day, hour, minute, second, millisecond);
    // Thirty-two characters in all. ATicks + 1 wraps within 32 bits, so ticks FFFFFFFF end the
    // nonce in ffffffff00000000.
    return u"ab" + Hex(month, 2) + Hex(day, 2) + Hex(hour, 2) + Hex(minute, 2) + Hex(second, 2) +
           Hex(millisecond, 4) + Hex(ATicks, 8) + Hex(std::uint32_t(ATicks + 1), 8);
}

String TclHttpDigestAuthorization::NewClientNonce() const {
    // A set source replaces the clock and the tick counter entirely.
    if (FClientNonceSource) return FClientNonceSource();
    return TclDigestChallenge::MakeClientNonce(Now(), GetTickCount());
}

void TclHttpDigestAuthorization::BuildAuthValue(const TclUrlParser& AUrl, StringView AMethod,
                                                StringView AUserName, StringView APassword,
                                                const TStrings& AuthChallenge, const void*) {
    const String line = FindChallenge(AuthChallenge, u"digest");
    // With no Digest line or no user name there is no answer, so Authorize moves on to the schemes
    // registered before this one.
    if (line.empty() || AUserName.empty()) return;
    TclDigestChallenge challenge;
    challenge.Parse(line);

    const bool withQop = !challenge.GetQopOptions().empty();
    if (withQop) {
        const String qop = ChooseQop(challenge.GetQopOptions());
        if (qop.empty()) return;
        challenge.SetQopOptions(qop);
        // A fresh client nonce with count 1 is made when the challenge carries none or marks the
        // nonce stale. A challenge that already holds a cnonce keeps it, and its nc goes up by
        // one.
        if (challenge.GetClientNonce().empty() || challenge.GetStale()) {
            challenge.SetClientNonce(NewClientNonce());
            challenge.SetNonceCount(1);
        } else {
            challenge.SetNonceCount(challenge.GetNonceCount() + 1);
        }
    }
    challenge.SetMethod(String(AMethod));
    challenge.SetUserName(String(AUserName));
    // The signed target is Authorize's ARequestTarget when one is given, e.g. host:443 for a
    // CONNECT; otherwise it is the URL's absolute path.
    challenge.SetUri(RequestTarget(AUrl));

    const String credentials =
        String(AUserName) + u":" + challenge.GetRealm() + u":" + String(APassword);
    String a1;
    // The algorithm is compared without regard to case, and an absent one means MD5. MD5-sess
    // hashes user:realm:password again with the nonce and the client nonce; any other algorithm
    // gives no answer.
    if (challenge.GetAlgorithm().empty() || SameText(challenge.GetAlgorithm(), u"md5"))
        a1 = credentials;
    else if (SameText(challenge.GetAlgorithm(), u"md5-sess"))
        a1 = Md5HexOfText(credentials) + u":" + challenge.GetNonce() + u":" +
             challenge.GetClientNonce();
    else
        return;
    // A2 holds only the method and the target, e.g. GET:/index.html. The body never enters it,
    // which is why only qop "auth" is answered.
    const String a2 = challenge.GetMethod() + u":" + challenge.GetUri();

    // With a qop, response = MD5(MD5(A1):nonce:nc:cnonce:qop:MD5(A2)); without one,
    // MD5(MD5(A1):nonce:MD5(A2)). Each MD5 is Md5HexOfText's hex text of the joined string.
    String digest = Md5HexOfText(a1) + u":" + challenge.GetNonce() + u":";
    if (withQop)
        digest += NonceCountText(challenge.GetNonceCount()) + u":" + challenge.GetClientNonce() +
                  u":" + challenge.GetQopOptions() + u":";
    digest += Md5HexOfText(a2);
    challenge.SetResponse(Md5HexOfText(digest));
    SetAuthValue(challenge.BuildAuthorization());
}
