// The JPEG reader on arbitrary bytes: what it accepts is opaque, one pixel
// per position, and decodes the same way twice; refusals are EInvalidGraphic.
#include "RtlJpegReader.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::int64_t kLimit = 1 << 20;
    TDecodedPicture p;
    try {
        p = DecodeJpeg(data, size, kLimit);
    } catch (const EInvalidGraphic&) {
        return 0;
    }
    if (p.Width <= 0 || p.Height <= 0 || std::int64_t(p.Width) * p.Height > kLimit) std::abort();
    if (p.Pixels.size() != std::size_t(p.Width) * std::size_t(p.Height)) std::abort();
    for (const std::uint32_t px : p.Pixels)
        if ((px >> 24) != 0xFF) std::abort();
    if (DecodeJpeg(data, size, kLimit).Pixels != p.Pixels) std::abort();
    return 0;
}
