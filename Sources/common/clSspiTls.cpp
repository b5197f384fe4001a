/*
 * Runs a TLS client session through the platform security provider over caller-owned streams. The
 * constructor picks a package once. GenContext makes the first handshake step itself and passes
 * later steps to ContinueHandshake. Each step reads server bytes from the stream's position and
 * replaces the stream's content with any token to send, while unconsumed bytes stay behind that
 * position or wait in FPendingInput. Once the handshake completes, the server certificate is
 * checked; Encrypt and Decrypt frame records using stream sizes queried once per context, and
 * EndSession makes the close token and frees the handles. Decrypt can send the session back into a
 * handshake by clearing the completion flags and setting FRenegotiating.
 */
#include "clSspiTls.h"

#include "RtlStream.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>

namespace {

constexpr std::uint32_t kContextRequest = ISC_REQ_SEQUENCE_DETECT | ISC_REQ_REPLAY_DETECT |
                                          ISC_REQ_CONFIDENTIALITY | ISC_REQ_ALLOCATE_MEMORY |
                                          ISC_REQ_EXTENDED_ERROR | ISC_REQ_STREAM;

// A provider output counts only when it has both memory and bytes, so an allocated but empty
// buffer is never sent.
bool HasToken(const SecBuffer& b) {
    return b.pvBuffer && b.cbBuffer > 0;
}

// Emptying the stream first means a shorter token leaves no old bytes behind. Ending at position 0
// leaves the token ready to read or send.
void ReplaceContent(TStream* AStream, const void* AData, std::int64_t ASize) {
    AStream->SetSize(0);
    AStream->SetPosition(0);
    if (ASize > 0) AStream->WriteBuffer(AData, ASize);
    AStream->SetPosition(0);
}

// Copies from the position to the end without consuming anything. The position is restored, so a
// later Seek from the end still addresses the same bytes.
std::vector<std::uint8_t> BytesLeft(TStream* AStream) {
    const std::int64_t start = AStream->GetPosition();
    std::vector<std::uint8_t> bytes(
        static_cast<std::size_t>(std::max<std::int64_t>(AStream->GetSize() - start, 0)));
    if (!bytes.empty()) AStream->ReadBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    AStream->SetPosition(start);
    return bytes;
}

} // namespace

std::uint32_t TlsProtocolBits(TclTlsFlags AFlags) {
    std::uint32_t bits = 0;
    // Only the four TLS flags add bits. tfUseSSL2 and tfUseSSL3 add none, and a set with no TLS
    // flag gives 0.
    if (AFlags & TlsFlag(tfUseTLS)) bits |= SP_PROT_TLS1_0_CLIENT;
    if (AFlags & TlsFlag(tfUseTLS11)) bits |= SP_PROT_TLS1_1_CLIENT;
    if (AFlags & TlsFlag(tfUseTLS12)) bits |= SP_PROT_TLS1_2_CLIENT;
    if (AFlags & TlsFlag(tfUseTLS13)) bits |= SP_PROT_TLS1_3_CLIENT;
    return bits;
}

// ---- TclTlsSspi -------------------------------------------------------------

TclTlsSspi::TclTlsSspi(SecurityFunctionTableA* AFunctionTable) : TclSspi(AFunctionTable) {
    SecurityFunctionTableA* table = FunctionTable();
    std::uint32_t count = 0;
    SecPkgInfoA* packages = nullptr;
    const SECURITY_STATUS status = table->EnumerateSecurityPackagesA(&count, &packages);
    if (SecFailed(status)) RaiseSspiError(status, SspiQueryPackageErrorCode);
    // kNone is one past the last index and means no match. The inner loop tries only indexes below
    // the current choice, so the earliest listed name wins whatever order the provider reports:
    // names at index 2 and then 1 leave chosen at 1.
    constexpr int kNone = static_cast<int>(std::size(SspiPackageNames));
    int chosen = kNone;
    for (std::uint32_t i = 0; packages && i < count; ++i)
        for (int k = 0; k < chosen; ++k)
            if (packages[i].Name && std::strcmp(packages[i].Name, SspiPackageNames[k]) == 0)
                chosen = k;
    // The list is freed before the possible raise below.
    if (packages) table->FreeContextBuffer(packages);
    if (chosen == kNone) RaiseSspiError(SspiNoPackageErrorCode);
    FPackageNo = chosen;
}

