/*
 * Sends one HTTP request per call and repeats it as redirects, authorization challenges or a
 * dropped kept connection require. Every Get, Head, Post, Put and Delete form ends in the
 * SendRequest overload that fills a TExchange and runs InternalSendRequest. Each attempt first
 * sets up the route (direct, via a proxy for plain http, or through a tunnel for https). It then
 * writes the request line, header and body, reads the response head and stores cookies, and
 * dispatches on the status code. FUrl, FMethod, FStatusCode and FResponseHeader are shared state:
 * a redirect rewrites the first two, and the others describe the latest attempt. The connection is
 * closed after a failure, or when the response does not allow keeping it.
 */
#include "clHttp.h"

#include "clHeaderFieldList.h"
#include "clHttpAuth.h"
#include "clIdnTranslator.h"
#include "clStreams.h"
#include "clTranslator.h"

#include "RtlConvert.h"

namespace {

// The host as names are resolved and certificates checked: ASCII form,
// without the brackets of an IPv6 literal.
String ConnectHost(const TclUrlParser& AUrl) {
    // Brackets go only when both ends carry one, e.g. "[::1]" becomes "::1". The size check keeps
    // a lone "[" from counting as both ends.
    String host = AUrl.GetHost();
    if (host.size() > 1 && host.front() == u'[' && host.back() == u']')
        host = host.substr(1, host.size() - 2);
    return TclIdnTranslator::GetAscii(host);
}

// The host as the "Host" field names it: an IPv6 literal in brackets.
String HostFieldName(StringView AHost) {
    String host(AHost);
    // Brackets are already gone and the port is held apart, so any colon marks an IPv6 literal.
    // For example "::1" becomes "[::1]", while "example.org" stays as it is.
    if (host.find(u':') != String::npos) host = u"[" + host + u"]";
    return host;
}

// The path cookies are matched against: the query is no part of it (a "/"
// inside the query must not count as a folder).
String CookiePath(const TclUrlParser& AUrl) {
    // An empty path counts as the root "/".
    return AUrl.GetPath().empty() ? String(u"/") : AUrl.GetPath();
}

// The path of a received cookie that names none: the folder of the request
// path (up to its last "/"), so that it reaches the request's neighbours.
String DefaultCookiePath(const TclUrlParser& AUrl) {
    const String path = CookiePath(AUrl);
    const std::size_t slash = path.rfind(u'/');
    // Examples: "/a/b/c.html" gives "/a/b", "/index.html" (slash at 0) gives "/", and "/a/" gives
    // "/a".
    return slash == 0 || slash == String::npos ? String(u"/") : path.substr(0, slash);
}

// Scheme, host and port: a redirect that changes any of them leaves the
// party the credentials were meant for.
String OriginOf(const TclUrlParser& AUrl) {
    return LowerCase(AUrl.GetScheme()) + u"://" + LowerCase(ConnectHost(AUrl)) + u":" +
           IntToStr(AUrl.GetPort());
}

// The URL up to and including the last "/" of its path.
String FolderOf(const TclUrlParser& AUrl) {
    String uri = LowerCase(AUrl.GetAbsoluteUri());
    const std::size_t query = uri.find(u'?');
    if (query != String::npos) uri.resize(query);
    const std::size_t slash = uri.rfind(u'/');
    String folder = slash == String::npos ? uri : uri.substr(0, slash + 1);
    // Covers a URI with no "/" at all, or an empty one, so the result always ends in "/".
    if (folder.empty() || folder.back() != u'/') folder += u'/';
    return folder;
}

// Edits made through the field list land in AHeader itself. The loop runs until no field of that
// name is left, so duplicates go too.
void RemoveFields(TStrings& AHeader, StringView AName) {
    TclHeaderFieldList fields;
    fields.Parse(0, AHeader);
    while (fields.GetFieldIndex(AName) >= 0)
        fields.RemoveField(AName);
}

// The target on the request line: the absolute URL for a proxy, the path
// (with the query) for the origin itself. The URL's user and password are
// for the origin's authorization only: on the request line the proxy would
// read them in clear.
String RequestTarget(const TclUrlParser& AUrl, bool AViaProxy) {
    String target;
    if (AViaProxy) {
        // A copy, so AUrl keeps its user and password for the origin's Authorization.
        TclUrlParser hop(AUrl);
        hop.SetUserName(u"");
        hop.SetPassword(u"");
        target = hop.GetAbsoluteUri();
    } else {
        target = AUrl.GetAbsolutePath();
    }
    if (target.empty()) target = u"/";
    return target;
}

bool IsRedirect(int AStatusCode) {
    // 304 and 305 are not followed. They fall through to the normal response path in
    // InternalSendRequest.
    return AStatusCode >= 300 && AStatusCode < 400 && AStatusCode != 304 && AStatusCode != 305;
}

} // namespace

