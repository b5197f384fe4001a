// Negotiate and NTLM through the platform provider against Apache's GSSAPI
// module, a KDC of our own and gss-ntlmssp; curl --negotiate is the
// reference client for the Kerberos areas.
#include "AuthExchange.h"
#include "AuthPeers.h"

#include "RtlStrings.h"
#include "clSspi.h"

#include <gtest/gtest.h>

using testing_support::Entries;
using testing_support::RunCommand;

namespace {

std::string CurlNegotiate(int port, const std::string& path) {
    int status = 0;
    return RunCommand(
        "curl -s --negotiate -u : 'http://localhost:" + std::to_string(port) + path + "'", &status);
}

} // namespace

TEST(HttpAuthNegotiate, LoggedOnUserAndExplicitCredentials) {
    KdcPeer kdc;
    ApachePeer apache(&kdc);
    ASSERT_TRUE(kdc.Kinit());
    ASSERT_EQ(CurlNegotiate(apache.Port(), "/negotiate/index.html"), "ok negotiate\n");

    // The ticket of the logged-on user.
    TAuthExchange a = AuthorizedGet(apache.Port(), "/negotiate/index.html", u"", u"");
    EXPECT_EQ(a.Status, 200) << apache.ErrorLog();
    EXPECT_EQ(a.Body, "ok negotiate\n");
    ASSERT_EQ(a.Sent.size(), 1u);
    EXPECT_TRUE(StartsText(u"Negotiate YI", a.Sent[0])) << "a SPNEGO token";

    // Nobody logged on: a user name and password get a ticket of their own.
    kdc.Kdestroy();
    a = AuthorizedGet(apache.Port(), "/negotiate/index.html", u"alice", u"alicepw");
    EXPECT_EQ(a.Status, 200) << apache.ErrorLog();
    a = AuthorizedGet(apache.Port(), "/negotiate/index.html", u"TEST.REALM\\alice", u"alicepw");
    EXPECT_EQ(a.Status, 200) << apache.ErrorLog();
    try {
        AuthorizedGet(apache.Port(), "/negotiate/index.html", u"alice", u"wrong");
        ADD_FAILURE() << "a wrong password is refused by the KDC";
    } catch (const EclSSPIError& e) {
        EXPECT_EQ(e.ErrorCode(), SEC_E_LOGON_DENIED) << StringToUtf8(e.Message());
    }
}

TEST(HttpAuthNegotiate, NothingToOfferLeavesBasic) {
    KdcPeer kdc;
    ApachePeer apache(&kdc);
    kdc.Kdestroy();
    // Only Negotiate offered, no ticket and no user: no answer, no error.
    TAuthExchange a = AuthorizedGet(apache.Port(), "/negotiate/index.html", u"", u"");
    EXPECT_EQ(a.Status, 401);
    EXPECT_TRUE(a.Sent.empty());
    // Negotiate and Basic offered, no ticket: Basic answers. The module
    // checks Basic credentials against the KDC.
    // A password without a user name is all Basic can send; the module
    // refuses it, but it shows who answered.
    a = AuthorizedGet(apache.Port(), "/either/index.html", u"", u"alicepw", nullptr, 1);
    ASSERT_EQ(a.Challenges.size(), 2u);
    ASSERT_EQ(a.Sent.size(), 1u);
    EXPECT_EQ(a.Sent[0], u"Basic YWxpY2Vwdw==");
    // With a user name Negotiate gets a ticket of its own and answers first.
    a = AuthorizedGet(apache.Port(), "/either/index.html", u"alice", u"alicepw");
    EXPECT_EQ(a.Status, 200) << apache.ErrorLog();
    ASSERT_FALSE(a.Sent.empty());
    EXPECT_TRUE(StartsText(u"Negotiate ", a.Sent[0]));
    // And Basic, when it is offered alone, is accepted too.
    a = AuthorizedGet(apache.Port(), "/either/index.html", u"alice", u"alicepw", nullptr, 4,
                      u"Basic");
    EXPECT_EQ(a.Status, 200) << apache.ErrorLog();
    EXPECT_EQ(a.Sent, std::vector<String>{u"Basic YWxpY2U6YWxpY2Vwdw=="});
}

TEST(HttpAuthNegotiate, DelegationOnlyWhereTheRealmAllowsIt) {
    KdcPeer kdc;
    ApachePeer apache(&kdc);
    ASSERT_TRUE(kdc.Kinit());
    // Not trusted for delegation: the server gets no ticket of ours.
    TAuthExchange a = AuthorizedGet(apache.Port(), "/negotiate/index.html", u"", u"");
    ASSERT_EQ(a.Status, 200) << apache.ErrorLog();
    EXPECT_TRUE(Entries(apache.DelegatedFolder()).empty());

    // Trusted: the forwarded ticket arrives.
    kdc.SetOkAsDelegate(true);
    kdc.Kdestroy();
    ASSERT_TRUE(kdc.Kinit());
    a = AuthorizedGet(apache.Port(), "/negotiate/index.html", u"", u"");
    ASSERT_EQ(a.Status, 200) << apache.ErrorLog();
    EXPECT_EQ(Entries(apache.DelegatedFolder()).size(), 1u);
}

TEST(HttpAuthNtlm, NtlmAndNegotiateOverNtlmssp) {
    ApachePeer apache;
    // The server offers both; Negotiate carries NTLMSSP inside SPNEGO.
    TAuthExchange a =
        AuthorizedGet(apache.Port(), "/ntlm/index.html", u"TESTDOM\\alice", u"alicepw");
    EXPECT_EQ(a.Status, 200) << apache.ErrorLog();
    EXPECT_EQ(a.Body, "ok ntlm\n");
    ASSERT_EQ(a.Sent.size(), 2u);
    EXPECT_TRUE(StartsText(u"Negotiate ", a.Sent[0]));

    // Plain NTLM: negotiate, then authenticate on the same connection.
    a = AuthorizedGet(apache.Port(), "/ntlm/index.html", u"TESTDOM\\alice", u"alicepw", nullptr, 4,
                      u"NTLM");
    EXPECT_EQ(a.Status, 200) << apache.ErrorLog();
    ASSERT_EQ(a.Sent.size(), 2u);
    // "NTLMSSP\0" with message type 1, then type 3.
    EXPECT_TRUE(StartsText(u"NTLM TlRMTVNTUAABAAAA", a.Sent[0])) << StringToUtf8(a.Sent[0]);
    EXPECT_TRUE(StartsText(u"NTLM TlRMTVNTUAADAAAA", a.Sent[1])) << StringToUtf8(a.Sent[1]);

    // A wrong password: the server refuses the last message and starts over.
    a = AuthorizedGet(apache.Port(), "/ntlm/index.html", u"TESTDOM\\alice", u"wrong", nullptr, 2,
                      u"NTLM");
    EXPECT_EQ(a.Status, 401);
}
