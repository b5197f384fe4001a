/*
 * Transfers pixels between bitmaps, either unscaled (CopyBlock) or scaled (StretchBlock),
 * according to the source bitmap's draw mode. Both check for null bitmaps and clip against the
 * source bounds and the destination clip. They then push rows through TransferRow. StretchBlock
 * passes size-changing transfers to the source bitmap's resampler, whose Resample begins with
 * ClipResample. The nearest resampler works out each destination column and row's source index
 * once. The linear one mixes 2 x 2 source neighbourhoods. A FinishGuard ends every blending run,
 * and both transfers report their rectangle to Dst even in measuring mode, where no pixel is
 * written.
 */
#include "GR32_Resamplers_zu.h"

#include "GR32_Blend_zu.h"
#include "GR32_LowLevel_zu.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

namespace {

// Extents in 64 bits: rectangles given by callers may span more than the
// 32-bit range (a far-off origin and a far-off corner).
std::int64_t W(const TRect& r) {
    return std::int64_t(r.right) - r.left;
}
std::int64_t H(const TRect& r) {
    return std::int64_t(r.bottom) - r.top;
}
// Saturates instead of overflowing; 2147483653.0 becomes INT_MAX.
int ClampToInt(double v) {
    return static_cast<int>(std::clamp(v, double(INT_MIN), double(INT_MAX)));
}
bool IsEmpty(const TRect& r) {
    return r.right <= r.left || r.bottom <= r.top;
}
// Any empty result becomes the all-zero rectangle, so callers only need IsEmpty.
TRect Intersect(const TRect& a, const TRect& b) {
    TRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
    if (IsEmpty(r)) r = TRect{};
    return r;
}

void CheckBitmaps(TCustomBitmap32* Dst, TCustomBitmap32* Src) {
    if (!Dst) throw EBitmapException(u"Destination bitmap is nil");
    if (!Src) throw EBitmapException(u"Source bitmap is nil");
}

// dmCustom without a handler counts as dmOpaque.
TDrawMode EffectiveMode(const TCustomBitmap32& Src) {
    if (Src.DrawMode() == dmCustom && !Src.OnPixelCombine) return dmOpaque;
    return Src.DrawMode();
}

// FinishBlending runs after a run of blending, also when a step raised.
struct FinishGuard {
    ~FinishGuard() { FinishBlending(); }
};

// Nearest source index of each destination index along one axis.
std::vector<int> NearestMap(int dstLo, int dstHi, int srcLo, int srcHi, int from, int to) {
    // The map covers destination indices from to to; it is empty when to <= from.
    std::vector<int> map(static_cast<std::size_t>(std::max(0, to - from)));
    const std::int64_t dstLen = std::int64_t(dstHi) - dstLo;
    if (dstLen < 2) {
        // A destination under two pixels wide takes the middle source index: source 0..10 gives (0
        // + 10 - 1) / 2 = 4.
        std::fill(map.begin(), map.end(), (srcLo + srcHi - 1) / 2);
        return map;
    }
    // The scale stays single precision; product and sum in double give the
    // same columns as extended-precision arithmetic would.
    const float scale = static_cast<float>(srcHi - srcLo) / static_cast<float>(dstLen);
    // Destination 0..4 over source 0..8 gives scale 2, so x = 3 maps to 6. Truncation equals floor
    // here while x >= dstLo and the source start is not negative.
    for (int x = from; x < to; ++x)
        map[x - from] = static_cast<int>(
            std::trunc(double(srcLo) + (double(x) - double(dstLo)) * double(scale)));
    return map;
}

} // namespace

// Mode is passed separately; callers pass EffectiveMode so a missing custom handler is never
// called.
void TransferRow(TCustomBitmap32& Src, const TColor32* From, TColor32* To, int Count,
                 TDrawMode Mode, const TPixelCombineEvent& Combine) {
    switch (Mode) {
    case dmOpaque:
        CopyPixels(From, To, Count);
        break;
    case dmBlend:
        // A master alpha of 255 or more uses the unscaled blend or merge; below that, the row is
        // scaled by the master alpha.
        if (Src.MasterAlpha() >= 255) {
            if (Src.CombineMode() == cmBlend)
                BlendRow(From, To, Count);
            else
                MergeRow(From, To, Count);
        } else if (Src.CombineMode() == cmBlend) {
            BlendRowScaled(From, To, Count, Src.MasterAlpha());
        } else {
            MergeRowScaled(From, To, Count, Src.MasterAlpha());
        }
        break;
    case dmTransparent: {
        const TColor32 key = Src.OuterColor();
        for (int i = 0; i < Count; ++i)
            if (From[i] != key) To[i] = From[i];
        break;
    }
    case dmCustom:
        for (int i = 0; i < Count; ++i)
            Combine(From[i], To[i], Src.MasterAlpha());
        break;
    }
}

