// The proxy tunnel against scripted proxies, for what real proxies will not
// answer on demand: redirects, interim and other non-2xx answers to CONNECT,
// a 200 followed in the same packet by the target's first bytes, a Digest
// 407 answered on the same connection, a port change between two tunnels,
// and a kept-alive connection that died between two tunnels. Also plain
// http through a proxy that checks a Digest answer as strictly as the
// tunnel's.
#include "FaultServer.h"
#include "PeerProcess.h"

#include "clHttp.h"
#include "clHttpProxy.h"

#include "RtlStream.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

std::unique_ptr<TclHttpProxy> Proxy(int APort) {
    auto proxy = std::make_unique<TclHttpProxy>();
    proxy->SetServer(u"127.0.0.1");
    proxy->SetPort(APort);
    proxy->SetTimeOut(5000);
    return proxy;
}

std::string ReadOnce(TclTcpClientConnection& AConnection) {
    TBytesStream data;
    AConnection.ReadData(&data);
    const TBytes bytes = data.DataBytes();
    return std::string(bytes.begin(), bytes.end());
}

// The value of `name=` in a Digest answer, quoted or not.
std::string DigestItem(const std::string& AText, const std::string& AName) {
    std::size_t at = AText.find(" " + AName + "=");
    if (at == std::string::npos) return {};
    at += AName.size() + 2;
    if (AText[at] == '"') return AText.substr(at + 1, AText.find('"', at + 1) - at - 1);
    return AText.substr(at, AText.find_first_of(",\r", at) - at);
}

// MD5 in hex by the openssl command: an oracle apart from our own hashing.
std::string Md5Hex(const std::string& AText) {
    int status = 0;
    const std::string out =
        testing_support::RunCommand("printf '%s' '" + AText + "' | openssl md5 -r", &status);
    EXPECT_EQ(status, 0);
    return out.substr(0, 32);
}

// The last request head in `AText`, which ends with one.
std::string LastHead(const std::string& AText) {
    const std::size_t end = AText.size() < 8 ? std::string::npos : AText.size() - 5;
    const std::size_t previous = AText.rfind("\r\n\r\n", end);
    return previous == std::string::npos ? AText : AText.substr(previous + 4);
}

// The value of field `AName` in a request head; empty when it is not there.
std::string Field(const std::string& AHead, const std::string& AName) {
    std::size_t at = AHead.find("\r\n" + AName + ": ");
    if (at == std::string::npos) return {};
    at += AName.size() + 4;
    return AHead.substr(at, AHead.find("\r\n", at) - at);
}

int Count(const std::string& AText, const std::string& APart) {
    int n = 0;
    for (std::size_t at = AText.find(APart); at != std::string::npos;
         at = AText.find(APart, at + 1))
        ++n;
    return n;
}

} // namespace

// The request carries exactly the fields it should, and the target's first
// bytes, sent in the same packet as the 200, stay for the layer above.
TEST(HttpProxyFault, TunnelLeavesTheTargetsBytesUnread) {
    const std::string greeting("\x16\x03\x01\x00\x05hello", 10);
    FaultServer peer({FaultServer::ReceiveHead(),
                      FaultServer::Send("HTTP/1.0 200 Connection established\r\n\r\n" + greeting),
                      FaultServer::Stall(3000)});
    auto proxy = Proxy(peer.Port());
    std::vector<std::string> sent;
    proxy->OnSendRequest = [&](TclHttpProxy*, StringView host, int port, const TStrings& lines) {
        sent.push_back(StringToUtf8(String(host)) + ":" + std::to_string(port) + " " +
                       std::to_string(lines.Count()));
    };
    TclTcpClientConnection* tunnel = proxy->Connect(u"h", 443);
    EXPECT_EQ(proxy->GetStatusCode(), 200);
    EXPECT_EQ(proxy->GetStatusText(), u"Connection established");
    EXPECT_EQ(ReadOnce(*tunnel), greeting);
    peer.Join();
    EXPECT_EQ(peer.Received(), "CONNECT h:443 HTTP/1.0\r\nHost: h:443\r\n"
                               "User-Agent: Mozilla/4.0 (compatible; Tarnwick)\r\n"
                               "Proxy-Connection: Keep-Alive\r\nConnection: Keep-Alive\r\n\r\n");
    EXPECT_EQ(sent, (std::vector<std::string>{"h:443 6"}));
}

