// A TLS session as the security provider runs it: credentials from the
// protocol flags, the client handshake loop that turns server bytes into
// tokens to send, record encryption and decryption over streams, the close
// token, and the server certificate check.
//
// Invariants:
// - Received bytes the provider did not consume are never dropped: they stay
//   in the caller's buffer, or wait in PendingInput while a token goes out.
// - A handshake that completes while producing a token (the last flight of
//   TLS 1.3) is complete: the caller sends the token and carries on without
//   waiting for the server.
#pragma once

#include "clCertificate.h"
#include "clSspi.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TStream;

enum TclTlsFlag { tfUseSSL2, tfUseSSL3, tfUseTLS, tfUseTLS11, tfUseTLS12, tfUseTLS13 };
using TclTlsFlags = std::uint32_t;
constexpr TclTlsFlags TlsFlag(TclTlsFlag AFlag) {
    return 1u << AFlag;
}
// TLS 1.0, 1.1 and 1.2.
inline constexpr TclTlsFlags DefaultTlsFlags = 28;

// Certificate errors to ignore; each flag is the policy check it skips.
using TclCertificateVerifyFlags = std::uint32_t;
inline constexpr TclCertificateVerifyFlags cfIgnoreRevocation = 0x80;
inline constexpr TclCertificateVerifyFlags cfIgnoreUnknownAuthority = 0x100;
inline constexpr TclCertificateVerifyFlags cfIgnoreWrongUsage = 0x200;
inline constexpr TclCertificateVerifyFlags cfIgnoreCommonNameInvalid = 0x1000;
inline constexpr TclCertificateVerifyFlags cfIgnoreDateInvalid = 0x2000;

// The provider's protocol bits for a set of flags. SSL 2.0 and 3.0 are
// broken and never offered, whatever the flags ask.
std::uint32_t TlsProtocolBits(TclTlsFlags AFlags);

// The packages the provider may offer, in order of preference.
inline constexpr const char* SspiPackageNames[] = {"Microsoft Unified Security Protocol Provider",
                                                   "Microsoft SSL 3.0", "NTLM", "Negotiate"};

class TclTlsSspi : public TclSspi {
public:
    // Chooses the package: the first of SspiPackageNames the provider has.
    explicit TclTlsSspi(SecurityFunctionTableA* AFunctionTable = nullptr);
    ~TclTlsSspi() override;

    // Ends the conversation; a close token for the peer, when there is one,
    // replaces ABuffer's content and the result is rcCompleteNeeded.
    virtual TclSspiReturnCode EndSession(TStream* ABuffer) = 0;
    // One handshake step over the bytes from ABuffer's position; a token to
    // send replaces ABuffer's content (rcAuthContinueNeeded).
    virtual TclSspiReturnCode GenContext(TStream* ABuffer, TclCertificateList* ACertificates,
                                         bool AllowEmptyCred) = 0;

    // Encrypts ASourceSize bytes from ASource's position, appending the
    // records to ADestination; both positions are left where they were.
    TclSspiReturnCode Encrypt(TStream* ASource, TStream* ADestination, int ASourceSize);
    // Decrypts the complete records from ASource's position, appending the
    // plaintext to ADestination; what is left (an incomplete record, or the
    // bytes after a renegotiation request) becomes AExtraBuffer's content.
    // AExtraBuffer may be ASource.
    TclSspiReturnCode Decrypt(TStream* ASource, TStream* ADestination, TStream* AExtraBuffer);
    const SecPkgContext_StreamSizes& StreamSizes();

    // The package credentials are asked of: SecurityPackage when it is set,
    // else the chosen one.
    std::string PackageName() const;
    int PackageNo() const { return FPackageNo; }
    bool Certified() const { return FCertified; }
    std::int32_t StatusCode() const { return FStatusCode; }
    TclCertificate* PeerCertificate() const { return FPeerCertificate.get(); }
    bool HandshakeComplete() const { return FHandshakeComplete; }
    // Bytes that came after the token of the last step; the caller gives them
    // back once the token is sent.
    std::vector<std::uint8_t> TakePendingInput();
    // A failure whose alert went out as the last token: raised once it is sent.
    SECURITY_STATUS TakePendingError();

    TclCertificateVerifyFlags FCertificateFlags = 0;
    TclTlsFlags FTLSFlags = DefaultTlsFlags;
    String FSecurityPackage;
    bool FSendRootCertificate = false;
    bool FUseStrongCryptoAlgorithms = false;

protected:
    // ACertificates null or empty: credentials without a client certificate.
    void AcquireCredentials(TclCertificateList* ACertificates = nullptr);
    // Credentials offering ACertificates, after the server asked for a client
    // certificate; false (none acquired) when the list is empty and empty
    // credentials are not allowed.
    bool AcquireClientCredentials(TclCertificateList* ACertificates, bool AllowEmptyCred);
    void ReleaseHandles();
    // The certificate check of the server named ATargetName.
    bool CheckServerCertificate(const String& ATargetName);

    int FPackageNo = 0;
    CredHandle FCredHandle;
    CtxtHandle FCtxtHandle;
    SecPkgContext_StreamSizes FStreamSizes;
    bool FStreamSizesKnown = false;
    std::int32_t FStatusCode = 0;
    std::unique_ptr<TclCertificate> FPeerCertificate;
    bool FCertified = false;
    bool FHandshakeComplete = false;
    std::vector<std::uint8_t> FPendingInput;
    std::vector<std::uint8_t> FRecords;
    SECURITY_STATUS FPendingError = SEC_E_OK;
    // The server asked for a new handshake: its first step has a token to
    // send before any server bytes.
    bool FRenegotiating = false;
};

class TclTlsClientSspi : public TclTlsSspi {
public:
    using TclTlsSspi::TclTlsSspi;

    TclSspiReturnCode EndSession(TStream* ABuffer) override;
    TclSspiReturnCode GenContext(TStream* ABuffer, TclCertificateList* ACertificates,
                                 bool AllowEmptyCred) override;

    String FTargetName;
    bool FNewConversation = true;

private:
    // ACredentialsGiven: new credentials were just acquired for the server's
    // request, so the provider is called even without server bytes.
    TclSspiReturnCode ContinueHandshake(TStream* ABuffer, TclCertificateList* ACertificates,
                                        bool AllowEmptyCred, bool ACredentialsGiven);
};
