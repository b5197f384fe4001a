// Responses of a real server read over one kept-alive connection, TLS and
// plain: gzip on the fly (chunked), gzip_static (with a length), 204, 304,
// HEAD, a 404 with a body. curl is the reference client: every decoded body
// must equal what `curl --compressed` prints.
#include "NginxProcess.h"

#include "clHttpHeader.h"
#include "clHttpUtils.h"
#include "clTcpClientTls.h"

#include "RtlStream.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using testing_support::RunCommand;
using testing_support::WriteFileBytes;

namespace {

// A JSON-like document big enough for several reads and chunks.
std::string Document() {
    // The loop runs 3000 times and each entry is about 25 to 30 bytes, so the text is several tens
    // of kilobytes. That takes many reads, and many more with reads of 1 byte. The name number is
    // i*7919 % 1000; for i = 3 that is 23757 % 1000 = 757, so the names vary.
    std::string text = "{\"items\":[";
    for (int i = 0; i < 3000; ++i)
        text += "{\"id\":" + std::to_string(i) + ",\"name\":\"item " +
                std::to_string(i * 7919 % 1000) + "\"},";
    // The final "{}" follows the comma left by the last entry, which keeps the list valid JSON.
    return text + "{}]}\n";
}

class NginxPeer : public NginxSite {
public:
    explicit NginxPeer(const SelfSignedCertificate& certificate) : NginxSite(certificate) {
        int status = 0;
        RunCommand("mkdir -p '" + Www() + "/static'", &status);
        WriteFileBytes(Www() + "/data.json", Document());
        WriteFileBytes(Www() + "/static/data.json", Document());
        // -k keeps data.json next to data.json.gz. The status checked just below is gzip's, since
        // this call overwrites the status from mkdir.
        RunCommand("gzip -k -9 '" + Www() + "/static/data.json'", &status);
        EXPECT_EQ(status, 0);
        // gzip_types and gzip_min_length 1 make every application/json answer eligible for
        // on-the-fly gzip. The second argument maps .json to that type ahead of the server block.
        // /empty answers 204 with no body.
        Start("  gzip on;\n  gzip_types application/json;\n  gzip_min_length 1;\n"
              "  location /static/ { gzip_static on; }\n"
              "  location = /empty { return 204; }\n",
              " types { application/json json; text/html html; }\n");
    }
};

// Close in the destructor ends the kept-alive connection when each loop pass leaves its scope.
class TClient : public TclTcpClientTls {
public:
    ~TClient() override { Close(); }
    int DefaultPort() const override { return 80; }
};

struct TAnswer {
    int Status = 0;
    std::string Body;
    // Holds the value ReceiveBody returns. The test expects it to be true after every exchange,
    // before the next request is sent on the same connection.
    bool InStep = false;
    bool KeepAlive = false;
    String ContentEncoding;
    String TransferEncoding;
    String ETag;
};

// Writes the request by hand: each line in extraFields must end in "\r\n", and the empty line
// appended after them ends the header. Ask then reads the head in reads of readSize bytes and the
// body per method. It reports keep-alive from the Connection field and the response version.
TAnswer Ask(TClient& client, int readSize, const std::string& method, const std::string& path,
            const std::string& extraFields = "") {
    TclTcpClientConnection* c = client.CurrentConnection();
    c->WriteString(Utf8ToString(method + " " + path + " HTTP/1.1\r\nHost: localhost\r\n" +
                                extraFields + "\r\n"));
    TStringList lines;
    TclHttpResponseHeader header;
    TBytesStream body;
    TAnswer a;
    const TclResponseHead head =
        TclHttpUtils::ReadResponseHeader(*c, readSize, hvHttp1_1, lines, header);
    a.Status = head.StatusCode;
    // Passing the method lets ReceiveBody treat a HEAD answer as bodiless even when its header
    // announces a length.
    a.InStep = TclHttpUtils::ReceiveBody(*c, head, Utf8ToString(method), header, body);
    a.KeepAlive = TclHttpUtils::IsKeepAlive(header.GetConnection(), hvHttp1_1, head.Version);
    a.ContentEncoding = header.GetContentEncoding();
    a.TransferEncoding = header.GetTransferEncoding();
    a.ETag = header.GetETag();
    const TBytes b = body.DataBytes();
    a.Body.assign(b.begin(), b.end());
    return a;
}

std::string Curl(const std::string& url) {
    int status = 0;
    // -k accepts the self-signed certificate and --compressed makes curl decode gzip, so the
    // output is the decoded reference body.
    const std::string out = RunCommand("curl -sk --http1.1 --compressed '" + url + "'", &status);
    EXPECT_EQ(status, 0) << url;
    return out;
}

} // namespace

