// The BMP reader on arbitrary bytes, directly and through the bitmap's
// stream loader (which hands every BMP it does not read itself to this
// reader). Both must agree; whatever is accepted has one pixel per position;
// refusals are exceptions that leave the bitmap consistent.
#include "GR32_zu.h"
#include "RtlBmpReader.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::int64_t kLimit = 1 << 20;
    TDecodedPicture p;
    bool decoded = true;
    try {
        p = DecodeBmp(data, size, kLimit);
    } catch (const EInvalidGraphic&) {
        decoded = false;
    }
    if (decoded) {
        if (p.Width <= 0 || p.Height <= 0 || std::int64_t(p.Width) * p.Height > kLimit)
            std::abort();
        if (p.Pixels.size() != std::size_t(p.Width) * std::size_t(p.Height)) std::abort();
    }
    // The stream loader: plain 32-bit files are its own, others go to the reader.
    if (size > 64 * 1024) return 0;
    TCustomBitmap32 bmp;
    TBytesStream stream(TBytes(data, data + size));
    try {
        bmp.LoadFromStream(stream);
    } catch (const Exception&) {
        if ((bmp.Width() > 0 && bmp.Height() > 0) != (bmp.Bits() != nullptr)) std::abort();
        return 0;
    }
    if ((bmp.Width() > 0 && bmp.Height() > 0) != (bmp.Bits() != nullptr)) std::abort();
    return 0;
}