std::string TclTlsSspi::PackageName() const {
    // After trimming, a package name of only spaces falls back to the chosen package.
    const String package = Trim(FSecurityPackage);
    return package.empty() ? std::string(SspiPackageNames[FPackageNo]) : StringToUtf8(package);
}

TclTlsSspi::~TclTlsSspi() {
    ReleaseHandles();
}

void TclTlsSspi::ReleaseHandles() {
    if (FCtxtHandle.Valid()) FunctionTable()->DeleteSecurityContext(&FCtxtHandle);
    if (FCredHandle.Valid()) FunctionTable()->FreeCredentialsHandle(&FCredHandle);
    FCtxtHandle = {};
    FCredHandle = {};
    // The sizes belong to the context just freed, so the next context queries them again.
    FStreamSizesKnown = false;
}

bool TclTlsSspi::AcquireClientCredentials(TclCertificateList* ACertificates, bool AllowEmptyCred) {
    // A null list counts as empty. Returning false leaves the current credentials untouched.
    if ((!ACertificates || ACertificates->Count() == 0) && !AllowEmptyCred) return false;
    AcquireCredentials(ACertificates);
    return true;
}

void TclTlsSspi::AcquireCredentials(TclCertificateList* ACertificates) {
    SecurityFunctionTableA* table = FunctionTable();
    // Earlier credentials are freed first, so credentials acquired after a certificate request
    // replace the old ones.
    if (FCredHandle.Valid()) table->FreeCredentialsHandle(&FCredHandle);
    FCredHandle = {};
    std::vector<PCCERT_CONTEXT> offered;
    // Null entries are skipped, so cCreds counts only real certificates.
    for (std::size_t i = 0; ACertificates && i < ACertificates->Count(); ++i)
        if (TclCertificate* c = ACertificates->Items(i)) offered.push_back(c->Context());
    SCHANNEL_CRED cred;
    cred.cCreds = static_cast<std::uint32_t>(offered.size());
    cred.paCred = offered.empty() ? nullptr : offered.data();
    cred.grbitEnabledProtocols = TlsProtocolBits(FTLSFlags);
    // Server validation is left to CheckServerCertificate, and the provider does not supply a
    // client certificate on its own.
    cred.dwFlags = SCH_CRED_MANUAL_CRED_VALIDATION | SCH_CRED_NO_DEFAULT_CREDS;
    if (FSendRootCertificate) cred.dwFlags |= SCH_SEND_ROOT_CERT;
    if (FUseStrongCryptoAlgorithms) cred.dwFlags |= SCH_USE_STRONG_CRYPTO;
    const std::string name = PackageName();
    const SECURITY_STATUS status = table->AcquireCredentialsHandleA(
        nullptr, name.c_str(), SECPKG_CRED_OUTBOUND, &cred, &FCredHandle);
    if (SecFailed(status)) RaiseSspiError(status, SspiAcquireCredentialsErrorCode);
}

const SecPkgContext_StreamSizes& TclTlsSspi::StreamSizes() {
    // Queried on first use with a context. ReleaseHandles and a renegotiation in Decrypt clear the
    // flag.
    if (!FStreamSizesKnown) {
        const SECURITY_STATUS status = FunctionTable()->QueryContextAttributesA(
            &FCtxtHandle, SECPKG_ATTR_STREAM_SIZES, &FStreamSizes);
        if (SecFailed(status)) RaiseSspiError(status, SspiQueryPackageErrorCode);
        FStreamSizesKnown = true;
    }
    return FStreamSizes;
}

std::vector<std::uint8_t> TclTlsSspi::TakePendingInput() {
    return std::exchange(FPendingInput, {});
}

SECURITY_STATUS TclTlsSspi::TakePendingError() {
    return std::exchange(FPendingError, SEC_E_OK);
}

