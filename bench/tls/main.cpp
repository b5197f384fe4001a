// Moves a large body over loopback TLS 1.2 and 1.3 from an in-process
// OpenSSL server, read once through TclTlsNetworkStream (the connection's
// ReadData) and once with OpenSSL directly (SSL_read), alternating, and
// prints the best throughput of each and their ratio.
// Usage: bench_tls [MiB] [rounds]
#include "BenchSupport.h"
#include "clSocket.h"
#include "clTlsSocket.h"

#include "RtlStream.h"

#include <openssl/ssl.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using bench::Clock;
using bench::Seconds;
using bench::SinkStream;

// Serves every connection: waits for one request line, sends `bytes` and
// closes with its close alert.
class Server {
public:
    // Both protocol bounds are pinned to `version`, so each Server speaks exactly one TLS version,
    // using the key and certificate that main writes into `dir`.
    Server(const std::string& dir, int version, std::int64_t bytes) : FBytes(bytes) {
        FCtx = SSL_CTX_new(TLS_server_method());
        SSL_CTX_use_certificate_file(FCtx, (dir + "/cert.pem").c_str(), SSL_FILETYPE_PEM);
        SSL_CTX_use_PrivateKey_file(FCtx, (dir + "/key.pem").c_str(), SSL_FILETYPE_PEM);
        SSL_CTX_set_min_proto_version(FCtx, version);
        SSL_CTX_set_max_proto_version(FCtx, version);
        // No TLS 1.3 session tickets are sent, so only body records and the close alert follow the
        // handshake on the client's read path.
        SSL_CTX_set_num_tickets(FCtx, 0);
        FFd = bench::ListenLoopback(FPort);
        // The thread starts last, once FCtx and FFd are set, because Run uses both.
        FThread = std::thread([this] { Run(); });
    }
    // FStop is raised before the listening socket is shut down, so the accept that then wakes ends
    // the loop; the join comes before the close and the free because Run still uses FFd and FCtx.
    ~Server() {
        FStop = true;
        ::shutdown(FFd, SHUT_RDWR);
        FThread.join();
        ::close(FFd);
        SSL_CTX_free(FCtx);
    }
    int Port() const { return FPort; }

private:
    void Run() {
        std::vector<char> chunk(1 << 16, 'x');
        for (;;) {
            const int c = ::accept(FFd, nullptr, nullptr);
            if (c < 0 || FStop) break;
            SSL* ssl = SSL_new(FCtx);
            SSL_set_fd(ssl, c);
            char request[256];
            // The request's content is ignored: any read of at least one byte starts the body, and
            // a failed handshake or read goes straight to the free.
            if (SSL_accept(ssl) == 1 && SSL_read(ssl, request, sizeof request) > 0) {
                // The body is sent in chunks of at most 64 KiB, so 256 MiB takes 4096 writes; a
                // failed write stops sending early.
                for (std::int64_t left = FBytes; left > 0;) {
                    const int n = static_cast<int>(
                        std::min<std::int64_t>(left, static_cast<std::int64_t>(chunk.size())));
                    const int sent = SSL_write(ssl, chunk.data(), n);
                    if (sent <= 0) break;
                    left -= sent;
                }
                SSL_shutdown(ssl);
            }
            SSL_free(ssl);
            ::close(c);
        }
    }

    std::int64_t FBytes;
    SSL_CTX* FCtx;
    int FFd = -1;
    int FPort = 0;
    std::atomic<bool> FStop{false};
    std::thread FThread;
};

// Times the whole exchange, handshake and teardown included, to match the scope of DirectSeconds;
// a short read is reported, but its time still counts.
double OursSeconds(int port, std::int64_t expected, bool tls13) {
    const auto start = Clock::now();
    auto stream = std::make_unique<TclTlsNetworkStream>();
    stream->SetTargetName(u"localhost");
    stream->SetTLSFlags(tls13 ? TlsFlag(tfUseTLS13) : TlsFlag(tfUseTLS12));
    // The server's certificate is self-signed, so an unknown authority is accepted here.
    stream->SetCertificateFlags(cfIgnoreUnknownAuthority);
    TclTcpClientConnection c;
    c.SetNetworkStream(std::move(stream));
    c.SetTimeOut(60000);
    c.Open(u"127.0.0.1", port);
    c.WriteString(u"GET\r\n");
    // No length is sent, so the read runs until the server's close ends it.
    c.FIsReadUntilClose = true;
    SinkStream sink;
    c.ReadData(&sink);
    const double s = Seconds(start);
    if (sink.FTotal < expected) std::fprintf(stderr, "short read: %lld\n", (long long)sink.FTotal);
    return s;
}

