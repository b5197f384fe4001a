// Fills, frames and lines of TCustomBitmap32. Clipped forms cut their spans
// arithmetically against the clip rectangle, so far-away end points cost
// nothing and never index outside the pixels.
#include "GR32_zu.h"

#include "GR32_Blend_zu.h"
#include "GR32_LowLevel_zu.h"
#include "GR32_zuRects.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

using gr32::IntersectRects;
using gr32::IsEmptyRect;

void TCustomBitmap32::FillRect(int X1, int Y1, int X2, int Y2, TColor32 Value) {
    if (!FMeasuringMode)
        for (int y = Y1; y < Y2; ++y)
            FillPixels(GetPixelPtr(X1, y), X2 - X1, Value);
    Changed(TRect{X1, Y1, X2, Y2});
}

void TCustomBitmap32::FillRectS(int X1, int Y1, int X2, int Y2, TColor32 Value) {
    FillRectS(TRect{X1, Y1, X2, Y2}, Value);
}

void TCustomBitmap32::FillRectS(const TRect& ARect, TColor32 Value) {
    const TRect r = IntersectRects(ARect, FClipRect);
    if (!IsEmptyRect(r)) FillRect(r.left, r.top, r.right, r.bottom, Value);
}

void TCustomBitmap32::FillRectT(int X1, int Y1, int X2, int Y2, TColor32 Value) {
    const std::uint32_t a = AlphaOf(Value);
    if (a == 255) {
        FillRect(X1, Y1, X2, Y2, Value);
        return;
    }
    if (a == 0) return;
    if (!FMeasuringMode) {
        for (int y = Y1; y < Y2; ++y) {
            TColor32* p = GetPixelPtr(X1, y);
            if (FCombineMode == cmBlend)
                for (int x = X1; x < X2; ++x, ++p)
                    CombineColorInto(Value, *p, a);
            else
                for (int x = X1; x < X2; ++x, ++p)
                    MergeColorInto(Value, *p);
        }
        FinishBlending();
    }
    Changed(TRect{X1, Y1, X2, Y2});
}

void TCustomBitmap32::FillRectTS(int X1, int Y1, int X2, int Y2, TColor32 Value) {
    FillRectTS(TRect{X1, Y1, X2, Y2}, Value);
}

void TCustomBitmap32::FillRectTS(const TRect& ARect, TColor32 Value) {
    const TRect r = IntersectRects(ARect, FClipRect);
    if (!IsEmptyRect(r)) FillRectT(r.left, r.top, r.right, r.bottom, Value);
}

void TCustomBitmap32::FrameRectS(int X1, int Y1, int X2, int Y2, TColor32 Value) {
    const TRect r{X1, Y1, X2, Y2};
    if (IsEmptyRect(r) || IsEmptyRect(IntersectRects(r, FClipRect))) return;
    BeginUpdate();
    HorzLineS(X1, Y1, X2 - 1, Value);
    if (std::int64_t(Y2) - Y1 > 1) HorzLineS(X1, Y2 - 1, X2 - 1, Value);
    if (std::int64_t(Y2) - Y1 > 2) {
        VertLineS(X1, Y1 + 1, Y2 - 2, Value);
        if (std::int64_t(X2) - X1 > 1) VertLineS(X2 - 1, Y1 + 1, Y2 - 2, Value);
    }
    EndUpdate();
    Changed(r);
}

void TCustomBitmap32::FrameRectS(const TRect& ARect, TColor32 Value) {
    FrameRectS(ARect.left, ARect.top, ARect.right, ARect.bottom, Value);
}

// Orders and cuts [X1, X2] (inclusive) to [Lo, Hi); X1 > X2 afterwards when
// nothing is left.
void TCustomBitmap32::ClipLine(int& X1, int& X2, int Lo, int Hi) const {
    if (X1 > X2) std::swap(X1, X2);
    X1 = std::max(X1, Lo);
    X2 = std::min(X2, Hi - 1);
}

void TCustomBitmap32::HorzLine(int X1, int Y, int X2, TColor32 Value) {
    if (!FMeasuringMode) FillPixels(GetPixelPtr(X1, Y), X2 - X1 + 1, Value);
    Changed(TRect{X1, Y, X2 + 1, Y + 1});
}

