/*
 * Runs the client side of a TLS session over a plain network stream. InitClientSession builds a
 * fresh client provider from the stored settings and asks for a write, so the first Write starts
 * the handshake. HandshakeStep, SendToken, TokenSent and FinishStep drive the handshake, while
 * Receive gathers incoming bytes in FSSPIBuffer and ProcessReceived passes them on; FSSPIResult
 * records where the session stands and picks each next step. Once the handshake is done, Write
 * encrypts data batch by batch through Flush and FWriteData, and Read decrypts into the caller's
 * stream or into FReadData. Settings live in the stream and, under FSSPIAccess, are copied into
 * any live provider.
 */
#include "clTlsSocket.h"

#include "clSocketUtils.h"

#include "WinSock.h"

#include "RtlConvert.h"
#include "RtlDateTime.h"

#include <algorithm>

namespace {

// Copies the whole content of ASource, from its start whatever its position, onto ADestination at
// ADestination's current position.
void Append(TStream* ADestination, TCustomMemoryStream& ASource) {
    ADestination->WriteBuffer(ASource.Memory(), ASource.GetSize());
}

// Empties a buffer but keeps its memory: the buffers are refilled with every
// read and write, and fresh memory each time costs more than the copying.
void Empty(TMemoryStream& AStream) {
    AStream.SetSize(0);
    AStream.SetPosition(0);
}

} // namespace

TclTlsNetworkStream::TclTlsNetworkStream() {
    // A placeholder that is no host name: it never reaches the server.
    FTargetName = FloatToStr(Now());
}

TclTlsNetworkStream::~TclTlsNetworkStream() = default;

// The lock is held for the whole call, so a setter never works on a provider that
// InitClientSession or Close is replacing. With no provider only the stored field changes, and the
// next session copies it in.
template <class F> void TclTlsNetworkStream::WithProvider(F&& AFunction) {
    const TCriticalSectionGuard guard(FSSPIAccess);
    if (FSSPI) AFunction(*FSSPI);
}

void TclTlsNetworkStream::SetCertificateFlags(TclCertificateVerifyFlags Value) {
    FCertificateFlags = Value;
    WithProvider([&](TclTlsSspi& p) { p.FCertificateFlags = Value; });
}

void TclTlsNetworkStream::SetTLSFlags(TclTlsFlags Value) {
    FTLSFlags = Value;
    WithProvider([&](TclTlsSspi& p) { p.FTLSFlags = Value; });
}

void TclTlsNetworkStream::SetTargetName(const String& Value) {
    FTargetName = Value;
    WithProvider([&](TclTlsSspi& p) {
        // Only a client provider has a target name; any other provider kind is left as it is.
        if (auto* client = dynamic_cast<TclTlsClientSspi*>(&p)) client->FTargetName = Value;
    });
}

void TclTlsNetworkStream::SetSecurityPackage(const String& Value) {
    FSecurityPackage = Value;
    WithProvider([&](TclTlsSspi& p) { p.FSecurityPackage = Value; });
}

void TclTlsNetworkStream::SetSendRootCertificate(bool Value) {
    FSendRootCertificate = Value;
    WithProvider([&](TclTlsSspi& p) { p.FSendRootCertificate = Value; });
}

void TclTlsNetworkStream::SetUseStrongCryptoAlgorithms(bool Value) {
    FUseStrongCryptoAlgorithms = Value;
    WithProvider([&](TclTlsSspi& p) { p.FUseStrongCryptoAlgorithms = Value; });
}

// Goes through the setters so that a live provider gets the copied settings too. A source that is
// no TLS stream copies only the base part. FRequireClientCertificate is copied as a plain field,
// because no provider setting matches it here.
void TclTlsNetworkStream::Assign(TclNetworkStream* ASource) {
    TclNetworkStream::Assign(ASource);
    auto* source = dynamic_cast<TclTlsNetworkStream*>(ASource);
    if (!source) return;
    SetCertificateFlags(source->FCertificateFlags);
    SetTLSFlags(source->FTLSFlags);
    SetTargetName(source->FTargetName);
    SetSecurityPackage(source->FSecurityPackage);
    SetSendRootCertificate(source->FSendRootCertificate);
    SetUseStrongCryptoAlgorithms(source->FUseStrongCryptoAlgorithms);
    FRequireClientCertificate = source->FRequireClientCertificate;
}

