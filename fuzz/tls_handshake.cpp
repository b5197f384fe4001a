// Arbitrary server bytes fed to the client handshake in pieces whose size the
// first byte chooses, the way the TLS stream feeds them: what the provider
// did not use is kept and presented again with the next piece. The provider
// may refuse the bytes; it must never crash, hang or loop on them.
#include "clSspiTls.h"

#include "RtlStream.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::size_t piece = data[0] % 64 + 1;
    ++data;
    --size;
    TclTlsClientSspi sspi;
    sspi.FTargetName = u"localhost";
    sspi.FTLSFlags = TlsFlag(tfUseTLS12) | TlsFlag(tfUseTLS13);
    sspi.FCertificateFlags = cfIgnoreRevocation | cfIgnoreUnknownAuthority | cfIgnoreWrongUsage |
                             cfIgnoreCommonNameInvalid | cfIgnoreDateInvalid;
    TclCertificateList certificates(false);
    TMemoryStream buffer;
    TMemoryStream plain;
    try {
        sspi.GenContext(&buffer, &certificates, false);
        buffer.Clear();
        bool established = false;
        for (std::size_t at = 0; at < size; at += piece) {
            const std::size_t n = piece < size - at ? piece : size - at;
            const std::int64_t position = buffer.GetPosition();
            buffer.Seek(0, TSeekOrigin::soEnd);
            buffer.WriteBuffer(data + at, static_cast<std::int64_t>(n));
            buffer.SetPosition(position);
            // Each round either uses bytes or waits for more: a handful of
            // rounds per piece is all a well-behaved provider can need.
            for (int round = 0; !established; ++round) {
                if (round > 64) std::abort();
                const TclSspiReturnCode r = sspi.GenContext(&buffer, &certificates, false);
                if (r == rcAuthContinueNeeded) {
                    const std::vector<std::uint8_t> pending = sspi.TakePendingInput();
                    buffer.Clear();
                    if (!pending.empty())
                        buffer.WriteBuffer(pending.data(),
                                           static_cast<std::int64_t>(pending.size()));
                    buffer.SetPosition(0);
                    established = sspi.HandshakeComplete();
                    if (!established && pending.empty()) break;
                } else if (r == rcAuthMoreDataNeeded) {
                    break;
                } else {
                    established = true;
                }
            }
            if (established && buffer.GetPosition() < buffer.GetSize())
                sspi.Decrypt(&buffer, &plain, &buffer);
        }
    } catch (const EclSSPIError&) {
        // A refusal is the expected answer to most inputs.
    }
    return 0;
}
