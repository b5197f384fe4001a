// Anti-aliased polygon fill onto 32-bit bitmaps: the renderer classes and
// FillPolygon. Coverage from the scan-line rasterizer becomes the alpha of
// the fill colour through the gamma table; each span is blended with one
// BlendRow.
#pragma once

#include "GR32_VPR_zu.h"
#include "GR32_zu.h"

#include <cstdint>
#include <functional>
#include <vector>

class TTransformation;

enum TPolyFillMode { pfEvenOdd = 0, pfNonZero = 1 };

// Fills Count colours from coverage values: Color with its alpha scaled by
// the coverage (even-odd folds it into 0..1, non-zero caps it at 1) and
// passed through the gamma table.
using TFillProc = void (*)(const float* Coverage, TColor32* Colors, int Count, TColor32 Color);
void EvenOddAlpha(const float* Coverage, TColor32* Colors, int Count, TColor32 Color);
void NonZeroAlpha(const float* Coverage, TColor32* Colors, int Count, TColor32 Color);
// How many of Count (at least 1) values, from the first on, have the same
// bits as the first: the length of a run that gets one colour.
int EqualRunLength(const float* Values, int Count);

// Coverage-only forms for fillers: white with the alpha EvenOddAlpha and
// NonZeroAlpha give an opaque colour; the filler supplies the colours.
void EvenOddCoverage(const float* Coverage, TColor32* Colors, int Count, TColor32 Color);
void NonZeroCoverage(const float* Coverage, TColor32* Colors, int Count, TColor32 Color);

class TCustomSampler;

// A per-pixel colour source for the polygon renderers. FillLine combines
// Length pixels of its colours into Dst (pixel DstX, DstY of the bitmap
// onwards), each with its alpha scaled by the alpha of the matching mask
// value, by the combine mode (cmBlend: BlendColorScaledInto, cmMerge:
// MergeColorScaledInto).
class TCustomPolygonFiller {
public:
    virtual ~TCustomPolygonFiller() = default;
    virtual void BeginRendering() {}
    virtual void EndRendering() {}
    void FillLine(TColor32* Dst, int DstX, int DstY, int Length, const TColor32* Mask,
                  TCombineMode CombineMode);

protected:
    // The filler's own colours of Length pixels from (DstX, DstY).
    virtual void GetColors(int DstX, int DstY, int Length, TColor32* Colors) = 0;

private:
    TArrayOfColor32 FColors;
};

// Colours from a callback.
class TCallbackPolygonFiller : public TCustomPolygonFiller {
public:
    using TFillLineEvent = std::function<void(int DstX, int DstY, int Length, TColor32* Colors)>;
    TFillLineEvent OnFillLine;

protected:
    void GetColors(int DstX, int DstY, int Length, TColor32* Colors) override;
};

// A pattern bitmap (not owned) repeated from OffsetX, OffsetY; an empty or
// missing pattern gives transparent black.
class TBitmapPolygonFiller : public TCustomPolygonFiller {
public:
    TCustomBitmap32* Pattern = nullptr;
    int OffsetX = 0, OffsetY = 0;

protected:
    void GetColors(int DstX, int DstY, int Length, TColor32* Colors) override;
};

// Colours from a sampler (not owned), read at whole pixel positions; the
// sampler is prepared in BeginRendering and finalised in EndRendering.
class TSamplerFiller : public TCustomPolygonFiller {
public:
    explicit TSamplerFiller(TCustomSampler* Sampler = nullptr) : FSampler(Sampler) {}
    TCustomSampler* Sampler() const { return FSampler; }
    void SetSampler(TCustomSampler* Value) { FSampler = Value; }
    void BeginRendering() override;
    void EndRendering() override;

protected:
    void GetColors(int DstX, int DstY, int Length, TColor32* Colors) override;

private:
    TCustomSampler* FSampler;
};

