// Whole-picture rearrangements (mirror images, quarter turns, rolling) and
// the bevel frame. Rearrangements read from a copy of the pixels, so a
// bitmap can be its own destination.
#include "GR32_zu.h"

#include <algorithm>
#include <cstdlib>

namespace {

enum class TReorient { FlipHorz, FlipVert, Rotate90, Rotate180, Rotate270 };

// Writes the w x h pixels of src, rearranged, into dst (h x w for turns).
void Remap(const TColor32* src, std::size_t w, std::size_t h, TColor32* dst, TReorient kind) {
    for (std::size_t y = 0; y < h; ++y)
        for (std::size_t x = 0; x < w; ++x) {
            std::size_t d = 0;
            switch (kind) {
            case TReorient::FlipHorz:
                d = y * w + (w - 1 - x);
                break;
            case TReorient::FlipVert:
                d = (h - 1 - y) * w + x;
                break;
            case TReorient::Rotate90: // clockwise: column h-1-y, row x
                d = x * h + (h - 1 - y);
                break;
            case TReorient::Rotate180:
                d = (h - 1 - y) * w + (w - 1 - x);
                break;
            case TReorient::Rotate270: // counter-clockwise: column y, row w-1-x
                d = (w - 1 - x) * h + y;
                break;
            }
            dst[d] = src[y * w + x];
        }
}

void Reorient(TCustomBitmap32& src, TCustomBitmap32* dst, TReorient kind) {
    TCustomBitmap32& target = dst ? *dst : src;
    if (&target == &src && src.MeasuringMode()) {
        src.Changed();
        return;
    }
    const int w = src.Width(), h = src.Height();
    const bool turn = kind == TReorient::Rotate90 || kind == TReorient::Rotate270;
    TArrayOfColor32 pixels;
    if (!src.Empty()) pixels.assign(src.Bits(), src.Bits() + std::size_t(w) * std::size_t(h));
    target.BeginUpdate();
    try {
        target.SetSize(turn ? h : w, turn ? w : h);
        if (!target.MeasuringMode() && !target.Empty() && !pixels.empty())
            Remap(pixels.data(), std::size_t(w), std::size_t(h), target.Bits(), kind);
    } catch (...) {
        target.EndUpdate();
        throw;
    }
    target.EndUpdate();
    target.Changed();
}

// v folded into [0, n).
std::int64_t Modulo(std::int64_t v, std::int64_t n) {
    const std::int64_t m = v % n;
    return m < 0 ? m + n : m;
}

} // namespace

void TCustomBitmap32::FlipHorz(TCustomBitmap32* Dst) {
    Reorient(*this, Dst, TReorient::FlipHorz);
}
void TCustomBitmap32::FlipVert(TCustomBitmap32* Dst) {
    Reorient(*this, Dst, TReorient::FlipVert);
}
void TCustomBitmap32::Rotate90(TCustomBitmap32* Dst) {
    Reorient(*this, Dst, TReorient::Rotate90);
}
void TCustomBitmap32::Rotate180(TCustomBitmap32* Dst) {
    Reorient(*this, Dst, TReorient::Rotate180);
}
void TCustomBitmap32::Rotate270(TCustomBitmap32* Dst) {
    Reorient(*this, Dst, TReorient::Rotate270);
}

void TCustomBitmap32::Roll(int Dx, int Dy, bool FillBack, TColor32 FillColor) {
    if (Empty()) return;
    if (!FMeasuringMode) {
        const std::int64_t w = FWidth, h = FHeight;
        const TArrayOfColor32 old(FBits, FBits + w * h);
        for (std::int64_t y = 0; y < h; ++y) {
            TColor32* row = FBits + y * w;
            const std::int64_t sy = y - Dy;
            if (FillBack) {
                if (sy < 0 || sy >= h) {
                    std::fill_n(row, w, FillColor);
                    continue;
                }
                for (std::int64_t x = 0; x < w; ++x) {
                    const std::int64_t sx = x - Dx;
                    row[x] = sx >= 0 && sx < w ? old[sy * w + sx] : FillColor;
                }
            } else {
                const TColor32* from = old.data() + Modulo(sy, h) * w;
                const std::int64_t shift = Modulo(Dx, w);
                std::rotate_copy(from, from + (w - shift) % w, from + w, row);
            }
        }
    }
    Changed();
}

void TCustomBitmap32::RaiseRectTS(int X1, int Y1, int X2, int Y2, int Contrast) {
    const std::int64_t w = std::int64_t(X2) - X1, h = std::int64_t(Y2) - Y1;
    const int c = std::clamp(Contrast, -100, 100);
    if (w <= 0 || h <= 0 || c == 0) return;
    const int alpha = (std::abs(c) * 255 + 50) / 100;
    TColor32 light = SetColorAlpha(clWhite32, alpha), dark = SetColorAlpha(clBlack32, alpha);
    if (c < 0) std::swap(light, dark);
    // Every edge pixel is blended exactly once: the top row and the left
    // column take the light colour, the rest of the bottom row and of the
    // right column the dark one.
    BeginUpdate();
    HorzLineTS(X1, Y1, X2 - 1, light);
    if (h > 1) VertLineTS(X1, Y1 + 1, Y2 - 1, light);
    if (h > 1 && w > 1) HorzLineTS(X1 + 1, Y2 - 1, X2 - 1, dark);
    if (h > 2 && w > 1) VertLineTS(X2 - 1, Y1 + 1, Y2 - 2, dark);
    EndUpdate();
    Changed(TRect{X1, Y1, X2, Y2});
}

void TCustomBitmap32::RaiseRectTS(const TRect& ARect, int Contrast) {
    RaiseRectTS(ARect.left, ARect.top, ARect.right, ARect.bottom, Contrast);
}