// Only 2xx establishes a tunnel; every other final answer is a refusal that
// names the proxy's status line, its code and its body. Interim 100s are
// passed over.
TEST(HttpProxyFault, EveryOtherAnswerIsARefusal) {
    struct TCase {
        std::string Answer;
        int Code;
        const char16_t* Body;
    };
    const TCase cases[] = {
        {"HTTP/1.1 302 Found\r\nLocation: http://elsewhere/\r\nContent-Length: 5\r\n\r\nmoved", 302,
         u"moved\r\n"},
        {"HTTP/1.1 101 Switching Protocols\r\nUpgrade: x\r\n\r\n", 101, u""},
        {"HTTP/1.1 304 Not Modified\r\n\r\n", 304, u""},
        {"HTTP/1.1 305 Use Proxy\r\nContent-Length: 0\r\n\r\n", 305, u""},
        {"HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"r\"\r\n"
         "Content-Length: 0\r\n\r\n",
         401, u""},
        {"HTTP/1.0 403 Forbidden\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nno \xc3\xa9",
         403, u"no \u00e9\r\n"},
        {"HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n", 502,
         u""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Answer.substr(0, 30));
        FaultServer peer({FaultServer::ReceiveHead(), FaultServer::Send(c.Answer)});
        auto proxy = Proxy(peer.Port());
        try {
            proxy->Connect(u"h", 443);
            ADD_FAILURE() << "a tunnel was reported";
        } catch (const EclHttpProxyError& e) {
            EXPECT_EQ(e.ErrorCode(), c.Code);
            EXPECT_EQ(e.Message(),
                      Utf8ToString(c.Answer.substr(c.Answer.rfind("HTTP/1."),
                                                   c.Answer.find('\r', c.Answer.rfind("HTTP/1.")) -
                                                       c.Answer.rfind("HTTP/1."))));
            EXPECT_EQ(e.ResponseText(), c.Body);
        }
    }

    FaultServer interim(
        {FaultServer::ReceiveHead(), FaultServer::Send("HTTP/1.1 100 Continue\r\n\r\n"
                                                       "HTTP/1.1 200 OK\r\n\r\n")});
    auto proxy = Proxy(interim.Port());
    proxy->Connect(u"h", 443);
    EXPECT_EQ(proxy->GetStatusCode(), 200);
}

// Digest does not ask for a new connection: the second CONNECT goes over the
// same one, with the answer; the connection the proxy keeps alive stays. The
// answer signs the request line's target, the authority "host:port".
TEST(HttpProxyFault, DigestChallengeIsAnsweredOnTheSameConnection) {
    FaultServer peer(
        {FaultServer::ReceiveHead(),
         FaultServer::Send(
             "HTTP/1.1 407 Proxy Authentication Required\r\n"
             "Proxy-Authenticate: Digest realm=\"proxy\", nonce=\"abc\", qop=\"auth\"\r\n"
             "Content-Length: 6\r\n\r\ndenied"),
         FaultServer::ReceiveHead(), FaultServer::Send("HTTP/1.1 200 OK\r\n\r\n"),
         FaultServer::Stall(500)});
    auto proxy = Proxy(peer.Port());
    proxy->SetUserName(u"user");
    proxy->SetPassword(u"secret");
    proxy->SetRequestVersion(hvHttp1_1);
    int closes = 0;
    proxy->OnClose = [&](TPersistent*) { ++closes; };
    proxy->Connect(u"target.test", 8443);
    EXPECT_EQ(proxy->GetStatusCode(), 200);
    EXPECT_TRUE(proxy->Active());
    EXPECT_EQ(closes, 0);
    peer.Join();
    const std::string received = peer.Received();
    EXPECT_EQ(Count(received, "CONNECT target.test:8443 HTTP/1.1\r\n"), 2);
    EXPECT_EQ(Count(received, "Proxy-Authorization: Digest username=\"user\", realm=\"proxy\""), 1);
    EXPECT_LT(received.find("CONNECT", 1), received.find("Proxy-Authorization"));

    const std::string answer = received.substr(received.find("Proxy-Authorization"));
    EXPECT_EQ(DigestItem(answer, "uri"), "target.test:8443");
    const std::string expected =
        Md5Hex(Md5Hex("user:proxy:secret") + ":abc:" + DigestItem(answer, "nc") + ":" +
               DigestItem(answer, "cnonce") + ":auth:" + Md5Hex("CONNECT:target.test:8443"));
    EXPECT_EQ(DigestItem(answer, "response"), expected);
}

