// TLS through the platform provider against real servers on loopback, with
// certificates made for the run: versions, the last flight of TLS 1.3, the
// certificate check with its ignore flags, and a real error after a failed
// handshake.
#include "FaultServer.h"
#include "NginxProcess.h"
#include "PeerProcess.h"
#include "Privileged.h"
#include "PumpSupport.h"
#include "SocketErrors.h"

#include "clSocketUtils.h"
#include "clTlsSocket.h"

#include "RtlStream.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using testing_support::RunCommand;
using testing_support::TempDir;

namespace {

// A CA, and server certificates issued by it or by themselves, made with the
// openssl command for this run. The CA is the only trusted root meanwhile.
class TestPki {
public:
    TestPki() {
        Run("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes"
            " -keyout ca.key -out ca.pem -subj '/CN=Panel Test CA' -days 2"
            " -addext basicConstraints=critical,CA:TRUE"
            " -addext keyUsage=critical,keyCertSign,cRLSign");
        Issue("good", "DNS:localhost,IP:127.0.0.1", "serverAuth");
        Issue("wronghost", "DNS:other.example", "serverAuth");
        Issue("clientonly", "DNS:localhost", "clientAuth");
        Issue("expired", "DNS:localhost", "serverAuth", "-days -1");
        Run("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes"
            " -keyout otherca.key -out otherca.pem -subj '/CN=Other CA' -days 2"
            " -addext basicConstraints=critical,CA:TRUE"
            " -addext keyUsage=critical,keyCertSign,cRLSign");
        Issue("fromotherca", "DNS:localhost", "serverAuth", "-days 2", "otherca");
        Run("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes"
            " -keyout selfsigned.key -out selfsigned.pem -subj /CN=localhost -days 2"
            " -addext subjectAltName=DNS:localhost");
        Issue("revoked", "DNS:localhost", "serverAuth");
        BreakSignature("good", "badsignature");
        // The CA's revocation list names "revoked"; the trusted file holds
        // the CA's certificate and that list.
        testing_support::WriteFileBytes(FDir.File("ca.cnf"),
                                        "[ca]\ndefault_ca=own\n[own]\ndatabase=index.txt\n"
                                        "crlnumber=crlnumber\ndefault_md=sha256\n"
                                        "default_crl_days=2\n");
        testing_support::WriteFileBytes(FDir.File("index.txt"), "");
        testing_support::WriteFileBytes(FDir.File("crlnumber"), "01\n");
        Run("openssl ca -config ca.cnf -cert ca.pem -keyfile ca.key -revoke revoked.pem");
        Run("openssl ca -config ca.cnf -cert ca.pem -keyfile ca.key -gencrl -out ca.crl");
        Run("cat ca.pem ca.crl > trusted.pem");
        const char* previous = std::getenv("SSL_CERT_FILE");
        if (previous) FPrevious = previous;
        FHadPrevious = previous != nullptr;
        setenv("SSL_CERT_FILE", FDir.File("trusted.pem").c_str(), 1);
    }
    ~TestPki() {
        if (FHadPrevious)
            setenv("SSL_CERT_FILE", FPrevious.c_str(), 1);
        else
            unsetenv("SSL_CERT_FILE");
    }
    std::string Cert(const std::string& name) const { return FDir.File(name + ".pem"); }
    std::string Key(const std::string& name) const { return FDir.File(name + ".key"); }

private:
    // A copy of a certificate whose signature's last byte is changed, with
    // the same key.
    void BreakSignature(const std::string& from, const std::string& name) {
        Run("openssl x509 -in " + from + ".pem -outform DER -out " + name + ".der");
        std::string der = testing_support::ReadFileBytes(FDir.File(name + ".der"));
        ASSERT_FALSE(der.empty());
        der.back() = static_cast<char>(der.back() ^ 0x01);
        testing_support::WriteFileBytes(FDir.File(name + ".der"), der);
        Run("openssl x509 -inform DER -in " + name + ".der -out " + name + ".pem");
        Run("cp " + from + ".key " + name + ".key");
    }
    void Run(const std::string& command) {
        int status = 0;
        RunCommand("cd '" + FDir.Path() + "' && " + command + " 2>&1", &status);
        ASSERT_EQ(status, 0) << command;
    }
    void Issue(const std::string& name, const std::string& san, const std::string& usage,
               const std::string& validity = "-days 2", const std::string& ca = "ca") {
        testing_support::WriteFileBytes(FDir.File(name + ".ext"),
                                        "subjectAltName=" + san + "\nextendedKeyUsage=" + usage +
                                            "\n");
        Run("openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout " + name +
            ".key -out " + name + ".csr -subj /CN=localhost");
        Run("openssl x509 -req -in " + name + ".csr -CA " + ca + ".pem -CAkey " + ca +
            ".key -CAcreateserial -out " + name + ".pem " + validity + " -extfile " + name +
            ".ext");
    }

