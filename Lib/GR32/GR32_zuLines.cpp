// Fills, frames and lines of TCustomBitmap32. Clipped forms cut their spans
// arithmetically against the clip rectangle, so far-away end points cost
// nothing and never index outside the pixels.
#include "GR32_zu.h"

#include "GR32_Blend_zu.h"
#include "GR32_LowLevel_zu.h"
#include "GR32_zuRects.h"

#include <algorithm>
#include <cstdlib>

using gr32::IntersectRects;
using gr32::IsEmptyRect;
using gr32::StepRange;
using gr32::StepsInside;
using gr32::ToFixed;

// Unclipped fill of the half-open rectangle [X1, X2) x [Y1, Y2): each row is written from
// GetPixelPtr(X1, y), so the caller must keep the rectangle inside the pixels. FillRectS is the
// clipped form.
void TCustomBitmap32::FillRect(int X1, int Y1, int X2, int Y2, TColor32 Value) {
    if (!FMeasuringMode)
        for (int y = Y1; y < Y2; ++y)
            FillPixels(GetPixelPtr(X1, y), X2 - X1, Value);
    // Runs in measuring mode too, so the rectangle is reported even when no pixel was written.
    Changed(TRect{X1, Y1, X2, Y2});
}

void TCustomBitmap32::FillRectS(int X1, int Y1, int X2, int Y2, TColor32 Value) {
    FillRectS(TRect{X1, Y1, X2, Y2}, Value);
}

void TCustomBitmap32::FillRectS(const TRect& ARect, TColor32 Value) {
    // IntersectRects yields an all-zero rectangle when nothing overlaps, and IsEmptyRect rejects
    // it. For example, {-5, -5, 3, 3} against a clip of {0, 0, 10, 10} fills {0, 0, 3, 3}.
    const TRect r = IntersectRects(ARect, FClipRect);
    if (!IsEmptyRect(r)) FillRect(r.left, r.top, r.right, r.bottom, Value);
}