// Plain http through a proxy: the request line carries the absolute URL, and
// the Digest answer to the proxy's 407 signs exactly that target. The origin
// gets the path, as the proxy rewrites the request line before passing it
// on, so the answer to the origin's 401 signs the path. The scripted proxy
// grants the request only when the uri is the target it received on its hop
// and the response verifies. Credentials in the URL answer the origin but
// appear neither on the request line nor in the uri.
TEST(HttpProxyFault, DigestThroughAProxySignsTheTargetOfItsHop) {
    struct TCase {
        std::string Url;
        bool Proxy;
        std::string Target;
    } cases[] = {
        {"http://origin.test:8080/data.json?city=Brno&days=1", true,
         "http://origin.test:8080/data.json?city=Brno&days=1"},
        {"http://origin.test/data.json", true, "http://origin.test/data.json"},
        {"http://origin.test:8080/data.json?city=Brno", false,
         "http://origin.test:8080/data.json?city=Brno"},
        {"http://user:secret@origin.test:8080/data.json", true,
         "http://origin.test:8080/data.json"},
        {"http://user:secret@origin.test:8080/data.json?city=Brno", false,
         "http://origin.test:8080/data.json?city=Brno"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Url + (c.Proxy ? " 407" : " 401"));
        const std::string realm = c.Proxy ? "proxy" : "origin";
        const std::string challenge =
            c.Proxy ? "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: "
                    : "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: ";
        std::string target, hopTarget, answer, expected;
        const FaultServer::Step check = [&](int fd, std::string& received) {
            const std::string head = LastHead(received);
            const std::string line = head.substr(0, head.find("\r\n"));
            const std::string method = line.substr(0, line.find(' '));
            target = line.substr(method.size() + 1, line.rfind(' ') - method.size() - 1);
            hopTarget = c.Proxy ? target : target.substr(target.find('/', target.find("//") + 2));
            answer = Field(head, c.Proxy ? "Proxy-Authorization" : "Authorization");
            expected = Md5Hex(Md5Hex("user:" + realm + ":secret") + ":abc:" +
                              DigestItem(answer, "nc") + ":" + DigestItem(answer, "cnonce") +
                              ":auth:" + Md5Hex(method + ":" + hopTarget));
            const bool granted = DigestItem(answer, "uri") == hopTarget &&
                                 DigestItem(answer, "response") == expected;
            FaultServer::Send(granted ? "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"
                                      : challenge.substr(0, challenge.find("\r\n") + 2) +
                                            "Content-Length: 0\r\n\r\n")(fd, received);
        };
        FaultServer proxy({FaultServer::ReceiveHead(),
                           FaultServer::Send(challenge + "Digest realm=\"" + realm +
                                             "\", nonce=\"abc\", qop=\"auth\"\r\n"
                                             "Content-Length: 6\r\n\r\ndenied"),
                           FaultServer::ReceiveHead(), check});
        TclHttp http;
        http.SetTimeOut(5000);
        if (c.Url.find('@') == std::string::npos) {
            http.SetUserName(u"user");
            http.SetPassword(u"secret");
        }
        TclHttpProxySettings settings;
        settings.SetServer(u"127.0.0.1");
        settings.SetPort(proxy.Port());
        settings.SetUserName(u"user");
        settings.SetPassword(u"secret");
        http.SetProxySettings(settings);
        try {
            EXPECT_EQ(StringToUtf8(http.Get(Utf8ToString(c.Url))), "ok");
        } catch (const EclHttpError& e) {
            ADD_FAILURE() << "refused: " << e.ErrorCode();
        }
        proxy.Join();
        EXPECT_EQ(target, c.Target);
        EXPECT_EQ(DigestItem(answer, "uri"), hopTarget);
        EXPECT_EQ(DigestItem(answer, "response"), expected);
    }
}

