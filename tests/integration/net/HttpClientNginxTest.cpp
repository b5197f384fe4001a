// The HTTP client against nginx on loopback, plain and TLS: kept-alive
// connections, decoded bodies, error statuses, redirects, cookies and Basic
// authorization. An echo location returns what the server received (target,
// Host, Cookie, Authorization, method), so the request on the wire is checked
// by the peer that parsed it.
#include "NginxProcess.h"

#include "clHttp.h"

#include "RtlStream.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using testing_support::RunCommand;
using testing_support::WriteFileBytes;

namespace {

std::string Document() {
    std::string text = "{\"rows\":[";
    for (int i = 0; i < 2000; ++i)
        text +=
            "{\"n\":" + std::to_string(i) + ",\"text\":\"row " + std::to_string(i * 31) + "\"},";
    return text + "{}]}\n";
}

class NginxPeer : public NginxSite {
public:
    explicit NginxPeer(const SelfSignedCertificate& certificate) : NginxSite(certificate) {
        int status = 0;
        RunCommand("mkdir -p '" + Www() + "/private'", &status);
        WriteFileBytes(Www() + "/data.json", Document());
        WriteFileBytes(Www() + "/private/data.json", Document());
        const std::string hash = RunCommand("openssl passwd -apr1 secret", &status);
        EXPECT_EQ(status, 0);
        WriteFileBytes(File("htpasswd"), "user:" + hash);
        Start("  gzip on;\n  gzip_types application/json;\n  gzip_min_length 1;\n"
              "  location = /echo { default_type text/plain; return 200 "
              "\"$request_method $request_uri|$http_host|$http_cookie|$http_authorization\"; }\n"
              "  location = /setcookie { add_header Set-Cookie \"sid=42; Path=/\"; "
              "return 200 \"set\"; }\n"
              "  location = /plaincookie { add_header Set-Cookie \"plain=1\"; "
              "return 200 \"set\"; }\n"
              "  location = /moved { return 302 /echo; }\n"
              "  location = /away { return 302 http://localhost:" +
                  std::to_string(PlainPort()) +
                  "/echo; }\n"
                  "  location = /loop { return 301 /loop; }\n"
                  "  location /private/ { auth_basic \"area\"; auth_basic_user_file " +
                  File("htpasswd") + "; }\n",
              " types { application/json json; }\n");
    }
};

// A client that counts its connections and notes every request line.
struct TCountingClient {
    TCountingClient() {
        Http.SetCertificateFlags(cfIgnoreUnknownAuthority);
        Http.SetTimeOut(10000);
        Http.OnOpen = [this](TPersistent*) { ++Opens; };
        Http.OnSendRequest = [this](TclHttp*, StringView, StringView, const TStrings& AHeader) {
            Requests.push_back(StringToUtf8(AHeader.GetText()));
        };
    }
    TclHttp Http;
    int Opens = 0;
    std::vector<std::string> Requests;
};

String U(const std::string& AText) {
    return Utf8ToString(AText);
}

std::string GetText(TclHttp& AHttp, const std::string& AUrl) {
    return StringToUtf8(AHttp.Get(U(AUrl)));
}

} // namespace

// Several calls share one connection, gzip (chunked) bodies arrive decoded,
// and an error status is raised after its body was read, so the connection
// still serves the next call.
TEST(HttpClientNginx, KeepAliveBodiesAndErrorStatus) {
    SelfSignedCertificate certificate;
    NginxPeer nginx(certificate);
    for (bool tls : {false, true}) {
        SCOPED_TRACE(tls ? "https" : "http");
        TCountingClient c;
        const std::string base = nginx.Base(tls);

        TBytesStream body;
        c.Http.Get(U(base + "/data.json"), body);
        const TBytes bytes = body.DataBytes();
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), Document());
        EXPECT_EQ(c.Http.GetResponseHeader().GetContentEncoding(), u"gzip");
        EXPECT_EQ(c.Http.GetStatusCode(), 200);

        TStringList lines;
        c.Http.Get(U(base + "/data.json"), lines);
        EXPECT_EQ(StringToUtf8(lines.GetText()),
                  Document().substr(0, Document().size() - 1) + "\r\n");

        try {
            c.Http.Get(U(base + "/missing"));
            ADD_FAILURE() << "no error for 404";
        } catch (const EclHttpError& e) {
            EXPECT_EQ(e.Message(), u"HTTP/1.1 404 Not Found");
            EXPECT_EQ(e.ErrorCode(), 404);
            EXPECT_NE(e.ResponseText().find(u"404 Not Found"), String::npos);
        }
        EXPECT_EQ(GetText(c.Http, base + "/echo"),
                  "GET /echo|127.0.0.1:" + base.substr(base.rfind(':') + 1) + "||");
        EXPECT_EQ(c.Opens, 1);

        // SilentHTTP: the error page is the result.
        c.Http.SetSilentHTTP(true);
        EXPECT_NE(GetText(c.Http, base + "/missing").find("404 Not Found"), std::string::npos);
        EXPECT_EQ(c.Http.GetStatusCode(), 404);
    }
}

