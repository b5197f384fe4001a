// Rasterizers fill a destination rectangle from a sampler, storing each
// sample by the draw mode of the picture being drawn.
#pragma once

#include "GR32_Blend_zu.h"
#include "GR32_Resamplers_zu.h"
#include "GR32_zu.h"

struct TCombineInfo {
    std::uint32_t SrcAlpha = 255;
    TDrawMode DrawMode = dmOpaque;
    TCombineMode CombineMode = cmBlend;
    TPixelCombineEvent CombineCallBack;
    TColor32 TransparentColor = 0;
};

// MasterAlpha, DrawMode, CombineMode, OnPixelCombine and OuterColor of Src;
// dmCustom without a handler counts as dmOpaque.
TCombineInfo CombineInfoOf(const TCustomBitmap32& Src);

class TRasterizer : public TThreadPersistent {
public:
    String ClassName() const override { return u"TRasterizer"; }
    TCustomSampler* Sampler() const { return FSampler; }
    void SetSampler(TCustomSampler* Value);

    void Rasterize(TCustomBitmap32& Dst, const TRect& DstRect, const TCustomBitmap32& Src);
    void Rasterize(TCustomBitmap32& Dst, const TRect& DstRect, const TCombineInfo& Info);
    // Writes DstRect clipped to Dst and to the sampler's bounds. Dst's update
    // count is restored and the sampler finalised also when a step raises.
    void Rasterize(TCustomBitmap32& Dst, const TRect& DstRect);

protected:
    virtual void RasterizeRect(TCustomBitmap32& Dst, const TRect& R) = 0;
    void AssignColor(TColor32& Dst, TColor32 Src) const;

    TCustomSampler* FSampler = nullptr; // not owned
    TCombineInfo FInfo;
    TBlendMemEx FBlendMemEx = nullptr;
};

class TRegularRasterizer : public TRasterizer {
public:
    String ClassName() const override { return u"TRegularRasterizer"; }
    // Rows between change reports; 0 reports once at the end.
    int UpdateRowCount() const { return FUpdateRowCount; }
    void SetUpdateRowCount(int Value) { FUpdateRowCount = Value; }

protected:
    void RasterizeRect(TCustomBitmap32& Dst, const TRect& R) override;

private:
    int FUpdateRowCount = 0;
};
