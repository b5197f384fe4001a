// The proxy tunnel through a real proxy (tinyproxy with Basic proxy
// authorization) to a TLS origin (nginx that echoes what it was sent): the
// 407 and its Connection: close, the TLS handshake through the tunnel, and
// the proxy's refusals. curl with --proxytunnel confirms the set-up.
#include "NginxProcess.h"
#include "PeerProcess.h"

#include "clHttpProxy.h"
#include "clTcpClientTls.h"

#include "RtlStream.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using testing_support::RunCommand;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

namespace {

// nginx answering every request over TLS with the Proxy-Authorization it got.
class EchoOrigin : public NginxSite {
public:
    explicit EchoOrigin(const SelfSignedCertificate& ACertificate) : NginxSite(ACertificate) {
        Start("  location / { return 200 \"pa=[$http_proxy_authorization]\\n\"; }\n");
    }
};

// tinyproxy in the foreground with Basic proxy authorization, allowing
// CONNECT to one port only.
class Tinyproxy {
public:
    explicit Tinyproxy(int AConnectPort) : FPort(FreeLoopbackPort()) {
        WriteFileBytes(FDir.File("tinyproxy.conf"),
                       "Port " + std::to_string(FPort) +
                           "\nListen 127.0.0.1\nTimeout 30\nMaxClients 16\nLogLevel Info\n"
                           "LogFile \"" +
                           FDir.File("tinyproxy.log") +
                           "\"\nAllow 127.0.0.1\nBasicAuth user pass\nDisableViaHeader Yes\n"
                           "ConnectPort " +
                           std::to_string(AConnectPort) + "\n");
        FProcess = std::make_unique<PeerProcess>(std::vector<std::string>{
            "/usr/bin/tinyproxy", "-d", "-c", FDir.File("tinyproxy.conf")});
        EXPECT_TRUE(FProcess->WaitForTcp(FPort)) << "tinyproxy did not start";
    }
    int Port() const { return FPort; }

private:
    TempDir FDir;
    int FPort;
    std::unique_ptr<PeerProcess> FProcess;
};

class TClient : public TclTcpClientTls {
public:
    TClient(TclHttpProxy& AProxy, int APort) {
        SetServer(u"127.0.0.1");
        SetPort(APort);
        SetUseTLS(ctImplicit);
        SetCertificateFlags(cfIgnoreUnknownAuthority);
        SetTimeOut(10000);
        SetProxy(&AProxy);
    }
    ~TClient() override { Close(); }
    int DefaultPort() const override { return 443; }

    // The body of a GET / over the open connection.
    std::string Get() {
        TclTcpClientConnection* c = CurrentConnection();
        c->WriteString(u"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        TStringList lines;
        TclHttpResponseHeader header;
        TBytesStream body;
        const TclResponseHead head =
            TclHttpUtils::ReadResponseHeader(*c, 8192, hvHttp1_1, lines, header);
        EXPECT_EQ(head.StatusCode, 200);
        TclHttpUtils::ReceiveBody(*c, head, u"GET", header, body);
        const TBytes b = body.DataBytes();
        return std::string(b.begin(), b.end());
    }
};

struct TProxyLog {
    std::vector<std::string> Requests;
    std::vector<int> Statuses;
    int Opens = 0;
    explicit TProxyLog(TclHttpProxy& AProxy) {
        AProxy.OnSendRequest = [this](TclHttpProxy*, StringView, int, const TStrings& lines) {
            Requests.push_back(StringToUtf8(lines.GetText()));
        };
        AProxy.OnReceiveResponse = [this](TclHttpProxy* p, StringView, int, const TStrings&,
                                          const TStrings&) {
            Statuses.push_back(p->GetStatusCode());
        };
        AProxy.OnOpen = [this](TPersistent*) { ++Opens; };
    }
};

void Configure(TclHttpProxy& AProxy, int APort, StringView APassword) {
    AProxy.SetServer(u"127.0.0.1");
    AProxy.SetPort(APort);
    AProxy.SetUserName(u"user");
    AProxy.SetPassword(APassword);
    AProxy.SetTimeOut(10000);
}

} // namespace

// The credentials go to the proxy in the second CONNECT, on a new
// connection since tinyproxy closes after its 407; the origin, reached over
// TLS through the tunnel, never sees them.
TEST(HttpProxyTinyproxy, TlsThroughABasicAuthorizedTunnel) {
    SelfSignedCertificate certificate;
    EchoOrigin origin(certificate);
    Tinyproxy tinyproxy(origin.TlsPort());
    const std::string origins = "https://127.0.0.1:" + std::to_string(origin.TlsPort()) + "/";
    int status = 0;
    EXPECT_EQ(RunCommand("curl -sk --proxytunnel -x http://user:pass@127.0.0.1:" +
                             std::to_string(tinyproxy.Port()) + " " + origins,
                         &status),
              "pa=[]\n");
    EXPECT_EQ(status, 0);

    TclHttpProxy proxy;
    Configure(proxy, tinyproxy.Port(), u"pass");
    TProxyLog log(proxy);
    TClient client(proxy, origin.TlsPort());
    client.Open();
    EXPECT_EQ(client.Get(), "pa=[]\n");
    EXPECT_EQ(log.Statuses, (std::vector<int>{407, 200}));
    EXPECT_EQ(log.Opens, 2);
    ASSERT_EQ(log.Requests.size(), 2u);
    EXPECT_EQ(log.Requests[0].find("Proxy-Authorization"), std::string::npos);
    EXPECT_NE(log.Requests[1].find("\r\nProxy-Authorization: Basic dXNlcjpwYXNz\r\n"),
              std::string::npos);

    // A second tunnel after the first is closed starts from a fresh CONNECT.
    client.Close();
    client.Open();
    EXPECT_EQ(client.Get(), "pa=[]\n");
}

TEST(HttpProxyTinyproxy, RefusalsRaise) {
    SelfSignedCertificate certificate;
    EchoOrigin origin(certificate);
    Tinyproxy tinyproxy(origin.TlsPort());
    struct TCase {
        const char16_t* UserName;
        const char16_t* Password;
        int Code;
        const char16_t* StatusLine;
        std::vector<int> Statuses;
    };
    const TCase cases[] = {
        // Nothing to answer the challenge with.
        {u"", u"", 407, u"HTTP/1.0 407 Proxy Authentication Required", {407}},
        // tinyproxy rejects wrong credentials with a 401.
        {u"user", u"wrong", 401, u"HTTP/1.0 401 Unauthorized", {407, 401}},
    };
    for (const TCase& c : cases) {
        TclHttpProxy proxy;
        Configure(proxy, tinyproxy.Port(), c.Password);
        proxy.SetUserName(c.UserName);
        TProxyLog log(proxy);
        TClient client(proxy, origin.TlsPort());
        try {
            client.Open();
            ADD_FAILURE() << "a tunnel was reported";
        } catch (const EclHttpProxyError& e) {
            EXPECT_EQ(e.ErrorCode(), c.Code);
            EXPECT_EQ(e.Message(), c.StatusLine);
            EXPECT_FALSE(e.ResponseText().empty());
        }
        EXPECT_EQ(log.Statuses, c.Statuses);
        EXPECT_FALSE(client.Active());
    }
    // A port the proxy does not tunnel to.
    TclHttpProxy proxy;
    Configure(proxy, tinyproxy.Port(), u"pass");
    TClient client(proxy, origin.PlainPort());
    try {
        client.Open();
        ADD_FAILURE() << "a tunnel was reported";
    } catch (const EclHttpProxyError& e) {
        EXPECT_EQ(e.ErrorCode(), 403);
    }
}
