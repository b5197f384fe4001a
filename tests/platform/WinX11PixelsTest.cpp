// The conversion of our 32-bit pixels into the formats X servers use: each
// channel lands under its mask with its top bits, pixels take exactly their
// own width, and both byte orders come out right.
#include "WinX11Pixels.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using platform::win::PackablePixels;
using platform::win::PackPixels;
using platform::win::XAlpha;
using platform::win::XPixelLayout;

namespace {

XPixelLayout Layout(int bits, std::uint32_t red, std::uint32_t green, std::uint32_t blue,
                    bool msbFirst = false) {
    XPixelLayout l;
    l.BitsPerPixel = bits;
    l.MsbFirst = msbFirst;
    l.RedMask = red;
    l.GreenMask = green;
    l.BlueMask = blue;
    return l;
}

const XPixelLayout k565 = Layout(16, 0xF800, 0x07E0, 0x001F);
const XPixelLayout k555 = Layout(16, 0x7C00, 0x03E0, 0x001F);

// Packs `pixels` into a buffer with a guard byte pattern after it, and checks
// nothing was written past the pixels' own width.
std::vector<unsigned char> Pack(const std::vector<std::uint32_t>& pixels, const XPixelLayout& l,
                                XAlpha alpha = XAlpha::Zero) {
    const std::size_t size = pixels.size() * static_cast<std::size_t>(l.BitsPerPixel / 8);
    std::vector<unsigned char> out(size + 8, 0xA5);
    PackPixels(pixels.data(), out.data(), static_cast<int>(pixels.size()), l, alpha);
    for (std::size_t i = size; i < out.size(); ++i)
        EXPECT_EQ(0xA5, out[i]) << "written past the row at byte " << i;
    out.resize(size);
    return out;
}

std::uint32_t Word(const std::vector<unsigned char>& bytes, std::size_t index, int size,
                   bool msbFirst) {
    std::uint32_t v = 0;
    for (int i = 0; i < size; ++i) {
        const std::uint32_t b =
            bytes[index * static_cast<std::size_t>(size) + static_cast<std::size_t>(i)];
        v |= msbFirst ? b << (8 * (size - 1 - i)) : b << (8 * i);
    }
    return v;
}

} // namespace

TEST(XPixels, SixteenBitScreensGetEachChannelsTopBitsInTwoBytes) {
    EXPECT_EQ((std::vector<unsigned char>{0xAA, 0x11, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0xF8}),
              Pack({0x123456, 0xFFFFFF, 0x000000, 0xFF0000}, k565));
    EXPECT_EQ((std::vector<unsigned char>{0x11, 0xAA}),
              Pack({0x123456}, Layout(16, 0xF800, 0x07E0, 0x001F, true)));
    EXPECT_EQ((std::vector<unsigned char>{0xFF, 0x7F, 0xE0, 0x03}),
              Pack({0xFFFFFF, 0x00FF00}, k555));

    // Every value of every channel: the stored field is the value's top bits,
    // and the other channels' fields stay clear.
    std::vector<std::uint32_t> ramp; // red, green, blue of each value in turn
    for (std::uint32_t v = 0; v < 256; ++v)
        for (int shift : {16, 8, 0})
            ramp.push_back(v << shift | 0xFF000000u);
    for (const XPixelLayout& l : {k565, k555}) {
        const auto out = Pack(ramp, l);
        for (std::size_t i = 0; i < ramp.size(); ++i) {
            const std::uint32_t mask = i % 3 == 0   ? l.RedMask
                                       : i % 3 == 1 ? l.GreenMask
                                                    : l.BlueMask;
            const std::uint32_t value = i / 3;
            const int shift = __builtin_ctz(mask), bits = __builtin_popcount(mask);
            ASSERT_EQ(value >> (8 - bits) << shift, Word(out, i, 2, false)) << std::hex << ramp[i];
        }
    }
}

TEST(XPixels, TwentyFourAndThirtyTwoBitLayoutsInBothByteOrders) {
    EXPECT_EQ((std::vector<unsigned char>{0x56, 0x34, 0x12, 0x03, 0x02, 0x01}),
              Pack({0x99123456, 0x010203}, Layout(24, 0xFF0000, 0xFF00, 0xFF)));
    EXPECT_EQ((std::vector<unsigned char>{0x12, 0x34, 0x56}),
              Pack({0x123456}, Layout(24, 0xFF0000, 0xFF00, 0xFF, true)));
    // The model's own layout copies straight, clearing alpha on an opaque visual.
    EXPECT_EQ((std::vector<unsigned char>{0x56, 0x34, 0x12, 0x00}),
              Pack({0x99123456}, Layout(32, 0xFF0000, 0xFF00, 0xFF)));
    // Blue in the high byte, written most significant byte first.
    EXPECT_EQ((std::vector<unsigned char>{0x00, 0x56, 0x34, 0x12}),
              Pack({0x123456}, Layout(32, 0xFF, 0xFF00, 0xFF0000, true)));
    // Ten bits a channel: full scale stays full scale.
    const auto deep = Pack({0xFFFFFF, 0x800000}, Layout(32, 0x3FF00000, 0xFFC00, 0x3FF));
    EXPECT_EQ(0x3FFFFFFFu, Word(deep, 0, 4, false));
    EXPECT_EQ(0x202u << 20, Word(deep, 1, 4, false));
}

TEST(XPixels, AlphaBitsAreClearOpaqueOrTheSourcesOwn) {
    XPixelLayout argb = Layout(32, 0xFF0000, 0xFF00, 0xFF);
    argb.AlphaMask = 0xFF000000;
    XPixelLayout swapped = Layout(32, 0xFF, 0xFF00, 0xFF0000);
    swapped.AlphaMask = 0xFF000000;
    for (const XPixelLayout& l : {argb, swapped}) {
        const std::uint32_t colour = l.RedMask == 0xFF ? 0x563412 : 0x123456;
        EXPECT_EQ(colour, Word(Pack({0x80123456}, l, XAlpha::Zero), 0, 4, false));
        EXPECT_EQ(0xFF000000 | colour, Word(Pack({0x80123456}, l, XAlpha::Opaque), 0, 4, false));
        EXPECT_EQ(0x80000000 | colour, Word(Pack({0x80123456}, l, XAlpha::Source), 0, 4, false));
    }
}

TEST(XPixels, OnlyTrueColourLayoutsThatFitTheirPixelsArePackable) {
    EXPECT_TRUE(PackablePixels(k565));
    EXPECT_TRUE(PackablePixels(k555));
    EXPECT_TRUE(PackablePixels(Layout(24, 0xFF0000, 0xFF00, 0xFF)));
    EXPECT_TRUE(PackablePixels(Layout(32, 0xFF, 0xFF00, 0xFF0000, true)));
    EXPECT_FALSE(PackablePixels(Layout(8, 0xE0, 0x1C, 0x03)));        // colour-mapped depth
    EXPECT_FALSE(PackablePixels(Layout(16, 0xFF0000, 0xFF00, 0xFF))); // masks wider than the pixel
    EXPECT_FALSE(PackablePixels(Layout(16, 0xF801, 0x07E0, 0x001E))); // a channel in two pieces
    EXPECT_FALSE(PackablePixels(Layout(32, 0, 0xFF00, 0xFF)));        // a missing channel
    EXPECT_FALSE(PackablePixels(Layout(32, 0xFFFF8000, 0x7F00, 0xFF))); // a channel over 16 bits
}