bool TclTlsSspi::CheckServerCertificate(const String& ATargetName) {
    FPeerCertificate.reset();
    PCCERT_CONTEXT context = nullptr;
    const SECURITY_STATUS status = FunctionTable()->QueryContextAttributesA(
        &FCtxtHandle, SECPKG_ATTR_REMOTE_CERT_CONTEXT, &context);
    if (SecFailed(status)) RaiseSspiError(status, SspiServerCredentialsErrorCode);
    FPeerCertificate = std::make_unique<TclCertificate>(context);
    CertFreeCertificateContext(context);
    std::uint32_t error = 0;
    // A false return from the policy check raises. Otherwise the policy's error code, zero meaning
    // accepted, becomes StatusCode and decides the result.
    if (!CertVerifySslServerPolicy(FPeerCertificate->Context(), StringToUtf8(ATargetName),
                                   FCertificateFlags, &error))
        RaiseSspiError(SspiServerCredentialsErrorCode);
    FStatusCode = static_cast<std::int32_t>(error);
    return error == 0;
}

TclSspiReturnCode TclTlsSspi::Encrypt(TStream* ASource, TStream* ADestination, int ASourceSize) {
    const SecPkgContext_StreamSizes sizes = StreamSizes();
    const std::int64_t sourceStart = ASource->GetPosition();
    const std::int64_t destinationStart = ADestination->GetPosition();
    // The work buffer holds a header, one chunk and a trailer, and no chunk exceeds the provider's
    // maximum message: 40000 bytes with a 16384 maximum become records carrying 16384, 16384 and
    // 7232 bytes. With ASourceSize 0 the loop never runs.
    const std::uint32_t chunkMax =
        std::min<std::uint32_t>(static_cast<std::uint32_t>(ASourceSize), sizes.cbMaximumMessage);
    std::vector<std::uint8_t> work(sizes.cbHeader + chunkMax + sizes.cbTrailer);
    int left = ASourceSize;
    while (left > 0) {
        const std::uint32_t chunk =
            std::min<std::uint32_t>(static_cast<std::uint32_t>(left), chunkMax);
        // The plaintext goes right after the header space, so the message is encrypted in place
        // with header and trailer around it.
        ASource->ReadBuffer(work.data() + sizes.cbHeader, chunk);
        SecBuffer buffers[4] = {
            {sizes.cbHeader, SECBUFFER_STREAM_HEADER, work.data()},
            {chunk, SECBUFFER_DATA, work.data() + sizes.cbHeader},
            {sizes.cbTrailer, SECBUFFER_STREAM_TRAILER, work.data() + sizes.cbHeader + chunk},
            {}};
        SecBufferDesc message{0, 4, buffers};
        SspiResult(FunctionTable()->EncryptMessage(&FCtxtHandle, 0, &message, 0));
        // The record lies contiguously from the header's start.
        ADestination->WriteBuffer(work.data(),
                                  buffers[0].cbBuffer + buffers[1].cbBuffer + buffers[2].cbBuffer);
        left -= static_cast<int>(chunk);
    }
    // Both streams return to their starting positions: the source looks unread, and the new
    // records start at destinationStart.
    ASource->SetPosition(sourceStart);
    ADestination->SetPosition(destinationStart);
    return rcOK;
}

