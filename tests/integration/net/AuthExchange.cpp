/*
 * Sends a hand-built GET to a loopback port over plain TCP, reads the response head and body, and
 * on a 401 passes the offered challenges to TclHttpAuthorization, then resends the request with
 * the Authorization line it returns. Each pass overwrites the status, body and challenges in the
 * result, while every Authorization value sent is appended to it. The connection is replaced when
 * the authorizer asks for a reconnect or when the response does not allow keep-alive. The
 * authorization context is released once the loop ends.
 */
#include "AuthExchange.h"

#include "RtlStream.h"
#include "RtlStrings.h"
#include "clHttpAuth.h"
#include "clHttpHeader.h"
#include "clHttpUtils.h"
#include "clTcpClientTls.h"
#include "clUriUtils.h"

#include <memory>

namespace {

// The destructor closes the connection, so resetting the unique pointer drops the socket before a
// new one is opened.
class TClient : public TclTcpClientTls {
public:
    ~TClient() override { Close(); }
    int DefaultPort() const override { return 80; }
};

std::unique_ptr<TClient> Connect(int port) {
    auto client = std::make_unique<TClient>();
    client->SetServer(u"127.0.0.1");
    client->SetPort(port);
    // ctNone keeps the exchange in plain text even though the class is a TLS client.
    client->SetUseTLS(ctNone);
    client->SetTimeOut(20000);
    client->Open();
    return client;
}

} // namespace

TAuthExchange AuthorizedGet(int port, const std::string& path, StringView user, StringView password,
                            const void* context, int rounds, StringView onlyScheme) {
    TAuthExchange result;
    // Without a caller's context, the result's own address serves as the context key, and it is
    // released at the end like any other.
    if (!context) context = &result;
    const String host = u"localhost:" + Utf8ToString(std::to_string(port));
    TclUrlParser url;
    url.Parse(u"http://" + host + Utf8ToString(path));
    TStringList request;
    request.Add(u"GET " + url.GetAbsolutePath() + u" HTTP/1.1");
    request.Add(u"Host: " + host);
    std::unique_ptr<TClient> client = Connect(port);
    // The loop ends on any status but 401, when round reaches rounds, or when Authorize declines.
    // With rounds 0, the first response is returned unanswered.
    for (int round = 0;; ++round) {
        TclTcpClientConnection* c = client->CurrentConnection();
        c->WriteString(request.GetText() + u"\r\n");
        TStringList lines;
        TclHttpResponseHeader header;
        TBytesStream body;
        const TclResponseHead head =
            TclHttpUtils::ReadResponseHeader(*c, 8192, hvHttp1_1, lines, header);
        const bool inStep = TclHttpUtils::ReceiveBody(*c, head, u"GET", header, body);
        const TBytes b = body.DataBytes();
        result.Status = head.StatusCode;
        result.Body.assign(b.begin(), b.end());
        result.Challenges.clear();
        TStringList offered;
        for (int i = 0; i < header.GetAuthenticate().Count(); ++i) {
            const String challenge = header.GetAuthenticate().Strings(i);
            result.Challenges.push_back(challenge);
            // An empty onlyScheme offers every challenge. Otherwise only challenges that start
            // with that scheme name are offered, though all of them are still recorded in
            // Challenges.
            if (onlyScheme.empty() || StartsText(onlyScheme, challenge)) offered.Add(challenge);
        }
        if (head.StatusCode != 401 || round == rounds) break;
        bool reconnect = false;
        String value;
        if (!TclHttpAuthorization::Authorize(url, u"GET", user, password, offered, context,
                                             reconnect, value))
            break;
        result.Sent.push_back(value);
        // This sets the Authorization line inside request, so the next WriteString carries the new
        // credentials.
        TclHttpUtils::SetAuthorizationField(u"Authorization", value, request);
        // The connection is reused only if ReceiveBody reported the body fully read and the
        // headers allow keep-alive for HTTP/1.1.
        const bool keepAlive =
            inStep && TclHttpUtils::IsKeepAlive(header.GetConnection(), hvHttp1_1, head.Version);
        if (reconnect || !keepAlive) {
            client.reset();
            client = Connect(port);
        }
    }
    TclHttpAuthorization::ReleaseContext(context);
    return result;
}
