// The network stream that carries a TLS session: it feeds received bytes to
// the security provider, sends the tokens and records the provider makes,
// hands decrypted bytes to the reader, and checks the server's certificate
// once per session before any application data moves.
//
// Invariants:
// - Received bytes are kept until the provider has used them: an incomplete
//   record waits in FSSPIBuffer for the rest, and bytes that came after a
//   handshake message are handed on, not dropped.
// - Encrypting outgoing data never touches FSSPIBuffer, so a half-received
//   record survives a write.
// - A failed certificate check raises before the stream is reported ready.
#pragma once

#include "clSocket.h"
#include "clSspiTls.h"

#include "RtlStream.h"
#include "RtlSync.h"

#include <functional>
#include <memory>

class TclTlsNetworkStream;

// A memory stream the socket receives into directly: room is reserved at
// the end, filled by the receive, and then taken into the content.
class TclReceiveBuffer : public TMemoryStream {
public:
    // Room for ACount bytes after the content; valid until the next change.
    std::uint8_t* Reserve(std::int64_t ACount);
    // The first ACount bytes of the reserved room become content.
    void Commit(std::int64_t ACount) { FSize += ACount; }
};

using TclGetCertificateEvent =
    std::function<void(TclTlsNetworkStream* Sender, TclCertificate*& ACertificate,
                       TclCertificateList* AExtraCerts, bool& Handled)>;
using TclVerifyPeerEvent =
    std::function<void(TclTlsNetworkStream* Sender, TclCertificate* ACertificate,
                       const String& AStatusText, std::int32_t AStatusCode, bool& AVerified)>;

class TclTlsNetworkStream : public TclNetworkStream {
public:
    TclTlsNetworkStream();
    ~TclTlsNetworkStream() override;

    void Assign(TclNetworkStream* ASource) override;
    void Close(bool ANotifyPeer) override;
    void StreamReady() override;
    bool Read(TStream* AData) override;
    bool Write(TStream* AData) override;
    int GetReadBatchSize() override;
    int GetWriteBatchSize() override;
    bool IsProceedLimit() override;
    void InitProgress() override;
    void UpdateProgress(std::int64_t ABytesProceed) override;
    void InitClientSession() override;
    void InitServerSession() override;

    TclCertificateVerifyFlags GetCertificateFlags() const { return FCertificateFlags; }
    void SetCertificateFlags(TclCertificateVerifyFlags Value);
    TclTlsFlags GetTLSFlags() const { return FTLSFlags; }
    void SetTLSFlags(TclTlsFlags Value);
    const String& GetTargetName() const { return FTargetName; }
    void SetTargetName(const String& Value);
    const String& GetSecurityPackage() const { return FSecurityPackage; }
    void SetSecurityPackage(const String& Value);
    void SetSendRootCertificate(bool Value);
    void SetUseStrongCryptoAlgorithms(bool Value);
    bool PeerVerified() const { return FPeerVerified; }
    TclSspiReturnCode SSPIResult() const { return FSSPIResult; }
    // The provider new sessions use; null means the platform's. Tests put a
    // scripted provider here.
    void SetFunctionTable(SecurityFunctionTableA* Value) { FFunctionTable = Value; }

    TclGetCertificateEvent FOnGetCertificate;
    TclVerifyPeerEvent FOnVerifyPeer;
    bool FRequireClientCertificate = false;

private:
    void HandshakeStep(TStream* ADestination);
    // After a handshake step that produced no token to send.
    void FinishStep(TStream* ADestination);
    void SendToken(TStream* ADestination);
    // The token is out: go on with what the server sent after the messages
    // that produced it.
    void TokenSent(TStream* ADestination);
    void VerifyPeer();
    // Receives straight into FSSPIBuffer. Handshake bytes are taken as the
    // socket has them and then given to one handshake step; application
    // records are decrypted batch by batch, so the buffer stays small.
    void Receive(TStream* ADestination);
    // One batch from the socket onto FSSPIBuffer's end; false when nothing
    // came (the socket would block, or the peer closed).
    bool ReceiveBatch();
    // The bytes just received are in FSSPIBuffer: on to the handshake or to
    // decryption, as the session stands.
    void ProcessReceived(TStream* ADestination);
    void DecryptReceived(TStream* ADestination);
    bool Flush(TStream* ASource, int ASize);
    // Runs AFunction on the current provider object, if there is one.
    template <class F> void WithProvider(F&& AFunction);

    TMemoryStream FReadData;
    TMemoryStream FWriteData;
    TclReceiveBuffer FSSPIBuffer;
    std::unique_ptr<TclTlsSspi> FSSPI;
    TclSspiReturnCode FSSPIResult = rcOK;
    int FPacketSize = 0;
    bool FNeedAuthenticate = false;
    // A token is still (partly) in FWriteData.
    bool FTokenPending = false;
    std::int64_t FWriteSize = 0;
    TclCertificateVerifyFlags FCertificateFlags = 0;
    String FTargetName;
    TclTlsFlags FTLSFlags = DefaultTlsFlags;
    bool FPeerVerified = false;
    TCriticalSection FSSPIAccess;
    std::int64_t FEncryptedBytesProceed = 0;
    String FSecurityPackage;
    bool FUseStrongCryptoAlgorithms = false;
    bool FSendRootCertificate = false;
    SecurityFunctionTableA* FFunctionTable = nullptr;
};
