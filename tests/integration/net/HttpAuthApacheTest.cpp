// Basic and Digest answers against Apache, with curl as the reference
// client: the fixture must accept what curl sends, and our Digest response
// must equal curl's for the same challenge and client nonce.
#include "AuthExchange.h"
#include "AuthPeers.h"
#include "FaultServer.h"

#include "RtlStrings.h"
#include "clHttpDigestAuth.h"
#include "clUriUtils.h"

#include <gtest/gtest.h>

#include <regex>
#include <sys/socket.h>

using testing_support::RunCommand;

namespace {

// Single quotes keep the shell from acting on ? and & in the URL. The exit status is dropped, and
// curl's body is the result.
std::string Curl(const std::string& options, const std::string& url) {
    int status = 0;
    return RunCommand("curl -s " + options + " '" + url + "'", &status);
}

std::string Url(const ApachePeer& apache, const std::string& path) {
    return "http://127.0.0.1:" + std::to_string(apache.Port()) + path;
}

} // namespace

// curl passing first shows that the fixture accepts Basic, so a failure below lies in our client.
// The single answer sent must be exactly the expected header value.
TEST(HttpAuthApache, Basic) {
    ApachePeer apache;
    ASSERT_EQ(Curl("-u alice:alicepw", Url(apache, "/basic/index.html")), "ok basic\n");

    TAuthExchange a = AuthorizedGet(apache.Port(), "/basic/index.html", u"alice", u"alicepw");
    EXPECT_EQ(a.Status, 200) << apache.ErrorLog();
    EXPECT_EQ(a.Body, "ok basic\n");
    ASSERT_EQ(a.Sent.size(), 1u);
    EXPECT_EQ(a.Sent[0], u"Basic YWxpY2U6YWxpY2Vwdw==");

    a = AuthorizedGet(apache.Port(), "/basic/index.html", u"alice", u"wrong", nullptr, 2);
    EXPECT_EQ(a.Status, 401);
    // No credentials at all: no answer, the 401 stands.
    a = AuthorizedGet(apache.Port(), "/basic/index.html", u"", u"");
    EXPECT_EQ(a.Status, 401);
    EXPECT_TRUE(a.Sent.empty());
}

// The prefix fixes the order of the first three fields as well as their values.
TEST(HttpAuthApache, Digest) {
    ApachePeer apache;
    ASSERT_EQ(Curl("--digest -u alice:alicepw", Url(apache, "/digest/index.html")), "ok digest\n");

    TAuthExchange a = AuthorizedGet(apache.Port(), "/digest/index.html", u"alice", u"alicepw");
    EXPECT_EQ(a.Status, 200) << apache.ErrorLog();
    EXPECT_EQ(a.Body, "ok digest\n");
    ASSERT_EQ(a.Sent.size(), 1u);
    EXPECT_TRUE(
        StartsText(u"Digest username=\"alice\", realm=\"Digest Area\", qop=\"auth\"", a.Sent[0]))
        << StringToUtf8(a.Sent[0]);
    // Apache sends no opaque unless configured; none may come back.
    EXPECT_EQ(a.Sent[0].find(u"opaque"), String::npos);

    a = AuthorizedGet(apache.Port(), "/digest/index.html", u"alice", u"wrong", nullptr, 2);
    EXPECT_EQ(a.Status, 401);
    // A query string is part of the digested URI.
    a = AuthorizedGet(apache.Port(), "/digest/index.html?a=1&b=%20", u"alice", u"alicepw");
    EXPECT_EQ(a.Status, 200) << apache.ErrorLog();
}

namespace {

// Reads one request head from the connection.
FaultServer::Step ReadHead() {
    return [](int fd, std::string& received) {
        std::string head;
        char c = 0;
        while (head.find("\r\n\r\n") == std::string::npos && ::recv(fd, &c, 1, 0) == 1)
            head += c;
        received += head;
    };
}

// Captures the value after `name=`, dropping quotes and stopping at a quote, comma or CR. The
// space or comma required before the name keeps fields apart: in `cnonce="x"` the name nonce is
// preceded by c, so a search for nonce does not pick up the client nonce.
std::string Field(const std::string& text, const std::string& name) {
    std::smatch m;
    if (std::regex_search(text, m, std::regex("[ ,]" + name + "=\"?([^\",\r]*)\"?"))) return m[1];
    return {};
}

} // namespace

// The peer answers both of curl's requests with the same 401, so curl sends one Digest answer and
// then gives up. That answer's field values, including its client nonce, are what ours must
// reproduce for the same challenge.
TEST(HttpAuthApache, DigestResponseEqualsCurls) {
    const std::string challenge =
        "Digest realm=\"curl compare\", nonce=\"MTIzNDU2Nzg5MA==abcdef\", "
        "opaque=\"0p4qu3\", qop=\"auth-int, auth\", algorithm=\"MD5\"";
    const std::string reply = "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: " + challenge +
                              "\r\nContent-Length: 0\r\n\r\n";
    FaultServer server(
        {ReadHead(), FaultServer::Send(reply), ReadHead(), FaultServer::Send(reply)});
    Curl("--digest -u 'alice:p@ss w\xC3\xB6rd'",
         "http://127.0.0.1:" + std::to_string(server.Port()) + "/dir/index.html?x=1");
    server.Join();
    const std::string received = server.Received();
    const std::size_t at = received.find("Authorization: Digest");
    ASSERT_NE(at, std::string::npos) << received;
    const std::string curls = received.substr(at, received.find("\r\n", at) - at);
    const std::string cnonce = Field(curls, "cnonce");
    ASSERT_FALSE(cnonce.empty()) << curls;

    // Finds the registered Digest scheme so that its client nonce can be pinned to curl's; the
    // source is cleared again after Authorize.
    auto& digest = []() -> TclHttpDigestAuthorization& {
        for (TclHttpAuthorization* s : TclHttpAuthorization::RegisteredAuthorizations())
            if (auto* d = dynamic_cast<TclHttpDigestAuthorization*>(s)) return *d;
        throw std::logic_error("no Digest scheme");
    }();
    digest.SetClientNonceSource([&] { return Utf8ToString(cnonce); });
    TclUrlParser url;
    // No port is needed here: the digested uri field holds only the path and query, which both
    // clients take from the same URL.
    url.Parse(u"http://127.0.0.1/dir/index.html?x=1");
    TStringList lines;
    lines.Add(Utf8ToString(challenge));
    bool reconnect = false;
    String ours;
    // The response field matches only if ours hashes the password as the same UTF-8 bytes that
    // curl was given.
    ASSERT_TRUE(TclHttpAuthorization::Authorize(url, u"GET", u"alice", u"p@ss w\u00F6rd", lines,
                                                nullptr, reconnect, ours));
    digest.SetClientNonceSource(nullptr);
    const std::string mine = StringToUtf8(ours);
    for (const char* name :
         {"username", "realm", "uri", "nonce", "nc", "qop", "opaque", "algorithm", "response"})
        EXPECT_EQ(Field(mine, name), Field(curls, name))
            << name << "\nours: " << mine << "\ncurl: " << curls;
}