// Everything one call carries between its attempts.
struct TclHttp::TExchange {
    TStringList RequestHeader;
    // Not owned. It points to the caller's stream, the empty stream of SendRequest, or EmptyBody.
    TStream* RequestBody = nullptr;
    // The caller's list, or a local one in SendRequest. It receives the raw header lines of the
    // latest response.
    TStrings* ResponseHeader = nullptr;
    TStream* ResponseBody = nullptr;
    // Stands in for the body after a redirect turned the method into GET.
    std::unique_ptr<TStream> EmptyBody;
    // Body position before the first attempt. Every attempt rewinds here, so a resent body starts
    // from the same byte.
    std::int64_t BodyStart = 0;
    // Compared with FMaxRedirects. Origin (401) and proxy (407) challenges are counted apart and
    // each compared with FMaxAuthRetries.
    int Redirects = 0;
    int Challenges = 0;
    int ProxyChallenges = 0;
    // The connection must be closed when the call ends (or before the next
    // attempt).
    bool CloseAfter = false;
    // A redirect left the origin of the call: the client's credentials stay
    // behind.
    bool LeftOrigin = false;
};

// The URL parser, proxy settings, response header and cookie list are owned for the client's life.
// The request and cookie manager are made on first use.
TclHttp::TclHttp(TComponent* AOwner)
    : TclTcpClientTls(AOwner), FUrl(std::make_unique<TclUrlParser>()),
      FProxySettings(std::make_unique<TclHttpProxySettings>()),
      FResponseHeader(std::make_unique<TclHttpResponseHeader>()),
      FResponseCookies(std::make_unique<TclCookieList>()) {}

TclHttp::~TclHttp() {
    try {
        // Close runs first, while the owned proxy and objects still exist. ReleaseObjects then
        // drops them.
        Close();
    } catch (const Exception&) {
        // A destructor must not raise; the base releases the socket anyway.
    }
    ReleaseObjects();
    // An authorization handshake left half-way must not outlive its client.
    TclHttpAuthorization::ReleaseContext(this);
}

void TclHttp::ReleaseObjects() {
    // From here on the base's own connection is the current one.
    FTunnelled = false;
    // FTunnelled was cleared first, so ProxyClient cannot return the proxy being freed here.
    FOwnProxy.reset();
    // Unregistering stops an external request or cookie manager from calling Notification on this
    // client later.
    if (FRequest) FRequest->RemoveFreeNotification(this);
    FRequest = nullptr;
    FOwnRequest.reset();
    if (FCookieManager) FCookieManager->RemoveFreeNotification(this);
    FCookieManager = nullptr;
    FOwnCookieManager.reset();
    TclTcpClientTls::ReleaseObjects();
}

TclTcpProxy* TclHttp::ProxyClient() {
    // While tunnelling https, the proxy is the TclHttpProxy configured in PrepareConnection.
    // Otherwise the base decides.
    if (FTunnelled && FOwnProxy) return FOwnProxy.get();
    return TclTcpClientTls::ProxyClient();
}

void TclHttp::OpenConnection(StringView AHost, int APort) {
    // Plain http through a proxy talks to the proxy; https tunnels through it
    // (ProxyClient) to the origin.
    if (!FProxySettings->GetServer().empty() && FUrl->GetUrlType() != utHTTPS) {
        // PrepareConnection has set the origin as server. For plain http through a proxy, the
        // socket goes to the proxy instead.
        TclTcpClientTls::OpenConnection(FProxySettings->GetServer(), FProxySettings->GetPort());
        return;
    }
    TclTcpClientTls::OpenConnection(AHost, APort);
}

void TclHttp::Notification(TComponent* AComponent, TOperation AOperation) {
    if (AOperation == opRemove) {
        // Clearing the pointer makes ActiveRequest and ActiveCookieManager fall back to owned
        // objects.
        if (AComponent == FRequest) FRequest = nullptr;
        if (AComponent == FCookieManager) FCookieManager = nullptr;
    }
    TclTcpClientTls::Notification(AComponent, AOperation);
}

// ---- properties -------------------------------------------------------------

void TclHttp::SetRequest(TclHttpRequest* Value) {
    if (FRequest == Value) return;
    if (FRequest) FRequest->RemoveFreeNotification(this);
    FRequest = Value;
    // Pairs with Notification, which clears FRequest when the request is destroyed.
    if (FRequest) FRequest->FreeNotification(this);
    DoChanged();
}

void TclHttp::SetCookieManager(TclCookieManager* Value) {
    if (FCookieManager == Value) return;
    if (FCookieManager) FCookieManager->RemoveFreeNotification(this);
    FCookieManager = Value;
    if (FCookieManager) {
        FCookieManager->FreeNotification(this);
        // An external manager replaces the owned one, and the cookies gathered in the owned one
        // are dropped. Setting nullptr keeps the owned manager, if any.
        FOwnCookieManager.reset();
    }
    DoChanged();
}

void TclHttp::SetProxySettings(const TclHttpProxySettings& Value) {
    // Copies the settings into the client's own object; Value stays the caller's.
    FProxySettings->Assign(&Value);
}

void TclHttp::SetCharSet(StringView Value) {
    if (FCharSet == Value) return;
    FCharSet = String(Value);
    // The URL parser uses the same charset when parsing later URLs.
    FUrl->SetCharSet(FCharSet);
    DoChanged();
}

TclHttpRequest& TclHttp::ActiveRequest() {
    TclHttpRequest* request = FRequest;
    if (!request) {
        // One owned request is reused and cleared on every call, so nothing carries over from an
        // earlier call.
        if (!FOwnRequest) FOwnRequest = std::make_unique<TclHttpRequest>();
        FOwnRequest->Clear();
        request = FOwnRequest.get();
    }
    if (!FCharSet.empty()) request->GetHeader().SetCharSet(FCharSet);
    return *request;
}

