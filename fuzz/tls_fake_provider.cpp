// The handshake loop and the record reader above a provider that misbehaves
// as the input says: the first part of the input is a script of the
// provider's answers (statuses, tokens, "extra" and "missing" counts that
// may be too large, data buffers that may point anywhere in the record),
// the rest is the server's bytes, fed in pieces whose size the first byte
// chooses. Whatever the provider answers, our code must raise or go on:
// never read outside the bytes it gave the provider, never loop, never
// produce more plaintext than it received.
#include "clSspiTls.h"

#include "RtlStream.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// A provider that answers from a script; when the script runs out it
// behaves: takes one whole record per call, or asks for more.
class ScriptedProvider final : public SecurityFunctionTableA {
public:
    ScriptedProvider(const std::uint8_t* script, std::size_t size) : FScript(script), FLeft(size) {}

    SECURITY_STATUS EnumerateSecurityPackagesA(std::uint32_t* pcPackages,
                                               SecPkgInfoA** ppPackageInfo) override {
        auto* info = static_cast<SecPkgInfoA*>(std::malloc(sizeof(SecPkgInfoA)));
        *info = SecPkgInfoA{};
        info->Name = UNISP_NAME_A;
        *pcPackages = 1;
        *ppPackageInfo = info;
        return SEC_E_OK;
    }
    SECURITY_STATUS AcquireCredentialsHandleA(const char*, const char*, std::uint32_t,
                                              const void*, CredHandle* phCredential) override {
        if (Next(0) == 0xFF) return SEC_E_NO_CREDENTIALS;
        phCredential->dwLower = ++FHandles;
        phCredential->dwUpper = 1;
        return SEC_E_OK;
    }
    SECURITY_STATUS FreeCredentialsHandle(CredHandle* phCredential) override {
        *phCredential = {};
        return SEC_E_OK;
    }
    SECURITY_STATUS InitializeSecurityContextA(CredHandle*, CtxtHandle* phContext, const char*,
                                               std::uint32_t, SecBufferDesc* pInput,
                                               CtxtHandle* phNewContext, SecBufferDesc* pOutput,
                                               std::uint32_t* pfContextAttr) override {
        *pfContextAttr = 0;
        SecBuffer* out = pOutput && pOutput->cBuffers ? &pOutput->pBuffers[0] : nullptr;
        if (out) *out = SecBuffer{0, SECBUFFER_TOKEN, nullptr};
        if (!phContext) {
            phNewContext->dwLower = ++FHandles;
            phNewContext->dwUpper = 2;
            Token(out, 1 + Next(0) % 64);
            return SEC_I_CONTINUE_NEEDED;
        }
        if (!pInput) {
            // The shutdown step.
            if (Next(0) & 1) Token(out, 7);
            return SEC_E_OK;
        }
        const std::uint32_t size = pInput->pBuffers[0].cbBuffer;
        SecBuffer& rest = pInput->pBuffers[1];
        const std::uint8_t s = Next(0x80);
        // How many bytes the step leaves: the script may claim more than came.
        const std::uint32_t left = (s & 0x40) ? Next(0) : (s & 0x20 ? 0 : size ? size - 1 : 0);
        if (left) rest = SecBuffer{left, SECBUFFER_EXTRA, nullptr};
        if (s & 0x10) Token(out, 1 + Next(0) % 128);
        switch (s & 0x0F) {
        case 0:
            return SEC_E_OK;
        case 1:
            return SEC_I_INCOMPLETE_CREDENTIALS;
        case 2:
            *pfContextAttr = ISC_RET_EXTENDED_ERROR;
            return SEC_E_ILLEGAL_MESSAGE;
        case 3:
            return SEC_E_INVALID_TOKEN;
        case 4:
            return SEC_I_COMPLETE_NEEDED;
        case 5:
            return SEC_I_CONTEXT_EXPIRED;
        case 6:
            return SecStatus(0x12345678u);
        default:
            if (size < 5 || (s & 0x08)) {
                rest = SecBuffer{5, SECBUFFER_MISSING, nullptr};
                return SEC_E_INCOMPLETE_MESSAGE;
            }
            return SEC_I_CONTINUE_NEEDED;
        }
    }
    SECURITY_STATUS QueryContextAttributesA(CtxtHandle*, std::uint32_t ulAttribute,
                                            void* pBuffer) override {
        if (ulAttribute == SECPKG_ATTR_STREAM_SIZES) {
            auto* sizes = static_cast<SecPkgContext_StreamSizes*>(pBuffer);
            *sizes = SecPkgContext_StreamSizes{5, 32, 16384, 4, 16};
            return SEC_E_OK;
        }
        // No certificate: the check fails with a provider error.
        return SEC_E_UNSUPPORTED_FUNCTION;
    }
    SECURITY_STATUS ApplyControlToken(CtxtHandle*, SecBufferDesc*) override { return SEC_E_OK; }
    SECURITY_STATUS EncryptMessage(CtxtHandle*, std::uint32_t, SecBufferDesc*,
                                   std::uint32_t) override {
        return SEC_E_OK;
    }
    SECURITY_STATUS DecryptMessage(CtxtHandle*, SecBufferDesc* pMessage, std::uint32_t,
                                   std::uint32_t*) override {
        SecBuffer* b = pMessage->pBuffers;
        auto* data = static_cast<std::uint8_t*>(b[0].pvBuffer);
        const std::uint32_t size = b[0].cbBuffer;
        for (int i = 1; i < 4; ++i)
            b[i] = SecBuffer{};
        const std::uint32_t record = size >= 5 ? 5u + (std::uint32_t{data[3]} << 8 | data[4]) : 0;
        const std::uint8_t s = Next(0);
        if (!record || record > size || (s & 0x0F) == 1) {
            b[1] = SecBuffer{(s & 0x10) ? Next(0) : 1u, SECBUFFER_MISSING, nullptr};
            return SEC_E_INCOMPLETE_MESSAGE;
        }
        // The plaintext: the record's body, or wherever the script says.
        std::uint32_t at = 5;
        std::uint32_t length = record - 5;
        if (s & 0x20) {
            at = Next(0);
            length = Next(0) * 64u;
        }
        b[0] = SecBuffer{5, SECBUFFER_STREAM_HEADER, data};
        b[1] = SecBuffer{length, SECBUFFER_DATA, data + at};
        std::uint32_t extra = size - record;
        if (s & 0x40) extra = static_cast<std::uint32_t>(Next(0)) << (Next(0) % 24);
        if (extra) b[3] = SecBuffer{extra, SECBUFFER_EXTRA, data + (size - std::min(extra, size))};
        switch (s & 0x0F) {
        case 2:
            return SEC_I_RENEGOTIATE;
        case 3:
            return SEC_I_CONTEXT_EXPIRED;
        case 4:
            return SEC_E_MESSAGE_ALTERED;
        case 5:
            return SEC_E_DECRYPT_FAILURE;
        default:
            return SEC_E_OK;
        }
    }
    SECURITY_STATUS DeleteSecurityContext(CtxtHandle* phContext) override {
        *phContext = {};
        return SEC_E_OK;
    }
    SECURITY_STATUS FreeContextBuffer(void* pvContextBuffer) override {
        std::free(pvContextBuffer);
        return SEC_E_OK;
    }

private:
    std::uint8_t Next(std::uint8_t fallback) {
        if (!FLeft) return fallback;
        --FLeft;
        return *FScript++;
    }
    static void Token(SecBuffer* out, std::uint32_t size) {
        if (!out) return;
        out->pvBuffer = std::malloc(size);
        std::memset(out->pvBuffer, 0x16, size);
        out->cbBuffer = size;
    }

