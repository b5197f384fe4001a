// Anti-aliased lines and outlines: Wu's line between pixel positions and the
// float outlines built on it. Clipping is arithmetic in the same fixed-point
// terms as the stepping, so the clipped line is exactly the visible part of
// the whole one.
#include "GR32_zu.h"

#include "GR32_Blend_zu.h"
#include "GR32_zuRects.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

using gr32::IsEmptyRect;
using gr32::StepRange;
using gr32::StepsInside;

const std::uint8_t* GammaTable() {
    static const auto table = [] {
        std::array<std::uint8_t, 256> g{};
        for (int i = 0; i < 256; ++i)
            g[i] = static_cast<std::uint8_t>(std::nearbyint(255.0 * std::pow(i / 255.0, 1.6)));
        return g;
    }();
    return table.data();
}

// Wu's line: along the major axis each step paints the pixel on the line and
// its neighbour towards the minor direction, weighted by the upper 8 bits of
// a 16-bit error accumulator through the gamma table.
void TCustomBitmap32::LineAS(int X1, int Y1, int X2, int Y2, TColor32 Value, bool L) {
    const TRect area{X1, Y1, X2, Y2};
    if (IsEmptyRect(FClipRect)) return;
    const std::int64_t dx = std::int64_t(X2) - X1, dy = std::int64_t(Y2) - Y1;
    if (std::abs(dx) == std::abs(dy)) {
        if (!FMeasuringMode) RasterLine(X1, Y1, X2, Y2, Value, L, FClipRect, true);
        Changed(area, AREAINFO_LINE + 2);
        return;
    }
    if (!FMeasuringMode) {
        BeginUpdate();
        if (dx == 0) {
            if (dy > 0)
                VertLineTS(X1, Y1, Y2 - 1, Value);
            else
                VertLineTS(X1, Y2 + 1, Y1, Value);
            if (L) SetPixelTS(X2, Y2, Value);
        } else if (dy == 0) {
            if (dx > 0)
                HorzLineTS(X1, Y1, X2 - 1, Value);
            else
                HorzLineTS(X2 + 1, Y1, X1, Value);
            if (L) SetPixelTS(X2, Y2, Value);
        } else {
            const bool steep = std::abs(dy) > std::abs(dx);
            const std::int64_t major = steep ? std::abs(dy) : std::abs(dx);
            const std::int64_t minor = steep ? std::abs(dx) : std::abs(dy);
            const int majorStep = (steep ? dy : dx) > 0 ? 1 : -1;
            const int minorStep = (steep ? dx : dy) > 0 ? 1 : -1;
            const std::int64_t step = (minor << 16) / major;
            const std::int64_t a0 = steep ? Y1 : X1, b0 = steep ? X1 : Y1;
            const StepRange range =
                steep ? StepsInside(a0, majorStep, FClipRect.top, FClipRect.bottom, major + L)
                      : StepsInside(a0, majorStep, FClipRect.left, FClipRect.right, major + L);
            const std::uint8_t* gamma = GammaTable();
            const auto blend =
                FCombineMode == cmBlend ? BlendColorScaledInto : MergeColorScaledInto;
            auto plot = [&](std::int64_t a, std::int64_t b, std::uint32_t w) {
                const std::int64_t x = steep ? b : a, y = steep ? a : b;
                if (w != 0 && x >= FClipRect.left && x < FClipRect.right && y >= FClipRect.top &&
                    y < FClipRect.bottom)
                    blend(Value, FBits[PixelIndex(static_cast<int>(x), static_cast<int>(y))], w);
            };
            // The 16-bit error accumulator after k steps is the low half of
            // k * step; each carry out of it has moved the minor coordinate.
            for (std::int64_t k = range.First; k < range.Last; ++k) {
                const std::int64_t acc = k * step;
                const std::int64_t b = b0 + minorStep * (acc >> 16);
                const std::uint32_t e = static_cast<std::uint32_t>(acc >> 8) & 0xFF;
                const std::int64_t a = a0 + majorStep * k;
                plot(a, b, gamma[255 - e]);
                plot(a, b + minorStep, gamma[e]);
            }
            FinishBlending();
        }
        EndUpdate();
    }
    Changed(area, AREAINFO_LINE + 2);
}

bool TryFixed(double Value, TFixed& Out) {
    // Out of range includes NaN: every comparison with it is false.
    if (!(Value >= -32768.0 && Value < 32768.0)) return false;
    Out = static_cast<TFixed>(std::nearbyint(Value * 65536.0));
    return true;
}

bool FinitePoints(const TArrayOfFloatPoint& Points) {
    TFixed unused = 0;
    return std::all_of(Points.begin(), Points.end(), [&](const TFloatPoint& p) {
        return TryFixed(p.X, unused) && TryFixed(p.Y, unused);
    });
}

void TCustomBitmap32::PolylineFS(const TArrayOfFloatPoint& Points, TColor32 Value, bool Closed) {
    if (Points.size() < 2 || !FinitePoints(Points)) return;
    auto px = [](float v) { return static_cast<int>(std::nearbyint(v)); };
    BeginUpdate();
    const std::size_t segments = Closed ? Points.size() : Points.size() - 1;
    for (std::size_t i = 0; i < segments; ++i) {
        const TFloatPoint& a = Points[i];
        const TFloatPoint& b = Points[(i + 1) % Points.size()];
        LineAS(px(a.X), px(a.Y), px(b.X), px(b.Y), Value, !Closed && i + 1 == segments);
    }
    EndUpdate();
    Changed();
}
