// Portable per-channel colour operations. Products and quotients come from
// the blend unit's Mul and Div tables, so the rounding is the exact one.
#include "GR32_BlendColorOps_zu.h"

#include "GR32_Blend_zu.h"

#include <algorithm>
#include <cstdlib>

namespace {

// fn applied to each of the four channels of X and Y.
template <class Fn> inline TColor32 PerChannel(TColor32 X, TColor32 Y, Fn fn) {
    TColor32 r = 0;
    // Shifts 0, 8, 16 and 24 cover the four bytes, lowest first; fn must return 0..255 or its
    // result would spill into the next channel.
    for (int shift = 0; shift < 32; shift += 8)
        r |= TColor32(fn((X >> shift) & 0xFF, (Y >> shift) & 0xFF)) << shift;
    return r;
}

// x * 255 / y rounded, at most 255; a zero divisor saturates unless x is 0.
inline std::uint32_t Quotient(std::uint32_t x, std::uint32_t y) {
    // Examples: 0 over 0 gives 0, and 10 over 0 gives 255.
    if (y == 0) return x == 0 ? 0 : 255;
    return DivTable()[x][y];
}

TColor32 ColorAddPas(TColor32 X, TColor32 Y) {
    // 200 + 100 saturates to 255.
    return PerChannel(X, Y, [](std::uint32_t x, std::uint32_t y) { return std::min(x + y, 255u); });
}
TColor32 ColorSubPas(TColor32 X, TColor32 Y) {
    // 50 - 80 floors at 0.
    return PerChannel(X, Y, [](std::uint32_t x, std::uint32_t y) { return x > y ? x - y : 0; });
}
TColor32 ColorDivPas(TColor32 X, TColor32 Y) {
    return PerChannel(X, Y, Quotient);
}
TColor32 ColorModulatePas(TColor32 X, TColor32 Y) {
    return PerChannel(X, Y, [](std::uint32_t x, std::uint32_t y) { return MulTable()[x][y]; });
}
TColor32 ColorMaxPas(TColor32 X, TColor32 Y) {
    return PerChannel(X, Y, [](std::uint32_t x, std::uint32_t y) { return std::max(x, y); });
}
TColor32 ColorDodgePas(TColor32 X, TColor32 Y) {
    // The background channel y is divided by the inverse of the foreground. When x = 255 the
    // divisor is 0, so any nonzero y gives 255.
    return PerChannel(X, Y, [](std::uint32_t x, std::uint32_t y) { return Quotient(y, 255 - x); });
}
TColor32 ColorMinPas(TColor32 X, TColor32 Y) {
    return PerChannel(X, Y, [](std::uint32_t x, std::uint32_t y) { return std::min(x, y); });
}
TColor32 ColorDifferencePas(TColor32 X, TColor32 Y) {
    return PerChannel(X, Y, [](std::uint32_t x, std::uint32_t y) { return x > y ? x - y : y - x; });
}
TColor32 ColorExclusionPas(TColor32 X, TColor32 Y) {
    return PerChannel(X, Y, [](std::uint32_t x, std::uint32_t y) {
        // Computed in int so x + y minus twice the product can go negative before the clamp; 255
        // with 255 gives 0, and 255 with 0 gives 255.
        const int v = int(x + y) - 2 * MulTable()[x][y];
        return static_cast<std::uint32_t>(std::clamp(v, 0, 255));
    });
}
TColor32 ColorScalePas(TColor32 C, std::uint32_t W) {
    // The table row for the weight is picked once; all four channels, alpha included, are scaled,
    // and the 0 passed as Y is ignored.
    const auto& mul = MulTable()[std::min(W, 255u)];
    return PerChannel(C, 0, [&](std::uint32_t c, std::uint32_t) { return mul[c]; });
}
TColor32 ColorAveragePas(TColor32 X, TColor32 Y) {
    // Halves round up: 1 and 2 average to 2.
    return PerChannel(X, Y, [](std::uint32_t x, std::uint32_t y) { return (x + y + 1) >> 1; });
}
TColor32 ColorScreenPas(TColor32 X, TColor32 Y) {
    // The inputs are inverted, multiplied and the product inverted again; x = 0 returns y, and x =
    // 255 returns 255.
    return PerChannel(
        X, Y, [](std::uint32_t x, std::uint32_t y) { return 255u - MulTable()[255 - x][255 - y]; });
}
TColor32 LightenColorPas(TColor32 C, int Amount) {
    // Clamping first keeps c + a within -255..510, so one clamp per channel suffices; c = 200 with
    // Amount 100 gives 255.
    const int a = std::clamp(Amount, -255, 255);
    // Alpha is masked off here and restored from C below, so only the colour channels change.
    const TColor32 rgb = PerChannel(C & 0x00FFFFFF, 0, [a](std::uint32_t c, std::uint32_t) {
        return static_cast<std::uint32_t>(std::clamp(int(c) + a, 0, 255));
    });
    return (C & 0xFF000000) | (rgb & 0x00FFFFFF);
}

} // namespace

