// Sub-pixel drawing: pixels and anti-aliased lines at 16.16 fixed-point or
// float positions, the fixed-point pen, and the stipple pattern. Fixed-point
// coordinates span at most 65536 pixels, so a line is walked step by step
// (every step also advances the stipple) and clipped per pixel.
#include "GR32_zu.h"

#include "GR32_Blend_zu.h"
#include "GR32_zuRects.h"

#include <cmath>
#include <cstdlib>

using gr32::IsEmptyRect;

namespace {

// Compares in 64 bits, so a neighbour coordinate such as x0 + 1 is tested before any narrowing to
// int.
bool InRect(const TRect& r, std::int64_t x, std::int64_t y) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// The nearest pixel to a fixed-point coordinate (halves round up).
std::int64_t RoundFixed(std::int64_t v) {
    // For example, 0x18000 (1.5) gives 2 and 0x17FFF gives 1. The shift is arithmetic, so -0x8000
    // (-0.5) gives 0.
    return (v + 0x8000) >> 16;
}

} // namespace

// --- pixels --------------------------------------------------------------

// The 2 x 2 pixels around (X, Y) share the colour by the bilinear weights of
// the upper 8 fraction bits; a whole-pixel position puts all of it on one.
void TCustomBitmap32::SpreadPixel(TFixed X, TFixed Y, TColor32 Value, const TRect& clip) {
    // The arithmetic shift floors negative positions. Only bits 8..15 of the fraction weigh the
    // split. For X = 0x14000 (1.25) and a whole Y: fx = 64, so pixel 1 gets 192 and pixel 2 gets
    // 64.
    const std::int64_t x0 = X >> 16, y0 = Y >> 16;
    const std::uint32_t fx = (X >> 8) & 0xFF, fy = (Y >> 8) & 0xFF;
    const std::uint32_t wx[2] = {256 - fx, fx}, wy[2] = {256 - fy, fy};
    const auto blend = FCombineMode == cmBlend ? BlendColorScaledInto : MergeColorScaledInto;
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i) {
            // A whole-pixel position gives 256 * 256 >> 8 = 256, which is capped to the 255 the
            // blend takes.
            const std::uint32_t w = std::min<std::uint32_t>((wx[i] * wy[j] + 128) >> 8, 255);
            // Zero weights are skipped, so a whole position touches one pixel, and neighbours
            // outside the clip are never indexed.
            if (w != 0 && InRect(clip, x0 + i, y0 + j))
                blend(Value, FBits[PixelIndex(static_cast<int>(x0 + i), static_cast<int>(y0 + j))],
                      w);
        }
    FinishBlending();
}

TColor32 TCustomBitmap32::SamplePixel(TFixed X, TFixed Y, const TRect& clip) const {
    const std::int64_t x0 = X >> 16, y0 = Y >> 16;
    const std::uint32_t fx = (X >> 8) & 0xFF, fy = (Y >> 8) & 0xFF;
    const std::uint32_t wx[2] = {256 - fx, fx}, wy[2] = {256 - fy, fy};
    std::uint32_t sum[4] = {};
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i) {
            // These weights are not rescaled and always sum to 65536, which the final >> 16
            // divides out.
            const std::uint32_t w = wx[i] * wy[j];
            if (w == 0) continue;
            // A neighbour outside the clip contributes FOuterColor with its weight rather than
            // being left out.
            const TColor32 c = InRect(clip, x0 + i, y0 + j)
                                   ? GetPixel(static_cast<int>(x0 + i), static_cast<int>(y0 + j))
                                   : FOuterColor;
            for (int ch = 0; ch < 4; ++ch)
                sum[ch] += ((c >> (8 * ch)) & 0xFF) * w;
        }
    TColor32 result = 0;
    for (int ch = 0; ch < 4; ++ch)
        result |= ((sum[ch] + 32768) >> 16) << (8 * ch);
    return result;
}

void TCustomBitmap32::SetPixelX(TFixed X, TFixed Y, TColor32 Value) {
    // Writes nothing in measuring mode and reports no change.
    if (!FMeasuringMode) SpreadPixel(X, Y, Value, BoundsRect());
}

void TCustomBitmap32::SetPixelXS(TFixed X, TFixed Y, TColor32 Value) {
    if (!FMeasuringMode) SpreadPixel(X, Y, Value, FClipRect);
}

void TCustomBitmap32::SetPixelF(float X, float Y, TColor32 Value) {
    TFixed fx = 0, fy = 0;
    // A point that TryFixed cannot convert is dropped without drawing.
    if (TryFixed(X, fx) && TryFixed(Y, fy)) SetPixelX(fx, fy, Value);
}

void TCustomBitmap32::SetPixelFS(float X, float Y, TColor32 Value) {
    TFixed fx = 0, fy = 0;
    if (TryFixed(X, fx) && TryFixed(Y, fy)) SetPixelXS(fx, fy, Value);
}

TColor32 TCustomBitmap32::GetPixelX(TFixed X, TFixed Y) const {
    return SamplePixel(X, Y, BoundsRect());
}

