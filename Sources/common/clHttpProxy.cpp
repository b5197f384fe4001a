#include "clHttpProxy.h"

#include "clHeaderFieldList.h"
#include "clHttpAuth.h"
#include "clUriUtils.h"

#include "RtlConvert.h"
#include "RtlRestore.h"
#include "RtlStream.h"

namespace {

// "host:port"; an IPv6 address goes in brackets, or its colons would run
// into the port's.
String Authority(StringView AHost, int APort) {
    String host(AHost);
    if (host.find(u':') != String::npos && host.front() != u'[') host = u"[" + host + u"]";
    return host + u":" + IntToStr(APort);
}

} // namespace

// ---- TclHttpProxySettings ---------------------------------------------------

void TclHttpProxySettings::Assign(const TPersistent* Source) {
    const auto* source = dynamic_cast<const TclHttpProxySettings*>(Source);
    if (!source) {
        TPersistent::Assign(Source);
        return;
    }
    FAuthorizationType = source->FAuthorizationType;
    FUserName = source->FUserName;
    FPassword = source->FPassword;
    FServer = source->FServer;
    FPort = source->FPort;
}

void TclHttpProxySettings::Clear() {
    FAuthorizationType = atAutoDetect;
    FUserName.clear();
    FPassword.clear();
    FServer.clear();
    FPort = 8080;
}

bool TclHttpProxySettings::ServesRequestsFor(const TclUrlParser& AUrl) const {
    return !FServer.empty() && AUrl.GetUrlType() == utHTTP;
}

// ---- TclHttpProxy -----------------------------------------------------------

TclHttpProxy::TclHttpProxy(TComponent* AOwner)
    : TclTcpProxy(AOwner), FRequestHeader(std::make_unique<TclHttpRequestHeader>()),
      FResponseHeader(std::make_unique<TclHttpResponseHeader>()) {
    // The CONNECT request asks for nothing in particular.
    FRequestHeader->SetAccept(u"");
}

TclHttpProxy::~TclHttpProxy() {
    try {
        Close();
    } catch (const Exception&) {
        // A destructor must not raise; the base releases the socket anyway.
    }
    // A challenge-response handshake left half-way must not outlive us.
    TclHttpAuthorization::ReleaseContext(this);
}

TclTcpClientConnection* TclHttpProxy::CurrentConnection() {
    return FExternalConnection ? FExternalConnection : TclTcpProxy::CurrentConnection();
}

TclTcpClientConnection* TclHttpProxy::Connect(StringView AHost, int APort) {
    Connect(nullptr, AHost, APort);
    return CurrentConnection();
}

void TclHttpProxy::Connect(TclTcpClientConnection* AConnection, StringView AHost, int APort) {
    const TRestore<TclTcpClientConnection*> restore(FExternalConnection);
    FExternalConnection = AConnection;
    TStringList header;
    FRequestHeader->AssignHeader(header);
    Tunnel(header, AHost, APort);
}

void TclHttpProxy::Tunnel(const TStrings& AHeader, StringView AHost, int APort) {
    FConnectHost = String(AHost);
    FConnectPort = APort;
    TStringList lines;
    lines.Assign(&AHeader);
    if (FAuthorizationType == atBasic) {
        TStringList basic;
        basic.Add(u"Basic");
        bool unused = false;
        Authorize(basic, lines, unused);
    }

    bool closeAfter = false;
    int challenges = 0;
    for (;;) {
        TStringList headerLines;
        TStringList bodyLines;
        const bool wasOpen = Active();
        try {
            OpenToProxy();
            SendRequest(lines);
            closeAfter = !ReadResponse(headerLines, bodyLines);
        } catch (const EclSocketError& e) {
            // A kept-alive connection the proxy has dropped meanwhile: start
            // over on a fresh one (once; a fresh one is not "already open").
            CleanUpAfterFailure([this] { Close(); });
            if (wasOpen && TclHttpUtils::IsStaleConnectionError(e)) continue;
            throw;
        } catch (...) {
            // Half an exchange leaves the connection out of step: a late
            // answer would be taken for the next request's.
            CleanUpAfterFailure([this] { Close(); });
            throw;
        }

        if (FStatusCode >= 200 && FStatusCode < 300) return;
        if (FStatusCode != 407) RaiseProxyError(headerLines, bodyLines, closeAfter);

        ++challenges;
        bool startNew = false;
        if ((FMaxAuthRetries > 0 && challenges > FMaxAuthRetries) ||
            !Authorize(FResponseHeader->GetProxyAuthenticate(), lines, startNew))
            RaiseProxyError(headerLines, bodyLines, closeAfter);
        if (challenges == 1 && startNew) closeAfter = true;
        if (closeAfter) Close();
    }
}

