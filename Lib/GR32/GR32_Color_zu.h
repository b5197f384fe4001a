// The 32-bit pixel: 0xAARRGGBB with straight (not premultiplied) alpha,
// stored little-endian as the bytes B, G, R, A.
#pragma once

#include <cstdint>
#include <vector>

using TColor32 = std::uint32_t;
using PColor32 = TColor32*;
using TColor32Array = TColor32[1];
using PColor32Array = TColor32*;
using TArrayOfColor32 = std::vector<TColor32>;

inline constexpr TColor32 clBlack32 = 0xFF000000;
inline constexpr TColor32 clWhite32 = 0xFFFFFFFF;
inline constexpr TColor32 clTransparent32 = 0x00000000;

constexpr TColor32 MakeColor32(std::uint8_t R, std::uint8_t G, std::uint8_t B,
                               std::uint8_t A = 255) {
    return TColor32(A) << 24 | TColor32(R) << 16 | TColor32(G) << 8 | B;
}
constexpr std::uint32_t AlphaOf(TColor32 color) {
    return color >> 24;
}
constexpr std::uint32_t RedOf(TColor32 color) {
    return (color >> 16) & 0xFF;
}
constexpr std::uint32_t GreenOf(TColor32 color) {
    return (color >> 8) & 0xFF;
}
constexpr std::uint32_t BlueOf(TColor32 color) {
    return color & 0xFF;
}
// Alpha above 255 counts as 255, a negative one as 0.
constexpr TColor32 SetColorAlpha(TColor32 color, int alpha) {
    const TColor32 a = alpha < 0 ? 0 : alpha > 255 ? 255 : TColor32(alpha);
    return (color & 0x00FFFFFF) | a << 24;
}
// A framework colour (0x00BBGGRR, or a system colour when negative) as an
// opaque TColor32.
TColor32 WinColorToColor32(std::int32_t winColor);