// The old provider is dropped and the new one installed under the lock; buffers and flags are
// reset outside it. FNeedAuthenticate together with saWrite makes the next Write run the first
// HandshakeStep, which produces the client's hello.
void TclTlsNetworkStream::InitClientSession() {
    {
        const TCriticalSectionGuard guard(FSSPIAccess);
        FSSPI.reset();
        FPeerVerified = false;
        auto client = std::make_unique<TclTlsClientSspi>(FFunctionTable);
        client->FTargetName = FTargetName;
        client->FCertificateFlags = FCertificateFlags;
        client->FTLSFlags = FTLSFlags;
        client->FSendRootCertificate = FSendRootCertificate;
        client->FUseStrongCryptoAlgorithms = FUseStrongCryptoAlgorithms;
        client->FSecurityPackage = FSecurityPackage;
        FSSPI = std::move(client);
    }
    FSSPIBuffer.Clear();
    FWriteData.Clear();
    FReadData.Clear();
    FSSPIResult = rcOK;
    FTokenPending = false;
    FNeedAuthenticate = true;
    SetNextAction(saWrite);
}

void TclTlsNetworkStream::InitServerSession() {
    // Only the client side of TLS exists here.
    RaiseSspiError(SspiNotSupportedErrorCode);
}

void TclTlsNetworkStream::StreamReady() {
    // Readiness is signalled when the handshake completes.
}

void TclTlsNetworkStream::HandshakeStep(TStream* ADestination) {
    TclCertificateList certificates(false);
    // Reset so that GetReadBatchSize asks for the record sizes again once this handshake
    // completes.
    FPacketSize = 0;
    // GenContext consumes the received handshake bytes in FSSPIBuffer and leaves any token it
    // makes there for Flush to take.
    FSSPIResult = FSSPI->GenContext(&FSSPIBuffer, &certificates, false);
    if (FSSPIResult == rcCredentialNeeded) {
        // The server asks for a client certificate: the handler may give one,
        // and the provider is asked again, this time also without any.
        TclCertificate* certificate = nullptr;
        bool handled = false;
        if (FOnGetCertificate) FOnGetCertificate(this, certificate, &certificates, handled);
        if (certificate) certificates.Add(certificate);
        FSSPIResult = FSSPI->GenContext(&FSSPIBuffer, &certificates, true);
    }
    // Credentials still missing after the second call means no usable client certificate, so the
    // handshake fails with the local-certificate error.
    if (FSSPIResult == rcCredentialNeeded)
        throw EclSocketError(SspiErrorText(SspiLocalCertificateErrorCode),
                             SspiLocalCertificateErrorCode);
    if (FSSPIResult == rcAuthContinueNeeded)
        SendToken(ADestination);
    else
        FinishStep(ADestination);
}

void TclTlsNetworkStream::SendToken(TStream* ADestination) {
    FWriteSize = 0;
    // FWriteData must be empty: Flush then sees rcAuthContinueNeeded and moves the token out of
    // FSSPIBuffer into FWriteData.
    Empty(FWriteData);
    if (const SECURITY_STATUS failure = FSSPI->TakePendingError()) {
        // The token is the alert of a failed handshake. It goes out as far as
        // the socket takes it, and the failure itself is what the caller sees.
        try {
            Flush(nullptr, 0);
        } catch (const EclSocketError&) {
        }
        Empty(FWriteData);
        RaiseSspiError(failure);
    }
    const bool sent = Flush(nullptr, 0);
    // Set only after the flush, because Flush decides by the old result whether to take the token.
    // From here on the session waits for the server's reply.
    FSSPIResult = rcAuthDataNeeded;
    if (!sent) {
        // The rest of the token stays in FWriteData; a Write without data sends it and then calls
        // TokenSent.
        FTokenPending = true;
        SetNextAction(saWrite);
        return;
    }
    TokenSent(ADestination);
}

