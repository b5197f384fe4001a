// The TCP client component against peers on loopback: open and close with
// their events, the TLS modes and the upgrade of an open connection, a
// failed handshake, a SOCKS tunnel, the keep-alive timer and the proxy's
// free notification.
#include "FaultServer.h"
#include "PeerProcess.h"
#include "SelfSignedCertificate.h"
#include "SocketErrors.h"

#include "clTcpClientTls.h"

#include "RtlStream.h"
#include "WinWait.h"
#include "Windows.h"

#include <gtest/gtest.h>

#include <memory>

using testing_support::SocketErrorCode;

namespace {

// Counts the open, close and change events. Changed is reset last because SetServer and SetTimeOut
// in the constructor announce changes themselves, and the setter test expects 0 after calls that
// change nothing.
class TTestClient : public TclTcpClientTls {
public:
    explicit TTestClient(int ADefaultPort = 80) : FDefaultPort(ADefaultPort) {
        OnOpen = [this](TPersistent*) { ++Opened; };
        OnClose = [this](TPersistent*) { ++Closed; };
        OnChanged = [this](TPersistent*) { ++Changed; };
        SetServer(u"127.0.0.1");
        SetTimeOut(5000);
        Changed = 0;
    }
    ~TTestClient() override { Close(); }
    int DefaultPort() const override { return FDefaultPort; }
    // The stream the connection runs over now.
    bool IsTls() {
        // A non-null cast means the current connection runs over TLS. The caller must already have
        // a connection.
        return dynamic_cast<TclTlsNetworkStream*>(CurrentConnection()->NetworkStream());
    }

    int Opened = 0;
    int Closed = 0;
    int Changed = 0;
    int Ticks = 0;

protected:
    // Throws after counting, so the keep-alive test can show that ticks continue even though each
    // one fails.
    void KeepAliveTick() override {
        ++Ticks;
        throw Exception(u"a failing tick");
    }

private:
    int FDefaultPort;
};

// openssl s_server answering a GET with its status page.
class TlsPeer {
public:
    // With -www, s_server answers a GET with a status page starting "HTTP/1.0 200 ok".
    explicit TlsPeer(const SelfSignedCertificate& certificate) : FPort(FreeLoopbackPort()) {
        FProcess = std::make_unique<PeerProcess>(std::vector<std::string>{
            "/usr/bin/openssl", "s_server", "-accept", "127.0.0.1:" + std::to_string(FPort),
            "-cert", certificate.Cert(), "-key", certificate.Key(), "-num_tickets", "0", "-www",
            "-quiet"});
        EXPECT_TRUE(FProcess->WaitForTcp(FPort)) << "s_server did not start";
    }
    int Port() const { return FPort; }

private:
    int FPort;
    std::unique_ptr<PeerProcess> FProcess;
};

// HTTP/1.0 makes the peer close after its answer, and FIsReadUntilClose makes ReadData collect
// everything up to that close.
std::string Get(TTestClient& client) {
    TclTcpClientConnection* c = client.CurrentConnection();
    c->WriteString(u"GET / HTTP/1.0\r\n\r\n");
    c->FIsReadUntilClose = true;
    TBytesStream data;
    c->ReadData(&data);
    const TBytes b = data.DataBytes();
    return std::string(b.begin(), b.end());
}

// A proxy whose "tunnel" is a plain connection to the target itself.
class TTestProxy : public TclTcpProxy {
public:
    int DefaultPort() const override { return 8080; }
    TclTcpClientConnection* Connect(StringView AHost, int APort) override {
        SetServer(AHost);
        SetPort(APort);
        Open();
        return CurrentConnection();
    }
    void Connect(TclTcpClientConnection*, StringView, int) override {}
};

} // namespace

TEST(TcpClient, OpenAndCloseFireTheirEventsOnce) {
    TTestClient client;
    // Close before any Open fires no event. A second Open and a second Close below are no-ops, so
    // each event fires exactly once.
    client.Close(); // never opened: nothing happens
    EXPECT_EQ(client.Closed, 0);

    // The final Stall keeps the server up until the client has closed its side.
    FaultServer server(
        {FaultServer::Receive(4), FaultServer::Send("pong"), FaultServer::Stall(300)});
    client.SetPort(server.Port());
    client.Open();
    client.Open(); // already open
    EXPECT_TRUE(client.Active());
    EXPECT_EQ(client.Opened, 1);
    EXPECT_FALSE(client.IsTls());
    client.CurrentConnection()->WriteString(u"ping");
    EXPECT_EQ(client.CurrentConnection()->ReadString(), u"pong");
    client.Close();
    client.Close();
    server.Join();
    EXPECT_EQ(server.Received(), "ping");
    EXPECT_FALSE(client.Active());
    EXPECT_EQ(client.Closed, 1);
}