TEST(HttpResponseNginx, DecodedBodiesEqualCurls) {
    SelfSignedCertificate certificate;
    NginxPeer nginx(certificate);
    const std::string gzip = "Accept-Encoding: gzip\r\n";
    // Four passes: TLS and plain, each with reads of 8192 and of 1 byte. Each pass uses one fresh
    // connection for all of its requests.
    for (bool tls : {true, false}) {
        for (int readSize : {8192, 1}) {
            SCOPED_TRACE(std::string(tls ? "tls" : "plain") + ", reads of " +
                         std::to_string(readSize));
            const int port = tls ? nginx.TlsPort() : nginx.PlainPort();
            const std::string base =
                std::string(tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(port);
            TClient client;
            client.SetServer(u"127.0.0.1");
            client.SetPort(port);
            client.SetUseTLS(tls ? ctImplicit : ctNone);
            // Needed because the certificate is self-signed.
            client.SetCertificateFlags(cfIgnoreUnknownAuthority);
            client.SetTimeOut(10000);
            client.Open();

            // gzip made on the fly comes chunked.
            TAnswer a = Ask(client, readSize, "GET", "/data.json", gzip);
            EXPECT_EQ(a.Status, 200);
            EXPECT_EQ(a.ContentEncoding, u"gzip");
            EXPECT_EQ(a.TransferEncoding, u"chunked");
            EXPECT_EQ(a.Body, Curl(base + "/data.json"));
            // Also checked against Document itself, so a body that both clients got wrong the same
            // way still fails.
            EXPECT_EQ(a.Body, Document());
            EXPECT_TRUE(a.InStep);
            EXPECT_TRUE(a.KeepAlive);

            // A stored gzip file comes with its length.
            a = Ask(client, readSize, "GET", "/static/data.json", gzip);
            EXPECT_EQ(a.ContentEncoding, u"gzip");
            EXPECT_EQ(a.TransferEncoding, u"");
            EXPECT_EQ(a.Body, Curl(base + "/static/data.json"));
            EXPECT_EQ(a.Body, Document());
            EXPECT_TRUE(a.InStep);

            // Plain with a length; then the same unchanged, and its head only.
            a = Ask(client, readSize, "GET", "/data.json");
            EXPECT_EQ(a.Body, Document());
            // This ETag is sent back in If-None-Match, and nginx answers 304 with no body.
            const std::string etag = StringToUtf8(a.ETag);
            ASSERT_FALSE(etag.empty());
            a = Ask(client, readSize, "GET", "/data.json", "If-None-Match: " + etag + "\r\n");
            EXPECT_EQ(a.Status, 304);
            EXPECT_EQ(a.Body, "");
            // HEAD is asked both with and without Accept-Encoding. Each time the body must stay
            // empty and the connection must stay in step.
            for (const std::string& fields : {std::string(), gzip}) {
                a = Ask(client, readSize, "HEAD", "/data.json", fields);
                EXPECT_EQ(a.Status, 200);
                EXPECT_EQ(a.Body, "");
                EXPECT_TRUE(a.InStep);
            }

            a = Ask(client, readSize, "GET", "/empty", gzip);
            EXPECT_EQ(a.Status, 204);
            EXPECT_EQ(a.Body, "");

            // An error page keeps its body.
            a = Ask(client, readSize, "GET", "/missing", gzip);
            EXPECT_EQ(a.Status, 404);
            EXPECT_FALSE(a.Body.empty());
            EXPECT_EQ(a.Body, Curl(base + "/missing"));
            EXPECT_TRUE(a.InStep);

            // Still in step after all of it; then the server closes.
            a = Ask(client, readSize, "GET", "/data.json", gzip + "Connection: close\r\n");
            EXPECT_EQ(a.Body, Document());
            EXPECT_FALSE(a.KeepAlive);
        }
    }
}