void CopyBlock(TCustomBitmap32* Dst, int DstX, int DstY, TCustomBitmap32* Src, TRect SrcRect) {
    CheckBitmaps(Dst, Src);
    // These early returns also skip Dst->Changed.
    if (Dst->Empty() || Src->Empty() || (Src->DrawMode() == dmBlend && Src->MasterAlpha() == 0))
        return;
    SrcRect = Intersect(SrcRect, Src->BoundsRect());
    const TRect clip = Intersect(Dst->ClipRect(), Dst->BoundsRect());
    // The width is summed in double and clamped: DstX = INT_MAX - 1 with a width of 10 gives right
    // = INT_MAX, not an overflow.
    TRect dstRect{DstX, DstY, ClampToInt(double(DstX) + double(W(SrcRect))),
                  ClampToInt(double(DstY) + double(H(SrcRect)))};
    dstRect = Intersect(dstRect, clip);
    if (IsEmpty(dstRect)) return;
    // Clipping the destination shifts the source start by the same amount: DstX = -3 clipped to 0
    // adds 3 to SrcRect.left.
    SrcRect.left += dstRect.left - DstX;
    SrcRect.top += dstRect.top - DstY;
    // Measuring mode writes nothing but still reports dstRect.
    if (!Dst->MeasuringMode()) {
        const TDrawMode mode = EffectiveMode(*Src);
        FinishGuard finish;
        for (int y = 0; y < H(dstRect); ++y)
            TransferRow(*Src, Src->GetPixelPtr(SrcRect.left, SrcRect.top + y),
                        Dst->GetPixelPtr(dstRect.left, dstRect.top + y),
                        static_cast<int>(W(dstRect)), mode, Src->OnPixelCombine);
    }
    Dst->Changed(dstRect);
}

void StretchBlock(TCustomBitmap32* Dst, TRect DstRect, TCustomBitmap32* Src, TRect SrcRect) {
    CheckBitmaps(Dst, Src);
    // Cut the parts of SrcRect outside Src and shrink DstRect in proportion.
    const TRect bounds = Src->BoundsRect();
    // Trimming needs a non-empty SrcRect, because the scale factors divide by its size.
    if (W(SrcRect) > 0 && H(SrcRect) > 0) {
        const float sx = float(W(DstRect)) / float(W(SrcRect));
        const float sy = float(H(DstRect)) / float(H(SrcRect));
        if (SrcRect.left < 0) {
            // Left and top edges move inward rounded up. SrcRect.left = -2 with sx = 2 moves
            // DstRect.left right by ceil(4) = 4; right and bottom subtract a floored amount
            // instead.
            DstRect.left = ClampToInt(DstRect.left + std::ceil(-double(SrcRect.left) * sx));
            SrcRect.left = 0;
        }
        if (SrcRect.top < 0) {
            DstRect.top = ClampToInt(DstRect.top + std::ceil(-double(SrcRect.top) * sy));
            SrcRect.top = 0;
        }
        if (SrcRect.right > bounds.right) {
            DstRect.right =
                ClampToInt(DstRect.right - std::floor(double(SrcRect.right - bounds.right) * sx));
            SrcRect.right = bounds.right;
        }
        if (SrcRect.bottom > bounds.bottom) {
            DstRect.bottom = ClampToInt(DstRect.bottom -
                                        std::floor(double(SrcRect.bottom - bounds.bottom) * sy));
            SrcRect.bottom = bounds.bottom;
        }
    }
    // These checks run after trimming, so a SrcRect lying wholly outside Src ends here; Changed is
    // not sent.
    if (Src->Empty() || Dst->Empty() || (Src->DrawMode() == dmBlend && Src->MasterAlpha() == 0) ||
        IsEmpty(SrcRect))
        return;
    if (!Dst->MeasuringMode()) {
        const TRect clip = Intersect(Intersect(Dst->ClipRect(), Dst->BoundsRect()), DstRect);
        if (IsEmpty(clip)) return;
        const TDrawMode mode = EffectiveMode(*Src);
        FinishGuard finish;
        // Equal sizes need no resampler: rows are transferred directly, offset by where the clip
        // starts inside DstRect.
        if (W(DstRect) == W(SrcRect) && H(DstRect) == H(SrcRect)) {
            for (int y = clip.top; y < clip.bottom; ++y)
                TransferRow(*Src,
                            Src->GetPixelPtr(SrcRect.left + clip.left - DstRect.left,
                                             SrcRect.top + y - DstRect.top),
                            Dst->GetPixelPtr(clip.left, y), static_cast<int>(W(clip)), mode,
                            Src->OnPixelCombine);
        } else {
            // Uses the source bitmap's resampler, not Dst's.
            Src->Resampler()->Resample(*Dst, DstRect, clip, *Src, SrcRect, mode,
                                       Src->OnPixelCombine);
        }
    }
    // Reports the whole trimmed DstRect, not just the clipped part.
    Dst->Changed(DstRect);
}