TclCookieManager& TclHttp::ActiveCookieManager() {
    if (FCookieManager) return *FCookieManager;
    // Made once and kept, so cookies persist across calls that use no external manager.
    if (!FOwnCookieManager) FOwnCookieManager = std::make_unique<TclCookieManager>();
    return *FOwnCookieManager;
}

// ---- request forms ----------------------------------------------------------

void TclHttp::Get(StringView AUrl, TStream& ADestination) {
    Get(AUrl, nullptr, nullptr, ADestination);
}

void TclHttp::Get(StringView AUrl, TStrings* AResponseHeader, TStream& AResponseBody) {
    Get(AUrl, nullptr, AResponseHeader, AResponseBody);
}

void TclHttp::Get(StringView AUrl, TclHttpRequest* ARequest, TStream& ADestination) {
    Get(AUrl, ARequest, nullptr, ADestination);
}

void TclHttp::Get(StringView AUrl, TclHttpRequest* ARequest, TStrings* AResponseHeader,
                  TStream& AResponseBody) {
    // Every Get form ends here. SendWithRequest turns the request's form data into the query,
    // unless the body is JSON.
    SendWithRequest(u"GET", AUrl, ARequest ? *ARequest : ActiveRequest(), AResponseHeader,
                    &AResponseBody);
}

void TclHttp::Get(StringView AUrl, TStrings& ADestination) {
    Get(AUrl, nullptr, ADestination);
}

void TclHttp::Get(StringView AUrl, TclHttpRequest* ARequest, TStrings& ADestination) {
    TBytesStream body;
    Get(AUrl, ARequest, nullptr, body);
    // The bytes are decoded with the response's charset if it names one, else with FCharSet.
    TclHttpUtils::LoadBodyText(body.DataBytes(), GetResponseCharSet(), ADestination);
}

String TclHttp::Get(StringView AUrl) {
    return Get(AUrl, nullptr);
}

String TclHttp::Get(StringView AUrl, TclHttpRequest* ARequest) {
    TBytesStream body;
    Get(AUrl, ARequest, nullptr, body);
    const TBytes bytes = body.DataBytes();
    // An empty body gives an empty string without calling the translator.
    return bytes.empty() ? String() : TclTranslator::GetString(bytes, GetResponseCharSet());
}

void TclHttp::Head(StringView AUrl, TStrings* AResponseHeader) {
    // No response body stream: ReceiveResponseBody returns at once for HEAD.
    SendRequest(u"HEAD", AUrl, &ActiveRequest(), AResponseHeader, nullptr);
}

void TclHttp::Post(StringView AUrl, TclHttpRequest* ARequest, TStrings* AResponseHeader,
                   TStream& AResponseBody) {
    // The request object's stream, from GetRequestStream, is sent as the body.
    SendRequest(u"POST", AUrl, ARequest ? ARequest : &ActiveRequest(), AResponseHeader,
                &AResponseBody);
}

void TclHttp::Post(StringView AUrl, TclHttpRequest* ARequest, TStrings& ADestination) {
    TBytesStream body;
    Post(AUrl, ARequest, nullptr, body);
    TclHttpUtils::LoadBodyText(body.DataBytes(), GetResponseCharSet(), ADestination);
}

String TclHttp::Post(StringView AUrl, TclHttpRequest* ARequest) {
    TBytesStream body;
    Post(AUrl, ARequest, nullptr, body);
    const TBytes bytes = body.DataBytes();
    return bytes.empty() ? String() : TclTranslator::GetString(bytes, GetResponseCharSet());
}

void TclHttp::Put(StringView AUrl, StringView AContentType, TStream& ASource,
                  TStream* AResponseBody, TStrings* AResponseHeader) {
    // A copy: the caller's request object keeps its own fields.
    TclHttpRequestHeader fields;
    fields.Assign(&ActiveRequest().GetHeader());
    // Accept is cleared, and a given content type overrides the one copied from the active
    // request.
    fields.SetAccept(u"");
    if (!AContentType.empty()) fields.SetContentType(String(AContentType));
    TStringList header;
    fields.AssignHeader(header);
    SendRequest(u"PUT", AUrl, &header, &ASource, AResponseHeader, AResponseBody);
}

void TclHttp::Put(StringView AUrl, StringView AContentType, const TStrings& ASource,
                  TStream* AResponseBody) {
    // Text is encoded with the client's FCharSet, since no response exists yet.
    TBytesStream source(TclTranslator::GetBytes(ASource.GetText(), FCharSet));
    Put(AUrl, AContentType, source, AResponseBody, nullptr);
}

void TclHttp::Delete(StringView AUrl, TStrings* AResponseHeader, TStream* AResponseBody) {
    // The active request's stream goes out as the body, whatever it holds.
    SendRequest(u"DELETE", AUrl, &ActiveRequest(), AResponseHeader, AResponseBody);
}

