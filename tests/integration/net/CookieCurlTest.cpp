// The cookie store against curl's cookie engine: nginx on loopback sets a mix
// of cookies (parent domains, foreign domains, a bare top-level domain,
// attribute-like text inside values, nested paths),
// and for a grid of hosts and paths the cookies we would send must be the
// ones curl sends. (curl drops a trailing "/" from a cookie's path, unlike
// browsers, so no path here ends in one.)
#include "NginxProcess.h"

#include "clCookieManager.h"
#include "clHttpHeader.h"
#include "clHttpUtils.h"
#include "clTcpClient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using testing_support::RunCommand;
using testing_support::TempDir;

namespace {

const char* const kSetCookies[] = {
    "d1=1; Domain=example.test; Path=/",        "d2=2; Domain=.example.test; Path=/api",
    "d3=3; Domain=other.test; Path=/",          "d4=4; Domain=test; Path=/",
    "d5=5; Domain=ample.test; Path=/",          "h1=6; Path=/",
    "p1=7; Domain=example.test; Path=/api/x",   "q=a?path=/x&domain=other.test; Path=/",
    "airport=LHR; Domain=example.test; Path=/", "xp=8; xpath=/api; Path=/v2",
    "w=9; Domain=www.example.test; Path=/v2",
};

// nginx setting the cookies at /set and echoing the Cookie field elsewhere.
class CookieServer {
public:
    CookieServer() : FPort(FreeLoopbackPort()), FNginx(Servers(FPort), FPort) {}
    int Port() const { return FPort; }
    std::string Jar() const { return FDir.File("jar.txt"); }

private:
    static std::string Servers(int APort) {
        std::string text =
            " server {\n  listen 127.0.0.1:" + std::to_string(APort) + ";\n  location = /set {\n";
        for (const char* cookie : kSetCookies)
            text += "   add_header Set-Cookie \"" + std::string(cookie) + "\";\n";
        return text +
               "   return 200 \"set\";\n  }\n  location / { return 200 \"$http_cookie\"; }\n }\n";
    }

    TempDir FDir;
    int FPort;
    NginxProcess FNginx;
};

class TClient : public TclTcpClient {
public:
    ~TClient() override { Close(); }
    int DefaultPort() const override { return 80; }
};

// The header lines of GET /set, read with our own transport.
void ReadSetCookieHead(int APort, TStringList& ALines) {
    TClient client;
    client.SetServer(u"127.0.0.1");
    client.SetPort(APort);
    client.SetTimeOut(10000);
    client.Open();
    TclTcpClientConnection* c = client.CurrentConnection();
    c->WriteString(u"GET /set HTTP/1.1\r\nHost: www.example.test\r\nConnection: close\r\n\r\n");
    TclHttpResponseHeader header;
    TclHttpUtils::ReadResponseHeader(*c, 8192, hvHttp1_1, ALines, header);
}

// "a=1; b=2" as a sorted list of pairs: the two clients order them
// differently, and the order is not what is compared.
std::vector<std::string> Pairs(const std::string& AField) {
    std::vector<std::string> pairs;
    std::size_t from = 0;
    while (from < AField.size()) {
        std::size_t end = AField.find("; ", from);
        if (end == std::string::npos) end = AField.size();
        pairs.push_back(AField.substr(from, end - from));
        from = end + 2;
    }
    std::sort(pairs.begin(), pairs.end());
    return pairs;
}

} // namespace

TEST(CookieCurl, SelectionMatchesCurls) {
    CookieServer server;
    const std::string port = std::to_string(server.Port());
    auto curl = [&](const std::string& host, const std::string& path, const std::string& jar) {
        int status = 0;
        const std::string out =
            RunCommand("curl -s " + jar + " --resolve " + host + ":" + port +
                           ":127.0.0.1 'http://" + host + ":" + port + path + "'",
                       &status);
        EXPECT_EQ(status, 0) << host << path;
        return out;
    };
    EXPECT_EQ(curl("www.example.test", "/set", "-c '" + server.Jar() + "'"), "set");

    TStringList head;
    ReadSetCookieHead(server.Port(), head);
    TclCookieList received;
    received.GetResponseCookies(head, u"www.example.test", u"/set", server.Port());
    TclCookieManager store;
    store.AddCookies(received);
    EXPECT_EQ(store.GetCookies().Count(), 8);

    for (const char* host : {"www.example.test", "api.example.test", "example.test",
                             "badexample.test", "other.test", "test"}) {
        for (const char* path : {"/", "/api", "/api/x", "/apix", "/v2/api", "/v2", "/v2/x"}) {
            SCOPED_TRACE(std::string(host) + path);
            TclCookieList selected;
            store.GetCookies(selected, Utf8ToString(host), Utf8ToString(path), server.Port(),
                             false);
            TStringList request;
            selected.SetRequestCookies(request);
            String ours = request.Count() > 0 ? request[0] : String();
            if (StartsText(u"Cookie: ", ours)) ours = ours.substr(8);
            EXPECT_EQ(Pairs(StringToUtf8(ours)),
                      Pairs(curl(host, path, "-b '" + server.Jar() + "'")));
        }
    }
}