void TCustomBitmap32::HorzLineS(int X1, int Y, int X2, TColor32 Value) {
    if (Y < FClipRect.top || Y >= FClipRect.bottom) return;
    ClipLine(X1, X2, FClipRect.left, FClipRect.right);
    if (X1 <= X2) HorzLine(X1, Y, X2, Value);
}

void TCustomBitmap32::HorzLineT(int X1, int Y, int X2, TColor32 Value) {
    if (X1 > X2) return;
    if (!FMeasuringMode) {
        TColor32* p = GetPixelPtr(X1, Y);
        for (int x = X1; x <= X2; ++x, ++p)
            BlendProc(Value, *p);
        FinishBlending();
    }
    Changed(TRect{X1, Y, X2 + 1, Y + 1});
}

void TCustomBitmap32::HorzLineTS(int X1, int Y, int X2, TColor32 Value) {
    if (Y < FClipRect.top || Y >= FClipRect.bottom) return;
    ClipLine(X1, X2, FClipRect.left, FClipRect.right);
    if (X1 <= X2) HorzLineT(X1, Y, X2, Value);
}

void TCustomBitmap32::VertLine(int X, int Y1, int Y2, TColor32 Value) {
    if (!FMeasuringMode)
        for (int y = Y1; y <= Y2; ++y)
            SetPixel(X, y, Value);
    Changed(TRect{X, Y1, X + 1, Y2 + 1});
}

void TCustomBitmap32::VertLineS(int X, int Y1, int Y2, TColor32 Value) {
    if (X < FClipRect.left || X >= FClipRect.right) return;
    ClipLine(Y1, Y2, FClipRect.top, FClipRect.bottom);
    if (Y1 <= Y2) VertLine(X, Y1, Y2, Value);
}

void TCustomBitmap32::VertLineT(int X, int Y1, int Y2, TColor32 Value) {
    if (Y1 > Y2) return;
    if (!FMeasuringMode) {
        for (int y = Y1; y <= Y2; ++y)
            BlendProc(Value, FBits[PixelIndex(X, y)]);
        FinishBlending();
    }
    Changed(TRect{X, Y1, X + 1, Y2 + 1});
}

void TCustomBitmap32::VertLineTS(int X, int Y1, int Y2, TColor32 Value) {
    if (X < FClipRect.left || X >= FClipRect.right) return;
    ClipLine(Y1, Y2, FClipRect.top, FClipRect.bottom);
    if (Y1 <= Y2) VertLineT(X, Y1, Y2, Value);
}

namespace {
// The steps k in [0, count) at which a + k * step (step +1 or -1) lies in
// [lo, hi): lines skip the part outside the clip arithmetically instead of
// walking it, so far-away end points cost nothing.
struct StepRange {
    std::int64_t First, Last; // Last exclusive; empty when First >= Last
};
StepRange StepsInside(std::int64_t a, int step, std::int64_t lo, std::int64_t hi,
                      std::int64_t count) {
    if (step > 0) return {std::max<std::int64_t>(0, lo - a), std::min(count, hi - a)};
    return {std::max<std::int64_t>(0, a - hi + 1), std::min(count, a - lo + 1)};
}
} // namespace

void TCustomBitmap32::LineTS(int X1, int Y1, int X2, int Y2, TColor32 Value, bool L) {
    if (!FMeasuringMode) {
        const std::int64_t n = std::abs(std::int64_t(X2) - X1) + (L ? 1 : 0);
        const int sx = X2 > X1 ? 1 : -1, sy = Y2 > Y1 ? 1 : -1;
        const StepRange rx = StepsInside(X1, sx, FClipRect.left, FClipRect.right, n);
        const StepRange ry = StepsInside(Y1, sy, FClipRect.top, FClipRect.bottom, n);
        for (std::int64_t k = std::max(rx.First, ry.First), last = std::min(rx.Last, ry.Last);
             k < last; ++k)
            SetPixelT(static_cast<int>(X1 + k * sx), static_cast<int>(Y1 + k * sy), Value);
        FinishBlending();
    }
    Changed(TRect{X1, Y1, X2, Y2}, AREAINFO_LINE + 2);
}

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
        LineTS(X1, Y1, X2, Y2, Value, L);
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