    TempDir FDir;
    std::string FPrevious;
    bool FHadPrevious = false;
};

// openssl s_server answering an HTTP GET with its status page, which names
// the protocol version of the session; no session tickets, so a TLS 1.3
// client hears nothing from the server after its own last flight.
class OpenSslServer {
public:
    OpenSslServer(const TestPki& pki, const std::string& certificate,
                  std::vector<std::string> options)
        : FPort(FreeLoopbackPort()) {
        std::vector<std::string> argv = {"/usr/bin/openssl",
                                         "s_server",
                                         "-accept",
                                         "127.0.0.1:" + std::to_string(FPort),
                                         "-cert",
                                         pki.Cert(certificate),
                                         "-key",
                                         pki.Key(certificate),
                                         "-num_tickets",
                                         "0",
                                         "-www",
                                         "-quiet"};
        argv.insert(argv.end(), options.begin(), options.end());
        FProcess = std::make_unique<PeerProcess>(argv);
        EXPECT_TRUE(FProcess->WaitForTcp(FPort)) << "s_server did not start";
    }
    int Port() const { return FPort; }

private:
    int FPort;
    std::unique_ptr<PeerProcess> FProcess;
};

// openssl s_server in its interactive mode: what the test types on its input
// goes to the client ("r" asks for a new handshake), and what the client
// sends shows on its output.
class InteractiveServer {
public:
    InteractiveServer(const TestPki& pki, const std::string& version) : FPort(FreeLoopbackPort()) {
        int input[2];
        if (pipe(input) != 0) return;
        const std::string out = FDir.File("out.txt");
        const std::string port = "127.0.0.1:" + std::to_string(FPort);
        const std::string cert = pki.Cert("good");
        const std::string key = pki.Key("good");
        FPid = fork();
        if (FPid == 0) {
            setpgid(0, 0);
            dup2(input[0], 0);
            const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(fd, 1);
            dup2(fd, 2);
            close(input[1]);
            execl("/usr/bin/openssl", "openssl", "s_server", "-accept", port.c_str(), "-cert",
                  cert.c_str(), "-key", key.c_str(), "-num_tickets", "0", "-msg", version.c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        close(input[0]);
        FInput = input[1];
        EXPECT_TRUE(WaitFor("ACCEPT")) << Output();
    }
    ~InteractiveServer() {
        if (FInput >= 0) close(FInput);
        if (FPid > 0) {
            kill(-FPid, SIGTERM);
            waitpid(FPid, nullptr, 0);
        }
    }
    int Port() const { return FPort; }
    void Type(const std::string& line) {
        ASSERT_EQ(write(FInput, line.data(), line.size()), static_cast<ssize_t>(line.size()));
    }
    // The end of the input ends the session with a close alert.
    void EndInput() {
        if (FInput >= 0) close(FInput);
        FInput = -1;
    }
    std::string Output() const { return testing_support::ReadFileBytes(FDir.File("out.txt")); }
    // Waits (in steps of 20 ms, at most 5 s) until the output holds `text`
    // `times` times. Handshake messages show as "<<< ..." lines (-msg).
    bool WaitFor(const std::string& text, int times = 1) const {
        for (int i = 0; i < 250; ++i) {
            const std::string out = Output();
            int seen = 0;
            for (std::size_t at = out.find(text); at != std::string::npos;
                 at = out.find(text, at + 1))
                ++seen;
            if (seen >= times) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

private:
    TempDir FDir;
    int FPort;
    int FPid = -1;
    int FInput = -1;
};

// nginx with TLS on loopback, offering one protocol version and naming the
// version of each session in its answer.
class Nginx {
public:
    Nginx(const TestPki& pki, const std::string& protocol)
        : FPort(FreeLoopbackPort()),
          FNginx(" server {\n  listen 127.0.0.1:" + std::to_string(FPort) +
                     " ssl;\n  ssl_certificate " + pki.Cert("good") + ";\n  ssl_certificate_key " +
                     pki.Key("good") + ";\n  ssl_protocols " + protocol +
                     ";\n  location / { return 200 \"served $ssl_protocol\\n\"; }\n }\n",
                 FPort) {}
    int Port() const { return FPort; }

private:
    int FPort;
    NginxProcess FNginx;
};

std::unique_ptr<TclTcpClientConnection> Client(TclTlsFlags flags,
                                               TclCertificateVerifyFlags ignore = 0,
                                               const String& target = u"localhost") {
    auto stream = std::make_unique<TclTlsNetworkStream>();
    stream->SetTargetName(target);
    stream->SetTLSFlags(flags);
    stream->SetCertificateFlags(ignore);
    auto c = std::make_unique<TclTcpClientConnection>();
    c->SetNetworkStream(std::move(stream));
    c->SetTimeOut(5000);
    return c;
}

std::string Get(TclTcpClientConnection& c, int port) {
    c.Open(u"127.0.0.1", port);
    c.WriteString(u"GET / HTTP/1.0\r\n\r\n");
    c.FIsReadUntilClose = true;
    TBytesStream data;
    c.ReadData(&data);
    const TBytes b = data.DataBytes();
    return std::string(b.begin(), b.end());
}

constexpr TclTlsFlags kTls12 = TlsFlag(tfUseTLS12);
constexpr TclTlsFlags kTls13 = TlsFlag(tfUseTLS13);

} // namespace

// Each version the flags allow is negotiated with a server that offers only
// that one; the old versions need the lowest security level on both sides.
// SSL 2.0 and 3.0 in the flags are ignored, not offered.
TEST(Tls, NegotiatesEachVersionAndCarriesData) {
    TestPki pki;
    struct Case {
        const char* ServerOption;
        TclTlsFlags Flags;
        const char* Protocol;
    };
    const Case cases[] = {
        {"-tls1_3", kTls12 | kTls13, "TLSv1.3"},
        {"-tls1_2", DefaultTlsFlags, "TLSv1.2"},
        {"-tls1_2", TlsFlag(tfUseSSL2) | TlsFlag(tfUseSSL3) | kTls12, "TLSv1.2"},
        {"-tls1_1", TlsFlag(tfUseTLS11) | kTls12, "TLSv1.1"},
        {"-tls1", TlsFlag(tfUseTLS), "TLSv1"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.ServerOption);
        OpenSslServer server(pki, "good", {k.ServerOption, "-cipher", "DEFAULT:@SECLEVEL=0"});
        auto c = Client(k.Flags);
        const std::string page = Get(*c, server.Port());
        EXPECT_EQ(page.rfind("HTTP/1.0 200 ok", 0), 0u) << page.substr(0, 200);
        EXPECT_NE(page.find(std::string("Protocol  : ") + k.Protocol + "\n"), std::string::npos);
        auto* stream = static_cast<TclTlsNetworkStream*>(c->NetworkStream());
        EXPECT_TRUE(stream->PeerVerified());
    }
}

// nginx answers with a length and closes after its close alert.
TEST(Tls, NginxServesBothVersions) {
    TestPki pki;
    for (const char* protocol : {"TLSv1.2", "TLSv1.3"}) {
        SCOPED_TRACE(protocol);
        Nginx server(pki, protocol);
        auto c = Client(kTls12 | kTls13);
        const std::string answer = Get(*c, server.Port());
        EXPECT_EQ(answer.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << answer;
        EXPECT_NE(answer.find(std::string("\r\n\r\nserved ") + protocol + "\n"), std::string::npos)
            << answer;
    }
}

// The certificate check: each bad certificate is rejected with its code and
// text before any data moves, and accepted when its error is ignored. The
// revoked one is named by the CA's revocation list in the trusted file.
TEST(Tls, BadCertificatesAreRejectedUnlessIgnored) {
    TestPki pki;
    struct Case {
        const char* Certificate;
        std::uint32_t Code;
        TclCertificateVerifyFlags Ignore;
        const char16_t* Text;
    };
    const Case cases[] = {
        {"wronghost", 0x800B010F, cfIgnoreCommonNameInvalid,
         u"The certificate's CN name does not match the passed value"},
        {"selfsigned", 0x800B0109, cfIgnoreUnknownAuthority,
         u"A certificate chain processed correctly, but terminated in a root certificate which "
         u"is not trusted by the trust provider"},
        {"clientonly", 0x800B0110, cfIgnoreWrongUsage,
         u"The certificate is not valid for the requested usage"},
        {"expired", 0x800B0101, cfIgnoreDateInvalid,
         u"A required certificate is not within its validity period when verifying against the "
         u"current system clock or the timestamp in the signed file"},
        {"fromotherca", 0x800B0109, cfIgnoreUnknownAuthority,
         u"A certificate chain processed correctly, but terminated in a root certificate which "
         u"is not trusted by the trust provider"},
        {"revoked", 0x800B010C, cfIgnoreRevocation,
         u"A certificate was explicitly revoked by its issuer"},
        // No flag ignores a broken signature: every one of them still refuses it.
        {"badsignature", 0x80096004, 0, u"The signature of the certificate cannot be verified"},
    };
    constexpr TclCertificateVerifyFlags kAll = cfIgnoreRevocation | cfIgnoreUnknownAuthority |
                                               cfIgnoreWrongUsage | cfIgnoreCommonNameInvalid |
                                               cfIgnoreDateInvalid;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Certificate);
        OpenSslServer server(pki, k.Certificate, {"-tls1_2"});
        auto rejected = Client(DefaultTlsFlags);
        try {
            rejected->Open(u"127.0.0.1", server.Port());
            ADD_FAILURE() << "accepted";
        } catch (const EclSocketError& e) {
            EXPECT_EQ(static_cast<std::uint32_t>(e.ErrorCode()), k.Code);
            EXPECT_EQ(e.Message(), k.Text);
        }
        rejected.reset();
        if (k.Ignore) {
            auto accepted = Client(DefaultTlsFlags, k.Ignore);
            EXPECT_EQ(Get(*accepted, server.Port()).rfind("HTTP/1.0 200 ok", 0), 0u);
        } else {
            auto still = Client(DefaultTlsFlags, kAll);
            try {
                still->Open(u"127.0.0.1", server.Port());
                ADD_FAILURE() << "accepted with every flag";
            } catch (const EclSocketError& e) {
                EXPECT_EQ(static_cast<std::uint32_t>(e.ErrorCode()), k.Code);
            }
        }
    }
}

// An address as the target name is checked against the certificate's
// address entry, and a handler may overrule the check either way.
TEST(Tls, AddressTargetsAndTheVerifyHandler) {
    TestPki pki;
    OpenSslServer server(pki, "good", {"-tls1_3"});
    auto byAddress = Client(kTls13, 0, u"127.0.0.1");
    EXPECT_EQ(Get(*byAddress, server.Port()).rfind("HTTP/1.0 200 ok", 0), 0u);

    auto refused = Client(kTls13);
    String seenIssuer;
    static_cast<TclTlsNetworkStream*>(refused->NetworkStream())->FOnVerifyPeer =
        [&](TclTlsNetworkStream*, TclCertificate* certificate, const String&, std::int32_t,
            bool& verified) {
            seenIssuer = certificate->IssuedBy();
            EXPECT_TRUE(verified);
            verified = false;
        };
    EXPECT_THROW(refused->Open(u"127.0.0.1", server.Port()), EclSocketError);
    EXPECT_EQ(seenIssuer, u"Panel Test CA");
}

// The server name goes out for host names only: this server shows its
// good certificate to a client that names localhost, and one for another
// host to a client that sends no name.
TEST(Tls, ServerNameIsSentForHostNamesOnly) {
    TestPki pki;
    OpenSslServer server(pki, "wronghost",
                         {"-tls1_3", "-servername", "localhost", "-cert2", pki.Cert("good"),
                          "-key2", pki.Key("good")});
    auto named = Client(kTls13);
    EXPECT_EQ(Get(*named, server.Port()).rfind("HTTP/1.0 200 ok", 0), 0u);
    for (const String& target : {String(u"127.0.0.1"), TclTlsNetworkStream().GetTargetName()}) {
        auto unnamed = Client(kTls13, 0, target);
        try {
            unnamed->Open(u"127.0.0.1", server.Port());
            ADD_FAILURE() << "the name went out";
        } catch (const EclSocketError& e) {
            EXPECT_EQ(static_cast<std::uint32_t>(e.ErrorCode()), 0x800B010Fu);
        }
    }
}

// When the versions do not meet, the provider's own error comes out of Open,
// whether the server sends the alert or the client does — not a time-out and
// not a closed connection.
TEST(Tls, FailedHandshakeRaisesTheProviderError) {
    TestPki pki;
    {
        OpenSslServer server(pki, "good", {"-tls1_3"});
        auto c = Client(DefaultTlsFlags);
        try {
            c->Open(u"127.0.0.1", server.Port());
            ADD_FAILURE() << "handshake succeeded";
        } catch (const EclSSPIError& e) {
            EXPECT_EQ(static_cast<std::uint32_t>(e.ErrorCode()), 0x80090331u);
        }
    }
    {
        OpenSslServer server(pki, "good", {"-tls1_2"});
        auto c = Client(kTls13);
        try {
            c->Open(u"127.0.0.1", server.Port());
            ADD_FAILURE() << "handshake succeeded";
        } catch (const EclSSPIError& e) {
            EXPECT_EQ(static_cast<std::uint32_t>(e.ErrorCode()), 0x80090331u);
        }
    }
}

// A server that takes the client's hello and never answers: a quit request
// ends the handshake wait at once, not at the time-out.
TEST(Tls, AQuitRequestEndsTheHandshakeWait) {
    const FaultServer::Step readUntilClose = [](int fd, std::string&) {
        char buffer[512];
        pollfd p{fd, POLLIN, 0};
        while (::poll(&p, 1, 10000) == 1 && ::recv(fd, buffer, sizeof buffer, 0) > 0) {
        }
    };
    FaultServer server({readUntilClose});
    auto c = Client(DefaultTlsFlags);
    c->SetTimeOut(20000);
    testing_support::PostQuitAfter(30);
    EXPECT_EQ(testing_support::SocketErrorCode([&] { c->Open(u"127.0.0.1", server.Port()); }),
              QuitRequestedCode);
    EXPECT_TRUE(testing_support::TakeQuitMessage());
    c->Close(false);
}

// A server answer the client cannot parse is refused with an alert from the
// client; the provider's error is raised even though the server closes
// without a word.
TEST(Tls, AMalformedServerAnswerRaisesTheProviderError) {
    FaultServer server({FaultServer::Send(std::string("\x16\x03\x03\x00\x04\x02\x00\x00\x00", 9)),
                        FaultServer::Stall(200)});
    auto c = Client(DefaultTlsFlags);
    try {
        c->Open(u"127.0.0.1", server.Port());
        ADD_FAILURE() << "handshake succeeded";
    } catch (const EclSSPIError& e) {
        EXPECT_EQ(static_cast<std::uint32_t>(e.ErrorCode()), 0x80090308u);
        EXPECT_EQ(e.Message(), u"The token supplied to the function is invalid");
    }
}

// A server that asks for a client certificate gets the one the handler
// gives, in both versions; the handler is asked once per handshake. s_server
// shows the certificate it received on its status page.
TEST(Tls, ClientCertificateFromTheHandler) {
    TestPki pki;
    PCCERT_CONTEXT context =
        CertCreateContextFromPemFiles(pki.Cert("clientonly"), pki.Key("clientonly"));
    ASSERT_NE(context, nullptr);
    TclCertificate mine(context);
    CertFreeCertificateContext(context);
    for (const char* version : {"-tls1_2", "-tls1_3"}) {
        SCOPED_TRACE(version);
        OpenSslServer server(pki, "good", {version, "-Verify", "1", "-CAfile", pki.Cert("ca")});
        auto c = Client(kTls12 | kTls13);
        int asked = 0;
        static_cast<TclTlsNetworkStream*>(c->NetworkStream())->FOnGetCertificate =
            [&](TclTlsNetworkStream*, TclCertificate*& certificate, TclCertificateList* extra,
                bool& handled) {
                ++asked;
                EXPECT_EQ(certificate, nullptr);
                EXPECT_NE(extra, nullptr);
                certificate = &mine;
                handled = true;
            };
        const std::string page = Get(*c, server.Port());
        EXPECT_EQ(page.rfind("HTTP/1.0 200 ok", 0), 0u) << page.substr(0, 300);
        EXPECT_NE(page.find("Client certificate"), std::string::npos) << page;
        EXPECT_EQ(asked, 1);
    }
}

// Without a certificate to give, the handshake goes on without one: a server
// that only asks (-verify) serves, one that insists (-Verify) refuses, and
// the refusal is the provider's error, not a time-out.
TEST(Tls, NoClientCertificateToGive) {
    TestPki pki;
    for (const char* version : {"-tls1_2", "-tls1_3"}) {
        SCOPED_TRACE(version);
        {
            OpenSslServer server(pki, "good", {version, "-verify", "1", "-CAfile", pki.Cert("ca")});
            auto c = Client(kTls12 | kTls13);
            int asked = 0;
            static_cast<TclTlsNetworkStream*>(c->NetworkStream())->FOnGetCertificate =
                [&](TclTlsNetworkStream*, TclCertificate*&, TclCertificateList*, bool&) {
                    ++asked;
                };
            EXPECT_EQ(Get(*c, server.Port()).rfind("HTTP/1.0 200 ok", 0), 0u);
            EXPECT_EQ(asked, 1);
        }
        {
            OpenSslServer server(pki, "good", {version, "-Verify", "1", "-CAfile", pki.Cert("ca")});
            auto c = Client(kTls12 | kTls13);
            try {
                Get(*c, server.Port());
                ADD_FAILURE() << "served without a client certificate";
            } catch (const EclSSPIError& e) {
                // The server's alert: the handshake failed.
                EXPECT_LT(e.ErrorCode(), 0);
            }
        }
    }
}

// gnutls-serv, a TLS stack of its own, listens on every address and cannot be
// held to loopback; it runs in a network namespace that has nothing else,
// with the client beside it.
TEST(Tls, GnutlsServerInANetworkNamespaceOfItsOwn) {
    IP_REQUIRE_ROOT();
    TestPki pki;
    const int code = testing_support::RunInChild(
        [&] {
            if (unshare(CLONE_NEWNET) != 0) return 10;
            if (std::system("ip link set lo up") != 0) return 11;
            int failures = 0;
            for (const std::string version : {"TLS1.2", "TLS1.3"}) {
                PeerProcess server({"/usr/bin/gnutls-serv", "--http", "--x509certfile",
                                    pki.Cert("good"), "--x509keyfile", pki.Key("good"), "-p",
                                    "4433", "--priority", "NORMAL:-VERS-ALL:+VERS-" + version});
                if (!server.WaitForTcp(4433)) return 12;
                try {
                    auto c = Client(kTls12 | kTls13);
                    const std::string page = Get(*c, 4433);
                    if (page.rfind("HTTP/1.0 200 OK", 0) != 0) ++failures;
                    if (page.find("Protocol version:</TD><TD>" + version) == std::string::npos)
                        ++failures;
                } catch (const Exception&) {
                    failures += 2;
                }
            }
            return failures;
        },
        60);
    EXPECT_EQ(code, 0);
}

// The server asks for a new handshake in the middle of a TLS 1.2 session.
// The client's write that goes out while the request is on its way arrives,
// the client renegotiates when it reads the request, checks the server's
// certificate again, and data moves both ways afterwards.
TEST(Tls, RenegotiationAskedByTheServer) {
    TestPki pki;
    InteractiveServer server(pki, "-tls1_2");
    auto c = Client(kTls12);
    auto* stream = static_cast<TclTlsNetworkStream*>(c->NetworkStream());
    int checks = 0;
    stream->FOnVerifyPeer = [&](TclTlsNetworkStream*, TclCertificate*, const String&, std::int32_t,
                                bool&) { ++checks; };
    c->Open(u"127.0.0.1", server.Port());
    c->WriteString(u"before\n");
    ASSERT_TRUE(server.WaitFor("before\n"));
    server.Type("r\n");
    // The server now waits for the client's hello, which comes only once the
    // client reads the request; first the client writes.
    ASSERT_TRUE(server.WaitFor("HelloRequest")) << server.Output();
    c->WriteString(u"pending\n");
    // The server's line goes once the new handshake is done (the client's
    // second Finished).
    const std::string kClientFinished = "<<< TLS 1.2, Handshake [length 0010], Finished";
    std::thread reply([&] {
        if (server.WaitFor(kClientFinished, 2)) server.Type("from the server\n");
    });
    std::string got;
    try {
        for (int i = 0; i < 20 && got.find("from the server\n") == std::string::npos; ++i) {
            TBytesStream data;
            c->ReadData(&data);
            const TBytes b = data.DataBytes();
            got.append(b.begin(), b.end());
        }
    } catch (const Exception& e) {
        ADD_FAILURE() << StringToUtf8(e.Message()) << "\n" << server.Output();
    }
    reply.join();
    EXPECT_EQ(got, "from the server\n");
    c->WriteString(u"after\n");
    ASSERT_TRUE(server.WaitFor("after\n")) << server.Output();
    const std::string heard = server.Output();
    EXPECT_LT(heard.find("before\n"), heard.find("pending\n"));
    EXPECT_LT(heard.find("pending\n"), heard.find("after\n"));
    EXPECT_EQ(checks, 2);
    EXPECT_TRUE(stream->PeerVerified());

    // Again while the client reads until the server closes: the client's
    // hello must go out from inside that read, or the server waits for it
    // for ever. The server sends its last line once it has heard the
    // client's Finished of the new handshake.
    std::thread typist([&] {
        server.Type("r\n");
        // The client's third Finished: first handshake, then two new ones.
        if (server.WaitFor(kClientFinished, 3)) server.Type("last\n");
        server.EndInput();
    });
    c->FIsReadUntilClose = true;
    TBytesStream rest;
    try {
        c->ReadData(&rest);
    } catch (const Exception& e) {
        ADD_FAILURE() << StringToUtf8(e.Message());
    }
    typist.join();
    const TBytes b = rest.DataBytes();
    EXPECT_EQ(std::string(b.begin(), b.end()), "last\n");
    EXPECT_EQ(checks, 3);
}
