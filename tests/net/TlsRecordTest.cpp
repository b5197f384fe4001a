// The client handshake loop and record reader against an OpenSSL server in
// this process, on memory buffers: whatever the sizes in which the server's
// bytes arrive, the handshake completes and every byte of application data
// comes out once, in order.
#include "clSspiTls.h"

#include "RtlStream.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <memory>
#include <string>

using testing_support::RunCommand;
using testing_support::TempDir;

namespace {

std::string Content(TMemoryStream& s) {
    return std::string(reinterpret_cast<const char*>(s.Memory()),
                       static_cast<std::size_t>(s.GetSize()));
}

void SetContent(TMemoryStream& s, const std::string& bytes) {
    s.Clear();
    s.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    s.SetPosition(0);
}

// The server: one OpenSSL session whose records go through strings.
class Server {
public:
    Server(const std::string& cert, const std::string& key, int version) {
        FCtx = SSL_CTX_new(TLS_server_method());
        SSL_CTX_use_certificate_file(FCtx, cert.c_str(), SSL_FILETYPE_PEM);
        SSL_CTX_use_PrivateKey_file(FCtx, key.c_str(), SSL_FILETYPE_PEM);
        SSL_CTX_set_min_proto_version(FCtx, version);
        SSL_CTX_set_max_proto_version(FCtx, version);
        SSL_CTX_set_num_tickets(FCtx, 0);
        FSsl = SSL_new(FCtx);
        FIn = BIO_new(BIO_s_mem());
        FOut = BIO_new(BIO_s_mem());
        SSL_set_bio(FSsl, FIn, FOut);
        SSL_set_accept_state(FSsl);
    }
    ~Server() {
        SSL_free(FSsl);
        SSL_CTX_free(FCtx);
    }
    // Takes the client's bytes and answers them.
    void Receive(const std::string& bytes) {
        if (!bytes.empty()) BIO_write(FIn, bytes.data(), static_cast<int>(bytes.size()));
        if (!SSL_is_init_finished(FSsl)) {
            SSL_do_handshake(FSsl);
            return;
        }
        char buffer[4096];
        int n;
        while ((n = SSL_read(FSsl, buffer, sizeof buffer)) > 0)
            FReceived.append(buffer, static_cast<std::size_t>(n));
    }
    bool Ready() const { return SSL_is_init_finished(FSsl); }
    void Send(const std::string& text) {
        SSL_write(FSsl, text.data(), static_cast<int>(text.size()));
    }
    void CloseNotify() { SSL_shutdown(FSsl); }
    void Renegotiate() {
        SSL_renegotiate(FSsl);
        SSL_do_handshake(FSsl);
    }
    void AskForKeyUpdate() { SSL_key_update(FSsl, SSL_KEY_UPDATE_REQUESTED); }
    bool HeardCloseNotify() const { return SSL_get_shutdown(FSsl) & SSL_RECEIVED_SHUTDOWN; }
    std::string Output() {
        std::string bytes(BIO_ctrl_pending(FOut), '\0');
        if (!bytes.empty()) BIO_read(FOut, bytes.data(), static_cast<int>(bytes.size()));
        return bytes;
    }
    const std::string& Received() const { return FReceived; }

private:
    SSL_CTX* FCtx;
    SSL* FSsl;
    BIO* FIn;
    BIO* FOut;
    std::string FReceived;
};

// The client side as the TLS stream drives it: received bytes join what is
// still unused, tokens go back to the server, and after the handshake the
// records are decrypted.
class Client {
public:
    Client() {
        FSspi.FTargetName = u"localhost";
        FSspi.FTLSFlags = TlsFlag(tfUseTLS12) | TlsFlag(tfUseTLS13);
        FSspi.FCertificateFlags = cfIgnoreUnknownAuthority;
    }
    std::string Start() {
        FSspi.GenContext(&FBuffer, &FCertificates, false);
        const std::string hello = Content(FBuffer);
        FBuffer.Clear();
        return hello;
    }
    // Returns what must go to the server.
    std::string Deliver(const std::string& bytes) {
        const std::int64_t position = FBuffer.GetPosition();
        FBuffer.Seek(0, TSeekOrigin::soEnd);
        FBuffer.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
        FBuffer.SetPosition(position);
        std::string toServer;
        for (;;) {
            while (!FEstablished) {
                const TclSspiReturnCode r = FSspi.GenContext(&FBuffer, &FCertificates, false);
                if (r == rcAuthContinueNeeded) {
                    toServer += Content(FBuffer);
                    FPendingError = FSspi.TakePendingError();
                    const std::vector<std::uint8_t> pending = FSspi.TakePendingInput();
                    SetContent(FBuffer, std::string(pending.begin(), pending.end()));
                    FEstablished = FSspi.HandshakeComplete();
                    if (!FEstablished && pending.empty()) return toServer;
                } else if (r == rcAuthMoreDataNeeded) {
                    return toServer;
                } else {
                    FEstablished = true;
                }
            }
            if (FBuffer.GetPosition() >= FBuffer.GetSize()) return toServer;
            FResult = FSspi.Decrypt(&FBuffer, &FPlain, &FBuffer);
            if (FResult != rcReAuthNeeded) return toServer;
            FEstablished = false;
            ++FRenegotiations;
        }
    }
    std::string Encrypt(const std::string& text) {
        TMemoryStream source;
        SetContent(source, text);
        TMemoryStream records;
        FSspi.Encrypt(&source, &records, static_cast<int>(text.size()));
        return Content(records);
    }
    std::string EndSession() {
        TMemoryStream alert;
        EXPECT_EQ(FSspi.EndSession(&alert), rcCompleteNeeded);
        return Content(alert);
    }
    bool Established() const { return FEstablished; }
    int Renegotiations() const { return FRenegotiations; }
    SECURITY_STATUS PendingError() const { return FPendingError; }
    bool Certified() const { return FSspi.Certified(); }
    TclSspiReturnCode Result() const { return FResult; }
    std::string Plain() { return Content(FPlain); }

private:
    TclTlsClientSspi FSspi;
    TclCertificateList FCertificates{false};
    TMemoryStream FBuffer;
    TMemoryStream FPlain;
    bool FEstablished = false;
    TclSspiReturnCode FResult = rcOK;
    SECURITY_STATUS FPendingError = SEC_E_OK;
    int FRenegotiations = 0;
};

class TlsRecordTest : public ::testing::Test {
protected:
    void SetUp() override {
        int status = 0;
        RunCommand("cd '" + FDir.Path() +
                       "' && openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1"
                       " -nodes -keyout key.pem -out cert.pem -subj /CN=localhost -days 2"
                       " -addext subjectAltName=DNS:localhost 2>&1",
                   &status);
        ASSERT_EQ(status, 0);
    }
    std::unique_ptr<Server> MakeServer(int version) {
        return std::make_unique<Server>(FDir.File("cert.pem"), FDir.File("key.pem"), version);
    }