// The request target: a GET through a form request appends its text with "&"
// to a URL that has a query; the fragment never leaves the client.
TEST(HttpClientNginx, RequestTargetQueryAndFragment) {
    SelfSignedCertificate certificate;
    NginxPeer nginx(certificate);
    TCountingClient c;
    TclHttpRequest request;
    request.AddFormField(u"b", u"2");
    TBytesStream body;
    c.Http.Get(U(nginx.Base(false) + "/echo?a=1#part"), &request, body);
    const TBytes bytes = body.DataBytes();
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()).substr(0, 20), "GET /echo?a=1&b=2|12");
    EXPECT_EQ(GetText(c.Http, nginx.Base(false) + "/echo#x").substr(0, 10), "GET /echo|");
}

// Redirects: 302 turns POST into GET without a body, HEAD stays HEAD, and
// the sixteenth redirect of a call raises with its status.
TEST(HttpClientNginx, Redirects) {
    SelfSignedCertificate certificate;
    NginxPeer nginx(certificate);
    const std::string base = nginx.Base(false);
    TCountingClient c;

    TclHttpRequest form;
    form.AddFormField(u"k", u"v");
    EXPECT_EQ(StringToUtf8(c.Http.Post(U(base + "/moved"), &form)).substr(0, 10), "GET /echo|");
    ASSERT_EQ(c.Requests.size(), 2u);
    EXPECT_EQ(c.Requests[0].substr(0, 17), "POST /moved HTTP/");
    EXPECT_NE(c.Requests[0].find("Content-Length: 3"), std::string::npos);
    EXPECT_EQ(c.Requests[1].substr(0, 15), "GET /echo HTTP/");
    EXPECT_EQ(c.Requests[1].find("Content-Length"), std::string::npos);
    EXPECT_EQ(c.Requests[1].find("Content-Type"), std::string::npos);

    c.Requests.clear();
    c.Http.Head(U(base + "/moved"));
    ASSERT_EQ(c.Requests.size(), 2u);
    EXPECT_EQ(c.Requests[1].substr(0, 16), "HEAD /echo HTTP/");
    EXPECT_EQ(c.Http.GetStatusCode(), 200);

    c.Requests.clear();
    try {
        c.Http.Get(U(base + "/loop"));
        ADD_FAILURE() << "no error for a redirect loop";
    } catch (const EclHttpError& e) {
        EXPECT_EQ(e.ErrorCode(), 301);
    }
    EXPECT_EQ(c.Requests.size(), 16u);
    EXPECT_EQ(c.Opens, 1);
}

// Basic authorization answers the challenge; wrong credentials end in the
// 401 error; credentials stay behind when a redirect leaves the host.
TEST(HttpClientNginx, BasicAuthorizationAndCrossHostRedirect) {
    SelfSignedCertificate certificate;
    NginxPeer nginx(certificate);
    const std::string base = nginx.Base(false);

    TCountingClient c;
    c.Http.SetUserName(u"user");
    c.Http.SetPassword(u"secret");
    EXPECT_EQ(GetText(c.Http, base + "/private/data.json"), Document());
    ASSERT_EQ(c.Requests.size(), 2u);
    EXPECT_NE(c.Requests[1].find("Authorization: Basic dXNlcjpzZWNyZXQ="), std::string::npos);

    c.Http.SetPassword(u"wrong");
    try {
        c.Http.Get(U(base + "/private/data.json"));
        ADD_FAILURE() << "no error for refused credentials";
    } catch (const EclHttpError& e) {
        EXPECT_EQ(e.ErrorCode(), 401);
        EXPECT_EQ(e.Message(), u"HTTP/1.1 401 Unauthorized");
    }

    TCountingClient basic;
    basic.Http.SetUserName(u"user");
    basic.Http.SetPassword(u"secret");
    basic.Http.SetAuthorizationType(atBasic);
    // Same host: the credentials follow.
    EXPECT_NE(GetText(basic.Http, base + "/moved").find("|Basic dXNlcjpzZWNyZXQ="),
              std::string::npos);
    // Another host: they do not.
    const std::string away = GetText(basic.Http, base + "/away");
    EXPECT_EQ(away.substr(0, 10), "GET /echo|");
    EXPECT_EQ(away.back(), '|') << away;
}

// A cookie set by one response goes back with the next request; with
// AllowCookies off nothing is sent.
TEST(HttpClientNginx, Cookies) {
    SelfSignedCertificate certificate;
    NginxPeer nginx(certificate);
    const std::string base = nginx.Base(true);
    TCountingClient c;
    EXPECT_EQ(GetText(c.Http, base + "/setcookie"), "set");
    EXPECT_EQ(c.Http.GetResponseCookies().Count(), 1);
    EXPECT_NE(GetText(c.Http, base + "/echo").find("|sid=42|"), std::string::npos);
    // Without a Path attribute the cookie is for the request's folder; a "/"
    // in the query makes no folder.
    EXPECT_EQ(GetText(c.Http, base + "/plaincookie?next=a/b"), "set");
    EXPECT_NE(GetText(c.Http, base + "/echo").find("plain=1"), std::string::npos);

    TclCookieManager shared;
    TCountingClient other;
    other.Http.SetCookieManager(&shared);
    GetText(other.Http, base + "/setcookie");
    EXPECT_EQ(shared.GetCookies().Count(), 1);
    other.Http.SetAllowCookies(false);
    EXPECT_EQ(GetText(other.Http, base + "/echo").find("sid="), std::string::npos);
}