TEST(TcpClient, SettersAnnounceOnlyChanges) {
    TTestClient client;
    EXPECT_EQ(client.GetPort(), 80);
    EXPECT_EQ(client.GetBatchSize(), 8192);
    EXPECT_EQ(client.GetTimeOut(), 5000);
    EXPECT_EQ(client.GetTLSFlags(), 28u);
    client.SetPort(80);
    client.SetBatchSize(8192);
    client.SetUseTLS(ctNone);
    client.SetKeepAlive(0);
    client.SetFirewallSettings(TclFirewallSettings());
    // Every call above repeats the value already set, so none of them counts as a change.
    EXPECT_EQ(client.Changed, 0);
    client.SetPort(81);
    client.SetUseTLS(ctImplicit);
    client.SetLocalBinding(u"127.0.0.1");
    TclFirewallSettings socks;
    socks.SetServer(u"127.0.0.1");
    client.SetFirewallSettings(socks);
    // Four setters changed a value: port, TLS mode, local binding and firewall settings.
    EXPECT_EQ(client.Changed, 4);
    EXPECT_EQ(client.GetFirewallSettings().GetServer(), u"127.0.0.1");
    socks.Clear();
    EXPECT_EQ(socks.GetPort(), 1080);
    EXPECT_TRUE(socks.GetServer().empty());
}

TEST(TcpClient, OpenFailuresLeaveTheClientClosed) {
    TTestClient client;
    client.SetPort(ClosedPort());
    client.SetBatchSize(0);
    // Batch size 0 fails with its own code although the port is closed, so it is checked before
    // any connection attempt.
    EXPECT_EQ(SocketErrorCode([&] { client.Open(); }), InvalidBatchSizeCode);
    client.SetBatchSize(8192);
    EXPECT_NE(SocketErrorCode([&] { client.Open(); }), 0);
    EXPECT_FALSE(client.Active());

    TclFirewallSettings odd;
    odd.SetServer(u"127.0.0.1");
    odd.SetFirewallType(static_cast<TclFirewallType>(7));
    client.SetFirewallSettings(odd);
    // A firewall type cast from 7 is refused before the connection is made.
    EXPECT_EQ(SocketErrorCode([&] { client.Open(); }), UnsupportedFirewallTypeCode);

    // A handshake that fails raises the provider's error, not one of the
    // clean-up, and the client is closed without OnClose.
    FaultServer server({FaultServer::Send(std::string("\x16\x03\x03\x00\x04\x02\x00\x00\x00", 9)),
                        FaultServer::Stall(200)});
    TTestClient tls;
    tls.SetPort(server.Port());
    tls.SetUseTLS(ctImplicit);
    EXPECT_THROW(tls.Open(), EclSSPIError);
    EXPECT_FALSE(tls.Active());
    EXPECT_EQ(tls.Opened, 0);
    EXPECT_EQ(tls.Closed, 0);
}

TEST(TcpClient, TlsModes) {
    SelfSignedCertificate certificate;
    TlsPeer peer(certificate);

    // Implicit, and automatic away from the default port: TLS from the start.
    for (TclClientTlsMode mode : {ctImplicit, ctAutomatic}) {
        // The default port 443 differs from the peer's port, so ctAutomatic starts in TLS just
        // like ctImplicit, and ExplicitStartTls then returns false.
        TTestClient client(443);
        client.SetPort(peer.Port());
        client.SetUseTLS(mode);
        client.SetCertificateFlags(cfIgnoreUnknownAuthority);
        client.Open();
        EXPECT_TRUE(client.IsTls());
        EXPECT_FALSE(client.ExplicitStartTls());
        EXPECT_EQ(Get(client).rfind("HTTP/1.0 200 ok", 0), 0u);
    }

    // Automatic on the default port: plain first, then the upgrade.
    TTestClient client(peer.Port());
    client.SetUseTLS(ctAutomatic);
    client.SetCertificateFlags(cfIgnoreUnknownAuthority);
    String verifiedIssuer;
    client.OnVerifyServer = [&](TclTcpClientTls* sender, TclCertificate* c, const String&,
                                std::int32_t, bool& verified) {
        EXPECT_EQ(sender, &client);
        verifiedIssuer = c->IssuedBy();
        EXPECT_TRUE(verified);
    };
    client.Open();
    EXPECT_FALSE(client.IsTls());
    EXPECT_TRUE(client.ExplicitStartTls());
    EXPECT_TRUE(client.IsTls());
    EXPECT_EQ(verifiedIssuer, u"localhost");
    EXPECT_EQ(Get(client).rfind("HTTP/1.0 200 ok", 0), 0u);

    // StartTls from ctNone switches the mode to explicit; a refused
    // certificate closes the connection and raises the check's error.
    TTestClient strict;
    strict.SetPort(peer.Port());
    strict.Open();
    EXPECT_THROW(strict.StartTls(), EclSocketError);
    EXPECT_EQ(strict.GetUseTLS(), ctExplicit);
    EXPECT_FALSE(strict.Active());
    EXPECT_EQ(strict.Closed, 1);
}

