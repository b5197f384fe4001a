// The HTTP/1.0 and 1.1 client: one synchronous exchange per call. It parses
// the URL, opens or reuses the connection (TLS for https, a CONNECT tunnel
// for https through a proxy), writes the request, reads the response head,
// follows redirects, answers 401 and 407 challenges, passes the body through
// the chunked and gzip decoders, keeps cookies, and raises EclHttpError for
// error statuses.
//
// Invariants:
// - A connection is reused only when it is known to be in step: after a
//   complete body of a response that allowed keep-alive. Any failure in the
//   middle of an exchange closes it, so a late body is never taken for the
//   next status line.
// - Credentials go only where they were meant to: Authorization never follows
//   a redirect to another host, and Proxy-Authorization reaches only the
//   proxy itself, never the origin behind an https tunnel.
// - An error status never ends a call as if it had succeeded: unless
//   SilentHTTP is set, it raises EclHttpError after the body was read.
#pragma once

#include "clCookieManager.h"
#include "clHttpHeader.h"
#include "clHttpProxy.h"
#include "clHttpRequest.h"
#include "clHttpUtils.h"
#include "clTcpClientTls.h"
#include "clUriUtils.h"

#include "RtlStream.h"
#include "RtlStrings.h"

#include <cstdint>
#include <functional>
#include <memory>

// An error status: the message is the status line as received, the code the
// status, ResponseText the body decoded as text.
class EclHttpError : public EclTcpClientError {
public:
    EclHttpError(String AMessage, std::int32_t AErrorCode, String AResponseText)
        : EclTcpClientError(std::move(AMessage), AErrorCode),
          FResponseText(std::move(AResponseText)) {}
    const String& ResponseText() const { return FResponseText; }

private:
    String FResponseText;
};

class TclHttp;

using TclHttpRequestEvent = std::function<void(TclHttp* Sender, StringView AMethod, StringView AUrl,
                                               const TStrings& ARequestHeader)>;
using TclHttpReceiveHeaderEvent =
    std::function<void(TclHttp* Sender, StringView AMethod, StringView AUrl,
                       const TStrings& AResponseHeader, TclCookieList* ACookies, bool& Cancel)>;
using TclHttpResponseEvent =
    std::function<void(TclHttp* Sender, StringView AMethod, StringView AUrl,
                       const TStrings& AResponseHeader, TclCookieList* ACookies)>;
using TclHttpRedirectEvent =
    std::function<void(TclHttp* Sender, const TStrings& ARequestHeader, int AStatusCode,
                       const TclHttpResponseHeader& AResponseHeader, const TStrings& AResponseText,
                       String& AMethod, bool& CanRedirect, bool& Handled)>;
using TclHttpProgressEvent =
    std::function<void(TclHttp* Sender, std::int64_t ABytesProceed, std::int64_t ATotalBytes)>;

class TclHttp : public TclTcpClientTls {
public:
    explicit TclHttp(TComponent* AOwner = nullptr);
    ~TclHttp() override;
    String ClassName() const override { return u"TclHttp"; }

    int DefaultPort() const override { return 80; }
    // The tunnelling client while an https URL goes through a proxy.
    TclTcpProxy* ProxyClient() override;

    // --- requests -------------------------------------------------------------
    // Every form ends in SendRequest. A null header list or body stands for
    // "none"; a string list destination receives the body decoded as text.
    void Get(StringView AUrl, TStream& ADestination);
    void Get(StringView AUrl, TStrings* AResponseHeader, TStream& AResponseBody);
    void Get(StringView AUrl, TclHttpRequest* ARequest, TStream& ADestination);
    virtual void Get(StringView AUrl, TclHttpRequest* ARequest, TStrings* AResponseHeader,
                     TStream& AResponseBody);
    void Get(StringView AUrl, TStrings& ADestination);
    void Get(StringView AUrl, TclHttpRequest* ARequest, TStrings& ADestination);
    String Get(StringView AUrl);
    String Get(StringView AUrl, TclHttpRequest* ARequest);

    void Head(StringView AUrl) { Head(AUrl, nullptr); }
    virtual void Head(StringView AUrl, TStrings* AResponseHeader);

    void Post(StringView AUrl, TStream& ADestination) {
        Post(AUrl, nullptr, nullptr, ADestination);
    }
    void Post(StringView AUrl, TclHttpRequest* ARequest, TStream& ADestination) {
        Post(AUrl, ARequest, nullptr, ADestination);
    }
    virtual void Post(StringView AUrl, TclHttpRequest* ARequest, TStrings* AResponseHeader,
                      TStream& AResponseBody);
    void Post(StringView AUrl, TclHttpRequest* ARequest, TStrings& ADestination);
    String Post(StringView AUrl, TclHttpRequest* ARequest);