void TclTlsNetworkStream::TokenSent(TStream* ADestination) {
    FTokenPending = false;
    // Bytes the provider received beyond the messages it used replace FSSPIBuffer, so nothing the
    // server sent is dropped. Position 0 lets the next GenContext or Decrypt read them from the
    // start. Without such bytes and with the handshake incomplete, nothing happens and the session
    // waits for the server.
    const std::vector<std::uint8_t> pending = FSSPI->TakePendingInput();
    Empty(FSSPIBuffer);
    if (!pending.empty())
        FSSPIBuffer.WriteBuffer(pending.data(), static_cast<std::int64_t>(pending.size()));
    FSSPIBuffer.SetPosition(0);
    if (FSSPI->HandshakeComplete()) {
        // The token was the last flight: nothing more comes for the handshake.
        FSSPIResult = pending.empty() ? rcOK : rcEncodeNeeded;
        FinishStep(ADestination);
    } else if (!pending.empty()) {
        HandshakeStep(ADestination);
    }
}

void TclTlsNetworkStream::FinishStep(TStream* ADestination) {
    // The certificate check runs at every handshake end, renegotiation included, and before any
    // buffered record is decrypted. A failed check throws, so DoReady is never reached.
    if (FSSPIResult == rcOK || FSSPIResult == rcEncodeNeeded) VerifyPeer();
    if (FSSPIResult == rcEncodeNeeded) {
        DecryptReceived(ADestination);
        // Anything other than waiting for more bytes or closing counts as a finished step after
        // the early records are decrypted.
        if (FSSPIResult != rcMoreDataNeeded && FSSPIResult != rcClosingNeeded) FSSPIResult = rcOK;
    }
    // FSSPIBuffer is kept only while it may hold part of a message or record that waits for the
    // rest.
    if (FSSPIResult != rcOK && FSSPIResult != rcAuthMoreDataNeeded &&
        FSSPIResult != rcMoreDataNeeded)
        Empty(FSSPIBuffer);
    if ((FSSPIResult == rcOK || FSSPIResult == rcClosingNeeded) && FConnection)
        FConnection->DoReady();
}

void TclTlsNetworkStream::VerifyPeer() {
    // The provider's verdict is the default. The handler may change it either way, and an
    // exception carries the same text and code the handler saw.
    FPeerVerified = FSSPI->Certified();
    const std::int32_t code = FSSPI->StatusCode();
    const String text = SspiErrorText(code);
    if (FOnVerifyPeer) FOnVerifyPeer(this, FSSPI->PeerCertificate(), text, code, FPeerVerified);
    if (!FPeerVerified) throw EclSocketError(text, code);
}

bool TclTlsNetworkStream::Flush(TStream* ASource, int ASize) {
    // An empty FWriteData means a new unit: the pending handshake or closing token if FSSPIResult
    // says one is waiting, otherwise ASize bytes of ASource encrypted into FWriteData, never into
    // FSSPIBuffer. A non-empty FWriteData is the rest of an earlier partial send and goes out
    // first with nothing added. Returns false while bytes remain unsent.
    if (FWriteData.GetSize() == 0) {
        if (FSSPIResult == rcAuthContinueNeeded || FSSPIResult == rcCompleteNeeded) {
            Append(&FWriteData, FSSPIBuffer);
            Empty(FSSPIBuffer);
        } else if (ASource && ASize > 0) {
            FSSPI->Encrypt(ASource, &FWriteData, ASize);
        }
        FWriteData.SetPosition(0);
    }
    WriteSocket(&FWriteData);
    if (FWriteData.GetPosition() < FWriteData.GetSize()) return false;
    Empty(FWriteData);
    return true;
}

std::uint8_t* TclReceiveBuffer::Reserve(std::int64_t ACount) {
    // Grows by at least half the capacity so that repeated batches rarely reallocate: capacity
    // 8192 holding 8000 bytes, asked for 4096, becomes max(12096, 12288) = 12288.
    if (FSize + ACount > FCapacity) {
        std::int64_t capacity = std::max(FSize + ACount, FCapacity + FCapacity / 2);
        FMemory = Realloc(capacity);
        FCapacity = capacity;
    }
    return FMemory + FSize;
}

bool TclTlsNetworkStream::ReceiveBatch() {
    const int size = GetReadBatchSize();
    std::uint8_t* room = FSSPIBuffer.Reserve(size);
    const int got = ReadBuf(room, size);
    // Would-block is the normal end of what the socket has ready; any other socket error raises.
    if (got == ws::SOCKET_ERROR) {
        if (ws::WSAGetLastError() != ws::WSAEWOULDBLOCK) RaiseLastSocketError();
        return false;
    }
    // Zero bytes means the peer closed: FNeedClose stops the data loop in Receive.
    if (got == 0) {
        FNeedClose = true;
        return false;
    }
    FSSPIBuffer.Commit(got);
    UpdateProgress(got);
    return true;
}