class TCustomPolygonRenderer : public TThreadPersistent {
public:
    String ClassName() const override { return u"TCustomPolygonRenderer"; }
    // Maps every point forward through Transformation when one is given.
    virtual void PolyPolygonFS(const TArrayOfArrayOfFloatPoint& Points, const TFloatRect& ClipRect,
                               TTransformation* Transformation);
    virtual void PolyPolygonFS(const TArrayOfArrayOfFloatPoint&, const TFloatRect&) {}
    virtual void PolygonFS(const TArrayOfFloatPoint& Points, const TFloatRect& ClipRect,
                           TTransformation* Transformation);
    virtual void PolygonFS(const TArrayOfFloatPoint& Points, const TFloatRect& ClipRect);
};

class TPolygonRenderer32 : public TCustomPolygonRenderer {
public:
    String ClassName() const override { return u"TPolygonRenderer32"; }
    using TCustomPolygonRenderer::PolygonFS;
    using TCustomPolygonRenderer::PolyPolygonFS;

    TCustomBitmap32* Bitmap() const { return FBitmap; }
    virtual void SetBitmap(TCustomBitmap32* Value);
    TPolyFillMode FillMode() const { return FFillMode; }
    void SetFillMode(TPolyFillMode Value);
    TColor32 Color() const { return FColor; }
    void SetColor(TColor32 Value);
    TCustomPolygonFiller* Filler() const { return FFiller; }
    void SetFiller(TCustomPolygonFiller* Value);

    // Inside the bitmap's clip rectangle.
    virtual void PolygonFS(const TArrayOfFloatPoint& Points);
    virtual void PolyPolygonFS(const TArrayOfArrayOfFloatPoint& Points);

protected:
    TCustomBitmap32* FBitmap = nullptr; // not owned
    TPolyFillMode FFillMode = pfEvenOdd;
    TColor32 FColor = clWhite32;
    TCustomPolygonFiller* FFiller = nullptr; // not owned
};

class TPolygonRenderer32VPR : public TPolygonRenderer32 {
public:
    String ClassName() const override { return u"TPolygonRenderer32VPR"; }
    using TPolygonRenderer32::PolyPolygonFS;
    // Draws only inside ClipRect and the bitmap; a polygon with a point that
    // is not finite makes the whole call draw nothing.
    void PolyPolygonFS(const TArrayOfArrayOfFloatPoint& Points,
                       const TFloatRect& ClipRect) override;

protected:
    virtual void RenderSpan(const TValueSpan& Span, int DstY);
    // The colours come from the filler, the coverage only gives their alpha.
    virtual void RenderFilledSpan(const TValueSpan& Span, int DstY);
    virtual TRenderSpanEvent GetRenderSpan();

    TFillProc FFillProc = EvenOddAlpha;
    TArrayOfColor32 FRun; // one span's colours
};

// Sub-pixel rendering for displays with horizontal R, G, B stripes: the
// polygons are rasterized at three times the horizontal resolution, and
// the coverage of each pixel's three stripes becomes the alpha of its red,
// green and blue channel in turn. Each channel is mixed on its own:
// C = round((F * a + B * (255 - a)) / 255); the destination alpha is kept.
// TPolygonRenderer32LCD uses the stripes as they are; TPolygonRenderer32LCD2
// first spreads each stripe's value over its neighbours with the weights
// 1, 2, 3, 2, 1 (out of 9), which softens the colour fringes.
class TPolygonRenderer32LCD : public TPolygonRenderer32 {
public:
    String ClassName() const override { return u"TPolygonRenderer32LCD"; }
    using TPolygonRenderer32::PolyPolygonFS;
    void PolyPolygonFS(const TArrayOfArrayOfFloatPoint& Points,
                       const TFloatRect& ClipRect) override;

protected:
    virtual bool Filtered() const { return false; }

private:
    void RenderStripes(const TValueSpan& Span, int DstY, int MinX, int MaxX);
    std::vector<std::uint8_t> FAlphas; // one row's stripe alphas
};

class TPolygonRenderer32LCD2 : public TPolygonRenderer32LCD {
public:
    String ClassName() const override { return u"TPolygonRenderer32LCD2"; }

protected:
    bool Filtered() const override { return true; }
};

// Fills the polygon anti-aliased into Bitmap inside its clip rectangle.
void FillPolygon(TCustomBitmap32& Bitmap, const TArrayOfFloatPoint& Points, TColor32 Color,
                 TPolyFillMode FillMode = pfEvenOdd, TTransformation* Transformation = nullptr);