// Times a plain OpenSSL client over the same steps: context, TCP connect, handshake, request,
// reading until SSL_read returns 0 or less, and teardown.
double DirectSeconds(int port, std::int64_t expected, bool tls13) {
    const auto start = Clock::now();
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    const int version = tls13 ? TLS1_3_VERSION : TLS1_2_VERSION;
    SSL_CTX_set_min_proto_version(ctx, version);
    SSL_CTX_set_max_proto_version(ctx, version);
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    SSL* ssl = SSL_new(ctx);
    SSL_set_fd(ssl, fd);
    SSL_set_tlsext_host_name(ssl, "localhost");
    std::int64_t total = 0;
    if (SSL_connect(ssl) == 1) {
        SSL_write(ssl, "GET\r\n", 5);
        std::vector<char> buffer(1 << 16);
        int n;
        while ((n = SSL_read(ssl, buffer.data(), static_cast<int>(buffer.size()))) > 0)
            total += n;
    }
    SSL_free(ssl);
    ::close(fd);
    SSL_CTX_free(ctx);
    const double s = Seconds(start);
    if (total < expected) std::fprintf(stderr, "short direct read: %lld\n", (long long)total);
    return s;
}

} // namespace

int main(int argc, char** argv) {
    // The socket waits need a window system; this program has no window.
    setenv("IP_WINDOW_SYSTEM", "memory", 0);
    // The defaults are 256 MiB and 3 rounds; `bytes` is MiB shifted by 20, so 256 gives 268435456.
    const std::int64_t mib = argc > 1 ? std::atoll(argv[1]) : 256;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
    const std::int64_t bytes = mib << 20;
    char dir[] = "/tmp/bench_tls.XXXXXX";
    if (!mkdtemp(dir)) return 1;
    const std::string make = std::string("cd ") + dir +
                             " && openssl req -x509 -newkey ec -pkeyopt "
                             "ec_paramgen_curve:prime256v1 -nodes -keyout key.pem -out cert.pem"
                             " -subj /CN=localhost -days 2 >/dev/null 2>&1";
    // Makes a self-signed P-256 certificate for CN=localhost, plus its key, in the new directory;
    // without them no handshake can succeed, so the program exits with 1.
    if (std::system(make.c_str()) != 0) return 1;
    for (const bool tls13 : {false, true}) {
        Server server(dir, tls13 ? TLS1_3_VERSION : TLS1_2_VERSION, bytes);
        double ours = 1e9;
        double direct = 1e9;
        // The two clients alternate within each round so that drift affects both alike; each keeps
        // its lowest time, and the 1e9 start lets the first round set it.
        for (int i = 0; i < rounds; ++i) {
            ours = std::min(ours, OursSeconds(server.Port(), bytes, tls13));
            direct = std::min(direct, DirectSeconds(server.Port(), bytes, tls13));
        }
        // The ratio is the direct time over ours, which equals our throughput over OpenSSL's: on
        // 256 MiB, 0.5 s ours against 0.4 s direct prints 512 and 640 MiB/s and a ratio of 0.80.
        const double mb = static_cast<double>(bytes) / (1 << 20);
        std::printf("%s %lld MiB: TclTlsNetworkStream %.0f MiB/s, OpenSSL direct %.0f MiB/s, "
                    "ratio %.2f\n",
                    tls13 ? "TLS 1.3" : "TLS 1.2", static_cast<long long>(mib), mb / ours,
                    mb / direct, direct / ours);
    }
    std::system((std::string("rm -rf ") + dir).c_str());
    return 0;
}