void TclHttp::SendWithRequest(StringView AMethod, StringView AUrl, TclHttpRequest& ARequest,
                              TStrings* AResponseHeader, TStream* AResponseBody) {
    // Only a JSON body goes out with a GET; anything else becomes the query.
    if (ARequest.GetHeader().GetContentType() == u"application/json") {
        SendRequest(AMethod, AUrl, &ARequest, AResponseHeader, AResponseBody);
        return;
    }
    String url(AUrl);
    const String query = Trim(ARequest.GetRequestSource().GetText());
    if (!query.empty()) {
        // A URL that has a query already gets the text as further pairs.
        const String beforeFragment = url.substr(0, url.find(u'#'));
        url = beforeFragment + (beforeFragment.find(u'?') == String::npos ? u"?" : u"&") + query;
    }
    TStringList header;
    header.Assign(&ARequest.GetHeaderSource());
    // No body: SendRequest substitutes an empty stream.
    SendRequest(AMethod, url, &header, nullptr, AResponseHeader, AResponseBody);
}

void TclHttp::SendRequest(StringView AMethod, StringView AUrl, TclHttpRequest* ARequest,
                          TStrings* AResponseHeader, TStream* AResponseBody) {
    TStringList header;
    header.Assign(&ARequest->GetHeaderSource());
    // The request stream is owned here and lives until the call returns.
    std::unique_ptr<TStream> body = ARequest->GetRequestStream();
    SendRequest(AMethod, AUrl, &header, body.get(), AResponseHeader, AResponseBody);
}

void TclHttp::SendRequest(StringView AMethod, StringView AUrl, TStrings* ARequestHeader,
                          TStream* ARequestBody, TStrings* AResponseHeader,
                          TStream* AResponseBody) {
    // The local fallbacks below live in this frame. The exchange's pointers to them stay valid
    // through InternalSendRequest. FUrl and FMethod are set before it runs, since Authorize and
    // BuildRequestHeader read them.
    TExchange exchange;
    if (ARequestHeader) exchange.RequestHeader.Assign(ARequestHeader);
    TStringList responseHeader;
    exchange.ResponseHeader = AResponseHeader ? AResponseHeader : &responseHeader;
    TclNonPersistentStream emptyBody;
    exchange.RequestBody = ARequestBody ? ARequestBody : &emptyBody;
    TclNonPersistentStream discard;
    exchange.ResponseBody = AResponseBody ? AResponseBody : &discard;
    ParseUrl(AUrl);
    FMethod = String(AMethod);
    InternalSendRequest(exchange);
}

void TclHttp::ParseUrl(StringView AUrl) {
    FUrl->Parse(AUrl);
    // The fragment is the client's own: it never reaches the request target,
    // an authorization's uri or a cookie path.
    FUrl->SetFragment(u"");
}

// ---- the exchange -------------------------------------------------------------

void TclHttp::InternalSendRequest(TExchange& AExchange) {
    // Basic is sent up front by answering a made-up "Basic" challenge, with no 401 round trip. The
    // new-connection output of Authorize is not needed.
    if (FAuthorizationType == atBasic) {
        TStringList basic;
        basic.Add(u"Basic");
        bool unused = false;
        Authorize(AExchange, false, basic, unused);
    } else if (!FAuthorization.empty()) {
        // A fixed authorization value is sent as given. HandleChallenge then fails on the first
        // 401 rather than retrying.
        TclHttpUtils::SetAuthorizationField(u"Authorization", FAuthorization,
                                            AExchange.RequestHeader);
    }
    // Proxy Basic goes only where the proxy reads the request. Authorize refuses it behind a
    // tunnel anyway.
    if (ProxyServesRequest() && FProxySettings->GetAuthorizationType() == atBasic) {
        TStringList basic;
        basic.Add(u"Basic");
        bool unused = false;
        Authorize(AExchange, true, basic, unused);
    }

    AExchange.BodyStart = AExchange.RequestBody->GetPosition();
    for (;;) {
        // Only a connection open before this attempt can be stale. A fresh one that fails
        // rethrows, so the retry cannot repeat without end.
        const bool wasOpen = Active();
        try {
            AExchange.RequestBody->SetPosition(AExchange.BodyStart);
            if (!SendAndReadHead(AExchange)) {
                // Cancelled: the body stays unread, so the connection is done.
                CleanUpAfterFailure([this] { Close(); });
                return;
            }
        } catch (const EclSocketError& e) {
            CleanUpAfterFailure([this] { Close(); });
            // A kept connection the server has dropped meanwhile: once more on
            // a fresh one (which is not "open before the attempt").
            if (wasOpen && TclHttpUtils::IsStaleConnectionError(e)) continue;
            throw;
        } catch (...) {
            CleanUpAfterFailure([this] { Close(); });
            throw;
        }
        // Taken from this response's head. The body handlers may still force it true.
        AExchange.CloseAfter = !IsKeepAlive();

        bool again = false;
        try {
            const int status = FStatusCode;
            // 401 and 407 are checked before the general error branch. With FSilentHTTP an error
            // body goes to the caller's stream like any result.
            if (IsRedirect(status)) {
                again = HandleRedirect(AExchange);
            } else if (status == 401 || status == 407) {
                again = HandleChallenge(AExchange, status == 407);
            } else if (status >= 400 && !FSilentHTTP) {
                TStringList text;
                ReadResponseText(AExchange, text);
                RaiseHttpError(AExchange, text);
            } else {
                ReceiveResponseBody(AExchange, *AExchange.ResponseBody);
            }
        } catch (const EclHttpError&) {
            // The whole body was read: the connection is in step.
            if (AExchange.CloseAfter) CleanUpAfterFailure([this] { Close(); });
            throw;
        } catch (...) {
            // An error inside a body leaves the rest of it unread.
            CleanUpAfterFailure([this] { Close(); });
            throw;
        }
        if (!again) break;
        // A repeat after a response that ends the connection closes it, so the next attempt's Open
        // starts fresh.
        if (AExchange.CloseAfter) Close();
    }
    if (AExchange.CloseAfter) Close();
}