void TNearestResampler::Resample(TCustomBitmap32& Dst, const TRect& DstRect, TRect DstClip,
                                 TCustomBitmap32& Src, const TRect& SrcRect, TDrawMode DrawMode,
                                 const TPixelCombineEvent& Combine) {
    if (!ClipResample(Dst, DstRect, DstClip, Src, SrcRect)) return;
    // The maps cover only the clipped span, indexed from DstClip.left and DstClip.top.
    const std::vector<int> cols = NearestMap(DstRect.left, DstRect.right, SrcRect.left,
                                             SrcRect.right, DstClip.left, DstClip.right);
    const std::vector<int> rows = NearestMap(DstRect.top, DstRect.bottom, SrcRect.top,
                                             SrcRect.bottom, DstClip.top, DstClip.bottom);
    const int count = static_cast<int>(W(DstClip));
    std::vector<TColor32> buffer(static_cast<std::size_t>(count));
    for (int y = DstClip.top; y < DstClip.bottom; ++y) {
        const int sy = rows[y - DstClip.top];
        TColor32* dst = Dst.GetPixelPtr(DstClip.left, y);
        // An opaque row whose source row repeats copies the row above.
        if (DrawMode == dmOpaque && y > DstClip.top && rows[y - 1 - DstClip.top] == sy) {
            CopyPixels(Dst.GetPixelPtr(DstClip.left, y - 1), dst, count);
            continue;
        }
        const TColor32* src = Src.GetScanLine(sy);
        for (int i = 0; i < count; ++i)
            buffer[i] = src[cols[i]];
        TransferRow(Src, buffer.data(), dst, count, DrawMode, Combine);
    }
}

bool TCustomResampler::ClipResample(const TCustomBitmap32& Dst, const TRect& DstRect,
                                    TRect& DstClip, const TCustomBitmap32& Src,
                                    const TRect& SrcRect) {
    // Returns false before SrcRect is checked, so an invalid SrcRect with an empty clip raises
    // nothing.
    DstClip = Intersect(Intersect(DstClip, Dst.BoundsRect()), DstRect);
    if (IsEmpty(DstClip)) return false;
    const TRect bounds = Src.BoundsRect();
    if (SrcRect.left < 0 || SrcRect.top < 0 || SrcRect.right > bounds.right ||
        SrcRect.bottom > bounds.bottom || IsEmpty(SrcRect))
        throw EBitmapException(u"Invalid SrcRect");
    return true;
}

std::unique_ptr<TCustomResampler> TNearestResampler::Clone() const {
    // CloneAs copies only the pixel access mode.
    return CloneAs<TNearestResampler>();
}

std::unique_ptr<TCustomResampler> TLinearResampler::Clone() const {
    return CloneAs<TLinearResampler>();
}

// Plain bilinear resampling: each destination pixel centre maps to a source
// position, whose 2 x 2 neighbourhood (clamped to SrcRect) is mixed with
// gamma-shaped weights.
void TLinearResampler::Resample(TCustomBitmap32& Dst, const TRect& DstRect, TRect DstClip,
                                TCustomBitmap32& Src, const TRect& SrcRect, TDrawMode DrawMode,
                                const TPixelCombineEvent& Combine) {
    if (!ClipResample(Dst, DstRect, DstClip, Src, SrcRect)) return;
    // Source pixels per destination pixel; 0.5 when enlarging 2 to 4.
    const double sx = double(W(SrcRect)) / double(W(DstRect));
    const double sy = double(H(SrcRect)) / double(H(DstRect));
    const std::uint8_t* gamma = GammaTable();
    auto axis = [](double pos, int lo, int hi, int& a, int& b, std::uint32_t& frac) {
        // Positions clamp to the source span. At the last pixel b equals a, so edge pixels are
        // repeated. pos 3.75 gives a = 3, b = 4, frac = 192.
        pos = std::clamp(pos, double(lo), double(hi - 1));
        a = int(std::floor(pos));
        b = std::min(a + 1, hi - 1);
        frac = std::uint32_t((pos - a) * 256) & 0xFF;
    };
    const int count = static_cast<int>(W(DstClip));
    std::vector<TColor32> buffer(static_cast<std::size_t>(count));
    for (int y = DstClip.top; y < DstClip.bottom; ++y) {
        int y0, y1;
        std::uint32_t fy;
        // Maps destination pixel centres to source centres: with sy = 2, y = DstRect.top gives
        // SrcRect.top + 0.5, between the first two rows.
        axis(SrcRect.top + (y - DstRect.top + 0.5) * sy - 0.5, SrcRect.top, SrcRect.bottom, y0, y1,
             fy);
        for (int i = 0; i < count; ++i) {
            int x0, x1;
            std::uint32_t fx;
            axis(SrcRect.left + (DstClip.left + i - DstRect.left + 0.5) * sx - 0.5, SrcRect.left,
                 SrcRect.right, x0, x1, fx);
            const TColor32 row0[2] = {Src.GetPixel(x0, y0), Src.GetPixel(x1, y0)};
            const TColor32 row1[2] = {Src.GetPixel(x0, y1), Src.GetPixel(x1, y1)};
            // 255 - frac is the weight of the left column and top row, and GammaTable shapes it
            // before mixing.
            buffer[i] = InterpolatePixels(gamma[fx ^ 0xFF], gamma[fy ^ 0xFF], row0, row1);
        }
        TransferRow(Src, buffer.data(), Dst.GetPixelPtr(DstClip.left, y), count, DrawMode, Combine);
    }
}
