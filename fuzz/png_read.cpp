// The PNG reader on arbitrary bytes. A picture it accepts must have one pixel
// per position, decode the same way twice, and keep its promises about
// transparency: without any, every pixel is opaque; with a colour key of a
// grey or RGB picture, every clear pixel has the key's colour. Refusals are
// EInvalidGraphic only.
#include "RtlPngReader.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Small pictures only: the limit is checked before any pixel exists.
    constexpr std::int64_t kLimit = 1 << 20;
    TPngPicture png;
    try {
        png = DecodePng(data, size, kLimit);
    } catch (const EInvalidGraphic&) {
        return 0;
    }
    const TDecodedPicture& p = png.Picture;
    if (p.Width <= 0 || p.Height <= 0 || std::int64_t(p.Width) * p.Height > kLimit) std::abort();
    if (p.Pixels.size() != std::size_t(p.Width) * std::size_t(p.Height)) std::abort();
    for (const std::uint32_t px : p.Pixels) {
        if (png.TransparencyMode == ptmNone && (px >> 24) != 0xFF) std::abort();
        if (png.TransparencyMode == ptmBit && png.ColorType != pctPalette && (px >> 24) == 0 &&
            (px | 0xFF000000u) != png.TransparentColor)
            std::abort();
    }
    const TPngPicture again = DecodePng(data, size, kLimit);
    if (again.Picture.Pixels != p.Pixels || again.TransparentColor != png.TransparentColor)
        std::abort();
    return 0;
}