bool TclHttp::SendAndReadHead(TExchange& AExchange) {
    // The URL stays as it is until the answer has been read.
    FAttemptUri = FUrl->GetAbsoluteUri();
    // Must come before BuildRequestHeader, which reads the server, port and route that
    // PrepareConnection settles.
    PrepareConnection();
    TStream& body = *AExchange.RequestBody;
    // The remaining bytes are passed, e.g. size 100 at position 20 gives 80.
    BuildRequestHeader(AExchange.RequestHeader, body.GetSize() - body.GetPosition());
    TclTcpClientConnection* connection = CurrentConnection();
    connection->WriteString(AExchange.RequestHeader.GetText(), u"us-ascii");
    WriteRequestBody(body);
    DoSendRequest(FMethod, FAttemptUri, AExchange.RequestHeader);

    // Fills both the caller's raw lines and the parsed FResponseHeader; the dispatch reads the
    // latter.
    FHead = TclHttpUtils::ReadResponseHeader(*CurrentConnection(), GetBatchSize(), FHttpVersion,
                                             *AExchange.ResponseHeader, *FResponseHeader);
    FStatusCode = FHead.StatusCode;
    FStatusText = FHead.StatusText;
    FResponseVersion = FHead.Version;

    // Runs for every response, redirects and challenges included, against the host and folder of
    // this attempt's URL. FResponseCookies is filled even when cookies are not stored.
    FResponseCookies->GetResponseCookies(*AExchange.ResponseHeader, ConnectHost(*FUrl),
                                         DefaultCookiePath(*FUrl), FUrl->GetPort());
    if (FAllowCookies) ActiveCookieManager().AddCookies(*FResponseCookies);
    bool cancel = false;
    DoReceiveHeader(FMethod, FAttemptUri, *AExchange.ResponseHeader, cancel);
    return !cancel;
}

void TclHttp::PrepareConnection() {
    const String& proxyServer = FProxySettings->GetServer();
    if (!proxyServer.empty()) {
        // A different proxy server or port needs a new socket. The values are remembered only
        // while a proxy is set.
        if (proxyServer != FOldProxyServer || FProxySettings->GetPort() != FOldProxyPort) Close();
        FOldProxyServer = proxyServer;
        FOldProxyPort = FProxySettings->GetPort();
    }
    const bool https = FUrl->GetUrlType() == utHTTPS;
    const bool tunnel = !proxyServer.empty() && https;
    if (tunnel != FTunnelled) {
        // The connection in use changes with the route: close the old one.
        Close();
        FTunnelled = tunnel;
    }
    if (tunnel) {
        if (!FOwnProxy) FOwnProxy = std::make_unique<TclHttpProxy>();
        FOwnProxy->SetServer(proxyServer);
        FOwnProxy->SetPort(FProxySettings->GetPort());
        FOwnProxy->SetAuthorizationType(FProxySettings->GetAuthorizationType());
        FOwnProxy->SetUserName(FProxySettings->GetUserName());
        FOwnProxy->SetPassword(FProxySettings->GetPassword());
        FOwnProxy->SetTimeOut(GetTimeOut());
    }

    const String host = ConnectHost(*FUrl);
    // An empty host or "*" keeps the server already set on the client. BuildRequestHeader then
    // names it in Host.
    if (!host.empty() && host != u"*" && (GetServer() != host || GetPort() != FUrl->GetPort())) {
        Close();
        SetServer(host);
        SetPort(FUrl->GetPort());
    }
    // https uses TLS from the connection's start, through the tunnel when proxied.
    const TclClientTlsMode mode = https ? ctImplicit : ctNone;
    if (mode != GetUseTLS()) {
        Close();
        SetUseTLS(mode);
    }
    Open();
}