TclSspiReturnCode TclTlsSspi::Decrypt(TStream* ASource, TStream* ADestination,
                                      TStream* AExtraBuffer) {
    const std::int64_t start = ASource->GetPosition();
    const std::size_t size =
        static_cast<std::size_t>(std::max<std::int64_t>(ASource->GetSize() - start, 0));
    // When what is left replaces the source anyway, the records are decrypted
    // in place in the source's own memory; otherwise in a copy of them.
    auto* memory = AExtraBuffer == ASource ? dynamic_cast<TMemoryStream*>(ASource) : nullptr;
    std::uint8_t* bytes;
    if (memory) {
        bytes = memory->Memory() + start;
    } else {
        // FRecords only grows, so later calls reuse its memory. Only the first size bytes are
        // used.
        if (FRecords.size() < size) FRecords.resize(size);
        bytes = FRecords.data();
        if (size) ASource->ReadBuffer(bytes, static_cast<std::int64_t>(size));
        ASource->SetPosition(start);
    }
    std::size_t used = 0;
    bool produced = false;
    TclSspiReturnCode result = rcOK;
    // Each pass hands the provider everything not yet used. The unused tail comes back as an extra
    // buffer.
    while (used < size) {
        SecBuffer buffers[4] = {
            {static_cast<std::uint32_t>(size - used), SECBUFFER_DATA, bytes + used}, {}, {}, {}};
        SecBufferDesc message{0, 4, buffers};
        const SECURITY_STATUS status =
            FunctionTable()->DecryptMessage(&FCtxtHandle, &message, 0, nullptr);
        if (status == SEC_E_INCOMPLETE_MESSAGE) {
            // rcContinueAndMoreDataNeeded tells the caller that plaintext came out before the
            // partial record.
            result = produced ? rcContinueAndMoreDataNeeded : rcMoreDataNeeded;
            break;
        }
        const TclSspiReturnCode code = SspiResult(status);
        std::size_t extra = 0;
        for (const SecBuffer& b : buffers)
            if (b.BufferType == SECBUFFER_EXTRA) extra = b.cbBuffer;
        // A provider that claims to have used nothing would loop for ever.
        const std::size_t next = size - std::min(extra, size - used);
        if (next == used && code == rcOK) RaiseSspiError(SEC_E_INVALID_TOKEN);
        for (const SecBuffer& b : buffers) {
            if (b.BufferType != SECBUFFER_DATA || b.cbBuffer == 0) continue;
            // Plaintext lies inside the bytes this step used, or the provider
            // is not to be believed: bytes it hands back as unused are read
            // again, and their plaintext would come out twice.
            const auto* p = static_cast<const std::uint8_t*>(b.pvBuffer);
            // The plaintext must start between used and next and end no later than next.
            if (p < bytes + used || p > bytes + next || b.cbBuffer > bytes + next - p)
                RaiseSspiError(SEC_E_INVALID_TOKEN);
            ADestination->WriteBuffer(b.pvBuffer, b.cbBuffer);
            produced = true;
        }
        used = next;
        if (code == rcClosingNeeded) {
            // Nothing the peer sends after its close alert is read.
            used = size;
            result = rcClosingNeeded;
            break;
        }
        if (code == rcReAuthNeeded) {
            // The rest belongs to the new handshake, and the certificate the
            // server shows there is checked again.
            result = rcReAuthNeeded;
            FHandshakeComplete = false;
            FCertified = false;
            FRenegotiating = true;
            FStreamSizesKnown = false;
            break;
        }
    }
    // Input that ran out ends as rcOK. An incomplete record keeps its more-data code, because used
    // stays below size.
    if (used >= size && result != rcClosingNeeded && result != rcReAuthNeeded) result = rcOK;
    // Example: 100 bytes with the last 30 an incomplete record leave rest 30, which becomes
    // AExtraBuffer's whole content.
    const std::size_t rest = used < size ? size - used : 0;
    if (memory) {
        // The incomplete record moves to the front; it is shorter than a
        // record, so this is cheap.
        if (rest) std::memmove(memory->Memory(), bytes + used, rest);
        memory->SetSize(static_cast<std::int64_t>(rest));
        memory->SetPosition(0);
    } else {
        // With separate streams, the leftover is copied from FRecords or the source memory into
        // AExtraBuffer, positioned at 0.
        ReplaceContent(AExtraBuffer, bytes + used, static_cast<std::int64_t>(rest));
    }
    return result;
}

// ---- TclTlsClientSspi -------------------------------------------------------

