// Tunnelling through an HTTP proxy: a TCP client that connects to the proxy,
// asks it with CONNECT for a tunnel to the target host and port, answers its
// 407 challenges, and hands its connection over once the proxy answers 2xx.
// The TLS handshake with the target then runs through that connection.
//
// Invariants:
// - Only a 2xx answer establishes the tunnel; every other answer, and a 407
//   that cannot be answered, raises EclHttpProxyError. A refusal never looks
//   like a tunnel.
// - The proxy's answer is read one byte at a time, so the target's first
//   bytes (its TLS greeting) stay in the connection for the layer above.
// - The proxy credentials travel only in the CONNECT request; nothing that
//   goes through the tunnel carries them.
#pragma once

#include "clHttpHeader.h"
#include "clHttpUtils.h"
#include "clTcpClient.h"

#include "RtlPersistent.h"
#include "RtlStrings.h"

#include <functional>
#include <memory>

class TclUrlParser;

// The proxy refused the tunnel: the message is its status line, the code its
// status, ResponseText its answer's body.
class EclHttpProxyError : public EclTcpClientError {
public:
    EclHttpProxyError(String AMessage, std::int32_t AErrorCode, String AResponseText)
        : EclTcpClientError(std::move(AMessage), AErrorCode),
          FResponseText(std::move(AResponseText)) {}
    const String& ResponseText() const { return FResponseText; }

private:
    String FResponseText;
};

// Where an HTTP client finds its proxy, and with which credentials.
class TclHttpProxySettings : public TPersistent {
public:
    String ClassName() const override { return u"TclHttpProxySettings"; }
    void Assign(const TPersistent* Source) override;
    // Back to the defaults.
    void Clear();

    // Whether requests for AUrl go to the proxy itself, which may then see
    // Proxy-Authorization: plain http with a proxy server set. An https
    // request goes through a tunnel to the origin, so it must not carry the
    // proxy's credentials.
    bool ServesRequestsFor(const TclUrlParser& AUrl) const;

    TclAuthorizationType GetAuthorizationType() const { return FAuthorizationType; }
    void SetAuthorizationType(TclAuthorizationType Value) { FAuthorizationType = Value; }
    const String& GetUserName() const { return FUserName; }
    void SetUserName(StringView Value) { FUserName = String(Value); }
    const String& GetPassword() const { return FPassword; }
    void SetPassword(StringView Value) { FPassword = String(Value); }
    const String& GetServer() const { return FServer; }
    void SetServer(StringView Value) { FServer = String(Value); }
    int GetPort() const { return FPort; }
    void SetPort(int Value) { FPort = Value; }

private:
    TclAuthorizationType FAuthorizationType = atAutoDetect;
    String FUserName;
    String FPassword;
    String FServer;
    int FPort = 8080;
};

class TclHttpProxy;
// After each CONNECT request is written: its lines.
using TclHttpProxyRequestEvent =
    std::function<void(TclHttpProxy* Sender, StringView AHost, int APort, const TStrings& AHeader)>;
// After each answer is read: its header lines and its body as text.
using TclHttpProxyResponseEvent =
    std::function<void(TclHttpProxy* Sender, StringView AHost, int APort, const TStrings& AHeader,
                       const TStrings& ABody)>;

class TclHttpProxy : public TclTcpProxy {
public:
    explicit TclHttpProxy(TComponent* AOwner = nullptr);
    ~TclHttpProxy() override;
    String ClassName() const override { return u"TclHttpProxy"; }

    int DefaultPort() const override { return 8080; }
    // The caller's connection while a Connect over it runs, otherwise our own.
    TclTcpClientConnection* CurrentConnection() override;

    TclTcpClientConnection* Connect(StringView AHost, int APort) override;
    void Connect(TclTcpClientConnection* AConnection, StringView AHost, int APort) override;

    // --- properties -----------------------------------------------------------
    TclHttpVersion GetRequestVersion() const { return FRequestVersion; }
    void SetRequestVersion(TclHttpVersion Value) { Change(FRequestVersion, Value); }
    const String& GetUserName() const { return FUserName; }
    void SetUserName(StringView Value) { Change(FUserName, Value); }
    const String& GetPassword() const { return FPassword; }
    void SetPassword(StringView Value) { Change(FPassword, Value); }
    TclAuthorizationType GetAuthorizationType() const { return FAuthorizationType; }
    void SetAuthorizationType(TclAuthorizationType Value) { Change(FAuthorizationType, Value); }
    const String& GetUserAgent() const { return FUserAgent; }
    void SetUserAgent(StringView Value) { Change(FUserAgent, Value); }
    // 407 answers per tunnel; 0 or less: no limit.
    int GetMaxAuthRetries() const { return FMaxAuthRetries; }
    void SetMaxAuthRetries(int Value) { Change(FMaxAuthRetries, Value); }

    int GetStatusCode() const { return FStatusCode; }
    const String& GetStatusText() const { return FStatusText; }
    TclHttpVersion GetResponseVersion() const { return FResponseVersion; }
    TclHttpResponseHeader& GetResponseHeader() { return *FResponseHeader; }
    // Extra fields for every CONNECT request.
    TclHttpRequestHeader& GetRequestHeader() { return *FRequestHeader; }

    TclHttpProxyRequestEvent OnSendRequest;
    TclHttpProxyResponseEvent OnReceiveResponse;

private:
    // The CONNECT exchange over CurrentConnection, starting from the lines.
    void Tunnel(const TStrings& AHeader, StringView AHost, int APort);
    // Opens (or reuses) the connection to the proxy.
    void OpenToProxy();
    void SendRequest(TStrings& ALines);
    // Reads the answer; false when the connection cannot carry another
    // request (the proxy closes it, or its body ran to the close).
    bool ReadResponse(TStrings& AHeaderLines, TStrings& ABodyLines);
    // Puts the answer of the registered schemes to AChallenge into
    // "Proxy-Authorization"; false when none could answer.
    bool Authorize(const TStrings& AChallenge, TStrings& ALines, bool& AStartNewConnection);
    // Closes the connection first when AClose is set.
    [[noreturn]] void RaiseProxyError(const TStrings& AHeaderLines, const TStrings& ABodyLines,
                                      bool AClose);

    String FOldServer;
    int FOldPort = 0;
    String FConnectHost;
    int FConnectPort = 0;
    TclHttpVersion FRequestVersion = hvHttp1_0;
    TclHttpVersion FResponseVersion = hvHttp1_0;
    int FMaxAuthRetries = 5;
    std::unique_ptr<TclHttpRequestHeader> FRequestHeader;
    String FStatusText;
    std::unique_ptr<TclHttpResponseHeader> FResponseHeader;
    String FPassword;
    String FUserName;
    TclAuthorizationType FAuthorizationType = atAutoDetect;
    int FStatusCode = 0;
    String FUserAgent = u"Mozilla/4.0 (compatible; Tarnwick)";
    TclTcpClientConnection* FExternalConnection = nullptr;
};
