// Block and stretch transfers between bitmaps, and the nearest-neighbour
// resampler that does the scaled ones.
#pragma once

#include "GR32_zu.h"

class TCustomResampler : public TPersistent {
public:
    String ClassName() const override { return u"TCustomResampler"; }
    // Scaled transfer of SrcRect of Src onto DstRect of Dst, only inside
    // DstClip. SrcRect must lie inside Src ("Invalid SrcRect").
    virtual void Resample(TCustomBitmap32& Dst, const TRect& DstRect, TRect DstClip,
                          TCustomBitmap32& Src, const TRect& SrcRect, TDrawMode DrawMode,
                          const TPixelCombineEvent& Combine) = 0;
    virtual std::unique_ptr<TCustomResampler> Clone() const = 0;
};

class TNearestResampler : public TCustomResampler {
public:
    String ClassName() const override { return u"TNearestResampler"; }
    void Resample(TCustomBitmap32& Dst, const TRect& DstRect, TRect DstClip, TCustomBitmap32& Src,
                  const TRect& SrcRect, TDrawMode DrawMode,
                  const TPixelCombineEvent& Combine) override;
    std::unique_ptr<TCustomResampler> Clone() const override;
};

// A resampler of a registered class name, or null for an unknown name.
std::unique_ptr<TCustomResampler> CreateResampler(StringView ClassName);

// Unscaled transfer of SrcRect of Src to (DstX, DstY) of Dst.
void CopyBlock(TCustomBitmap32* Dst, int DstX, int DstY, TCustomBitmap32* Src, TRect SrcRect);
// Transfer of SrcRect of Src onto DstRect of Dst, scaling when sizes differ.
void StretchBlock(TCustomBitmap32* Dst, TRect DstRect, TCustomBitmap32* Src, TRect SrcRect);

// Copies row `count` pixels by the draw mode of `Src` (the transfer's inner
// step, shared by block and stretch transfers).
void TransferRow(TCustomBitmap32& Src, const TColor32* From, TColor32* To, int Count,
                 TDrawMode Mode, const TPixelCombineEvent& Combine);