TclSspiReturnCode TclTlsClientSspi::GenContext(TStream* ABuffer, TclCertificateList* ACertificates,
                                               bool AllowEmptyCred) {
    SecurityFunctionTableA* table = FunctionTable();
    bool mustStep = false;
    // A previous step stopped at the server's certificate request and returned rcCredentialNeeded.
    // On this call the step must reach the provider even without new server bytes.
    if (FStatusCode == SEC_I_INCOMPLETE_CREDENTIALS) {
        // The server's request for a client certificate, asked again.
        if (!AcquireClientCredentials(ACertificates, AllowEmptyCred)) return rcCredentialNeeded;
        mustStep = true;
    }
    FStatusCode = SEC_I_CONTINUE_NEEDED;
    TclSspiReturnCode result;
    // The first call of a conversation gets fresh credentials without a client certificate, a new
    // context and the opening token, with no server bytes to read.
    if (FNewConversation) {
        FNewConversation = false;
        AcquireCredentials();
        SecBuffer token{0, SECBUFFER_TOKEN, nullptr};
        SecBufferDesc output{0, 1, &token};
        const TclSspiTokenGuard guard(table, token);
        std::uint32_t attributes = 0;
        const std::string target = StringToUtf8(FTargetName);
        const SECURITY_STATUS status = table->InitializeSecurityContextA(
            &FCredHandle, nullptr, target.c_str(), kContextRequest, nullptr, &FCtxtHandle, &output,
            &attributes);
        FStatusCode = status;
        SspiResult(status);
        ReplaceContent(ABuffer, token.pvBuffer, token.cbBuffer);
        result = rcAuthContinueNeeded;
    } else {
        result = ContinueHandshake(ABuffer, ACertificates, AllowEmptyCred, mustStep);
    }
    // rcEncodeNeeded means the handshake finished with application bytes left in ABuffer. A token
    // step that also set FHandshakeComplete counts as complete too.
    const bool complete = result == rcOK || result == rcEncodeNeeded ||
                          (result == rcAuthContinueNeeded && FHandshakeComplete);
    // The certificate is checked once per handshake. Decrypt clears FCertified when the server
    // starts a new handshake.
    if (complete && !FCertified) FCertified = CheckServerCertificate(FTargetName);
    return result;
}

TclSspiReturnCode TclTlsClientSspi::ContinueHandshake(TStream* ABuffer,
                                                      TclCertificateList* ACertificates,
                                                      bool AllowEmptyCred, bool ACredentialsGiven) {
    SecurityFunctionTableA* table = FunctionTable();
    const std::string target = StringToUtf8(FTargetName);
    // FRenegotiating is used up here: the first pass then calls the provider even with no server
    // bytes.
    bool mustStep = ACredentialsGiven || FRenegotiating;
    bool credentialsGiven = ACredentialsGiven;
    FRenegotiating = false;
    for (;;) {
        // Each pass reads from the stream's position, where the previous pass left the unconsumed
        // tail.
        std::vector<std::uint8_t> input = BytesLeft(ABuffer);
        if (input.empty() && !mustStep) return rcAuthMoreDataNeeded;
        mustStep = false;
        SecBuffer in[2] = {
            {static_cast<std::uint32_t>(input.size()), SECBUFFER_TOKEN, input.data()}, {}};
        SecBuffer out[2] = {{0, SECBUFFER_TOKEN, nullptr}, {}};
        SecBufferDesc inDesc{0, 2, in};
        SecBufferDesc outDesc{0, 2, out};
        const TclSspiTokenGuard guard(table, out[0]);
        std::uint32_t attributes = 0;
        const SECURITY_STATUS status = table->InitializeSecurityContextA(
            &FCredHandle, &FCtxtHandle, target.c_str(), kContextRequest, &inDesc, nullptr, &outDesc,
            &attributes);
        FStatusCode = status;
        // Extra is clamped to the input so the tail slices below stay inside it.
        const std::size_t extra = in[1].BufferType == SECBUFFER_EXTRA
                                      ? std::min<std::size_t>(in[1].cbBuffer, input.size())
                                      : 0;
        if (status == SEC_E_OK) FHandshakeComplete = true;
        // Extended errors were requested, so a failing step can still give an alert token for the
        // server. The alert goes out first, and the failure waits in FPendingError.
        const bool alert = SecFailed(status) && (attributes & ISC_RET_EXTENDED_ERROR);
        if (HasToken(out[0]) && (status == SEC_E_OK || status == SEC_I_CONTINUE_NEEDED || alert)) {
            // ABuffer is about to hold the token, so the unconsumed tail is saved: 500 bytes in
            // with 120 extra keeps the last 120.
            FPendingInput.assign(input.end() - static_cast<std::ptrdiff_t>(extra), input.end());
            if (alert) FPendingError = status;
            ReplaceContent(ABuffer, out[0].pvBuffer, out[0].cbBuffer);
            return rcAuthContinueNeeded;
        }
        // ABuffer is left as it is, so the caller appends more bytes and calls again.
        if (status == SEC_E_INCOMPLETE_MESSAGE) return rcAuthMoreDataNeeded;
        if (status == SEC_I_INCOMPLETE_CREDENTIALS) {
            // The server asks for a client certificate; what it sent after the
            // request waits in ABuffer for the step with the new credentials.
            // Asked again right after getting them, there is nothing more to give.
            if (extra)
                ABuffer->Seek(-static_cast<std::int64_t>(extra), TSeekOrigin::soEnd);
            else
                ReplaceContent(ABuffer, nullptr, 0);
            // credentialsGiven stops a second request in a row from acquiring again and looping.
            if (credentialsGiven || !AcquireClientCredentials(ACertificates, AllowEmptyCred))
                return rcCredentialNeeded;
            credentialsGiven = true;
            mustStep = true;
            continue;
        }
        // Any other status clears the guard, so a later request in the same handshake may acquire
        // again.
        credentialsGiven = false;
        if (status == SEC_E_OK) {
            if (extra) {
                ABuffer->Seek(-static_cast<std::int64_t>(extra), TSeekOrigin::soEnd);
                // Bytes left after the final handshake message are application data. They stay at
                // the position for Decrypt.
                return rcEncodeNeeded;
            }
            ReplaceContent(ABuffer, nullptr, 0);
            return rcOK;
        }
        SspiResult(status);
        // A step that took nothing and gave nothing waits for more bytes;
        // asking again with the same ones would go round for ever.
        if (!input.empty() && extra >= input.size()) return rcAuthMoreDataNeeded;
        if (extra)
            ABuffer->Seek(-static_cast<std::int64_t>(extra), TSeekOrigin::soEnd);
        else
            ReplaceContent(ABuffer, nullptr, 0);
    }
}