// A 407 that no scheme can answer, or one more than MaxAuthRetries allows,
// is a refusal: it never ends as if a tunnel were there.
TEST(HttpProxyFault, UnanswerableChallengesRaise) {
    const std::string bearer =
        "HTTP/1.1 407 Proxy Authentication Required\r\n"
        "Proxy-Authenticate: Bearer realm=\"x\"\r\nContent-Length: 4\r\n\r\nnope";
    {
        FaultServer peer({FaultServer::ReceiveHead(), FaultServer::Send(bearer)});
        auto proxy = Proxy(peer.Port());
        proxy->SetUserName(u"user");
        try {
            proxy->Connect(u"h", 443);
            ADD_FAILURE() << "a tunnel was reported";
        } catch (const EclHttpProxyError& e) {
            EXPECT_EQ(e.ErrorCode(), 407);
            EXPECT_EQ(e.ResponseText(), u"nope\r\n");
        }
    }
    const std::string digest = "HTTP/1.1 407 Proxy Authentication Required\r\n"
                               "Proxy-Authenticate: Digest realm=\"r\", nonce=\"n\"\r\n"
                               "Content-Length: 0\r\n\r\n";
    FaultServer peer({FaultServer::ReceiveHead(), FaultServer::Send(digest),
                      FaultServer::ReceiveHead(), FaultServer::Send(digest),
                      FaultServer::ReceiveHead(), FaultServer::Send(digest)});
    auto proxy = Proxy(peer.Port());
    proxy->SetUserName(u"user");
    proxy->SetRequestVersion(hvHttp1_1);
    proxy->SetMaxAuthRetries(2);
    try {
        proxy->Connect(u"h", 443);
        ADD_FAILURE() << "a tunnel was reported";
    } catch (const EclHttpProxyError& e) {
        EXPECT_EQ(e.ErrorCode(), 407);
    }
    peer.Join();
    EXPECT_EQ(Count(peer.Received(), "CONNECT h:443"), 3);
}

// With atBasic the first CONNECT already carries the credentials.
TEST(HttpProxyFault, BasicBeforeAnyChallenge) {
    FaultServer peer({FaultServer::ReceiveHead(), FaultServer::Send("HTTP/1.0 200 OK\r\n\r\n")});
    auto proxy = Proxy(peer.Port());
    proxy->SetUserName(u"user");
    proxy->SetPassword(u"pass");
    proxy->SetAuthorizationType(atBasic);
    proxy->GetRequestHeader().SetUserAgent(u"mine");
    proxy->Connect(u"::1", 443);
    peer.Join();
    EXPECT_EQ(peer.Received(), "CONNECT [::1]:443 HTTP/1.0\r\nUser-Agent: mine\r\n"
                               "Proxy-Authorization: Basic dXNlcjpwYXNz\r\nHost: [::1]:443\r\n"
                               "Proxy-Connection: Keep-Alive\r\nConnection: Keep-Alive\r\n\r\n");
}

// A tunnel to the same proxy on another port needs a connection of its own:
// the old one is closed first.
TEST(HttpProxyFault, PortChangeClosesTheOldConnection) {
    FaultServer first({FaultServer::ReceiveHead(), FaultServer::Send("HTTP/1.0 200 OK\r\n\r\n"),
                       FaultServer::NoteClose()});
    FaultServer second({FaultServer::ReceiveHead(), FaultServer::Send("HTTP/1.0 200 OK\r\n\r\n")});
    auto proxy = Proxy(first.Port());
    proxy->Connect(u"h", 443);
    proxy->SetPort(second.Port());
    proxy->Connect(u"h", 444);
    first.Join();
    second.Join();
    EXPECT_EQ(first.Received().substr(first.Received().size() - 8), "<closed>");
    EXPECT_EQ(Count(second.Received(), "CONNECT h:444"), 1);
}