TColor32 TCustomBitmap32::GetPixelXS(TFixed X, TFixed Y) const {
    return SamplePixel(X, Y, FClipRect);
}

TColor32 TCustomBitmap32::GetPixelF(float X, float Y) const {
    TFixed fx = 0, fy = 0;
    // Coordinates that cannot be converted read as FOuterColor.
    return TryFixed(X, fx) && TryFixed(Y, fy) ? GetPixelX(fx, fy) : FOuterColor;
}

TColor32 TCustomBitmap32::GetPixelFS(float X, float Y) const {
    TFixed fx = 0, fy = 0;
    return TryFixed(X, fx) && TryFixed(Y, fy) ? GetPixelXS(fx, fy) : FOuterColor;
}

// --- lines -----------------------------------------------------------------

// Pixel centres lie on whole coordinates. Along the major axis every pixel
// from the one nearest the start to the one nearest the end (that one only
// when L) gets the two pixels that straddle the exact line there.
void TCustomBitmap32::SubPixelLine(TFixed X1, TFixed Y1, TFixed X2, TFixed Y2, bool L,
                                   const TRect& clip, const std::function<TColor32()>& colour) {
    // Each step puts p on a whole major coordinate, computes the exact minor position b of the
    // line there in 16.16, and shares the colour between the two pixels at floor(b) and floor(b) +
    // 1.
    if (IsEmptyRect(clip)) return;
    const std::int64_t dx = std::int64_t(X2) - X1, dy = std::int64_t(Y2) - Y1;
    const bool steep = std::abs(dy) > std::abs(dx);
    const std::int64_t a1 = steep ? Y1 : X1, a2 = steep ? Y2 : X2, b1 = steep ? X1 : Y1;
    const std::int64_t da = a2 - a1, db = steep ? dx : dy;
    // The walk runs between the pixels nearest the two ends, not between the raw fixed-point ends.
    const std::int64_t p1 = RoundFixed(a1), p2 = RoundFixed(a2);
    const int step = p2 >= p1 ? 1 : -1;
    const std::int64_t count = std::abs(p2 - p1) + (L ? 1 : 0);
    const std::uint8_t* gamma = GammaTable();
    const auto blend = FCombineMode == cmBlend ? BlendColorScaledInto : MergeColorScaledInto;
    auto plot = [&](std::int64_t a, std::int64_t b, TColor32 c, std::uint32_t w) {
        const std::int64_t x = steep ? b : a, y = steep ? a : b;
        if (w != 0 && InRect(clip, x, y))
            blend(c, FBits[PixelIndex(static_cast<int>(x), static_cast<int>(y))], w);
    };
    for (std::int64_t k = 0; k < count; ++k) {
        const std::int64_t p = p1 + step * k;
        // The colour is fetched once per step, even when both pixels are clipped, so a stipple
        // advances along the whole line.
        const TColor32 c = colour();
        const std::int64_t b =
            da == 0 ? b1 : b1 + static_cast<std::int64_t>(__int128(p * 65536 - a1) * db / da);
        // e takes the upper fraction bits of b. At b = 0x8000, e = 128, so the two pixels get
        // gamma[127] and gamma[128].
        const std::uint32_t e = static_cast<std::uint32_t>(b >> 8) & 0xFF;
        plot(p, b >> 16, c, gamma[255 - e]);
        plot(p, (b >> 16) + 1, c, gamma[e]);
    }
    FinishBlending();
}

namespace {
TRect LineArea(TFixed X1, TFixed Y1, TFixed X2, TFixed Y2) {
    // The ends are rounded to the nearest pixel and left unordered.
    return TRect{static_cast<int>(RoundFixed(X1)), static_cast<int>(RoundFixed(Y1)),
                 static_cast<int>(RoundFixed(X2)), static_cast<int>(RoundFixed(Y2))};
}
} // namespace

void TCustomBitmap32::LineX(TFixed X1, TFixed Y1, TFixed X2, TFixed Y2, TColor32 Value, bool L) {
    if (!FMeasuringMode) SubPixelLine(X1, Y1, X2, Y2, L, BoundsRect(), [Value] { return Value; });
    Changed(LineArea(X1, Y1, X2, Y2), AREAINFO_LINE + 2);
}

void TCustomBitmap32::LineXS(TFixed X1, TFixed Y1, TFixed X2, TFixed Y2, TColor32 Value, bool L) {
    if (!FMeasuringMode) SubPixelLine(X1, Y1, X2, Y2, L, FClipRect, [Value] { return Value; });
    Changed(LineArea(X1, Y1, X2, Y2), AREAINFO_LINE + 2);
}

void TCustomBitmap32::LineXSP(TFixed X1, TFixed Y1, TFixed X2, TFixed Y2, bool L) {
    if (!FMeasuringMode)
        SubPixelLine(X1, Y1, X2, Y2, L, FClipRect, [this] { return GetStippleColor(); });
    Changed(LineArea(X1, Y1, X2, Y2), AREAINFO_LINE + 2);
}