    // The request object's header with Accept emptied (and the content type
    // replaced when one is given); the body is ASource.
    virtual void Put(StringView AUrl, StringView AContentType, TStream& ASource,
                     TStream* AResponseBody, TStrings* AResponseHeader);
    void Put(StringView AUrl, TStream& ASource) { Put(AUrl, u"", ASource, nullptr, nullptr); }
    // A string list source is encoded in CharSet first.
    void Put(StringView AUrl, StringView AContentType, const TStrings& ASource,
             TStream* AResponseBody = nullptr);

    virtual void Delete(StringView AUrl, TStrings* AResponseHeader, TStream* AResponseBody);
    void Delete(StringView AUrl) { Delete(AUrl, nullptr, nullptr); }

    void SendRequest(StringView AMethod, StringView AUrl, TStrings* ARequestHeader,
                     TStream* ARequestBody, TStrings* AResponseHeader, TStream* AResponseBody);
    // Sends the request object's header lines and body.
    void SendRequest(StringView AMethod, StringView AUrl, TclHttpRequest* ARequest,
                     TStrings* AResponseHeader, TStream* AResponseBody);

    // The method a redirect is followed with: GET for 302 and 303 (HEAD stays
    // HEAD), otherwise unchanged.
    virtual String GetRedirectMethod(int AStatusCode, StringView AMethod);

    // --- properties -----------------------------------------------------------
    TclHttpRequest* GetRequest() const { return FRequest; }
    void SetRequest(TclHttpRequest* Value);
    TclCookieManager* GetCookieManager() const { return FCookieManager; }
    // Frees the own store.
    void SetCookieManager(TclCookieManager* Value);
    const TclHttpProxySettings& GetProxySettings() const { return *FProxySettings; }
    // Copies the settings.
    void SetProxySettings(const TclHttpProxySettings& Value);

    TclHttpVersion GetHttpVersion() const { return FHttpVersion; }
    void SetHttpVersion(TclHttpVersion Value) { Change(FHttpVersion, Value); }
    const String& GetUserName() const { return FUserName; }
    void SetUserName(StringView Value) { Change(FUserName, Value); }
    const String& GetPassword() const { return FPassword; }
    void SetPassword(StringView Value) { Change(FPassword, Value); }
    const String& GetAuthorization() const { return FAuthorization; }
    void SetAuthorization(StringView Value) { Change(FAuthorization, Value); }
    TclAuthorizationType GetAuthorizationType() const { return FAuthorizationType; }
    void SetAuthorizationType(TclAuthorizationType Value) { Change(FAuthorizationType, Value); }
    const String& GetUserAgent() const { return FUserAgent; }
    void SetUserAgent(StringView Value) { Change(FUserAgent, Value); }
    bool GetKeepConnection() const { return FKeepConnection; }
    void SetKeepConnection(bool Value) { Change(FKeepConnection, Value); }
    bool GetAllowCaching() const { return FAllowCaching; }
    void SetAllowCaching(bool Value) { Change(FAllowCaching, Value); }
    bool GetAllowRedirects() const { return FAllowRedirects; }
    void SetAllowRedirects(bool Value) { Change(FAllowRedirects, Value); }
    bool GetAllowCookies() const { return FAllowCookies; }
    void SetAllowCookies(bool Value) { Change(FAllowCookies, Value); }
    bool GetAllowCompression() const { return FAllowCompression; }
    void SetAllowCompression(bool Value) { Change(FAllowCompression, Value); }
    int GetMaxRedirects() const { return FMaxRedirects; }
    void SetMaxRedirects(int Value) { Change(FMaxRedirects, Value); }
    int GetMaxAuthRetries() const { return FMaxAuthRetries; }
    void SetMaxAuthRetries(int Value) { Change(FMaxAuthRetries, Value); }
    bool GetSilentHTTP() const { return FSilentHTTP; }
    void SetSilentHTTP(bool Value) { Change(FSilentHTTP, Value); }
    bool GetExpect100Continue() const { return FExpect100Continue; }
    void SetExpect100Continue(bool Value) { Change(FExpect100Continue, Value); }
    const String& GetCharSet() const { return FCharSet; }
    void SetCharSet(StringView Value);

    int GetStatusCode() const { return FStatusCode; }
    const String& GetStatusText() const { return FStatusText; }
    TclHttpVersion GetResponseVersion() const { return FResponseVersion; }
    TclHttpResponseHeader& GetResponseHeader() { return *FResponseHeader; }
    TclCookieList& GetResponseCookies() { return *FResponseCookies; }
    // The URL of the last exchange (after redirects: of the final one).
    const TclUrlParser& GetUrl() const { return *FUrl; }

    TclHttpRequestEvent OnSendRequest;
    TclHttpReceiveHeaderEvent OnReceiveHeader;
    TclHttpResponseEvent OnReceiveResponse;
    TclHttpRedirectEvent OnRedirect;
    TclHttpProgressEvent OnSendProgress;
    TclHttpProgressEvent OnReceiveProgress;

protected:
    void OpenConnection(StringView AHost, int APort) override;
    void ReleaseObjects() override;
    void Notification(TComponent* AComponent, TOperation AOperation) override;