    TempDir FDir;
};

// Hands `bytes` to the client in pieces of `piece` bytes, each answer going
// straight back to the server.
void DeliverInPieces(Client& client, Server& server, const std::string& bytes, std::size_t piece) {
    for (std::size_t at = 0; at < bytes.size(); at += piece)
        server.Receive(client.Deliver(bytes.substr(at, piece)));
}

} // namespace

// The server's answer to the client's last flight (TLS 1.2: its Finished)
// arrives together with application data and the close alert; TLS 1.3 ends
// with the client's own Finished, after which the server sends first.
TEST_F(TlsRecordTest, EverySplitOfTheServerBytesGivesTheSameData) {
    const std::string payload = [] {
        std::string s;
        for (int i = 0; s.size() < 40000; ++i)
            s += "line " + std::to_string(i) + "\n";
        return s;
    }();
    for (int version : {TLS1_2_VERSION, TLS1_3_VERSION}) {
        for (std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{5}, std::size_t{333},
                                  std::size_t{1} << 20}) {
            SCOPED_TRACE(testing::Message() << "version " << version << ", pieces of " << piece);
            auto server = MakeServer(version);
            Client client;
            server->Receive(client.Start());
            while (!server->Ready() && !HasFailure()) {
                const std::string flight = server->Output();
                ASSERT_FALSE(flight.empty()) << "handshake stalled";
                DeliverInPieces(client, *server, flight, piece);
            }
            server->Send(payload);
            server->CloseNotify();
            DeliverInPieces(client, *server, server->Output(), piece);
            EXPECT_TRUE(client.Established());
            EXPECT_TRUE(client.Certified());
            EXPECT_EQ(client.Plain(), payload);
            EXPECT_EQ(client.Result(), rcClosingNeeded);
        }
    }
}

// Records the client encrypts are what the server reads, in chunks up to
// the largest record; a record altered on the way is refused, not decrypted.
TEST_F(TlsRecordTest, EncryptsForTheServerAndRefusesAlteredRecords) {
    for (int version : {TLS1_2_VERSION, TLS1_3_VERSION}) {
        SCOPED_TRACE(version);
        auto server = MakeServer(version);
        Client client;
        server->Receive(client.Start());
        for (int flights = 0; !client.Established() && flights < 5; ++flights)
            server->Receive(client.Deliver(server->Output()));
        ASSERT_TRUE(client.Established());
        const std::string big(20000, 'x');
        std::string records = client.Encrypt("ping");
        records += client.Encrypt(big);
        server->Receive(records);
        EXPECT_TRUE(server->Received() == "ping" + big) << server->Received().size();

        server->Send("pong");
        std::string record = server->Output();
        record[record.size() - 3] ^= 0x20;
        EXPECT_THROW(client.Deliver(record), EclSSPIError);
    }
}

