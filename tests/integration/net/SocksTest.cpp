// SOCKS 4 and 5 through two real servers on loopback, to a scripted target.
// The target speaks first, so its bytes can arrive together with the
// server's reply: they must reach the data stream untouched.
#include "FaultServer.h"
#include "PeerProcess.h"
#include "SocketErrors.h"

#include "clSocketUtils.h"
#include "clSocks.h"

#include "RtlStream.h"

#include <gtest/gtest.h>

#include <memory>

using testing_support::SocketErrorCode;

namespace {

// danted with no authentication; connections to port 9 are blocked by rule.
class Dante {
public:
    Dante() : FPort(FreeLoopbackPort()) {
        const std::string conf = FDir.File("danted.conf");
        testing_support::WriteFileBytes(
            conf, "logoutput: " + FDir.File("danted.log") +
                      "\n"
                      "internal: 127.0.0.1 port = " +
                      std::to_string(FPort) +
                      "\n"
                      "external: 127.0.0.1\nexternal: ::1\n"
                      "socksmethod: none\nclientmethod: none\n"
                      "user.unprivileged: nobody\n"
                      "client pass { from: 127.0.0.0/8 to: 0.0.0.0/0 }\n"
                      "socks block { from: 0.0.0.0/0 to: 127.0.0.1/32 port = 9 }\n"
                      "socks pass { from: 0.0.0.0/0 to: 127.0.0.0/8 }\n"
                      "socks pass { from: 0.0.0.0/0 to: ::1/128 }\n");
        FProcess = std::make_unique<PeerProcess>(std::vector<std::string>{
            "/usr/sbin/danted", "-f", conf, "-N", "1", "-p", FDir.File("danted.pid")});
        EXPECT_TRUE(FProcess->WaitForTcp(FPort)) << "danted did not start";
    }
    int Port() const { return FPort; }

private:
    testing_support::TempDir FDir;
    int FPort;
    std::unique_ptr<PeerProcess> FProcess;
};

// microsocks, optionally with a user name and password.
class MicroSocks {
public:
    explicit MicroSocks(const std::string& user = "", const std::string& password = "")
        : FPort(FreeLoopbackPort()) {
        std::vector<std::string> argv = {"/usr/bin/microsocks", "-i", "127.0.0.1", "-p",
                                         std::to_string(FPort)};
        if (!user.empty()) argv.insert(argv.end(), {"-u", user, "-P", password});
        FProcess = std::make_unique<PeerProcess>(argv);
        EXPECT_TRUE(FProcess->WaitForTcp(FPort)) << "microsocks did not start";
    }
    int Port() const { return FPort; }

private:
    int FPort;
    std::unique_ptr<PeerProcess> FProcess;
};

template <class TStreamClass>
std::unique_ptr<TclTcpClientConnection> Through(const String& target, int targetPort,
                                                const String& user = u"",
                                                const String& password = u"") {
    auto stream = std::make_unique<TStreamClass>(std::make_unique<TclNetworkStream>());
    stream->FTargetServer = target;
    stream->FTargetPort = targetPort;
    stream->FUserName = user;
    stream->FPassword = password;
    auto c = std::make_unique<TclTcpClientConnection>();
    c->SetNetworkStream(std::move(stream));
    c->SetTimeOut(5000);
    return c;
}

// The target greets, reads "ping", answers "pong" and closes.
std::vector<FaultServer::Step> Greeter() {
    return {FaultServer::Send("hello through the tunnel|"), FaultServer::Receive(4),
            FaultServer::Send("pong")};
}

std::string Exchange(TclTcpClientConnection& c, const String& proxy, int proxyPort) {
    c.Open(proxy, proxyPort);
    c.WriteString(u"ping");
    c.FIsReadUntilClose = true;
    TBytesStream data;
    c.ReadData(&data);
    const TBytes b = data.DataBytes();
    return std::string(b.begin(), b.end());
}

template <class F> void ExpectFirewallError(F&& f, int code, const char16_t* message) {
    try {
        f();
        ADD_FAILURE() << "no error";
    } catch (const EclSocksFirewallError& e) {
        EXPECT_EQ(e.ErrorCode(), code);
        EXPECT_EQ(e.Message(), message);
    }
}

constexpr const char* kExpected = "hello through the tunnel|pong";

} // namespace

TEST(Socks, TunnelsThroughBothServers) {
    Dante dante;
    MicroSocks micro;
    {
        FaultServer target(Greeter());
        auto c = Through<TclSocks5NetworkStream>(u"127.0.0.1", target.Port());
        EXPECT_EQ(Exchange(*c, u"127.0.0.1", dante.Port()), kExpected);
    }
    {
        FaultServer target(Greeter());
        auto c = Through<TclSocks4NetworkStream>(u"127.0.0.1", target.Port());
        EXPECT_EQ(Exchange(*c, u"127.0.0.1", dante.Port()), kExpected);
    }
    {
        FaultServer target(Greeter());
        auto c = Through<TclSocks5NetworkStream>(u"127.0.0.1", target.Port());
        EXPECT_EQ(Exchange(*c, u"127.0.0.1", micro.Port()), kExpected);
        EXPECT_EQ(c->NetworkStream()->FPeerPort, micro.Port());
    }
}

