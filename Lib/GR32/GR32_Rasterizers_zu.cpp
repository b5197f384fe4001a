/*
 * Fills part of a destination bitmap with colours read from a sampler, storing each one according
 * to a set of combine settings. Rasterize with a source bitmap builds those settings with
 * CombineInfoOf. The overload that takes the settings stores them in FInfo and picks the blend
 * function FBlendMemEx. The plain overload prepares the sampler, clips the rectangle and hands it
 * to the subclass's RasterizeRect. TRegularRasterizer then reads the samples one row at a time and
 * stores them through AssignColor, reporting changed rows to Dst as it goes.
 */
#include "GR32_Rasterizers_zu.h"

#include "GR32_Blend_zu.h"
#include "GR32_zuRects.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

namespace {

// NaN gives 0, and values beyond the int range saturate, so 3e10 becomes INT_MAX.
LONG ClampLong(double v) {
    if (std::isnan(v)) return 0;
    return static_cast<LONG>(std::clamp(v, double(INT_MIN), double(INT_MAX)));
}

// Rounds each edge outward so that a partly covered pixel stays inside; {0.5, 0.5, 2.1, 3.0}
// becomes {0, 0, 3, 3}.
TRect OutwardRect(const TFloatRect& r) {
    return TRect{ClampLong(std::floor(r.Left)), ClampLong(std::floor(r.Top)),
                 ClampLong(std::ceil(r.Right)), ClampLong(std::ceil(r.Bottom))};
}

} // namespace

TCombineInfo CombineInfoOf(const TCustomBitmap32& Src) {
    TCombineInfo info;
    info.SrcAlpha = Src.MasterAlpha();
    // AssignColor's dmCustom branch calls CombineCallBack without checking it, so a missing
    // handler must never reach that branch.
    info.DrawMode = Src.DrawMode() == dmCustom && !Src.OnPixelCombine ? dmOpaque : Src.DrawMode();
    info.CombineMode = Src.CombineMode();
    info.CombineCallBack = Src.OnPixelCombine;
    info.TransparentColor = Src.OuterColor();
    return info;
}

void TRasterizer::SetSampler(TCustomSampler* Value) {
    // Setting the same sampler again sends no Changed notification.
    if (FSampler == Value) return;
    FSampler = Value;
    Changed();
}

void TRasterizer::Rasterize(TCustomBitmap32& Dst, const TRect& DstRect,
                            const TCustomBitmap32& Src) {
    Rasterize(Dst, DstRect, CombineInfoOf(Src));
}

void TRasterizer::Rasterize(TCustomBitmap32& Dst, const TRect& DstRect, const TCombineInfo& Info) {
    FInfo = Info;
    // cmMerge merges, and every other combine mode blends.
    FBlendMemEx = Info.CombineMode == cmMerge ? MergeColorScaledInto : BlendColorScaledInto;
    Rasterize(Dst, DstRect);
}

void TRasterizer::Rasterize(TCustomBitmap32& Dst, const TRect& DstRect) {
    if (!FSampler) return;
    struct Restore {
        TCustomBitmap32& dst;
        TCustomSampler& sampler;
        int updateCount;
        ~Restore() {
            // Closes only the update levels opened after entry, because the count was captured
            // before any step ran.
            while (dst.UpdateCount() > updateCount)
                dst.EndUpdate();
            sampler.FinalizeSampling();
        }
    } restore{Dst, *FSampler, Dst.UpdateCount()};
    // Preparation comes before the bounds query and before any sample is read.
    FSampler->PrepareSampling();
    TRect r = gr32::IntersectRects(DstRect, Dst.BoundsRect());
    if (FSampler->HasBounds())
        r = gr32::IntersectRects(r, OutwardRect(FSampler->GetSampleBounds()));
    // An empty clip skips RasterizeRect, but Restore still finalises the sampler.
    if (!gr32::IsEmptyRect(r)) RasterizeRect(Dst, r);
}

void TRasterizer::AssignColor(TColor32& Dst, TColor32 Src) const {
    switch (FInfo.DrawMode) {
    case dmOpaque:
        Dst = Src;
        break;
    case dmBlend:
        // Blends scaled by the master alpha, and FinishBlending runs after every pixel.
        FBlendMemEx(Src, Dst, FInfo.SrcAlpha);
        FinishBlending();
        break;
    case dmTransparent:
        if (Src != FInfo.TransparentColor) Dst = Src;
        break;
    case dmCustom:
        FInfo.CombineCallBack(Src, Dst, FInfo.SrcAlpha);
        break;
    }
}

void TRegularRasterizer::RasterizeRect(TCustomBitmap32& Dst, const TRect& R) {
    const int width = R.right - R.left;
    // The buffer is filled only in the non-opaque modes; opaque rows are written in place.
    std::vector<TColor32> samples(static_cast<std::size_t>(width));
    int count = 0;
    for (int y = R.top; y < R.bottom; ++y) {
        TColor32* row = Dst.GetPixelPtr(R.left, y);
        // Opaque samples are stored as they are: straight into the row.
        if (FInfo.DrawMode == dmOpaque) {
            FSampler->GetSampleRow(R.left, y, width, row);
        } else {
            FSampler->GetSampleRow(R.left, y, width, samples.data());
            for (int i = 0; i < width; ++i)
                AssignColor(row[i], samples[i]);
        }
        // count starts at 1 after the increment, so a FUpdateRowCount of 0 or below never matches
        // and only the final report is made.
        if (++count == FUpdateRowCount) {
            Dst.Changed(TRect{R.left, y - count, R.right, y});
            count = 0;
        }
    }
    // The report reaches one row above the rows written since the last one.
    Dst.Changed(TRect{R.left, R.bottom - count - 1, R.right, R.bottom});
}
