// The Digest scheme against the worked examples of RFC 2617 and RFC 7616,
// with the client nonce fixed, and the shape of answers real servers accept.
#include "RtlDateTime.h"
#include "RtlStrings.h"
#include "clHttpDigestAuth.h"
#include "clUriUtils.h"

#include <gtest/gtest.h>

namespace {

TclHttpDigestAuthorization& Digest() {
    for (TclHttpAuthorization* a : TclHttpAuthorization::RegisteredAuthorizations())
        if (auto* d = dynamic_cast<TclHttpDigestAuthorization*>(a)) return *d;
    throw std::logic_error("the Digest scheme is not registered");
}

// Answers with the registry, the client nonce fixed to `cnonce`.
String Answer(StringView challenge, StringView user = u"Mufasa",
              StringView password = u"Circle Of Life", StringView cnonce = u"0a4f113b") {
    Digest().SetClientNonceSource([c = String(cnonce)] { return c; });
    TclUrlParser url;
    url.Parse(u"http://127.0.0.1/dir/index.html");
    TStringList lines;
    lines.Add(challenge);
    bool reconnect = true;
    String value;
    TclHttpAuthorization::Authorize(url, u"GET", user, password, lines, nullptr, reconnect, value);
    EXPECT_FALSE(reconnect) << "Digest answers on the same connection";
    Digest().SetClientNonceSource(nullptr);
    return value;
}

String Item(StringView answer, StringView name) {
    TclDigestChallenge c;
    c.Parse(answer);
    if (name == u"response") return c.GetResponse();
    if (name == u"cnonce") return c.GetClientNonce();
    if (name == u"qop") return c.GetQopOptions();
    return {};
}

} // namespace

TEST(HttpAuthDigest, Rfc2617Example) {
    const String answer = Answer(u"Digest realm=\"testrealm@host.com\", qop=\"auth,auth-int\", "
                                 u"nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\", "
                                 u"opaque=\"5ccc069c403ebaf9f0171e9517f40e41\"");
    EXPECT_EQ(answer,
              u"Digest username=\"Mufasa\", realm=\"testrealm@host.com\", qop=\"auth\", "
              u"uri=\"/dir/index.html\", nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\", "
              u"nc=00000001, cnonce=\"0a4f113b\", opaque=\"5ccc069c403ebaf9f0171e9517f40e41\", "
              u"response=\"6629fae49393a05397450978507c4ef1\"");
}

TEST(HttpAuthDigest, Rfc7616Md5Example) {
    const String answer =
        Answer(u"Digest realm=\"http-auth@example.org\", qop=\"auth, auth-int\", algorithm=MD5, "
               u"nonce=\"7ypf/xlj9XXwfDPEoM4URrv/xwf94BcCAzFZH4GiTo0v\", "
               u"opaque=\"FQhe/qaU925kfnzjCev0ciny7QMkPqMAFRtzCUYo5tdS\"",
               u"Mufasa", u"Circle of Life", u"f2/wE4q74E6zIJEtWaHKaf5wv/H5QzzpXusqGemxURZJ");
    EXPECT_EQ(Item(answer, u"response"), u"8ca523f5e9506fed4657c9700eebdbec");
    EXPECT_NE(answer.find(u"algorithm=\"MD5\""), String::npos);
    // Stale or not, every answer starts a new client nonce at count 1.
    const String again =
        Answer(u"Digest realm=\"http-auth@example.org\", qop=\"auth\", stale=TRUE, nonce=\"n2\"");
    EXPECT_NE(again.find(u"nc=00000001"), String::npos);
}

TEST(HttpAuthDigest, WithoutQop) {
    // RFC 2069 form: response = MD5(HA1 ":" nonce ":" HA2), no qop, nc,
    // cnonce; no opaque because the server sent none.
    const String answer = Answer(
        u"Digest realm=\"testrealm@host.com\", nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\"");
    EXPECT_EQ(answer, u"Digest username=\"Mufasa\", realm=\"testrealm@host.com\", "
                      u"uri=\"/dir/index.html\", nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\", "
                      u"response=\"670fd8c2df070c60b045671b8b24ff02\"");
}