// A kept connection that the proxy dropped between two tunnels fails on
// first use; the tunnel is then asked for on a fresh connection.
TEST(HttpProxyFault, DeadKeptConnectionIsReplaced) {
    SequentialPeer peer(
        {{FaultServer::ReceiveHead(), FaultServer::Send("HTTP/1.1 200 OK\r\n\r\n")},
         {FaultServer::ReceiveHead(), FaultServer::Send("HTTP/1.1 200 OK\r\n\r\n")}});
    auto proxy = Proxy(peer.Port());
    proxy->SetRequestVersion(hvHttp1_1);
    proxy->Connect(u"h", 443);
    // The peer closes the first connection once it has answered.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_TRUE(proxy->Active());
    proxy->Connect(u"h", 444);
    EXPECT_EQ(proxy->GetStatusCode(), 200);
    peer.Join();
    EXPECT_EQ(Count(peer.Received(1), "CONNECT h:444"), 1);
}

// Basic asks for a new connection: after the first 407 the connection is
// closed, even one the proxy would keep, and the answer goes on a new one.
TEST(HttpProxyFault, BasicChallengeIsAnsweredOnANewConnection) {
    SequentialPeer peer(
        {{FaultServer::ReceiveHead(),
          FaultServer::Send("HTTP/1.1 407 Proxy Authentication Required\r\n"
                            "Proxy-Authenticate: Basic realm=\"proxy\"\r\n"
                            "Content-Length: 0\r\n\r\n"),
          FaultServer::NoteClose()},
         {FaultServer::ReceiveHead(), FaultServer::Send("HTTP/1.1 200 OK\r\n\r\n")}});
    auto proxy = Proxy(peer.Port());
    proxy->SetRequestVersion(hvHttp1_1);
    proxy->SetUserName(u"user");
    proxy->SetPassword(u"pass");
    proxy->Connect(u"h", 443);
    peer.Join();
    EXPECT_EQ(peer.Received(0).find("Proxy-Authorization"), std::string::npos);
    EXPECT_EQ(peer.Received(0).substr(peer.Received(0).size() - 8), "<closed>");
    EXPECT_NE(peer.Received(1).find("Proxy-Authorization: Basic dXNlcjpwYXNz\r\n"),
              std::string::npos);
}

// A proxy that says nothing in Proxy-Connection but closes in Connection is
// taken at its word: the Digest answer goes on a new connection, not into
// the one being closed.
TEST(HttpProxyFault, ConnectionCloseOnA407IsHonoured) {
    SequentialPeer peer(
        {{FaultServer::ReceiveHead(),
          FaultServer::Send("HTTP/1.1 407 Proxy Authentication Required\r\nConnection: close\r\n"
                            "Proxy-Authenticate: Digest realm=\"r\", nonce=\"n\"\r\n"
                            "Content-Length: 0\r\n\r\n"),
          FaultServer::NoteClose()},
         {FaultServer::ReceiveHead(), FaultServer::Send("HTTP/1.1 200 OK\r\n\r\n")}});
    auto proxy = Proxy(peer.Port());
    proxy->SetRequestVersion(hvHttp1_1);
    proxy->SetUserName(u"user");
    int opens = 0;
    proxy->OnOpen = [&](TPersistent*) { ++opens; };
    proxy->Connect(u"h", 443);
    peer.Join();
    EXPECT_EQ(opens, 2);
    // Closed by us, with nothing more sent on it.
    EXPECT_EQ(peer.Received(0).substr(peer.Received(0).size() - 8), "<closed>");
    EXPECT_NE(peer.Received(1).find("Proxy-Authorization: Digest"), std::string::npos);
}
