// The HTTP client against scripted peers, for what real servers will not do
// on demand: a body that breaks off or cannot be decoded, a kept connection
// dropped between two calls, a challenge nobody can answer, and a proxy that
// shows the request exactly as it arrived.
#include "FaultServer.h"

#include "clHttp.h"

#include "RtlStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

String U(const std::string& AText) {
    return Utf8ToString(AText);
}

std::string Base(int APort) {
    return "http://127.0.0.1:" + std::to_string(APort);
}

const std::string kOk = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";

} // namespace

// A body that fails half-way leaves its rest unread: the connection is closed,
// and the next call starts on a new one instead of reading that rest as its
// status line.
TEST(HttpClientFault, FailureInsideBodyClosesConnection) {
    const std::string badGzip = "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\n"
                                "Content-Length: 40\r\n\r\n" +
                                std::string(40, 'x');
    const std::string truncated = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n0123456789";
    // The gzip peer keeps its end open: a client that kept the connection
    // would send the next request on it and read the rest of the body.
    for (bool gzip : {true, false}) {
        std::vector<FaultServer::Step> first{FaultServer::ReceiveHead(),
                                             FaultServer::Send(gzip ? badGzip : truncated)};
        if (!gzip) first.push_back(FaultServer::HalfClose());
        first.push_back(FaultServer::NoteClose());
        SequentialPeer peer({first, {FaultServer::ReceiveHead(), FaultServer::Send(kOk)}});
        TclHttp http;
        http.SetTimeOut(5000);
        TBytesStream body;
        EXPECT_THROW(http.Get(U(Base(peer.Port()) + "/first"), body), Exception);
        EXPECT_FALSE(http.Active());
        EXPECT_EQ(StringToUtf8(http.Get(U(Base(peer.Port()) + "/second"))), "ok");
        peer.Join();
        EXPECT_NE(peer.Received(0).find("<closed>"), std::string::npos);
        EXPECT_EQ(peer.Received(1).substr(0, 12), "GET /second ");
    }
}

// A kept connection that the server dropped between two calls is replaced
// silently, once.
TEST(HttpClientFault, DroppedKeptConnectionReconnects) {
    // The first connection takes the second request and closes unanswered.
    SequentialPeer peer(
        {{FaultServer::ReceiveHead(), FaultServer::Send(kOk), FaultServer::ReceiveHead()},
         {FaultServer::ReceiveHead(), FaultServer::Send(kOk)}});
    TclHttp http;
    http.SetTimeOut(5000);
    int opens = 0;
    http.OnOpen = [&](TPersistent*) { ++opens; };
    EXPECT_EQ(StringToUtf8(http.Get(U(Base(peer.Port()) + "/a"))), "ok");
    EXPECT_TRUE(http.Active());
    EXPECT_EQ(StringToUtf8(http.Get(U(Base(peer.Port()) + "/b"))), "ok");
    peer.Join();
    EXPECT_EQ(opens, 2);
    EXPECT_NE(peer.Received(0).find("GET /b "), std::string::npos);
    EXPECT_EQ(peer.Received(1).substr(0, 7), "GET /b ");
}

// A 401 whose challenges no scheme answers is a refusal: EclHttpError, or
// with SilentHTTP the error page as the result; never a retry loop.
TEST(HttpClientFault, UnanswerableChallenge) {
    const std::string bearer =
        "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Bearer realm=\"x\"\r\n"
        "Content-Length: 6\r\n\r\ndenied";
    for (bool silent : {false, true}) {
        FaultServer peer({FaultServer::ReceiveHead(), FaultServer::Send(bearer)});
        TclHttp http;
        http.SetTimeOut(5000);
        http.SetUserName(u"user");
        http.SetPassword(u"secret");
        http.SetSilentHTTP(silent);
        TStringList lines;
        if (silent) {
            http.Get(U(Base(peer.Port()) + "/"), lines);
            EXPECT_EQ(http.GetStatusCode(), 401);
            EXPECT_EQ(lines.GetText(), u"denied\r\n");
        } else {
            try {
                http.Get(U(Base(peer.Port()) + "/"), lines);
                ADD_FAILURE() << "no error";
            } catch (const EclHttpError& e) {
                EXPECT_EQ(e.ErrorCode(), 401);
                EXPECT_EQ(e.ResponseText(), u"denied\r\n");
            }
        }
        peer.Join();
    }
}

