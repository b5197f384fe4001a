// Straightforward per-channel formulas of both bindings, written without the
// library's tables or vector code, for the exhaustive comparisons.
#pragma once

#include "GR32_zu.h"

#include <cstdint>

namespace ref {

// The formula is floor(x*y/255 + 0.5) done in integers. For example, Mul(128, 128) = (32768 + 255)
// / 510 = 64, and 16384/255 = 64.25.
inline std::uint32_t Mul(std::uint32_t x, std::uint32_t y) {
    return (x * y * 2 + 255) / 510; // x*y/255 never ends in exactly .5
}

// x*255/y rounded half to even.
inline std::uint32_t Div(std::uint32_t x, std::uint32_t y) {
    // y must not be zero. Div(1, 2): q = 127, r = 1 and 2r equals y with q odd, so the result is
    // 128. Div(1, 6): q = 42, r = 3 and q is even, so the result stays 42.
    const std::uint32_t q = x * 255 / y, r = x * 255 % y;
    if (2 * r > y || (2 * r == y && (q & 1))) return q + 1;
    return q;
}

// Index 0 is the lowest byte and index 3 the top (alpha) byte.
inline std::uint32_t Channel(TColor32 c, int i) {
    return (c >> (8 * i)) & 0xFF;
}

// fn gets the channel index, so callers can treat alpha apart. The & 0xFF keeps each result inside
// its own byte.
template <class PerChannel> TColor32 Map4(TColor32 F, TColor32 B, PerChannel fn) {
    TColor32 r = 0;
    for (int i = 0; i < 4; ++i)
        r |= (fn(Channel(F, i), Channel(B, i), i) & 0xFF) << (8 * i);
    return r;
}

// Each colour channel rounds its two products separately, and the alpha byte is the one given.
// With w = 128, f = 255 and b = 0, the channel is Mul(128, 255) + Mul(127, 0) = 128.
inline TColor32 MixRGB(TColor32 F, TColor32 B, std::uint32_t w, std::uint32_t alpha) {
    return Map4(F, B, [&](std::uint32_t f, std::uint32_t b, int i) {
        return i == 3 ? alpha : Mul(w, f) + Mul(255 - w, b);
    });
}

// Portable forms.
inline TColor32 BlendPas(TColor32 F, TColor32 B, std::uint32_t a) {
    // Between the two ends the background alpha is kept, as the portable examples expect.
    if (a == 0) return B;
    if (a == 255) return F;
    return MixRGB(F, B, a, AlphaOf(B));
}
inline TColor32 BlendColorPas(TColor32 F, TColor32 B) {
    return BlendPas(F, B, AlphaOf(F));
}
inline TColor32 BlendColorScaledPas(TColor32 F, TColor32 B, std::uint32_t M) {
    return BlendPas(F, B, Mul(M > 255 ? 255 : M, AlphaOf(F)));
}
inline TColor32 CombineColorPas(TColor32 X, TColor32 Y, std::uint32_t W) {
    if (W == 0) return Y;
    if (W >= 255) return X;
    return MixRGB(X, Y, W, AlphaOf(X));
}
// The result alpha is ra = 255 - Mul(255-ba, 255-fa), and the colour weight is fa/ra. For fa = ba
// = 128, Mul(127, 127) = 63, so ra = 192 and Div(128, 192) = 170. fa is at least 1 here, so ra is
// never zero.
inline TColor32 MergePas(TColor32 F, TColor32 B, std::uint32_t fa) {
    if (fa == 255) return F;
    if (fa == 0) return B;
    const std::uint32_t ba = AlphaOf(B);
    if (ba == 0) return SetColorAlpha(F, static_cast<int>(fa));
    const std::uint32_t ra = 255 - Mul(255 - ba, 255 - fa);
    return MixRGB(F, B, Div(fa, ra), ra);
}
inline TColor32 MergeColorPas(TColor32 F, TColor32 B) {
    return MergePas(F, B, AlphaOf(F));
}
inline TColor32 MergeColorScaledPas(TColor32 F, TColor32 B, std::uint32_t M) {
    return MergePas(F, B, Mul(M > 255 ? 255 : M, AlphaOf(F)));
}

// Vector forms: every channel, alpha included.
inline TColor32 Mix4(TColor32 F, TColor32 B, std::uint32_t w) {
    // The result is b plus (f-b)*w/256, rounded by adding 128. The sum stays non-negative for w up
    // to 255. Alpha: f = 0x80, b = 0xFF and w = 0x80 give (65280 + 128 - 16256) >> 8 = 0xC0.
    // Colour: f = 255, b = 0 and w = 255 give 254, not 255.
    return Map4(F, B, [&](std::uint32_t f, std::uint32_t b, int) {
        return (b * 256 + 128 +
                (static_cast<int>(f) - static_cast<int>(b)) * static_cast<int>(w)) >>
               8;
    });
}
inline TColor32 BlendColorSSE2(TColor32 F, TColor32 B) {
    return Mix4(F, B, AlphaOf(F));
}
inline TColor32 BlendColorIntoSSE2(TColor32 F, TColor32 B) {
    const std::uint32_t a = AlphaOf(F);
    // Short-circuiting the ends makes alpha 255 give F exactly instead of Mix4's 254.
    return a == 0 ? B : a == 255 ? F : Mix4(F, B, a);
}
// The result is the source scaled by its alpha, plus b minus b scaled by that alpha, capped at
// 255. For F = 0x80FFFFFF over 0 the colour is (255*128+128) >> 8 = 128 and the alpha is 128. For
// opaque white the colour is (65025+128) >> 8 = 254.
inline TColor32 BlendRowSSE2(TColor32 F, TColor32 B) {
    const std::uint32_t fa = AlphaOf(F);
    return Map4(F, B, [&](std::uint32_t f, std::uint32_t b, int i) {
        const std::uint32_t v = i == 3 ? fa + b - ((b * fa + 128) >> 8)
                                       : ((f * fa + 128) >> 8) + b - ((b * fa + 128) >> 8);
        return v > 255 ? 255u : v;
    });
}
inline TColor32 BlendColorScaledSSE2(TColor32 F, TColor32 B, std::uint32_t M) {
    // The factor M+1 makes M = 255 leave the alpha unchanged: alpha*256 >> 8.
    const std::uint32_t a = (AlphaOf(F) * ((M > 255 ? 255 : M) + 1)) >> 8;
    return a == 0 ? B : Mix4(F, B, a);
}
inline TColor32 BlendRowScaledSSE2(TColor32 F, TColor32 B, std::uint32_t M) {
    const std::uint32_t fa = AlphaOf(F);
    if (fa == 0) return B;
    // Here the alpha is raised by one instead of M, so fa = 255 with M = 255 gives 255*256 >> 8 =
    // 255.
    const std::uint32_t a = ((fa + 1) * (M > 255 ? 255 : M)) >> 8;
    return a == 0 ? B : Mix4(F, B, a);
}
inline TColor32 CombineColorSSE2(TColor32 X, TColor32 Y, std::uint32_t W) {
    // W = 0 gives back Y anyway, because Mix4 with a zero weight yields (b*256 + 128) >> 8 = b.
    return Mix4(X, Y, W > 255 ? 255 : W);
}
inline TColor32 CombineColorIntoSSE2(TColor32 X, TColor32 Y, std::uint32_t W) {
    W = W > 255 ? 255 : W;
    return W == 0 ? Y : W == 255 ? X : Mix4(X, Y, W);
}

} // namespace ref