void TclHttp::BuildRequestHeader(TStrings& ARequestHeader, std::int64_t ABodySize) {
    // The header is rebuilt on every attempt from the exchange's list, so the last attempt's
    // request line and closing blank line go first.
    TclHttpUtils::RemoveRequestLine(ARequestHeader);
    TclHttpUtils::RemoveHeaderTrailer(ARequestHeader);
    const bool viaProxy = ProxyServesRequest();
    ARequestHeader.Insert(0, FMethod + u" " + RequestTarget(*FUrl, viaProxy) +
                                 (FHttpVersion == hvHttp1_0 ? u" HTTP/1.0" : u" HTTP/1.1"));

    TclHeaderFieldList fields;
    fields.Parse(0, ARequestHeader);
    // Host is always rewritten from the current URL, since a redirect may have moved it.
    while (fields.GetFieldIndex(u"Host") >= 0)
        fields.RemoveField(u"Host");
    // Proxy credentials are for the proxy alone; through a tunnel they would
    // reach the origin.
    if (!viaProxy)
        while (fields.GetFieldIndex(u"Proxy-Authorization") >= 0)
            fields.RemoveField(u"Proxy-Authorization");
    // Like the other AddFieldIfNotExist calls, this keeps a value the caller supplied.
    if (FAllowCompression) fields.AddFieldIfNotExist(u"Accept-Encoding", u"gzip");

    String host = HostFieldName(ConnectHost(*FUrl));
    int port = FUrl->GetPort();
    int defaultPort = TclUrlParser::GetDefaultPort(FUrl->GetScheme());
    if (FUrl->GetHost().empty()) {
        host = HostFieldName(GetServer());
        port = GetPort();
        defaultPort = DefaultPort();
    }
    fields.AddField(u"Host", port == defaultPort ? host : host + u":" + IntToStr(port));
    fields.AddFieldIfNotExist(u"User-Agent", FUserAgent);

    // A missing or non-numeric value counts as 0. Example: a POST with "Content-Length: 100"
    // redirected by 303 has an empty body, so both fields go.
    const std::int64_t length = StrToInt64Def(Trim(fields.GetFieldValue(u"Content-Length")), 0);
    if (length > 0 && ABodySize == 0) {
        // The body was dropped (a redirect made the method GET).
        while (fields.GetFieldIndex(u"Content-Length") >= 0)
            fields.RemoveField(u"Content-Length");
        while (fields.GetFieldIndex(u"Content-Type") >= 0)
            fields.RemoveField(u"Content-Type");
    } else if (fields.GetFieldIndex(u"Content-Length") < 0) {
        // A POST without a body still states length 0; other methods without a body send no
        // length.
        if (ABodySize > 0)
            fields.AddField(u"Content-Length", IntToStr(ABodySize));
        else if (SameText(FMethod, u"POST"))
            fields.AddField(u"Content-Length", u"0");
    }
    if (!FAllowCaching) {
        if (FHttpVersion == hvHttp1_0)
            fields.AddFieldIfNotExist(u"Pragma", u"no-cache");
        else
            fields.AddFieldIfNotExist(u"Cache-Control", u"no-cache");
    }
    if (FKeepConnection)
        fields.AddFieldIfNotExist(viaProxy ? u"Proxy-Connection" : u"Connection", u"Keep-Alive");
    // Removed every time, so a retry whose body was dropped does not keep asking for 100-continue.
    while (fields.GetFieldIndex(u"Expect") >= 0)
        fields.RemoveField(u"Expect");
    if (FExpect100Continue && ABodySize > 0) fields.AddField(u"Expect", u"100-continue");
    if (FAllowCookies) {
        TclCookieList cookies;
        // Cookies are chosen by the current host, path and port, and by whether the connection is
        // https.
        ActiveCookieManager().GetCookies(cookies, ConnectHost(*FUrl), CookiePath(*FUrl),
                                         FUrl->GetPort(), FUrl->GetUrlType() == utHTTPS);
        cookies.SetRequestCookies(ARequestHeader);
    }
    // The blank line ends the header.
    ARequestHeader.Add(u"");
}

void TclHttp::WriteRequestBody(TStream& ABody) {
    const std::int64_t size = ABody.GetSize();
    // An empty body writes nothing and reports no progress.
    if (size <= 0) return;
    TclTcpClientConnection* connection = CurrentConnection();
    FProgressHandled = false;
    connection->InitProgress(ABody.GetPosition(), size);
    // The callback is removed on both paths, so the connection holds no lambda bound to this
    // client after the write.
    connection->FOnProgress = [this](TclConnection*, std::int64_t ADone, std::int64_t ATotal) {
        DoSendProgress(ADone, ATotal);
    };
    try {
        connection->WriteData(&ABody);
    } catch (...) {
        connection->FOnProgress = nullptr;
        throw;
    }
    connection->FOnProgress = nullptr;
    // If the connection reported no progress, one final report still shows the body as complete.
    if (!FProgressHandled) DoSendProgress(size, size);
}

// ---- status dispatch ----------------------------------------------------------

bool TclHttp::HandleRedirect(TExchange& AExchange) {
    ++AExchange.Redirects;
    TStringList text;
    // The redirect body is read fully, so a kept connection is at the next message.
    ReadResponseText(AExchange, text);
    // A limit of 0 or less means none. With FMaxRedirects 5, the sixth redirect fails.
    if (FMaxRedirects > 0 && AExchange.Redirects > FMaxRedirects) {
        FinishWithError(AExchange, text);
        return false;
    }
    String method = FMethod;
    if (!FAllowRedirects || !PrepareRedirect(AExchange, text, method)) {
        // A redirect not followed is the result: its body text goes to the caller's stream.
        WriteResponseText(text, *AExchange.ResponseBody);
        return false;
    }
    if (SameText(method, u"GET")) {
        // After the switch to GET the original body is no longer sent. BodyStart 0 rewinds the
        // empty stream.
        AExchange.EmptyBody = std::make_unique<TclNonPersistentStream>();
        AExchange.RequestBody = AExchange.EmptyBody.get();
        AExchange.BodyStart = 0;
    }
    FMethod = method;
    // Through a proxy, each followed redirect closes the connection before the next attempt.
    if (ProxyServesRequest()) AExchange.CloseAfter = true;
    return true;
}

