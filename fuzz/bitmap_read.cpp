// Feeds arbitrary bytes to the two readers of stored pictures: the "Data"
// block (first byte even) and BMP streams (first byte odd). Whatever a reader
// accepts must round-trip: written out again and re-read, the picture is the
// same. Refusals must be exceptions that leave a consistent, usable bitmap.
#include "GR32_zu.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

bool SamePixels(const TCustomBitmap32& a, const TCustomBitmap32& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
    if (!a.Bits() || !b.Bits()) return a.Bits() == b.Bits();
    return std::memcmp(a.Bits(), b.Bits(), std::size_t(a.Width()) * std::size_t(a.Height()) * 4) ==
           0;
}

void CheckConsistent(const TCustomBitmap32& bmp) {
    const bool hasPixels = bmp.Width() > 0 && bmp.Height() > 0;
    if (hasPixels != (bmp.Bits() != nullptr)) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const bool bmpFile = data[0] & 1;
    const std::uint8_t* body = data + 1;
    const auto length = static_cast<std::int64_t>(size - 1);
    TCustomBitmap32 bmp;
    try {
        if (bmpFile) {
            TBytesStream stream(TBytes(body, body + length));
            bmp.LoadFromStream(stream);
        } else {
            bmp.LoadDataBlock(body, length);
        }
    } catch (const Exception&) {
        CheckConsistent(bmp);
        bmp.SetSize(2, 2); // still usable
        return 0;
    }
    CheckConsistent(bmp);
    TCustomBitmap32 again;
    if (bmpFile) {
        TBytesStream out;
        bmp.SaveToStream(out, data[0] & 2);
        out.SetPosition(0);
        again.LoadFromStream(out);
    } else {
        const TBytes block = bmp.SaveDataBlock();
        if (static_cast<std::int64_t>(block.size()) != length) std::abort();
        again.LoadDataBlock(block.data(), length);
    }
    if (!SamePixels(bmp, again)) std::abort();
    return 0;
}
