/*
 * Converts the window system's 0xAARRGGBB words into the pixel bytes of an X image. PackablePixels
 * checks a layout before PackPixels is trusted with it. PackPixels copies whole words when the
 * layout is already 32-bit, low byte first, with the model's own masks, fixing only the alpha
 * byte. For any other layout it uses a Channel for each mask to place each 8-bit value into its
 * run of bits, then writes the pixel byte by byte in the image's byte order.
 */
#include "WinX11Pixels.h"

#include <bit>
#include <cstring>
#include <initializer_list>

namespace platform::win {

namespace {

// Where one channel sits in the pixel and how many bits it has.
struct Channel {
    int Shift = 0;
    int Bits = 0;

    // A zero mask leaves Shift and Bits at 0, which Valid rejects through Bits >= 1.
    explicit Channel(std::uint32_t mask) {
        if (!mask) return;
        Shift = std::countr_zero(mask);
        Bits = std::countr_one(mask >> Shift);
    }

    // A contiguous run of bits inside the pixel.
    bool Valid(std::uint32_t mask, int bitsPerPixel) const {
        // The second test rejects a mask with gaps: 0xF0F gives Shift 0 and Bits 4, but 0xF0F !=
        // 0xF. Capping Bits at 16 keeps the shift by 16 - Bits in Place from going negative.
        return Bits >= 1 && Bits <= 16 && Shift + Bits <= bitsPerPixel &&
               (mask >> Shift) == ((1u << Bits) - 1);
    }

    std::uint32_t Place(std::uint32_t value8) const {
        std::uint32_t v;
        // Worked numbers for 0xFF: 5 bits gives 0xFF >> 3 = 31, and 10 bits gives 0x3FC | 0x3 =
        // 0x3FF. Both are the channel's full value.
        if (Bits <= 8)
            v = value8 >> (8 - Bits);
        else // wider than the source: repeat the top bits so white stays white
            v = (value8 << (Bits - 8)) | (value8 >> (16 - Bits));
        return v << Shift;
    }
};

bool IsDirect(const XPixelLayout& l) {
    return l.BitsPerPixel == 32 && !l.MsbFirst && l.RedMask == 0xFF0000 && l.GreenMask == 0xFF00 &&
           l.BlueMask == 0xFF;
}

// The first byte written is the high one when msbFirst is set. For example, v = 0x123456 over 3
// bytes becomes 12 34 56, or 56 34 12 otherwise.
void Store(unsigned char* to, std::uint32_t v, int bytes, bool msbFirst) {
    for (int i = 0; i < bytes; ++i) {
        const int shift = msbFirst ? 8 * (bytes - 1 - i) : 8 * i;
        to[i] = static_cast<unsigned char>(v >> shift);
    }
}

} // namespace

bool PackablePixels(const XPixelLayout& l) {
    if (l.BitsPerPixel != 16 && l.BitsPerPixel != 24 && l.BitsPerPixel != 32) return false;
    for (std::uint32_t mask : {l.RedMask, l.GreenMask, l.BlueMask})
        if (!Channel(mask).Valid(mask, l.BitsPerPixel)) return false;
    return true;
}

void PackPixels(const std::uint32_t* from, unsigned char* to, int count, const XPixelLayout& l,
                XAlpha alpha) {
    if (IsDirect(l)) {
        // The model's own layout: rows copy as they are, with the alpha byte set.
        const std::uint32_t opaque = alpha == XAlpha::Opaque ? 0xFF000000u : 0;
        for (int x = 0; x < count; ++x) {
            std::uint32_t p = from[x];
            // Zero clears the top byte, Opaque sets it to 0xFF, and Source keeps the pixel's own
            // alpha.
            if (alpha == XAlpha::Zero) p &= 0x00FFFFFFu;
            p |= opaque;
            std::memcpy(to + 4 * x, &p, 4);
        }
        return;
    }
    const Channel red(l.RedMask), green(l.GreenMask), blue(l.BlueMask);
    // With XAlpha::Zero the mask is 0, so no alpha bits are written even on an ARGB visual.
    const std::uint32_t alphaMask = alpha == XAlpha::Zero ? 0 : l.AlphaMask;
    const Channel alphaChannel(alphaMask);
    const int bytes = l.BitsPerPixel / 8;
    for (int x = 0; x < count; ++x) {
        const std::uint32_t p = from[x];
        std::uint32_t v =
            red.Place((p >> 16) & 0xFF) | green.Place((p >> 8) & 0xFF) | blue.Place(p & 0xFF);
        if (alphaMask)
            v |= alpha == XAlpha::Opaque ? alphaMask : (alphaChannel.Place(p >> 24) & alphaMask);
        Store(to + bytes * x, v, bytes, l.MsbFirst);
    }
}

} // namespace platform::win