// A key update the server asks for is answered ahead of the client's next
// record (were the answer lost, the server could not read that record under
// the client's new keys), and ending the session gives the close alert.
TEST_F(TlsRecordTest, AnswersKeyUpdatesAndEndsWithACloseAlert) {
    auto server = MakeServer(TLS1_3_VERSION);
    Client client;
    server->Receive(client.Start());
    for (int flights = 0; !client.Established() && flights < 5; ++flights)
        server->Receive(client.Deliver(server->Output()));
    ASSERT_TRUE(client.Established());
    server->AskForKeyUpdate();
    server->Send("new keys");
    client.Deliver(server->Output());
    EXPECT_EQ(client.Plain(), "new keys");
    server->Receive(client.Encrypt("answer"));
    server->Send("again");
    client.Deliver(server->Output());
    EXPECT_EQ(server->Received(), "answer");
    EXPECT_EQ(client.Plain(), "new keysagain");

    server->Receive(client.EndSession());
    EXPECT_TRUE(server->HeardCloseNotify());
}

// A server flight altered on the way makes the client answer with an alert,
// and the failure is kept to be raised once that alert is sent, not lost.
TEST_F(TlsRecordTest, AnAlteredFlightIsAnsweredWithAnAlertAndAFailure) {
    auto server = MakeServer(TLS1_3_VERSION);
    Client client;
    server->Receive(client.Start());
    std::string flight = server->Output();
    flight[flight.size() - 10] ^= 0x01;
    const std::string answer = client.Deliver(flight);
    ASSERT_FALSE(answer.empty());
    EXPECT_EQ(answer[0], '\x15'); // an alert record
    EXPECT_LT(client.PendingError(), 0);
    EXPECT_FALSE(client.Established());
}

// A TLS 1.2 server that asks for a new handshake gets one: the client's
// hello goes out, the certificate is checked again, and data flows on.
TEST_F(TlsRecordTest, RenegotiatesWhenTheServerAsks) {
    auto server = MakeServer(TLS1_2_VERSION);
    Client client;
    server->Receive(client.Start());
    for (int flights = 0; !client.Established() && flights < 5; ++flights)
        server->Receive(client.Deliver(server->Output()));
    ASSERT_TRUE(client.Established());
    server->Send("before");
    server->Renegotiate();
    server->Receive(client.Deliver(server->Output()));
    EXPECT_EQ(client.Renegotiations(), 1);
    for (int flights = 0; !client.Established() && flights < 5; ++flights)
        server->Receive(client.Deliver(server->Output()));
    ASSERT_TRUE(client.Established());
    EXPECT_TRUE(client.Certified());
    server->Send("after");
    client.Deliver(server->Output());
    EXPECT_EQ(client.Plain(), "beforeafter");
    server->Receive(client.Encrypt("answer"));
    EXPECT_EQ(server->Received(), "answer");
}

namespace {

std::string Drain(BIO* bio) {
    std::string bytes(BIO_ctrl_pending(bio), '\0');
    if (!bytes.empty()) BIO_read(bio, bytes.data(), static_cast<int>(bytes.size()));
    return bytes;
}

// Server flights OpenSSL's own client (the one s_client runs) waits for
// before its handshake is done, against `server`.
int OpenSslRoundTrips(Server& server) {
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    SSL* ssl = SSL_new(ctx);
    BIO* in = BIO_new(BIO_s_mem());
    BIO* out = BIO_new(BIO_s_mem());
    SSL_set_bio(ssl, in, out);
    SSL_set_connect_state(ssl);
    int trips = 0;
    for (SSL_do_handshake(ssl); !SSL_is_init_finished(ssl) && trips < 10; SSL_do_handshake(ssl)) {
        server.Receive(Drain(out));
        const std::string flight = server.Output();
        BIO_write(in, flight.data(), static_cast<int>(flight.size()));
        ++trips;
    }
    server.Receive(Drain(out));
    SSL_free(ssl);
    SSL_CTX_free(ctx);
    return trips;
}

} // namespace

// The handshake waits for the server no more often than OpenSSL's client:
// once in TLS 1.3 (the client's last flight needs no answer), twice in 1.2.
TEST_F(TlsRecordTest, NoMoreRoundTripsThanOpenSslsClient) {
    for (int version : {TLS1_2_VERSION, TLS1_3_VERSION}) {
        SCOPED_TRACE(version);
        auto theirServer = MakeServer(version);
        const int theirs = OpenSslRoundTrips(*theirServer);
        EXPECT_TRUE(theirServer->Ready());
        auto server = MakeServer(version);
        Client client;
        server->Receive(client.Start());
        int ours = 0;
        while (!client.Established() && ours < 10) {
            server->Receive(client.Deliver(server->Output()));
            ++ours;
        }
        EXPECT_TRUE(server->Ready());
        EXPECT_LE(ours, theirs);
        EXPECT_EQ(ours, version == TLS1_3_VERSION ? 1 : 2);
    }
}