void TclTlsNetworkStream::Receive(TStream* ADestination) {
    const auto stop = [this] {
        return (FConnection && FConnection->IsAborted()) || IsProceedLimit();
    };
    // Taken before FSSPIBuffer is emptied below; both depend on the result of the last step.
    const bool handshake = FSSPIResult == rcAuthDataNeeded || FSSPIResult == rcAuthMoreDataNeeded;
    // After a complete step the received bytes replace the buffer's content;
    // after an incomplete one they are added to it.
    if (FSSPIResult == rcOK || FSSPIResult == rcAuthDataNeeded) Empty(FSSPIBuffer);
    // After the reads the step starts reading here, where the unused bytes begin.
    const std::int64_t position = FSSPIBuffer.GetPosition();
    if (handshake) {
        // Handshake bytes are all taken before one step runs, stopping early only on abort or the
        // progress limit.
        bool received = false;
        while (ReceiveBatch()) {
            received = true;
            if (stop()) break;
        }
        FSSPIBuffer.SetPosition(position);
        if (received) ProcessReceived(ADestination);
        return;
    }
    while (ReceiveBatch()) {
        ProcessReceived(ADestination);
        // Stops on any result other than done or waiting for more: renegotiation, closing or an
        // error.
        if (FSSPIResult != rcOK && FSSPIResult != rcMoreDataNeeded) break;
        if (FNeedClose || stop()) break;
    }
}

void TclTlsNetworkStream::ProcessReceived(TStream* ADestination) {
    if (FSSPIResult == rcAuthDataNeeded || FSSPIResult == rcAuthMoreDataNeeded) {
        HandshakeStep(ADestination);
        return;
    }
    DecryptReceived(ADestination);
}

void TclTlsNetworkStream::DecryptReceived(TStream* ADestination) {
    // FSSPIBuffer is both the input and the place where the provider leaves bytes it has not used
    // yet. The continue-and-more-data result is folded into rcMoreDataNeeded, so callers see one
    // waiting state. Renegotiation arms FNeedAuthenticate for Read, and closing sets FNeedClose.
    FSSPIResult = FSSPI->Decrypt(&FSSPIBuffer, ADestination, &FSSPIBuffer);
    switch (FSSPIResult) {
    case rcContinueAndMoreDataNeeded:
        FSSPIResult = rcMoreDataNeeded;
        break;
    case rcReAuthNeeded:
        FNeedAuthenticate = true;
        break;
    case rcClosingNeeded:
        FNeedClose = true;
        break;
    default:
        break;
    }
}

bool TclTlsNetworkStream::Read(TStream* AData) {
    ClearNextAction();
    // A null AData reads into FReadData. Bytes decrypted earlier into FReadData are handed to the
    // caller first, without touching the socket.
    TStream* destination = AData ? AData : &FReadData;
    const std::int64_t before = AData ? AData->GetPosition() : 0;
    if (AData && FReadData.GetSize() > 0) {
        Append(AData, FReadData);
        Empty(FReadData);
    } else {
        Receive(destination);
    }
    if (FSSPIResult == rcReAuthNeeded && FNeedAuthenticate) {
        // The server asked for a new handshake: the client's hello goes out
        // now. Left for the next write, it would never go while the
        // connection reads until the server closes, and the server waits.
        FNeedAuthenticate = false;
        HandshakeStep(destination);
    }
    // The next action is a write while a renegotiation or token is pending, a read while the
    // result is above rcError and not closing, and otherwise none. Progress counts only plaintext
    // the caller received, measured by the change in its position. Always returns true.
    FHasReadData = FReadData.GetSize() > 0;
    if (FSSPIResult == rcReAuthNeeded || FTokenPending)
        SetNextAction(saWrite);
    else if (FSSPIResult > rcError && FSSPIResult != rcClosingNeeded)
        SetNextAction(saRead);
    if (AData && AData->GetPosition() > before)
        TclNetworkStream::UpdateProgress(AData->GetPosition() - before);
    return true;
}