// An IPv6 target goes out as a 16-byte address, and the server's reply then
// carries an IPv6 address too (22 bytes); none of the target's bytes may be
// taken for part of it.
TEST(Socks, Ipv6TargetAndItsLongerReply) {
    Dante dante;
    FaultServer target(Greeter(), 8, true);
    auto c = Through<TclSocks5NetworkStream>(u"::1", target.Port());
    EXPECT_EQ(Exchange(*c, u"127.0.0.1", dante.Port()), kExpected);
}

// SOCKS5 name targets are resolved by the server. "localhost" may be
// 127.0.0.1 or ::1 there, so the target listens on both with one port; the
// copy no client comes to stops with the test.
TEST(Socks, NameTargets) {
    Dante dante;
    MicroSocks micro;
    for (int proxyPort : {dante.Port(), micro.Port()}) {
        FaultServer v4(Greeter());
        FaultServer v6(Greeter(), 8, true, v4.Port());
        auto c = Through<TclSocks5NetworkStream>(u"localhost", v4.Port());
        EXPECT_EQ(Exchange(*c, u"127.0.0.1", proxyPort), kExpected);
    }
}

// Neither server speaks SOCKS4a, so a scripted one checks the request: the
// placeholder address 0.0.0.1, the user name and the host name, each ended
// by a zero byte; its grant is followed at once by the target's bytes.
TEST(Socks, Socks4aRequestCarriesTheName) {
    const std::string request = std::string("\x04\x01\x1f\x90\x00\x00\x00\x01", 8) +
                                std::string("panel\0target.example\0", 21);
    FaultServer server({FaultServer::Receive(request.size()),
                        FaultServer::Send(std::string("\x00\x5a\x00\x00\x00\x00\x00\x00", 8) +
                                          "hello through the tunnel|"),
                        FaultServer::Receive(request.size() + 4), FaultServer::Send("pong")});
    auto c = Through<TclSocks4NetworkStream>(u"target.example", 8080, u"panel");
    EXPECT_EQ(Exchange(*c, u"127.0.0.1", server.Port()), kExpected);
    server.Join();
    EXPECT_EQ(server.Received(), request + "ping");
}

TEST(Socks, UserNameAndPassword) {
    MicroSocks micro("panel", "s3cret");
    {
        FaultServer target(Greeter());
        auto c = Through<TclSocks5NetworkStream>(u"127.0.0.1", target.Port(), u"panel", u"s3cret");
        EXPECT_EQ(Exchange(*c, u"127.0.0.1", micro.Port()), kExpected);
    }
    auto wrong = Through<TclSocks5NetworkStream>(u"127.0.0.1", 1, u"panel", u"wrong");
    // The code is the server's status byte (microsocks answers 2).
    ExpectFirewallError([&] { wrong->Open(u"127.0.0.1", micro.Port()); }, 2,
                        u"SOCKS error: authentication failed");
    auto none = Through<TclSocks5NetworkStream>(u"127.0.0.1", 1);
    ExpectFirewallError([&] { none->Open(u"127.0.0.1", micro.Port()); }, 255,
                        u"SOCKS error: No acceptable authentication methods");
}

TEST(Socks, RefusedAndBlockedTargets) {
    Dante dante;
    auto refused = Through<TclSocks5NetworkStream>(u"127.0.0.1", ClosedPort());
    ExpectFirewallError([&] { refused->Open(u"127.0.0.1", dante.Port()); }, 5,
                        u"SOCKS error: Connection refused");
    auto blocked = Through<TclSocks5NetworkStream>(u"127.0.0.1", 9);
    ExpectFirewallError([&] { blocked->Open(u"127.0.0.1", dante.Port()); }, 2,
                        u"SOCKS error: connection not allowed by ruleset");
    auto blocked4 = Through<TclSocks4NetworkStream>(u"127.0.0.1", 9);
    ExpectFirewallError([&] { blocked4->Open(u"127.0.0.1", dante.Port()); }, 91,
                        u"SOCKS error: request rejected or failed");
}

// Requests that cannot be expressed fail before any connection is made:
// the proxy port here is closed, so reaching it would give 10061 instead.
TEST(Socks, UnsendableRequestsFailBeforeConnecting) {
    const int closed = ClosedPort();
    const String longText(256, u'x');
    auto longUser = Through<TclSocks5NetworkStream>(u"127.0.0.1", 80, longText, u"p");
    EXPECT_EQ(SocketErrorCode([&] { longUser->Open(u"127.0.0.1", closed); }),
              SocksFieldTooLongCode);
    auto longPassword = Through<TclSocks5NetworkStream>(u"127.0.0.1", 80, u"u", longText);
    EXPECT_EQ(SocketErrorCode([&] { longPassword->Open(u"127.0.0.1", closed); }),
              SocksFieldTooLongCode);
    auto longName = Through<TclSocks5NetworkStream>(longText + u".example", 80);
    EXPECT_EQ(SocketErrorCode([&] { longName->Open(u"127.0.0.1", closed); }),
              SocksFieldTooLongCode);
    auto v6over4 = Through<TclSocks4NetworkStream>(u"::1", 80);
    EXPECT_EQ(SocketErrorCode([&] { v6over4->Open(u"127.0.0.1", closed); }),
              InvalidAddressFamilyCode);
    auto fits = Through<TclSocks5NetworkStream>(String(255, u'x'), 80);
    EXPECT_EQ(SocketErrorCode([&] { fits->Open(u"127.0.0.1", closed); }), 10061);
}
