// The dashboard's two requests exactly as they reach a TLS server: the
// program's own client (CreateDashboardClient) against a small Python TLS
// server on loopback that writes out every byte of each request head. Only the authority of
// the endpoints is replaced (a free port on localhost instead of the service
// host), so the Host field carries the port; everything else is the
// program's.
#include "DashboardClient.h"
#include "PeerProcess.h"
#include "SelfSignedCertificate.h"

#include "RtlStream.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

using testing_support::ReadFileBytes;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

namespace {

// Trusts one certificate for the life of the object.
class ScopedTrust {
public:
    explicit ScopedTrust(const std::string& ACertFile) {
        const char* old = std::getenv("SSL_CERT_FILE");
        if (old) FOld = old;
        FHadOld = old != nullptr;
        ::setenv("SSL_CERT_FILE", ACertFile.c_str(), 1);
    }
    ~ScopedTrust() {
        if (FHadOld)
            ::setenv("SSL_CERT_FILE", FOld.c_str(), 1);
        else
            ::unsetenv("SSL_CERT_FILE");
    }

private:
    std::string FOld;
    bool FHadOld = false;
};

// Each connection: TLS handshake, the request head appended to a file, then
// the fixed answer; connections that fail their handshake (the start-up
// probe) are dropped.
constexpr const char* kCaptureScript = R"(import socket, ssl, sys
port, cert, key, answer_file, out_file = sys.argv[1:6]
answer = open(answer_file, 'rb').read()
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)
server = socket.socket()
server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
server.bind(('127.0.0.1', int(port)))
server.listen(8)
while True:
    conn, _ = server.accept()
    try:
        tls = context.wrap_socket(conn, server_side=True)
    except Exception:
        conn.close()
        continue
    head = b''
    try:
        while b'\r\n\r\n' not in head:
            chunk = tls.recv(65536)
            if not chunk:
                break
            head += chunk
        with open(out_file, 'ab') as out:
            out.write(head)
        tls.sendall(answer)
        while tls.recv(65536):
            pass
    except Exception:
        pass
    tls.close()
)";

class CaptureServer {
public:
    CaptureServer(const SelfSignedCertificate& ACertificate, const std::string& AAnswer)
        : FPort(FreeLoopbackPort()) {
        WriteFileBytes(FDir.File("answer"), AAnswer);
        WriteFileBytes(FDir.File("capture.py"), kCaptureScript);
        FProcess = std::make_unique<PeerProcess>(std::vector<std::string>{
            "/usr/bin/python3", FDir.File("capture.py"), std::to_string(FPort), ACertificate.Cert(),
            ACertificate.Key(), FDir.File("answer"), FDir.File("received")});
        EXPECT_TRUE(FProcess->WaitForTcp(FPort)) << "the capture server did not start";
    }
    int Port() const { return FPort; }
    // The request head as received (waits up to 5 s for its empty line).
    std::string Received() const {
        std::string got;
        for (int i = 0; i < 250; ++i) {
            got = ReadFileBytes(FDir.File("received"));
            if (got.find("\r\n\r\n") != std::string::npos) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return got;
    }

private:
    TempDir FDir;
    int FPort;
    std::unique_ptr<PeerProcess> FProcess;
};

// The endpoint with its authority pointed at the capture server.
String OnLoopback(const String& AUrl, int APort) {
    const std::size_t hostStart = AUrl.find(u"://") + 3;
    const std::size_t pathStart = AUrl.find(u'/', hostStart);
    return AUrl.substr(0, hostStart) + u"localhost:" + Utf8ToString(std::to_string(APort)) +
           AUrl.substr(pathStart);
}

std::string Answer(const std::string& ABody) {
    return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
           std::to_string(ABody.size()) + "\r\n\r\n" + ABody;
}

std::string ExpectedRequest(const std::string& ATarget, int APort) {
    return "GET " + ATarget +
           " HTTP/1.1\r\n"
           "Accept: */*\r\n"
           "Content-Type: Application/json; charset=UTF-8\r\n"
           "Accept-Encoding: gzip\r\n"
           "Host: localhost:" +
           std::to_string(APort) +
           "\r\n"
           "User-Agent: Mozilla/4.0 (compatible; Tarnwick)\r\n"
           "Connection: Keep-Alive\r\n"
           "\r\n";
}

} // namespace

TEST(DashboardWire, WeatherRequestIsExact) {
    SelfSignedCertificate certificate;
    ScopedTrust trust(certificate.Cert());
    const std::string body = "{\"date\":\"2026-01-01\",\"city\":\"X\"}";
    CaptureServer server(certificate, Answer(body));
    {
        auto client = CreateDashboardClient();
        TStringList lines;
        client->Get(OnLoopback(WeatherUrl(), server.Port()), lines);
        EXPECT_EQ(StringToUtf8(lines.GetText()), body + "\r\n");
    }
    EXPECT_EQ(server.Received(),
              ExpectedRequest("/api?version=v6&appid=73905182&appsecret=Kq2VnX5d", server.Port()));
}

TEST(DashboardWire, StatisticsRequestIsExact) {
    SelfSignedCertificate certificate;
    ScopedTrust trust(certificate.Cert());
    const std::string body = "{\"data\":{\"statistics\":{\"confirmedCount\":1}}}";
    CaptureServer server(certificate, Answer(body));
    {
        auto client = CreateDashboardClient();
        TBytesStream bytes;
        client->Get(OnLoopback(StatisticsUrl(), server.Port()), bytes);
        const TBytes got = bytes.DataBytes();
        EXPECT_EQ(std::string(got.begin(), got.end()), body);
    }
    EXPECT_EQ(server.Received(), ExpectedRequest("/release/pneumonia", server.Port()));
}
