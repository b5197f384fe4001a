// The TCP client with TLS: the certificate and protocol settings handed to
// every TLS stream it makes, and the choice of when TLS starts — at once
// (implicit), on request over the open plain connection (explicit, StartTls),
// or by port (automatic: plain on the protocol's default port, where the
// protocol upgrades, TLS anywhere else).
#pragma once

#include "clTcpClient.h"
#include "clTlsSocket.h"

#include <functional>

enum TclClientTlsMode { ctNone, ctAutomatic, ctImplicit, ctExplicit };

class TclTcpClientTls;

using TclTcpClientGetCertificateEvent =
    std::function<void(TclTcpClientTls* Sender, TclCertificate*& ACertificate,
                       TclCertificateList* AExtraCerts, bool& Handled)>;
using TclTcpClientVerifyPeerEvent =
    std::function<void(TclTcpClientTls* Sender, TclCertificate* ACertificate,
                       const String& AStatusText, std::int32_t AStatusCode, bool& AVerified)>;

class TclTcpClientTls : public TclTcpClient {
public:
    explicit TclTcpClientTls(TComponent* AOwner = nullptr);
    String ClassName() const override { return u"TclTcpClientTls"; }

    // Upgrades the open plain connection to TLS; a failure closes it.
    virtual void StartTls();
    // StartTls when the mode asks for an upgrade on this port; true if it did.
    bool ExplicitStartTls();

    TclClientTlsMode GetUseTLS() const { return FUseTLS; }
    void SetUseTLS(TclClientTlsMode Value) { AssignUseTLS(Value); }
    TclCertificateVerifyFlags GetCertificateFlags() const { return FCertificateFlags; }
    void SetCertificateFlags(TclCertificateVerifyFlags Value);
    TclTlsFlags GetTLSFlags() const { return FTLSFlags; }
    void SetTLSFlags(TclTlsFlags Value);
    const String& GetSecurityPackage() const { return FSecurityPackage; }
    void SetSecurityPackage(StringView Value);
    bool GetUseStrongCryptoAlgorithms() const { return FUseStrongCryptoAlgorithms; }
    void SetUseStrongCryptoAlgorithms(bool Value);
    bool GetSendRootCertificate() const { return FSendRootCertificate; }
    void SetSendRootCertificate(bool Value);

    TclTcpClientGetCertificateEvent OnGetCertificate;
    TclTcpClientVerifyPeerEvent OnVerifyServer;

protected:
    virtual void AssignUseTLS(TclClientTlsMode Value);
    std::unique_ptr<TclNetworkStream> CreateNetworkStream() override;
    std::unique_ptr<TclTlsNetworkStream> CreateTlsStream();

    virtual void DoGetCertificate(TclCertificate*& ACertificate, TclCertificateList* AExtraCerts,
                                  bool& Handled);
    virtual void DoVerifyServer(TclCertificate* ACertificate, const String& AStatusText,
                                std::int32_t AStatusCode, bool& AVerified);

private:
    TclClientTlsMode FUseTLS = ctNone;
    TclCertificateVerifyFlags FCertificateFlags = 0;
    TclTlsFlags FTLSFlags = DefaultTlsFlags;
    String FSecurityPackage;
    bool FUseStrongCryptoAlgorithms = false;
    bool FSendRootCertificate = false;
};