void TclHttpProxy::OpenToProxy() {
    // A tunnel to another proxy needs a connection of its own.
    if ((GetServer() != FOldServer || GetPort() != FOldPort) && Active()) Close();
    FOldServer = GetServer();
    FOldPort = GetPort();
    Open();
}

void TclHttpProxy::SendRequest(TStrings& ALines) {
    const String target = Authority(FConnectHost, FConnectPort);
    TclHttpUtils::RemoveRequestLine(ALines);
    TclHttpUtils::RemoveHeaderTrailer(ALines);
    ALines.Insert(0, u"CONNECT " + target +
                         (FRequestVersion == hvHttp1_1 ? u" HTTP/1.1" : u" HTTP/1.0"));
    TclHeaderFieldList fields;
    fields.Parse(0, ALines);
    while (fields.GetFieldIndex(u"Host") >= 0)
        fields.RemoveField(u"Host");
    fields.AddField(u"Host", target);
    fields.AddFieldIfNotExist(u"User-Agent", FUserAgent);
    fields.AddFieldIfNotExist(u"Proxy-Connection", u"Keep-Alive");
    fields.AddFieldIfNotExist(u"Connection", u"Keep-Alive");
    // A CONNECT has no body to describe.
    while (fields.GetFieldIndex(u"Content-Length") >= 0)
        fields.RemoveField(u"Content-Length");
    while (fields.GetFieldIndex(u"Content-Type") >= 0)
        fields.RemoveField(u"Content-Type");
    ALines.Add(u"");

    CurrentConnection()->WriteString(ALines.GetText(), u"us-ascii");
    if (OnSendRequest) OnSendRequest(this, FConnectHost, FConnectPort, ALines);
}

bool TclHttpProxy::ReadResponse(TStrings& AHeaderLines, TStrings& ABodyLines) {
    TclTcpClientConnection& connection = *CurrentConnection();
    // One byte per read: whatever follows the head belongs to the tunnel.
    const TclResponseHead head = TclHttpUtils::ReadResponseHeader(connection, 1, FRequestVersion,
                                                                  AHeaderLines, *FResponseHeader);
    FStatusCode = head.StatusCode;
    FStatusText = head.StatusText;
    FResponseVersion = head.Version;

    TBytesStream body;
    const bool inStep =
        TclHttpUtils::ReceiveBody(connection, head, u"CONNECT", *FResponseHeader, body);
    TclHttpUtils::LoadBodyText(body.DataBytes(), FResponseHeader->GetCharSet(), ABodyLines);
    if (OnReceiveResponse)
        OnReceiveResponse(this, FConnectHost, FConnectPort, AHeaderLines, ABodyLines);

    // A proxy that answers without Proxy-Connection speaks for the
    // connection in its Connection field.
    const String& proxyConnection = FResponseHeader->GetProxyConnection();
    const bool keepAlive = TclHttpUtils::IsKeepAlive(
        proxyConnection.empty() ? FResponseHeader->GetConnection() : proxyConnection,
        FRequestVersion, FResponseVersion);
    return keepAlive && inStep && connection.Active();
}

bool TclHttpProxy::Authorize(const TStrings& AChallenge, TStrings& ALines,
                             bool& AStartNewConnection) {
    // The proxy is the party that authenticates us; what Digest signs is the
    // request line's target, the tunnel's "host:port".
    TclUrlParser url;
    url.Parse(u"http://" + Authority(GetServer(), GetPort()) + u"/");
    String value;
    if (!TclHttpAuthorization::Authorize(url, u"CONNECT", FUserName, FPassword, AChallenge, this,
                                         AStartNewConnection, value,
                                         Authority(FConnectHost, FConnectPort)))
        return false;
    TclHttpUtils::SetAuthorizationField(u"Proxy-Authorization", value, ALines);
    return true;
}

void TclHttpProxy::RaiseProxyError(const TStrings& AHeaderLines, const TStrings& ABodyLines,
                                   bool AClose) {
    if (AClose) CleanUpAfterFailure([this] { Close(); });
    const String statusLine = AHeaderLines.Count() > 0 ? AHeaderLines[0] : FStatusText;
    throw EclHttpProxyError(statusLine, FStatusCode, ABodyLines.GetText());
}