TEST(HttpAuthDigest, QopChoice) {
    // The pieces are trimmed: " auth" is offered auth.
    EXPECT_EQ(Item(Answer(u"Digest realm=\"r\", nonce=\"n\", qop=\"auth-int, auth\""), u"qop"),
              u"auth");
    EXPECT_EQ(Item(Answer(u"Digest realm=\"r\", nonce=\"n\", qop=\" AUTH \""), u"qop"), u"auth");
    // Integrity protection needs the body: nothing to answer with.
    EXPECT_EQ(Answer(u"Digest realm=\"r\", nonce=\"n\", qop=\"auth-int\""), u"");
    EXPECT_EQ(Answer(u"Digest realm=\"r\", nonce=\"n\", qop=\"authx\""), u"");
}

TEST(HttpAuthDigest, OpaqueAndAlgorithmOnlyWhenGiven) {
    const String empty = Answer(u"Digest realm=\"r\", nonce=\"n\", opaque=\"\", qop=auth");
    EXPECT_NE(empty.find(u"opaque=\"\""), String::npos)
        << "an empty opaque the server sent goes back";
    const String none = Answer(u"Digest realm=\"r\", nonce=\"n\", qop=auth");
    EXPECT_EQ(none.find(u"opaque"), String::npos);
    EXPECT_EQ(none.find(u"algorithm"), String::npos);
}

TEST(HttpAuthDigest, Md5SessAndUnknownAlgorithms) {
    // MD5-sess: HA1 = MD5(MD5(user:realm:password) ":" nonce ":" cnonce);
    // the expected values here and above were worked out with Python's
    // hashlib.
    const String answer =
        Answer(u"Digest realm=\"testrealm@host.com\", qop=\"auth\", algorithm=MD5-sess, "
               u"nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\"");
    EXPECT_EQ(Item(answer, u"response"), u"8e3825c57e897f5a0dec6c2d4e5059d0");
    EXPECT_EQ(Answer(u"Digest realm=\"r\", nonce=\"n\", algorithm=SHA-256"), u"");
    EXPECT_EQ(Answer(u"Digest realm=\"r\", nonce=\"n\"", u"", u"pw"), u"") << "no user name";
}

TEST(HttpAuthDigest, QuotedStringsAreReadAndWrittenWithTheirEscapes) {
    const String answer = Answer(u"Digest realm=\"r\", nonce=\"n\"", u"a\"b\\c");
    EXPECT_NE(answer.find(u"username=\"a\\\"b\\\\c\""), String::npos) << StringToUtf8(answer);
    // realm="DOMAIN\\users" is DOMAIN\users: hashed as that, and sent back
    // escaped as it came.
    const String domain = Answer(u"Digest realm=\"DOMAIN\\\\users\", nonce=\"n\"");
    EXPECT_NE(domain.find(u"realm=\"DOMAIN\\\\users\""), String::npos) << StringToUtf8(domain);
    EXPECT_EQ(Item(domain, u"response"), u"498fb3206c4fee2dc3cd2e5dbc95e8cf");
}

TEST(HttpAuthDigest, ClientNonceFromTheClock) {
    const TDateTime at = EncodeDateTime(2026, 12, 31, 23, 59, 58, 999);
    EXPECT_EQ(TclDigestChallenge::MakeClientNonce(at, 0xFFFFFFFFu),
              u"ab0c1f173b3a03e7ffffffff00000000");
    EXPECT_EQ(TclDigestChallenge::MakeClientNonce(EncodeDateTime(2020, 1, 2, 3, 4, 5, 6), 0x1A),
              u"ab01020304050006"
              u"0000001a0000001b");
}
