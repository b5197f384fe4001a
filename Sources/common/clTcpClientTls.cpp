/*
 * Adds TLS to the client: the setters store TLS options, CreateNetworkStream decides from the mode
 * and the port whether the connection starts on a TLS stream, and StartTls installs a TLS stream
 * on the current connection for an upgrade. CreateTlsStream copies the current options and the
 * server name into each new stream and routes its certificate callbacks to the OnGetCertificate
 * and OnVerifyServer events, so options changed later affect only streams created afterwards.
 */
#include "clTcpClientTls.h"

TclTcpClientTls::TclTcpClientTls(TComponent* AOwner) : TclTcpClient(AOwner) {}

void TclTcpClientTls::AssignUseTLS(TclClientTlsMode Value) {
    Change(FUseTLS, Value);
}

void TclTcpClientTls::SetCertificateFlags(TclCertificateVerifyFlags Value) {
    Change(FCertificateFlags, Value);
}

void TclTcpClientTls::SetTLSFlags(TclTlsFlags Value) {
    Change(FTLSFlags, Value);
}

void TclTcpClientTls::SetSecurityPackage(StringView Value) {
    Change(FSecurityPackage, Value);
}

void TclTcpClientTls::SetUseStrongCryptoAlgorithms(bool Value) {
    Change(FUseStrongCryptoAlgorithms, Value);
}

void TclTcpClientTls::SetSendRootCertificate(bool Value) {
    Change(FSendRootCertificate, Value);
}

std::unique_ptr<TclNetworkStream> TclTcpClientTls::CreateNetworkStream() {
    // ctImplicit always starts with TLS; ctAutomatic does so only off the default port, e.g. with
    // DefaultPort 100 a port of 200 gives a TLS stream while port 100 gives a plain one that
    // ExplicitStartTls can upgrade.
    const bool tls =
        FUseTLS == ctImplicit || (FUseTLS == ctAutomatic && GetPort() != DefaultPort());
    if (tls) return CreateTlsStream();
    return TclTcpClient::CreateNetworkStream();
}

std::unique_ptr<TclTlsNetworkStream> TclTcpClientTls::CreateTlsStream() {
    auto stream = std::make_unique<TclTlsNetworkStream>();
    stream->SetCertificateFlags(FCertificateFlags);
    stream->SetTLSFlags(FTLSFlags);
    stream->SetSendRootCertificate(FSendRootCertificate);
    stream->SetUseStrongCryptoAlgorithms(FUseStrongCryptoAlgorithms);
    // The name checked against the server's certificate.
    stream->SetTargetName(GetServer());
    stream->SetSecurityPackage(FSecurityPackage);
    // Both callbacks capture this, so a stream created here must not outlive the client.
    stream->FOnGetCertificate = [this](TclTlsNetworkStream*, TclCertificate*& ACertificate,
                                       TclCertificateList* AExtraCerts, bool& Handled) {
        DoGetCertificate(ACertificate, AExtraCerts, Handled);
    };
    stream->FOnVerifyPeer = [this](TclTlsNetworkStream*, TclCertificate* ACertificate,
                                   const String& AStatusText, std::int32_t AStatusCode,
                                   bool& AVerified) {
        DoVerifyServer(ACertificate, AStatusText, AStatusCode, AVerified);
    };
    return stream;
}

void TclTcpClientTls::StartTls() {
    // A client in ctNone mode is switched to explicit mode before the upgrade.
    if (FUseTLS == ctNone) SetUseTLS(ctExplicit);
    try {
        TclTcpClientConnection* connection = CurrentConnection();
        connection->SetNetworkStream(CreateTlsStream());
        // OpenSession runs the new TLS stream's session set-up over the connection that is already
        // open.
        connection->OpenSession();
    } catch (...) {
        // A failed upgrade closes the whole connection, firing OnClose if it was active; socket
        // errors from Close are dropped so the upgrade's own error propagates.
        CleanUpAfterFailure([this] { Close(); });
        throw;
    }
}

bool TclTcpClientTls::ExplicitStartTls() {
    // Upgrades exactly in the cases where CreateNetworkStream left the stream plain under a
    // TLS-capable mode: explicit mode, or automatic mode on the default port.
    if (FUseTLS == ctExplicit || (FUseTLS == ctAutomatic && GetPort() == DefaultPort())) {
        StartTls();
        return true;
    }
    return false;
}

void TclTcpClientTls::DoGetCertificate(TclCertificate*& ACertificate,
                                       TclCertificateList* AExtraCerts, bool& Handled) {
    if (OnGetCertificate) OnGetCertificate(this, ACertificate, AExtraCerts, Handled);
}

void TclTcpClientTls::DoVerifyServer(TclCertificate* ACertificate, const String& AStatusText,
                                     std::int32_t AStatusCode, bool& AVerified) {
    if (OnVerifyServer) OnVerifyServer(this, ACertificate, AStatusText, AStatusCode, AVerified);
}
