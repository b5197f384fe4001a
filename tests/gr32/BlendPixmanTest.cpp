// pixman as the oracle of the portable colour channels: BlendColor and
// BlendRow equal OVER with the source premultiplied through Mul onto an
// x8r8g8b8 destination; CombineColor equals OVER through a solid a8 mask.
#include "BlendTestSupport.h"

#include <pixman.h>

#include <vector>

namespace {

// N is 256, so one composite covers every (foreground level f, background level b) pair of one
// alpha: f picks the row and b picks the column.
constexpr int N = 256;

// The vector keeps the pixels and the pixman image wraps bits.data() with a stride of N*4 bytes,
// one 32-bit pixel per column. bits is declared before image, so it is built first and its buffer
// exists when the image is created.
struct Image {
    std::vector<std::uint32_t> bits = std::vector<std::uint32_t>(N * N);
    pixman_image_t* image;
    explicit Image(pixman_format_code_t format)
        : image(pixman_image_create_bits(format, N, N, bits.data(), N * 4)) {}
    ~Image() { pixman_image_unref(image); }
};

// Rows index the foreground level, columns the background level.
TEST(BlendPixman, BlendColorAndRowEqualOverWithPremultipliedSource) {
    BindingScope scope(Binding::Portable);
    const TBlendTable& mul = MulTable();
    // pixman's OVER takes a premultiplied source, so the colour channels are scaled by alpha
    // through Mul. The x8r8g8b8 destination carries no alpha, so only the low 24 bits are
    // compared.
    Image src(PIXMAN_a8r8g8b8), dst(PIXMAN_x8r8g8b8);
    Mismatches m;
    std::vector<TColor32> ours(N);
    // The full 256 x 256 grid is rewritten and composited once per alpha, which gives 256
    // composites in all.
    for (std::uint32_t a = 0; a < 256; ++a) {
        for (std::uint32_t f = 0; f < 256; ++f)
            for (std::uint32_t b = 0; b < 256; ++b) {
                const TColor32 F = Pattern(a, f);
                // For a = 128 and a red level of 255, red is stored as mul[128][255], which is 128
                // according to the table test.
                src.bits[f * N + b] = a << 24 | std::uint32_t(mul[a][RedOf(F)]) << 16 |
                                      std::uint32_t(mul[a][GreenOf(F)]) << 8 | mul[a][BlueOf(F)];
                dst.bits[f * N + b] = Pattern(b, b);
            }
        pixman_image_composite32(PIXMAN_OP_OVER, src.image, nullptr, dst.image, 0, 0, 0, 0, 0, 0, N,
                                 N);
        // Each row f rebuilds the same 256 backgrounds in ours, because BlendRow overwrites its
        // destination in place.
        for (std::uint32_t f = 0; f < 256; ++f) {
            const TColor32 F = Pattern(a, f);
            for (std::uint32_t b = 0; b < 256; ++b)
                ours[b] = Pattern(b, b);
            const std::vector<TColor32> srcRow(N, F);
            BlendRow(srcRow.data(), ours.data(), N);
            for (std::uint32_t b = 0; b < 256; ++b) {
                const TColor32 want = dst.bits[f * N + b] & 0xFFFFFF;
                m.Check(BlendColor(F, Pattern(b, b)) & 0xFFFFFF, want, "BlendColor", F,
                        Pattern(b, b));
                m.Check(ours[b] & 0xFFFFFF, want, "BlendRow", F, Pattern(b, b));
            }
        }
    }
    EXPECT_NO_MISMATCH(m);
}

TEST(BlendPixman, CombineColorEqualsOverThroughSolidMask) {
    BindingScope scope(Binding::Portable);
    Image src(PIXMAN_a8r8g8b8), dst(PIXMAN_x8r8g8b8);
    Mismatches m;
    for (std::uint32_t w = 0; w < 256; ++w) {
        // The fields are red, green, blue and alpha in 16 bits each. w*257 spreads 0..255 over
        // 0..65535, so w = 128 becomes 32896 and the mask alpha matches the 8-bit weight.
        pixman_color_t level{0, 0, 0, static_cast<std::uint16_t>(w * 257)};
        pixman_image_t* mask = pixman_image_create_solid_fill(&level);
        for (std::uint32_t x = 0; x < 256; ++x)
            for (std::uint32_t y = 0; y < 256; ++y) {
                // The opaque source lets the mask level w alone weigh the colours.
                src.bits[x * N + y] = Pattern(255, x);
                dst.bits[x * N + y] = Pattern(y, y);
            }
        pixman_image_composite32(PIXMAN_OP_OVER, src.image, mask, dst.image, 0, 0, 0, 0, 0, 0, N,
                                 N);
        // The solid mask is built per weight and released once its composite is done.
        pixman_image_unref(mask);
        for (std::uint32_t x = 0; x < 256; ++x)
            for (std::uint32_t y = 0; y < 256; ++y) {
                // X's own alpha does not enter the colour mix, only the weight.
                const TColor32 X = Pattern(x ^ 0x3C, x), Y = Pattern(y, y);
                // Only the colour bits of pixman's result are compared with CombineColor.
                m.Check(CombineColor(X, Y, w) & 0xFFFFFF, dst.bits[x * N + y] & 0xFFFFFF,
                        "CombineColor", X, Y, w);
            }
    }
    EXPECT_NO_MISMATCH(m);
}

} // namespace