bool TclHttp::PrepareRedirect(TExchange& AExchange, const TStrings& AResponseText,
                              String& AMethod) {
    const String oldFolder = FolderOf(*FUrl);
    const String oldOrigin = OriginOf(*FUrl);
    bool canRedirect = false;
    bool handled = false;
    // If OnRedirect sets Handled, its CanRedirect and any method it set decide, and FUrl stays as
    // it is.
    DoRedirect(AExchange.RequestHeader, FStatusCode, AResponseText, AMethod, canRedirect, handled);
    if (handled) return canRedirect;

    const String location = FResponseHeader->GetLocation();
    if (location.empty()) return false;
    const String base = FUrl->GetAbsoluteUri();
    // Location is resolved against the current URL, so a relative "/x" keeps scheme, host and
    // port.
    FUrl->Parse(base, location);
    FUrl->SetFragment(u"");
    if (FUrl->GetAbsoluteUri().empty()) return false;
    AMethod = GetRedirectMethod(FStatusCode, AMethod);
    // LeftOrigin stays true for the rest of the call, even if a later redirect returns to the
    // first origin.
    if (OriginOf(*FUrl) != oldOrigin) AExchange.LeftOrigin = true;
    if (AExchange.LeftOrigin || !StartsText(oldFolder, FolderOf(*FUrl)))
        RemoveFields(AExchange.RequestHeader, u"Authorization");
    return true;
}

String TclHttp::GetRedirectMethod(int AStatusCode, StringView AMethod) {
    // A HEAD asks for no body wherever it is sent.
    if ((AStatusCode == 302 || AStatusCode == 303) && !SameText(AMethod, u"HEAD")) return u"GET";
    return String(AMethod);
}

bool TclHttp::HandleChallenge(TExchange& AExchange, bool AProxy) {
    int& count = AProxy ? AExchange.ProxyChallenges : AExchange.Challenges;
    ++count;
    TStringList text;
    ReadResponseText(AExchange, text);
    // With a fixed FAuthorization a 401 means the value was refused, so no retry. The proxy side
    // is still answered.
    if ((!AProxy && !FAuthorization.empty()) || (FMaxAuthRetries > 0 && count > FMaxAuthRetries)) {
        FinishWithError(AExchange, text);
        return false;
    }
    bool startNew = false;
    const TStrings& challenge =
        AProxy ? FResponseHeader->GetProxyAuthenticate() : FResponseHeader->GetAuthenticate();
    if (!Authorize(AExchange, AProxy, challenge, startNew)) {
        // A challenge nobody can answer is a refusal, not a result.
        FinishWithError(AExchange, text);
        return false;
    }
    // Sets the flag for this and every later call of the client.
    FKeepConnection = true;
    // Only the first answer of a handshake that needs a fresh connection closes the current one.
    if (count == 1 && startNew) AExchange.CloseAfter = true;
    return true;
}

bool TclHttp::Authorize(TExchange& AExchange, bool AProxy, const TStrings& AChallenge,
                        bool& AStartNewConnection) {
    AStartNewConnection = false;
    // Behind an https tunnel the peer is the origin, which gets no proxy
    // credentials.
    if (AProxy && !ProxyServesRequest()) return false;
    // Credentials come from the proxy settings for a proxy, from the new URL alone after leaving
    // the origin, and otherwise from the client's own fields or the URL.
    String userName;
    String password;
    if (AProxy) {
        userName = FProxySettings->GetUserName();
        password = FProxySettings->GetPassword();
    } else if (AExchange.LeftOrigin) {
        // Only what the new URL itself carries.
        userName = FUrl->GetUserName();
        password = FUrl->GetPassword();
    } else {
        userName = EffectiveUserName();
        password = EffectivePassword();
    }
    // Digest signs the target: the proxy compares it with the absolute URL on
    // its request line. The origin gets the path, as the proxy rewrites the
    // request line before passing it on, so its answer signs the path.
    const String target = AProxy ? RequestTarget(*FUrl, true) : String();
    String value;
    // The client is passed as the key of any unfinished handshake, which the destructor releases.
    // On failure the header stays unchanged.
    if (!TclHttpAuthorization::Authorize(*FUrl, FMethod, userName, password, AChallenge, this,
                                         AStartNewConnection, value, target))
        return false;
    TclHttpUtils::SetAuthorizationField(AProxy ? u"Proxy-Authorization" : u"Authorization", value,
                                        AExchange.RequestHeader);
    return true;
}

// ---- reading the body ---------------------------------------------------------

void TclHttp::ReceiveResponseBody(TExchange& AExchange, TStream& ADestination) {
    // A HEAD response has no body, so nothing is read.
    if (SameText(FMethod, u"HEAD")) return;
    TclTcpClientConnection* connection = CurrentConnection();
    FProgressHandled = false;
    connection->FOnProgress = [this](TclConnection*, std::int64_t ADone, std::int64_t ATotal) {
        DoReceiveProgress(ADone, ATotal);
    };
    bool inStep = false;
    try {
        // The result is true when the connection is left at a message boundary. Otherwise it must
        // be closed.
        inStep =
            TclHttpUtils::ReceiveBody(*connection, FHead, FMethod, *FResponseHeader, ADestination);
    } catch (...) {
        connection->FOnProgress = nullptr;
        throw;
    }
    connection->FOnProgress = nullptr;
    if (!FProgressHandled) {
        if (SameText(FResponseHeader->GetTransferEncoding(), u"chunked")) {
            // For a chunked body the total is unknown, so -1 is reported with the bytes done.
            DoReceiveProgress(connection->FTotalBytesProceed, -1);
        } else {
            const std::int64_t length =
                TclHttpUtils::GetResponseLength(FMethod, FStatusCode, *FResponseHeader);
            DoReceiveProgress(length, length);
        }
    }
    if (!inStep || !connection->Active()) AExchange.CloseAfter = true;
    // Runs for every body read, including redirect, challenge and error texts read through
    // ReadResponseText.
    DoReceiveResponse(FMethod, FAttemptUri, *AExchange.ResponseHeader);
}