TclSspiReturnCode TclTlsClientSspi::EndSession(TStream* ABuffer) {
    // The flags reset first, so the next GenContext starts a new conversation even if the close
    // below raises.
    FNewConversation = true;
    FCertified = false;
    FHandshakeComplete = false;
    FPendingInput.clear();
    FPendingError = SEC_E_OK;
    // With no context there is nothing to close, only credentials to free.
    if (!FCtxtHandle.Valid()) {
        ReleaseHandles();
        return rcOK;
    }
    SecurityFunctionTableA* table = FunctionTable();
    TclSspiReturnCode result = rcOK;
    // The shutdown control token followed by one more context step makes the provider produce the
    // close token for the peer.
    std::uint32_t shutdown = SCHANNEL_SHUTDOWN;
    SecBuffer control{sizeof shutdown, SECBUFFER_TOKEN, &shutdown};
    SecBufferDesc controlDesc{0, 1, &control};
    SECURITY_STATUS status = table->ApplyControlToken(&FCtxtHandle, &controlDesc);
    if (!SecFailed(status)) {
        SecBuffer token{0, SECBUFFER_TOKEN, nullptr};
        SecBufferDesc output{0, 1, &token};
        const TclSspiTokenGuard guard(table, token);
        std::uint32_t attributes = 0;
        status =
            table->InitializeSecurityContextA(&FCredHandle, &FCtxtHandle, nullptr, kContextRequest,
                                              nullptr, nullptr, &output, &attributes);
        if (!SecFailed(status) && HasToken(token)) {
            ReplaceContent(ABuffer, token.pvBuffer, token.cbBuffer);
            result = rcCompleteNeeded;
        }
    }
    // The handles are released before any raise, so a failed close never leaves them held.
    ReleaseHandles();
    if (SecFailed(status)) RaiseSspiError(status);
    return result;
}