namespace {
bool TryFixedLine(float X1, float Y1, float X2, float Y2, TFixed (&out)[4]) {
    // All four coordinates must convert, or the line is dropped.
    return TryFixed(X1, out[0]) && TryFixed(Y1, out[1]) && TryFixed(X2, out[2]) &&
           TryFixed(Y2, out[3]);
}
} // namespace

void TCustomBitmap32::LineF(float X1, float Y1, float X2, float Y2, TColor32 Value, bool L) {
    TFixed f[4];
    if (TryFixedLine(X1, Y1, X2, Y2, f)) LineX(f[0], f[1], f[2], f[3], Value, L);
}

void TCustomBitmap32::LineFS(float X1, float Y1, float X2, float Y2, TColor32 Value, bool L) {
    TFixed f[4];
    if (TryFixedLine(X1, Y1, X2, Y2, f)) LineXS(f[0], f[1], f[2], f[3], Value, L);
}

void TCustomBitmap32::LineFSP(float X1, float Y1, float X2, float Y2, bool L) {
    TFixed f[4];
    if (TryFixedLine(X1, Y1, X2, Y2, f)) LineXSP(f[0], f[1], f[2], f[3], L);
}

// --- the fixed-point pen -------------------------------------------------

void TCustomBitmap32::MoveToX(TFixed X, TFixed Y) {
    RasterXF = X;
    RasterYF = Y;
    // The integer pen is the rounded fixed-point position, so MoveTo and MoveToX leave both pens
    // consistent.
    RasterX = static_cast<int>(RoundFixed(X));
    RasterY = static_cast<int>(RoundFixed(Y));
}

void TCustomBitmap32::LineToXS(TFixed X, TFixed Y) {
    LineXS(RasterXF, RasterYF, X, Y, FPenColor);
    MoveToX(X, Y);
}

void TCustomBitmap32::LineToXSP(TFixed X, TFixed Y) {
    LineXSP(RasterXF, RasterYF, X, Y);
    MoveToX(X, Y);
}

void TCustomBitmap32::MoveToF(float X, float Y) {
    TFixed fx = 0, fy = 0;
    if (TryFixed(X, fx) && TryFixed(Y, fy)) MoveToX(fx, fy);
}

void TCustomBitmap32::LineToFS(float X, float Y) {
    TFixed fx = 0, fy = 0;
    if (TryFixed(X, fx) && TryFixed(Y, fy)) LineToXS(fx, fy);
}

void TCustomBitmap32::LineToFSP(float X, float Y) {
    TFixed fx = 0, fy = 0;
    if (TryFixed(X, fx) && TryFixed(Y, fy)) LineToXSP(fx, fy);
}

// --- stipple -----------------------------------------------------------------

namespace {
// The counter folded into [0, length); anything not finite starts over.
float WrapCounter(float value, std::size_t length) {
    // For example, -0.5 with a length of 4 gives fmod -0.5 and then 3.5. Infinite or NaN values
    // and an empty pattern reset to 0.
    if (length == 0 || !std::isfinite(value)) return 0;
    const float n = static_cast<float>(length);
    float c = std::fmod(value, n);
    if (c < 0) c += n;
    return c >= n ? 0 : c; // -tiny + n rounds to n
}
} // namespace

void TCustomBitmap32::SetStipple(TArrayOfColor32 NewStipple) {
    // A new pattern always restarts at its first entry.
    FStipplePattern = std::move(NewStipple);
    FStippleCounter = 0;
}

void TCustomBitmap32::SetStippleStep(float Value) {
    // A non-finite step would make every later counter non-finite, so it falls back to 1.
    FStippleStep = std::isfinite(Value) ? Value : 1.0f;
}

void TCustomBitmap32::SetStippleCounter(float Value) {
    FStippleCounter = WrapCounter(Value, FStipplePattern.size());
}

TColor32 TCustomBitmap32::GetStippleColor() {
    const std::size_t n = FStipplePattern.size();
    // An empty pattern yields 0 and leaves the counter as it is.
    if (n == 0) return 0;
    const auto i = static_cast<std::size_t>(FStippleCounter);
    // Interpolates between entry i and the next, wrapping to entry 0 after the last.
    const TColor32 a = FStipplePattern[i], b = FStipplePattern[(i + 1) % n];
    const auto w = static_cast<std::uint32_t>(
        std::nearbyint((FStippleCounter - static_cast<float>(i)) * 256.0f));
    TColor32 result = a;
    if (w != 0) {
        result = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            const std::uint32_t ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
            result |= ((ca * (256 - w) + cb * w + 128) >> 8) << shift;
        }
    }
    // Each colour fetched advances the counter by one step.
    FStippleCounter = WrapCounter(FStippleCounter + FStippleStep, n);
    return result;
}

void TCustomBitmap32::AdvanceStippleCounter(float LengthPixels) {
    // Moves the counter as if LengthPixels pixels had been drawn, without producing colours.
    FStippleCounter =
        WrapCounter(FStippleCounter + LengthPixels * FStippleStep, FStipplePattern.size());
}
