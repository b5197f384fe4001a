#include "GR32_Polygons_zu.h"

#include "GR32_Blend_zu.h"
#include "GR32_Transforms_zu.h"
#include "GR32_VectorUtils_zu.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace {

// Coverage in 16.16, rounded down, as a magnitude. Winding counts beyond any
// real overlap are capped so the integer never overflows.
std::uint32_t CoverageMagnitude(float c) {
    const double v = std::fabs(std::floor(double(c) * 65536.0));
    return static_cast<std::uint32_t>(std::min(v, double(0x7FFFFFFF)));
}

// The colour of coverage v (0..65536) of Color.
TColor32 CoverageColor(std::uint32_t v, TColor32 Color, const std::uint8_t* gamma) {
    const std::uint32_t index = (v * AlphaOf(Color) * 257u) >> 24;
    return (Color & 0x00FFFFFF) | TColor32(gamma[index]) << 24;
}

template <typename Fold>
void FillAlpha(const float* Coverage, TColor32* Colors, int Count, TColor32 Color, Fold fold) {
    const std::uint8_t* gamma = GammaTable();
    // The interior of a shape repeats one value: each run of equal values
    // gets one colour.
    int i = 0;
    while (i < Count) {
        const float c = Coverage[i];
        std::uint32_t bits;
        std::memcpy(&bits, &c, 4);
        int end = i + 1;
        for (; end < Count; ++end) {
            std::uint32_t next;
            std::memcpy(&next, Coverage + end, 4);
            if (next != bits) break;
        }
        std::fill(Colors + i, Colors + end,
                  CoverageColor(fold(CoverageMagnitude(c)), Color, gamma));
        i = end;
    }
}

TRect ClosestRect(const TArrayOfFloatPoint& Points) {
    auto round = [](float v) {
        return static_cast<LONG>(
            std::clamp(std::nearbyint(double(v)), double(INT_MIN), double(INT_MAX)));
    };
    float l = Points[0].X, t = Points[0].Y, r = l, b = t;
    for (const TFloatPoint& p : Points) {
        l = std::min(l, p.X);
        t = std::min(t, p.Y);
        r = std::max(r, p.X);
        b = std::max(b, p.Y);
    }
    return TRect{round(l), round(t), round(r), round(b)};
}

} // namespace

void EvenOddAlpha(const float* Coverage, TColor32* Colors, int Count, TColor32 Color) {
    // Coverage 1 gives 65535, 2 gives 0, 1.5 gives half.
    FillAlpha(Coverage, Colors, Count, Color, [](std::uint32_t v) {
        v &= 0x1FFFF;
        return v >= 0x10000 ? v ^ 0x1FFFF : v;
    });
}

void NonZeroAlpha(const float* Coverage, TColor32* Colors, int Count, TColor32 Color) {
    FillAlpha(Coverage, Colors, Count, Color,
              [](std::uint32_t v) { return std::min<std::uint32_t>(v, 65536); });
}

// TCustomPolygonRenderer

void TCustomPolygonRenderer::PolyPolygonFS(const TArrayOfArrayOfFloatPoint& Points,
                                           const TFloatRect& ClipRect,
                                           TTransformation* Transformation) {
    if (!Transformation) {
        PolyPolygonFS(Points, ClipRect);
        return;
    }
    Transformation->PrepareMatrices();
    TArrayOfArrayOfFloatPoint mapped = Points;
    for (TArrayOfFloatPoint& polygon : mapped)
        for (TFloatPoint& p : polygon)
            Transformation->ForwardFloat(p.X, p.Y, p.X, p.Y);
    PolyPolygonFS(mapped, ClipRect);
}

void TCustomPolygonRenderer::PolygonFS(const TArrayOfFloatPoint& Points, const TFloatRect& ClipRect,
                                       TTransformation* Transformation) {
    PolyPolygonFS(TArrayOfArrayOfFloatPoint{Points}, ClipRect, Transformation);
}

void TCustomPolygonRenderer::PolygonFS(const TArrayOfFloatPoint& Points,
                                       const TFloatRect& ClipRect) {
    PolyPolygonFS(TArrayOfArrayOfFloatPoint{Points}, ClipRect);
}

// TPolygonRenderer32

void TPolygonRenderer32::SetBitmap(TCustomBitmap32* Value) {
    if (FBitmap == Value) return;
    FBitmap = Value;
    Changed();
}

void TPolygonRenderer32::SetFillMode(TPolyFillMode Value) {
    if (FFillMode == Value) return;
    FFillMode = Value;
    Changed();
}

void TPolygonRenderer32::SetColor(TColor32 Value) {
    if (FColor == Value) return;
    FColor = Value;
    Changed();
}

static TFloatRect FloatClipRect(const TCustomBitmap32* Bitmap) {
    if (!Bitmap) return TFloatRect{};
    const TRect r = Bitmap->ClipRect();
    return TFloatRect{float(r.left), float(r.top), float(r.right), float(r.bottom)};
}

void TPolygonRenderer32::PolygonFS(const TArrayOfFloatPoint& Points) {
    PolygonFS(Points, FloatClipRect(FBitmap));
}

void TPolygonRenderer32::PolyPolygonFS(const TArrayOfArrayOfFloatPoint& Points) {
    PolyPolygonFS(Points, FloatClipRect(FBitmap));
}

// TPolygonRenderer32VPR

void TPolygonRenderer32VPR::PolyPolygonFS(const TArrayOfArrayOfFloatPoint& Points,
                                          const TFloatRect& ClipRect) {
    if (!FBitmap || FBitmap->Empty()) return;
    for (const TArrayOfFloatPoint& polygon : Points)
        if (!AllFinite(polygon)) return;
    FFillProc = FFillMode == pfNonZero ? NonZeroAlpha : EvenOddAlpha;
    // Spans are written straight into rows, so never beyond the bitmap,
    // whatever clip rectangle the caller passes.
    const TFloatRect clip{std::max(ClipRect.Left, 0.0f), std::max(ClipRect.Top, 0.0f),
                          std::min(ClipRect.Right, float(FBitmap->Width())),
                          std::min(ClipRect.Bottom, float(FBitmap->Height()))};
    PolyPolygonFS_VPR(Points, clip,
                      [this](const TValueSpan& Span, int DstY) { RenderSpan(Span, DstY); });
    if (FBitmap->UpdateCount() == 0)
        for (const TArrayOfFloatPoint& polygon : Points)
            if (!polygon.empty()) FBitmap->Changed(ClosestRect(polygon));
}

void TPolygonRenderer32VPR::RenderSpan(const TValueSpan& Span, int DstY) {
    const int count = Span.X2 - Span.X1 + 1;
    FRun.resize(std::size_t(count));
    FFillProc(Span.Values, FRun.data(), count, FColor);
    BlendRow(FRun.data(), FBitmap->GetPixelPtr(Span.X1, DstY), count);
    FinishBlending();
}

void FillPolygon(TCustomBitmap32& Bitmap, const TArrayOfFloatPoint& Points, TColor32 Color,
                 TPolyFillMode FillMode, TTransformation* Transformation) {
    TPolygonRenderer32VPR renderer;
    renderer.SetBitmap(&Bitmap);
    renderer.SetColor(Color);
    renderer.SetFillMode(FillMode);
    renderer.PolygonFS(Points, FloatClipRect(&Bitmap), Transformation);
}