// Binding variables start at the portable versions, so calls work before any registry rebinds
// them.
TBlendReg ColorAdd = &ColorAddPas;
TBlendReg ColorSub = &ColorSubPas;
TBlendReg ColorDiv = &ColorDivPas;
TBlendReg ColorModulate = &ColorModulatePas;
TBlendReg ColorMax = &ColorMaxPas;
TBlendReg ColorDodge = &ColorDodgePas;
TBlendReg ColorMin = &ColorMinPas;
TBlendReg ColorDifference = &ColorDifferencePas;
TBlendReg ColorExclusion = &ColorExclusionPas;
TColorScale ColorScale = &ColorScalePas;
TBlendReg ColorAverage = &ColorAveragePas;
TBlendReg ColorScreen = &ColorScreenPas;
TLightenReg LightenColor = &LightenColorPas;

void RegisterColorOpsPortable(TFunctionRegistry& registry) {
    // Registering only records the variable's address; the variable keeps its current value until
    // Rebind or RebindAll runs.
    registry.RegisterBinding(FID_COLORADD, &ColorAdd);
    registry.RegisterBinding(FID_COLORSUB, &ColorSub);
    registry.RegisterBinding(FID_COLORDIV, &ColorDiv);
    registry.RegisterBinding(FID_COLORMODULATE, &ColorModulate);
    registry.RegisterBinding(FID_COLORMAX, &ColorMax);
    registry.RegisterBinding(FID_COLORDODGE, &ColorDodge);
    registry.RegisterBinding(FID_COLORMIN, &ColorMin);
    registry.RegisterBinding(FID_COLORDIFFERENCE, &ColorDifference);
    registry.RegisterBinding(FID_COLOREXCLUSION, &ColorExclusion);
    registry.RegisterBinding(FID_COLORSCALE, &ColorScale);
    registry.RegisterBinding(FID_COLORAVERAGE, &ColorAverage);
    registry.RegisterBinding(FID_COLORSCREEN, &ColorScreen);
    registry.RegisterBinding(FID_LIGHTEN, &LightenColor);

    // With no feature requirement these entries are always usable and serve as the fallback.
    // Because they are added first, a later usable variant for the same id takes precedence.
    registry.Add(FID_COLORADD, &ColorAddPas);
    registry.Add(FID_COLORSUB, &ColorSubPas);
    registry.Add(FID_COLORDIV, &ColorDivPas);
    registry.Add(FID_COLORMODULATE, &ColorModulatePas);
    registry.Add(FID_COLORMAX, &ColorMaxPas);
    registry.Add(FID_COLORDODGE, &ColorDodgePas);
    registry.Add(FID_COLORMIN, &ColorMinPas);
    registry.Add(FID_COLORDIFFERENCE, &ColorDifferencePas);
    registry.Add(FID_COLOREXCLUSION, &ColorExclusionPas);
    registry.Add(FID_COLORSCALE, &ColorScalePas);
    registry.Add(FID_COLORAVERAGE, &ColorAveragePas);
    registry.Add(FID_COLORSCREEN, &ColorScreenPas);
    registry.Add(FID_LIGHTEN, &LightenColorPas);
}
