// Anti-aliased polygon fill onto 32-bit bitmaps: the renderer classes and
// FillPolygon. Coverage from the scan-line rasterizer becomes the alpha of
// the fill colour through the gamma table; each span is blended with one
// BlendRow.
#pragma once

#include "GR32_VPR_zu.h"
#include "GR32_zu.h"

#include <cstdint>

class TTransformation;

enum TPolyFillMode { pfEvenOdd = 0, pfNonZero = 1 };

// Fills Count colours from coverage values: Color with its alpha scaled by
// the coverage (even-odd folds it into 0..1, non-zero caps it at 1) and
// passed through the gamma table.
using TFillProc = void (*)(const float* Coverage, TColor32* Colors, int Count, TColor32 Color);
void EvenOddAlpha(const float* Coverage, TColor32* Colors, int Count, TColor32 Color);
void NonZeroAlpha(const float* Coverage, TColor32* Colors, int Count, TColor32 Color);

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

    // Inside the bitmap's clip rectangle.
    virtual void PolygonFS(const TArrayOfFloatPoint& Points);
    virtual void PolyPolygonFS(const TArrayOfArrayOfFloatPoint& Points);

protected:
    TCustomBitmap32* FBitmap = nullptr; // not owned
    TPolyFillMode FFillMode = pfEvenOdd;
    TColor32 FColor = clWhite32;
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

    TFillProc FFillProc = EvenOddAlpha;
    TArrayOfColor32 FRun; // one span's colours
};

// Fills the polygon anti-aliased into Bitmap inside its clip rectangle.
void FillPolygon(TCustomBitmap32& Bitmap, const TArrayOfFloatPoint& Points, TColor32 Color,
                 TPolyFillMode FillMode = pfEvenOdd, TTransformation* Transformation = nullptr);
