// The authorization registry and the Basic scheme: which scheme answers
// which challenge, and the credentials on the wire (RFC 7617 examples).
#include "RtlStrings.h"
#include "clHttpAuth.h"
#include "clUriUtils.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace {

struct TAnswer {
    bool Answered = false;
    bool StartNewConnection = false;
    String Value;
};

TAnswer Ask(std::initializer_list<const char16_t*> challenges, StringView user, StringView password,
            const void* context = nullptr) {
    TclUrlParser url;
    url.Parse(u"http://127.0.0.1/dir/index.html");
    TStringList lines;
    for (const char16_t* c : challenges)
        lines.Add(c);
    TAnswer a;
    a.Answered = TclHttpAuthorization::Authorize(url, u"GET", user, password, lines, context,
                                                 a.StartNewConnection, a.Value);
    return a;
}

// Exposes the challenge finder the schemes share.
struct TFinder : TclHttpAuthorization {
    using TclHttpAuthorization::FindChallenge;
};

} // namespace

TEST(HttpAuthBasic, Rfc7617Credentials) {
    TAnswer a = Ask({u"Basic realm=\"WallyWorld\""}, u"Aladdin", u"open sesame");
    EXPECT_TRUE(a.Answered);
    EXPECT_TRUE(a.StartNewConnection);
    EXPECT_EQ(a.Value, u"Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==");
    // Non-ASCII goes out as UTF-8.
    a = Ask({u"Basic realm=\"foo\", charset=\"UTF-8\""}, u"test", u"123\u00A3");
    EXPECT_EQ(a.Value, u"Basic dGVzdDoxMjPCow==");
}

TEST(HttpAuthBasic, EmptyPartsOfTheCredentials) {
    // No user name: the password alone, without the colon.
    EXPECT_EQ(Ask({u"Basic realm=\"r\""}, u"", u"secret").Value, u"Basic c2VjcmV0");
    EXPECT_EQ(Ask({u"Basic realm=\"r\""}, u"user", u"").Value, u"Basic dXNlcjo=");
    // Nothing to send at all: no answer, and no reason to reconnect.
    const TAnswer none = Ask({u"Basic realm=\"r\""}, u"", u"");
    EXPECT_FALSE(none.Answered);
    EXPECT_FALSE(none.StartNewConnection);
    EXPECT_EQ(none.Value, u"");
}

TEST(HttpAuthBasic, NoAnswerWithoutABasicChallenge) {
    EXPECT_FALSE(Ask({}, u"u", u"p").Answered);
    EXPECT_FALSE(Ask({u"Bearer realm=\"example\""}, u"u", u"p").Answered);
    // A realm that merely mentions the scheme is not a Basic challenge.
    EXPECT_FALSE(Ask({u"Bearer realm=\"basic, sort of\""}, u"u", u"p").Answered);
    EXPECT_TRUE(Ask({u"Bearer realm=\"x\"", u"BASIC realm=\"y\""}, u"u", u"p").Answered);
}

TEST(HttpAuthRegistry, FindChallengeTakesSchemeNamesOnly) {
    TStringList lines;
    lines.Add(u"Newauth realm=\"apps\", type=1, title=\"Login to \\\"apps\\\"\"");
    lines.Add(u"Bearer realm=\"digest of news\", Digest realm=\"r\", nonce=\"n\"");
    EXPECT_EQ(TFinder::FindChallenge(lines, u"digest"), u"Digest realm=\"r\", nonce=\"n\"");
    EXPECT_EQ(TFinder::FindChallenge(lines, u"newauth"),
              u"Newauth realm=\"apps\", type=1, title=\"Login to \\\"apps\\\"\"");
    // A parameter name is not a scheme, nor is part of a longer word.
    EXPECT_EQ(TFinder::FindChallenge(lines, u"type"), u"");
    EXPECT_EQ(TFinder::FindChallenge(lines, u"bear"), u"");
    lines.Clear();
    lines.Add(u"  Negotiate  ");
    EXPECT_EQ(TFinder::FindChallenge(lines, u"negotiate"), u"Negotiate");
}

namespace {

// A scheme that answers every challenge, to see where the registry puts it.
class TEchoAuthorization : public TclHttpAuthorization {
public:
    int Closed = 0;
    const void* LastClosed = nullptr;

protected:
    void BuildAuthValue(const TclUrlParser&, StringView AMethod, StringView, StringView,
                        const TStrings& AuthChallenge, const void*) override {
        if (!FindChallenge(AuthChallenge, u"echo").empty())
            SetAuthValue(u"Echo " + String(AMethod));
    }
    void CloseSession(const void* AContext) override {
        ++Closed;
        LastClosed = AContext;
    }
};

} // namespace

TEST(HttpAuthRegistry, LaterSchemesAreAskedFirstAndSeeReleasedClients) {
    const auto before = TclHttpAuthorization::RegisteredAuthorizations();
    ASSERT_FALSE(before.empty());
    auto echo = std::make_unique<TEchoAuthorization>();
    TEchoAuthorization* raw = echo.get();
    TclHttpAuthorization::RegisterAuthorization(std::move(echo));
    const auto after = TclHttpAuthorization::RegisteredAuthorizations();
    ASSERT_EQ(after.size(), before.size() + 1);
    EXPECT_EQ(after.back(), raw);

    const TAnswer a = Ask({u"Basic realm=\"r\"", u"Echo"}, u"u", u"p");
    EXPECT_EQ(a.Value, u"Echo GET");
    EXPECT_FALSE(a.StartNewConnection);
    EXPECT_EQ(raw->GetAuthValue(), u"Echo GET");
    // The scheme that answered last time and does not now keeps no answer.
    Ask({u"Basic realm=\"r\""}, u"u", u"p");
    EXPECT_EQ(raw->GetAuthValue(), u"");

    int client = 0;
    TclHttpAuthorization::ReleaseContext(&client);
    EXPECT_EQ(raw->Closed, 1);
    EXPECT_EQ(raw->LastClosed, &client);
}