void TCustomBitmap32::FillRectT(int X1, int Y1, int X2, int Y2, TColor32 Value) {
    const std::uint32_t a = AlphaOf(Value);
    // A fully opaque colour needs no blending and takes the plain fill.
    if (a == 255) {
        FillRect(X1, Y1, X2, Y2, Value);
        return;
    }
    // A fully transparent colour returns before Changed, so nothing is reported.
    if (a == 0) return;
    if (!FMeasuringMode) {
        for (int y = Y1; y < Y2; ++y) {
            TColor32* p = GetPixelPtr(X1, y);
            // cmBlend combines each pixel with the colour at alpha a; any other combine mode
            // merges instead.
            if (FCombineMode == cmBlend)
                for (int x = X1; x < X2; ++x, ++p)
                    CombineColorInto(Value, *p, a);
            else
                for (int x = X1; x < X2; ++x, ++p)
                    MergeColorInto(Value, *p);
        }
        // FinishBlending is called once after all rows rather than once per pixel.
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

// Draws the outline of the half-open rectangle, so the right and bottom edges lie at X2 - 1 and Y2
// - 1. Each edge pixel is drawn once through the clipped line calls. For {0, 0, 4, 3}: the top row
// is y = 0, the bottom row is y = 2, and the sides cover only y = 1 at x = 0 and x = 3.
void TCustomBitmap32::FrameRectS(int X1, int Y1, int X2, int Y2, TColor32 Value) {
    const TRect r{X1, Y1, X2, Y2};
    // Returns early when the rectangle is empty or lies wholly outside the clip.
    if (IsEmptyRect(r) || IsEmptyRect(IntersectRects(r, FClipRect))) return;
    // The four line calls run inside one update bracket, and Changed then reports the whole
    // rectangle once.
    BeginUpdate();
    HorzLineS(X1, Y1, X2 - 1, Value);
    // The difference is taken in 64 bits so that extreme coordinates cannot overflow. A one-row
    // rectangle gets only its top line.
    if (std::int64_t(Y2) - Y1 > 1) HorzLineS(X1, Y2 - 1, X2 - 1, Value);
    // With a height of 2 there is no row between the top and bottom lines, so no sides are drawn.
    if (std::int64_t(Y2) - Y1 > 2) {
        VertLineS(X1, Y1 + 1, Y2 - 2, Value);
        // A one-pixel-wide frame would otherwise draw the same column twice.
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
    // For example, X1 = 12, X2 = -3, Lo = 0, Hi = 10 swaps to -3, 12 and is cut to 0, 9. A span
    // wholly below Lo ends with X1 = Lo > X2.
    if (X1 > X2) std::swap(X1, X2);
    X1 = std::max(X1, Lo);
    X2 = std::min(X2, Hi - 1);
}

void TCustomBitmap32::HorzLine(int X1, int Y, int X2, TColor32 Value) {
    // The ends are inclusive, so X2 - X1 + 1 pixels are filled, unclipped.
    if (!FMeasuringMode) FillPixels(GetPixelPtr(X1, Y), X2 - X1 + 1, Value);
    // The reported rectangle is half-open, hence X2 + 1 and Y + 1.
    Changed(TRect{X1, Y, X2 + 1, Y + 1});
}

void TCustomBitmap32::HorzLineS(int X1, int Y, int X2, TColor32 Value) {
    // A row outside the clip is dropped before its span is cut.
    if (Y < FClipRect.top || Y >= FClipRect.bottom) return;
    ClipLine(X1, X2, FClipRect.left, FClipRect.right);
    if (X1 <= X2) HorzLine(X1, Y, X2, Value);
}

void TCustomBitmap32::HorzLineT(int X1, int Y, int X2, TColor32 Value) {
    // The reversed or empty range is rejected here, because the unclipped form is also callable
    // directly.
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
    // Unlike HorzLine, each pixel is written through SetPixel, one row at a time.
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

// The axes are renamed so that the major axis advances one pixel per step while the minor axis
// follows it. StepsInside gives the steps whose major coordinate lies inside the clip, so parts
// far outside are skipped without a loop. The minor coordinate is checked per pixel.
void TCustomBitmap32::RasterLine(int X1, int Y1, int X2, int Y2, TColor32 Value, bool L,
                                 const TRect& clip, bool blend) {
    if (IsEmptyRect(clip)) return;
    // The deltas are 64-bit so that X2 - X1 cannot overflow int.
    const std::int64_t dx = std::int64_t(X2) - X1, dy = std::int64_t(Y2) - Y1;
    const bool steep = std::abs(dy) > std::abs(dx);
    const std::int64_t major = steep ? std::abs(dy) : std::abs(dx);
    const std::int64_t minor = steep ? std::abs(dx) : std::abs(dy);
    // A zero delta counts as positive, which only matters when that axis does not move.
    const int sa = (steep ? dy : dx) < 0 ? -1 : 1, sb = (steep ? dx : dy) < 0 ? -1 : 1;
    const std::int64_t a0 = steep ? Y1 : X1, b0 = steep ? X1 : Y1;
    const std::int64_t bLo = steep ? clip.left : clip.top, bHi = steep ? clip.right : clip.bottom;
    const StepRange range = StepsInside(a0, sa, steep ? clip.top : clip.left,
                                        steep ? clip.bottom : clip.right, major + (L ? 1 : 0));
    for (std::int64_t k = range.First; k < range.Last; ++k) {
        // The minor offset after k steps is k * minor / major rounded; the
        // product needs more than 64 bits for end points far apart.
        const std::int64_t db =
            major == 0 ? 0
                       : static_cast<std::int64_t>((__int128(2) * k * minor + major) / (2 * major));
        const std::int64_t b = b0 + sb * db;
        // Pixels whose minor coordinate lies outside the clip are skipped individually.
        if (b < bLo || b >= bHi) continue;
        const std::int64_t a = a0 + sa * k;
        TColor32& pixel =
            FBits[PixelIndex(static_cast<int>(steep ? b : a), static_cast<int>(steep ? a : b))];
        if (blend)
            BlendProc(Value, pixel);
        else
            pixel = Value;
    }
    if (blend) FinishBlending();
}

void TCustomBitmap32::Line(int X1, int Y1, int X2, int Y2, TColor32 Value, bool L) {
    if (!FMeasuringMode) RasterLine(X1, Y1, X2, Y2, Value, L, BoundsRect(), false);
    // Reports the end points as given, unordered, tagged AREAINFO_LINE + 1, whether or not pixels
    // were drawn.
    Changed(TRect{X1, Y1, X2, Y2}, AREAINFO_LINE + 1);
}

void TCustomBitmap32::LineS(int X1, int Y1, int X2, int Y2, TColor32 Value, bool L) {
    if (!FMeasuringMode) RasterLine(X1, Y1, X2, Y2, Value, L, FClipRect, false);
    Changed(TRect{X1, Y1, X2, Y2}, AREAINFO_LINE + 1);
}

void TCustomBitmap32::LineT(int X1, int Y1, int X2, int Y2, TColor32 Value, bool L) {
    if (!FMeasuringMode) RasterLine(X1, Y1, X2, Y2, Value, L, BoundsRect(), true);
    Changed(TRect{X1, Y1, X2, Y2}, AREAINFO_LINE + 1);
}

void TCustomBitmap32::LineTS(int X1, int Y1, int X2, int Y2, TColor32 Value, bool L) {
    if (!FMeasuringMode) RasterLine(X1, Y1, X2, Y2, Value, L, FClipRect, true);
    Changed(TRect{X1, Y1, X2, Y2}, AREAINFO_LINE + 1);
}

// --- the pen ---------------------------------------------------------------

void TCustomBitmap32::MoveTo(int X, int Y) {
    // Keeps the integer pen and the fixed-point pen in step. ToFixed saturates coordinates beyond
    // TFixed's range instead of wrapping.
    RasterX = X;
    RasterY = Y;
    RasterXF = ToFixed(X);
    RasterYF = ToFixed(Y);
}

void TCustomBitmap32::LineToS(int X, int Y) {
    // The pen moves to the end point after drawing, so successive LineTo calls chain into a
    // polyline.
    LineS(RasterX, RasterY, X, Y, FPenColor);
    MoveTo(X, Y);
}

void TCustomBitmap32::LineToTS(int X, int Y) {
    LineTS(RasterX, RasterY, X, Y, FPenColor);
    MoveTo(X, Y);
}

void TCustomBitmap32::LineToAS(int X, int Y) {
    LineAS(RasterX, RasterY, X, Y, FPenColor);
    MoveTo(X, Y);
}