TEST(TcpClient, OpensThroughSocks5) {
    // A SOCKS5 server without authentication, scripted: method choice, then
    // the command reply; the target's bytes follow through the same socket.
    FaultServer socks(
        {FaultServer::Receive(3), FaultServer::Send(std::string("\x05\x00", 2)),
         FaultServer::Receive(13),
         FaultServer::Send(std::string("\x05\x00\x00\x01\x7f\x00\x00\x01\x00\x50", 10)),
         FaultServer::Send("tunnelled"), FaultServer::Stall(300)});
    TTestClient client;
    // 4321 is only the target named in the request; the client connects to the SOCKS server's
    // port.
    client.SetPort(4321);
    TclFirewallSettings settings;
    settings.SetFirewallType(ftSocks5);
    settings.SetServer(u"127.0.0.1");
    settings.SetPort(socks.Port());
    settings.SetNeedResolveIP(false);
    client.SetFirewallSettings(settings);
    client.Open();
    EXPECT_EQ(client.CurrentConnection()->ReadString(), u"tunnelled");
    client.Close();
    socks.Join();
    const std::string request = socks.Received();
    ASSERT_EQ(request.size(), 13u);
    // CONNECT to 127.0.0.1:4321, the name resolved here.
    EXPECT_EQ(request.substr(3), std::string("\x05\x01\x00\x01\x7f\x00\x00\x01\x10\xe1", 10));
}

TEST(TcpClient, KeepAliveTimerTicksWhileOpen) {
    FaultServer server({FaultServer::Stall(500)});
    TTestClient client;
    client.SetPort(server.Port());
    // Ticks every 20 ms. The loop pumps messages for at most 500 waits of 20 ms until three ticks
    // have come.
    client.SetKeepAlive(20);
    client.Open();
    EXPECT_TRUE(client.TimerEnabled());
    // Ticks keep coming although each one fails.
    for (int i = 0; i < 500 && client.Ticks < 3; ++i)
        platform::WaitForDescriptors({}, 20, QS_ALLEVENTS, true);
    EXPECT_GE(client.Ticks, 3);
    client.Close();
    // After Close the timer is off, and five more waits of 20 ms add no ticks.
    EXPECT_FALSE(client.TimerEnabled());
    const int ticks = client.Ticks;
    for (int i = 0; i < 5; ++i)
        platform::WaitForDescriptors({}, 20, QS_ALLEVENTS, true);
    EXPECT_EQ(client.Ticks, ticks);
}

TEST(TcpClient, ProxyCarriesTheConnectionUntilFreed) {
    FaultServer server(
        {FaultServer::Receive(5), FaultServer::Send("world"), FaultServer::Stall(300)});
    TTestClient client;
    auto proxy = std::make_unique<TTestProxy>();
    client.SetProxy(proxy.get());
    client.SetPort(server.Port());
    client.Open();
    EXPECT_EQ(client.Opened, 1);
    EXPECT_EQ(client.CurrentConnection(), proxy->CurrentConnection());
    EXPECT_TRUE(proxy->Active());
    client.CurrentConnection()->WriteString(u"hello");
    EXPECT_EQ(client.CurrentConnection()->ReadString(), u"world");
    client.Close();
    EXPECT_FALSE(proxy->Active());
    server.Join();
    EXPECT_EQ(server.Received(), "hello");

    // Freeing the proxy clears the client's reference to it, while the client keeps a current
    // connection.
    proxy.reset();
    EXPECT_EQ(client.GetProxy(), nullptr);
    EXPECT_NE(client.CurrentConnection(), nullptr);
}