bool TclTlsNetworkStream::Write(TStream* AData) {
    ClearNextAction();
    // Starting a pending handshake takes the whole call and AData is not sent, so the caller has
    // to write it again.
    if (FNeedAuthenticate) {
        FNeedAuthenticate = false;
        HandshakeStep(nullptr);
        if (FSSPIResult != rcOK) SetNextAction(saRead);
        return true;
    }
    // With null AData only the rest of an earlier unit is flushed; once a token is fully out,
    // TokenSent carries the handshake on.
    if (!AData) {
        const bool sent = Flush(nullptr, 0);
        if (!sent) {
            SetNextAction(saWrite);
        } else if (FTokenPending) {
            TokenSent(nullptr);
            if (FSSPIResult != rcOK) SetNextAction(saRead);
        }
        return sent;
    }
    bool sent = true;
    while (sent && AData->GetPosition() < AData->GetSize()) {
        if (FWriteData.GetSize() > 0) {
            sent = Flush(nullptr, 0);
        } else {
            // Each unit holds at most the connection's batch size, or 8192 bytes without a
            // connection, and is encrypted as one piece. AData moves on by FWriteSize only after
            // the whole unit is sent; a rest left in FWriteData goes out on a later call before
            // any new data.
            FWriteSize = std::min<std::int64_t>(AData->GetSize() - AData->GetPosition(),
                                                FConnection ? FConnection->GetBatchSize() : 8192);
            sent = Flush(AData, static_cast<int>(FWriteSize));
        }
        if (sent) {
            TclNetworkStream::UpdateProgress(FWriteSize);
            AData->Seek(FWriteSize, TSeekOrigin::soCurrent);
        }
    }
    return sent;
}

int TclTlsNetworkStream::GetReadBatchSize() {
    // After the handshake the record header and trailer sizes are asked for once and added, so a
    // batch has room for one record's overhead. A failed query leaves 0, and it is asked again on
    // the next call.
    if (FPacketSize == 0 && FSSPIResult == rcOK && FSSPI && FSSPI->HandshakeComplete()) {
        try {
            const SecPkgContext_StreamSizes& sizes = FSSPI->StreamSizes();
            FPacketSize = static_cast<int>(sizes.cbHeader + sizes.cbTrailer);
        } catch (const EclSSPIError&) {
            FPacketSize = 0;
        }
    }
    return TclNetworkStream::GetReadBatchSize() + FPacketSize;
}

int TclTlsNetworkStream::GetWriteBatchSize() {
    return TclNetworkStream::GetWriteBatchSize() + FPacketSize;
}

bool TclTlsNetworkStream::IsProceedLimit() {
    // Also stops once the raw bytes received reach the connection's limit; a negative limit
    // imposes none here.
    return TclNetworkStream::IsProceedLimit() ||
           (FConnection && FConnection->FBytesToProceed >= 0 &&
            FEncryptedBytesProceed >= FConnection->FBytesToProceed);
}

void TclTlsNetworkStream::InitProgress() {
    TclNetworkStream::InitProgress();
    FEncryptedBytesProceed = 0;
}

void TclTlsNetworkStream::UpdateProgress(std::int64_t ABytesProceed) {
    // Raw bytes; the plaintext is reported where it is handed over.
    FEncryptedBytesProceed += ABytesProceed;
}

void TclTlsNetworkStream::Close(bool ANotifyPeer) {
    ClearNextAction();
    // State is reset first, so the provider's closing token is the only thing in FSSPIBuffer when
    // Flush takes it because of rcCompleteNeeded. With ANotifyPeer false the token is made but
    // never sent. Whatever happens, the result ends as rcOK.
    FSSPIResult = rcOK;
    Empty(FSSPIBuffer);
    Empty(FWriteData);
    FTokenPending = false;
    try {
        const TCriticalSectionGuard guard(FSSPIAccess);
        if (FSSPI) FSSPIResult = FSSPI->EndSession(&FSSPIBuffer);
    } catch (const EclSSPIError&) {
        // Closing always completes.
    }
    if (ANotifyPeer && FSSPIResult == rcCompleteNeeded) {
        try {
            if (!Flush(nullptr, 0)) SetNextAction(saWrite);
        } catch (const EclSocketError&) {
        }
    }
    FNeedAuthenticate = false;
    FSSPIResult = rcOK;
}