// Through a proxy: the absolute URI as target, the host in ASCII form (an
// IPv6 literal in brackets), the port in Host only when it is not the
// scheme's own, no fragment, Proxy-Connection, and Basic proxy credentials.
// The origin's credentials in the URL stay out of the target and Host: the
// proxy would read them in clear.
TEST(HttpClientFault, RequestThroughProxy) {
    struct TCase {
        std::string Url;
        std::string RequestLine;
        std::string Host;
    } cases[] = {
        {"http://b\xC3\xBC"
         "cher.example/x#frag",
         "GET http://xn--bcher-kva.example/x HTTP/1.1", "Host: xn--bcher-kva.example\r\n"},
        {"http://[2001:db8::1]:8080/y", "GET http://[2001:db8::1]:8080/y HTTP/1.1",
         "Host: [2001:db8::1]:8080\r\n"},
        {"http://example.test:443/z", "GET http://example.test:443/z HTTP/1.1",
         "Host: example.test:443\r\n"},
        {"http://user:pw@origin.test:8080/x", "GET http://origin.test:8080/x HTTP/1.1",
         "Host: origin.test:8080\r\n"},
        {"http://user@origin.test/x?q=1", "GET http://origin.test/x?q=1 HTTP/1.1",
         "Host: origin.test\r\n"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Url);
        FaultServer proxy({FaultServer::ReceiveHead(), FaultServer::Send(kOk)});
        TclHttp http;
        http.SetTimeOut(5000);
        TclHttpProxySettings settings;
        settings.SetServer(u"127.0.0.1");
        settings.SetPort(proxy.Port());
        settings.SetAuthorizationType(atBasic);
        settings.SetUserName(u"p");
        settings.SetPassword(u"q");
        http.SetProxySettings(settings);
        EXPECT_EQ(StringToUtf8(http.Get(U(c.Url))), "ok");
        proxy.Join();
        const std::string got = proxy.Received();
        EXPECT_EQ(got.substr(0, got.find("\r\n")), c.RequestLine);
        EXPECT_NE(got.find(c.Host), std::string::npos) << got;
        EXPECT_NE(got.find("Proxy-Connection: Keep-Alive\r\n"), std::string::npos);
        EXPECT_NE(got.find("Proxy-Authorization: Basic cDpx\r\n"), std::string::npos);
        EXPECT_EQ(got.find("frag"), std::string::npos);
        EXPECT_EQ(got.find("user"), std::string::npos) << got;
    }
}

// Cancelling in OnReceiveHeader ends the call without an error and without
// reading the body; the connection is closed.
TEST(HttpClientFault, CancelAfterHeader) {
    FaultServer peer({FaultServer::ReceiveHead(),
                      FaultServer::Send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n"),
                      FaultServer::NoteClose()});
    TclHttp http;
    http.SetTimeOut(5000);
    http.OnReceiveHeader = [](TclHttp*, StringView, StringView, const TStrings&, TclCookieList*,
                              bool& ACancel) { ACancel = true; };
    TBytesStream body;
    http.Get(U(Base(peer.Port()) + "/"), body);
    EXPECT_EQ(body.GetSize(), 0);
    EXPECT_FALSE(http.Active());
    peer.Join();
    EXPECT_NE(peer.Received().find("<closed>"), std::string::npos);
}

// PUT sends the source as the body with its length and the given content
// type, and no Accept field; the request object itself keeps its fields.
TEST(HttpClientFault, PutSendsTheSource) {
    // Reads the body that the head announces.
    const FaultServer::Step receiveBody = [](int fd, std::string& received) {
        const std::size_t at = received.find("Content-Length: ");
        if (at == std::string::npos) return;
        const std::size_t want = received.size() + std::stoul(received.substr(at + 16));
        FaultServer::Receive(want)(fd, received);
    };
    FaultServer peer({FaultServer::ReceiveHead(), receiveBody, FaultServer::Send(kOk)});
    TclHttp http;
    http.SetTimeOut(5000);
    TclHttpRequest request;
    http.SetRequest(&request);
    const std::string data = "{\"k\":1}";
    TBytesStream source(TBytes(data.begin(), data.end()));
    TBytesStream answer;
    http.Put(U(Base(peer.Port()) + "/doc"), u"application/json", source, &answer, nullptr);
    peer.Join();
    const std::string got = peer.Received();
    EXPECT_EQ(got.substr(0, 14), "PUT /doc HTTP/");
    EXPECT_NE(got.find("Content-Type: application/json\r\n"), std::string::npos) << got;
    EXPECT_NE(got.find("Content-Length: 7\r\n"), std::string::npos) << got;
    EXPECT_EQ(got.find("Accept:"), std::string::npos) << got;
    EXPECT_EQ(got.substr(got.size() - data.size()), data);
    EXPECT_EQ(request.GetHeader().GetAccept(), u"*/*");
}