    virtual void DoSendRequest(StringView AMethod, StringView AUrl, const TStrings& ARequestHeader);
    virtual void DoReceiveHeader(StringView AMethod, StringView AUrl,
                                 const TStrings& AResponseHeader, bool& Cancel);
    virtual void DoReceiveResponse(StringView AMethod, StringView AUrl,
                                   const TStrings& AResponseHeader);
    virtual void DoRedirect(const TStrings& ARequestHeader, int AStatusCode,
                            const TStrings& AResponseText, String& AMethod, bool& CanRedirect,
                            bool& Handled);
    virtual void DoSendProgress(std::int64_t ABytesProceed, std::int64_t ATotalBytes);
    virtual void DoReceiveProgress(std::int64_t ABytesProceed, std::int64_t ATotalBytes);

private:
    struct TExchange;

    TclHttpRequest& ActiveRequest();
    TclCookieManager& ActiveCookieManager();
    // The request target with the request object's text as query when its
    // content type is not exactly "application/json" (then no body is sent).
    void SendWithRequest(StringView AMethod, StringView AUrl, TclHttpRequest& ARequest,
                         TStrings* AResponseHeader, TStream* AResponseBody);
    void InternalSendRequest(TExchange& AExchange);
    // One attempt: connect, write, read the head. False when cancelled.
    bool SendAndReadHead(TExchange& AExchange);
    void PrepareConnection();
    void BuildRequestHeader(TStrings& ARequestHeader, std::int64_t ABodySize);
    void WriteRequestBody(TStream& ABody);
    // The answer to a 3xx, 401 or 407; true: send again.
    bool HandleRedirect(TExchange& AExchange);
    bool HandleChallenge(TExchange& AExchange, bool AProxy);
    bool PrepareRedirect(TExchange& AExchange, const TStrings& AResponseText, String& AMethod);
    bool Authorize(TExchange& AExchange, bool AProxy, const TStrings& AChallenge,
                   bool& AStartNewConnection);
    // Reads the body (nothing for HEAD); a connection that cannot carry
    // another request is marked to be closed.
    void ReceiveResponseBody(TExchange& AExchange, TStream& ADestination);
    void ReadResponseText(TExchange& AExchange, TStrings& ALines);
    // The body text into AResponseBody in the response's character set.
    void WriteResponseText(const TStrings& ALines, TStream& AResponseBody);
    [[noreturn]] void RaiseHttpError(const TExchange& AExchange, const TStrings& AResponseText);
    // Raises (unless SilentHTTP) or ends the call with the body text.
    void FinishWithError(const TExchange& AExchange, const TStrings& AResponseText);
    bool IsKeepAlive() const;
    bool ProxyServesRequest() const;
    String GetResponseCharSet() const;
    String EffectiveUserName() const;
    String EffectivePassword() const;
    void ParseUrl(StringView AUrl);

    String FCharSet;
    std::unique_ptr<TclUrlParser> FUrl;
    TclHttpVersion FHttpVersion = hvHttp1_1;
    String FUserName;
    String FPassword;
    int FStatusCode = 0;
    String FStatusText;
    String FUserAgent = u"Mozilla/4.0 (compatible; Tarnwick)";
    TclAuthorizationType FAuthorizationType = atAutoDetect;
    bool FKeepConnection = true;
    bool FAllowCaching = true;
    bool FAllowRedirects = true;
    std::unique_ptr<TclHttpProxySettings> FProxySettings;
    int FMaxRedirects = 15;
    int FMaxAuthRetries = 5;
    TclCookieManager* FCookieManager = nullptr;
    std::unique_ptr<TclCookieManager> FOwnCookieManager;
    bool FAllowCookies = true;
    bool FAllowCompression = true;
    TclHttpRequest* FRequest = nullptr;
    std::unique_ptr<TclHttpResponseHeader> FResponseHeader;
    String FMethod;
    TclHttpVersion FResponseVersion = hvHttp1_1;
    std::unique_ptr<TclHttpRequest> FOwnRequest;
    bool FProgressHandled = false;
    std::unique_ptr<TclCookieList> FResponseCookies;
    String FOldProxyServer;
    int FOldProxyPort = 0;
    bool FSilentHTTP = false;
    String FAuthorization;
    bool FExpect100Continue = false;
    std::unique_ptr<TclHttpProxy> FOwnProxy;
    // The open connection runs through FOwnProxy's tunnel.
    bool FTunnelled = false;
    // Head of the response being handled: its extra bytes start the body.
    TclResponseHead FHead;
    // FUrl's absolute URI for the attempt under way, built once for the
    // request line and the events.
    String FAttemptUri;
};