    const std::uint8_t* FScript;
    std::size_t FLeft;
    std::uintptr_t FHandles = 0;
};

// Adds bytes at the end of a buffer, keeping its position.
void Append(TMemoryStream& buffer, const std::uint8_t* data, std::size_t size) {
    const std::int64_t position = buffer.GetPosition();
    buffer.Seek(0, TSeekOrigin::soEnd);
    buffer.WriteBuffer(data, static_cast<std::int64_t>(size));
    buffer.SetPosition(position);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::size_t piece = data[0] % 64 + 1;
    // The top bit of the first byte skips the handshake: the server's bytes
    // go to the record reader from the start.
    bool established = data[0] & 0x80;
    const std::size_t scriptSize = std::min<std::size_t>(data[1], size - 2);
    ScriptedProvider provider(data + 2, scriptSize);
    data += 2 + scriptSize;
    size -= 2 + scriptSize;
    TclTlsClientSspi sspi(&provider);
    sspi.FTargetName = u"localhost";
    TclCertificateList certificates(false);
    TMemoryStream buffer;
    TMemoryStream plain;
    std::size_t received = 0;
    try {
        if (!established) sspi.GenContext(&buffer, &certificates, false);
        buffer.Clear();
        for (std::size_t at = 0; at < size; at += piece) {
            const std::size_t n = std::min(piece, size - at);
            Append(buffer, data + at, n);
            received += n;
            // Each round uses bytes or waits for more: a provider cannot make
            // the loop go round more often than that.
            for (int round = 0; !established; ++round) {
                if (round > 64) std::abort();
                TclSspiReturnCode r = sspi.GenContext(&buffer, &certificates, false);
                if (r == rcCredentialNeeded) r = sspi.GenContext(&buffer, &certificates, true);
                if (r == rcAuthContinueNeeded) {
                    const std::vector<std::uint8_t> pending = sspi.TakePendingInput();
                    if (sspi.TakePendingError()) return 0;
                    buffer.Clear();
                    Append(buffer, pending.data(), pending.size());
                    established = sspi.HandshakeComplete();
                    if (!established && pending.empty()) break;
                } else if (r == rcAuthMoreDataNeeded || r == rcCredentialNeeded) {
                    break;
                } else {
                    established = true;
                }
            }
            if (established && buffer.GetPosition() < buffer.GetSize()) {
                const TclSspiReturnCode r = sspi.Decrypt(&buffer, &plain, &buffer);
                if (r == rcClosingNeeded) break;
                if (r == rcReAuthNeeded) established = false;
            }
            // Plaintext comes out of received bytes, never from elsewhere.
            if (static_cast<std::size_t>(plain.GetSize()) > received) std::abort();
        }
        TMemoryStream close;
        sspi.EndSession(&close);
    } catch (const EclSSPIError&) {
        // A refusal is the expected answer to most scripts.
    }
    return 0;
}