void TclHttp::ReadResponseText(TExchange& AExchange, TStrings& ALines) {
    if (SameText(FMethod, u"HEAD")) return;
    TBytesStream body;
    // Reading through ReceiveResponseBody consumes the whole body and gives the same progress and
    // events.
    ReceiveResponseBody(AExchange, body);
    TclHttpUtils::LoadBodyText(body.DataBytes(), GetResponseCharSet(), ALines);
}

void TclHttp::WriteResponseText(const TStrings& ALines, TStream& AResponseBody) {
    // No lines means nothing is written to the caller's stream.
    if (ALines.Count() == 0) return;
    AResponseBody.WriteBytes(TclTranslator::GetBytes(ALines.GetText(), GetResponseCharSet()));
}

void TclHttp::RaiseHttpError(const TExchange& AExchange, const TStrings& AResponseText) {
    const TStrings& lines = *AExchange.ResponseHeader;
    // The first raw header line is the status line; without one, the status text stands in.
    const String statusLine = lines.Count() > 0 ? lines[0] : FStatusText;
    throw EclHttpError(statusLine, FStatusCode, AResponseText.GetText());
}

void TclHttp::FinishWithError(const TExchange& AExchange, const TStrings& AResponseText) {
    // RaiseHttpError throws, so the text is written only in silent mode.
    if (!FSilentHTTP) RaiseHttpError(AExchange, AResponseText);
    WriteResponseText(AResponseText, *AExchange.ResponseBody);
}

// ---- helpers ----------------------------------------------------------------

bool TclHttp::IsKeepAlive() const {
    String value = FResponseHeader->GetConnection();
    // Where the proxy reads the request, its Proxy-Connection value, if present, overrides
    // Connection.
    if (ProxyServesRequest() && !FResponseHeader->GetProxyConnection().empty())
        value = FResponseHeader->GetProxyConnection();
    // With FKeepConnection false, the result is always false.
    return FKeepConnection && TclHttpUtils::IsKeepAlive(value, FHttpVersion, FResponseVersion);
}

bool TclHttp::ProxyServesRequest() const {
    return FProxySettings->ServesRequestsFor(*FUrl);
}

String TclHttp::GetResponseCharSet() const {
    // The response's own charset wins, else the client's FCharSet.
    if (!FResponseHeader->GetCharSet().empty()) return FResponseHeader->GetCharSet();
    return FCharSet;
}

String TclHttp::EffectiveUserName() const {
    // A user name set on the client overrides the one in the URL; the password below follows the
    // same rule.
    return FUserName.empty() ? FUrl->GetUserName() : FUserName;
}

String TclHttp::EffectivePassword() const {
    return FPassword.empty() ? FUrl->GetPassword() : FPassword;
}

// ---- events -------------------------------------------------------------------

void TclHttp::DoSendRequest(StringView AMethod, StringView AUrl, const TStrings& ARequestHeader) {
    if (OnSendRequest) OnSendRequest(this, AMethod, AUrl, ARequestHeader);
}

void TclHttp::DoReceiveHeader(StringView AMethod, StringView AUrl, const TStrings& AResponseHeader,
                              bool& Cancel) {
    if (OnReceiveHeader)
        OnReceiveHeader(this, AMethod, AUrl, AResponseHeader, FResponseCookies.get(), Cancel);
}

void TclHttp::DoReceiveResponse(StringView AMethod, StringView AUrl,
                                const TStrings& AResponseHeader) {
    if (OnReceiveResponse)
        OnReceiveResponse(this, AMethod, AUrl, AResponseHeader, FResponseCookies.get());
}

void TclHttp::DoRedirect(const TStrings& ARequestHeader, int AStatusCode,
                         const TStrings& AResponseText, String& AMethod, bool& CanRedirect,
                         bool& Handled) {
    if (OnRedirect)
        OnRedirect(this, ARequestHeader, AStatusCode, *FResponseHeader, AResponseText, AMethod,
                   CanRedirect, Handled);
}

void TclHttp::DoSendProgress(std::int64_t ABytesProceed, std::int64_t ATotalBytes) {
    // Set even without a handler, so WriteRequestBody and ReceiveResponseBody add their final
    // report only when the connection reported none.
    FProgressHandled = true;
    if (OnSendProgress) OnSendProgress(this, ABytesProceed, ATotalBytes);
}

void TclHttp::DoReceiveProgress(std::int64_t ABytesProceed, std::int64_t ATotalBytes) {
    // Same flag as DoSendProgress; the final report in ReceiveResponseBody depends on it.
    FProgressHandled = true;
    if (OnReceiveProgress) OnReceiveProgress(this, ABytesProceed, ATotalBytes);
}
