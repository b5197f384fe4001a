/*
 * Turns the rasterizer's coverage into blended pixels. The VPR renderer checks the bitmap and
 * points, picks a fill procedure from the fill mode and from whether a filler is set, clips to the
 * bitmap, and passes PolyPolygonFS_VPR a span callback. RenderSpan maps coverage through the gamma
 * table into coloured alpha and blends it, sending long runs of one coverage to BlendRowRepeat;
 * RenderFilledSpan uses the coverage as a mask over a filler's colours. The LCD renderers
 * rasterize at three times the width and mix each channel by its own stripe's coverage. Afterwards
 * the bitmap hears of each polygon's bounding box.
 */
#include "GR32_Polygons_zu.h"

#include "GR32_Blend_zu.h"
#include "GR32_Resamplers_zu.h"
#include "GR32_Transforms_zu.h"
#include "GR32_VectorUtils_zu.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#if !defined(GR32_NO_SIMD) && defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Coverage in 16.16, rounded down, as a magnitude. Winding counts beyond any
// real overlap are capped so the integer never overflows.
std::uint32_t CoverageMagnitude(float c) {
    // Example: c = -1.5 gives floor(-98304) = -98304, so the magnitude is 98304 and the sign of
    // the winding is dropped. The cap keeps the conversion to an unsigned integer in range.
    const double v = std::fabs(std::floor(double(c) * 65536.0));
    return static_cast<std::uint32_t>(std::min(v, double(0x7FFFFFFF)));
}

// The colour of coverage v (0..65536) of Color.
TColor32 CoverageColor(std::uint32_t v, TColor32 Color, const std::uint8_t* gamma) {
    // With v at most 65536 and alpha at most 255, the product fits in 32 bits (65536 * 255 * 257 =
    // 4294901760) and the index stays within 0..255. Since 255 * 257 is 65535, this is about v /
    // 65536 * alpha, rounded down: v = 32768 with alpha 255 gives index 127.
    const std::uint32_t index = (v * AlphaOf(Color) * 257u) >> 24;
    return (Color & 0x00FFFFFF) | TColor32(gamma[index]) << 24;
}

} // namespace

// How many values from the first on have the same bits as the first (Count
// at least 1). Blocks of 16 values are compared at once: the interior of a
// shape is one long run.
int EqualRunLength(const float* Values, int Count) {
    std::uint32_t first;
    // Values are compared as bits, so 0.0 and -0.0 end a run; Values[0] must exist.
    std::memcpy(&first, Values, 4);
    int n = 1;
#if !defined(GR32_NO_SIMD) && defined(__SSE2__)
    const __m128i f = _mm_set1_epi32(static_cast<int>(first));
    // Sixteen values are checked per pass; once a block holds any difference, the scalar loop
    // below finds the exact place. Example: with Count 40 and 37 equal values, blocks 1..16 and
    // 17..32 pass, 33 + 16 exceeds 40, and the scalar loop stops at 37.
    for (; n + 16 <= Count; n += 16) {
        const __m128i* p = reinterpret_cast<const __m128i*>(Values + n);
        const __m128i e0 = _mm_cmpeq_epi32(_mm_loadu_si128(p), f);
        const __m128i e1 = _mm_cmpeq_epi32(_mm_loadu_si128(p + 1), f);
        const __m128i e2 = _mm_cmpeq_epi32(_mm_loadu_si128(p + 2), f);
        const __m128i e3 = _mm_cmpeq_epi32(_mm_loadu_si128(p + 3), f);
        const __m128i all = _mm_and_si128(_mm_and_si128(e0, e1), _mm_and_si128(e2, e3));
        // All 16 mask bits are set only when all 16 values matched.
        if (_mm_movemask_epi8(all) != 0xFFFF) break;
    }
#else
    for (; n + 4 <= Count; n += 4) {
        std::uint32_t v[4];
        std::memcpy(v, Values + n, 16);
        // Any differing bit in the four values makes the OR non-zero.
        if (((v[0] ^ first) | (v[1] ^ first) | (v[2] ^ first) | (v[3] ^ first)) != 0) break;
    }
#endif
    // Checks the tail, and the rest of a block that broke the loop, one value at a time.
    for (; n < Count; ++n) {
        std::uint32_t v;
        std::memcpy(&v, Values + n, 4);
        if (v != first) break;
    }
    return n;
}

namespace {

// fold must turn a coverage magnitude into 0..65536, the range CoverageColor requires.
template <typename Fold>
void FillAlpha(const float* Coverage, TColor32* Colors, int Count, TColor32 Color, Fold fold) {
    const std::uint8_t* gamma = GammaTable();
    // The interior of a shape repeats one value: each run of equal values
    // gets one colour.
    int i = 0;
    while (i < Count) {
        // EqualRunLength returns at least 1, so the loop always advances.
        const int end = i + EqualRunLength(Coverage + i, Count - i);
        std::fill(Colors + i, Colors + end,
                  CoverageColor(fold(CoverageMagnitude(Coverage[i])), Color, gamma));
        i = end;
    }
}

// The caller's clip rectangle inside the bitmap.
TFloatRect BitmapClip(const TFloatRect& ClipRect, const TCustomBitmap32& Bitmap) {
    // The result can have Left above Right, or Top above Bottom, when the two rectangles do not
    // overlap.
    return TFloatRect{std::max(ClipRect.Left, 0.0f), std::max(ClipRect.Top, 0.0f),
                      std::min(ClipRect.Right, float(Bitmap.Width())),
                      std::min(ClipRect.Bottom, float(Bitmap.Height()))};
}

TRect ClosestRect(const TArrayOfFloatPoint& Points) {
    // Rounds to nearest and clamps into int range first, so coordinates far outside the bitmap
    // cannot overflow the conversion.
    auto round = [](float v) {
        return static_cast<LONG>(
            std::clamp(std::nearbyint(double(v)), double(INT_MIN), double(INT_MAX)));
    };
    // Points must not be empty; the callers skip empty polygons.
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
        // Keeps the position within one period of two full coverages; the upper half mirrors back,
        // so the result never exceeds 65535.
        v &= 0x1FFFF;
        return v >= 0x10000 ? v ^ 0x1FFFF : v;
    });
}

void NonZeroAlpha(const float* Coverage, TColor32* Colors, int Count, TColor32 Color) {
    // Any winding count of one or more is full coverage.
    FillAlpha(Coverage, Colors, Count, Color,
              [](std::uint32_t v) { return std::min<std::uint32_t>(v, 65536); });
}

void EvenOddCoverage(const float* Coverage, TColor32* Colors, int Count, TColor32) {
    // The passed colour is ignored; FillLine reads only the alpha of the result.
    EvenOddAlpha(Coverage, Colors, Count, 0xFFFFFFFF);
}

void NonZeroCoverage(const float* Coverage, TColor32* Colors, int Count, TColor32) {
    NonZeroAlpha(Coverage, Colors, Count, 0xFFFFFFFF);
}

// Fillers

void TCustomPolygonFiller::FillLine(TColor32* Dst, int DstX, int DstY, int Length,
                                    const TColor32* Mask, TCombineMode CombineMode) {
    if (Length <= 0) return;
    // FColors is reused from line to line, so its storage is kept for later lines.
    FColors.resize(std::size_t(Length));
    GetColors(DstX, DstY, Length, FColors.data());
    // Chosen once per line from the combine mode.
    const TBlendMemEx combine =
        CombineMode == cmMerge ? MergeColorScaledInto : BlendColorScaledInto;
    for (int i = 0; i < Length; ++i) {
        const std::uint32_t m = AlphaOf(Mask[i]);
        // Pixels whose mask alpha is 0 are skipped, so they stay untouched whichever binding is
        // active.
        if (m != 0) combine(FColors[std::size_t(i)], Dst[i], m);
    }
    FinishBlending();
}

void TCallbackPolygonFiller::GetColors(int DstX, int DstY, int Length, TColor32* Colors) {
    // Without a callback the line is transparent black, which leaves the destination unchanged
    // under the portable blends.
    if (OnFillLine)
        OnFillLine(DstX, DstY, Length, Colors);
    else
        std::fill(Colors, Colors + Length, TColor32(0));
}

void TBitmapPolygonFiller::GetColors(int DstX, int DstY, int Length, TColor32* Colors) {
    if (!Pattern || Pattern->Empty()) {
        std::fill(Colors, Colors + Length, TColor32(0));
        return;
    }
    const std::int64_t w = Pattern->Width(), h = Pattern->Height();
    // Negative positions wrap as well: v = -3 with n = 10 gives 7. 64-bit arithmetic keeps the
    // offset subtraction from overflowing.
    auto wrap = [](std::int64_t v, std::int64_t n) { return int(((v % n) + n) % n); };
    // One pattern row serves the whole line, since DstY is fixed.
    const TColor32* row = Pattern->GetScanLine(wrap(std::int64_t(DstY) - OffsetY, h));
    int x = wrap(std::int64_t(DstX) - OffsetX, w);
    for (int i = 0; i < Length; ++i) {
        Colors[i] = row[x];
        // Goes back to the pattern's first column after its last.
        if (++x == w) x = 0;
    }
}

void TSamplerFiller::BeginRendering() {
    if (FSampler) FSampler->PrepareSampling();
}

void TSamplerFiller::EndRendering() {
    if (FSampler) FSampler->FinalizeSampling();
}

void TSamplerFiller::GetColors(int DstX, int DstY, int Length, TColor32* Colors) {
    if (FSampler)
        FSampler->GetSampleRow(DstX, DstY, Length, Colors);
    else
        std::fill(Colors, Colors + Length, TColor32(0));
}

// TCustomPolygonRenderer

void TCustomPolygonRenderer::PolyPolygonFS(const TArrayOfArrayOfFloatPoint& Points,
                                           const TFloatRect& ClipRect,
                                           TTransformation* Transformation) {
    if (!Transformation) {
        PolyPolygonFS(Points, ClipRect);
        return;
    }
    // The matrices must be ready before the first ForwardFloat.
    Transformation->PrepareMatrices();
    // The points are mapped in a copy, so the caller's array is not changed.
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
    // Changed fires only when the value really changes; the other setters follow the same rule.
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

void TPolygonRenderer32::SetFiller(TCustomPolygonFiller* Value) {
    if (FFiller == Value) return;
    FFiller = Value;
    Changed();
}

static TFloatRect FloatClipRect(const TCustomBitmap32* Bitmap) {
    // With no bitmap, the clip is a default-constructed rectangle.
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
    // A missing or empty bitmap draws nothing.
    if (!FBitmap || FBitmap->Empty()) return;
    for (const TArrayOfFloatPoint& polygon : Points)
        if (!AllFinite(polygon)) return;
    // With a filler, the coverage forms give a mask for the filler's colours; without one, the
    // alpha forms colour the coverage with FColor.
    if (FFiller)
        FFillProc = FFillMode == pfNonZero ? NonZeroCoverage : EvenOddCoverage;
    else
        FFillProc = FFillMode == pfNonZero ? NonZeroAlpha : EvenOddAlpha;
    // Spans are written straight into rows, so never beyond the bitmap,
    // whatever clip rectangle the caller passes.
    const TFloatRect clip = BitmapClip(ClipRect, *FBitmap);
    {
        // Brackets the rasterization with BeginRendering and EndRendering; the destructor calls
        // EndRendering even when PolyPolygonFS_VPR throws.
        struct Rendering {
            TCustomPolygonFiller* filler;
            explicit Rendering(TCustomPolygonFiller* f) : filler(f) {
                if (filler) filler->BeginRendering();
            }
            ~Rendering() {
                if (filler) filler->EndRendering();
            }
        } rendering(FFiller);
        PolyPolygonFS_VPR(Points, clip, GetRenderSpan());
    }
    // The bitmap hears of each non-empty polygon's rounded bounding box, but only when its
    // UpdateCount is zero.
    if (FBitmap->UpdateCount() == 0)
        for (const TArrayOfFloatPoint& polygon : Points)
            if (!polygon.empty()) FBitmap->Changed(ClosestRect(polygon));
}

// The span is blended in pieces with the same results as one BlendRow over
// it: a run of one coverage value at least kSolidRun long (the interior of a
// shape) is one colour and goes to BlendRowRepeat; the pixels between such
// runs get their colours from FFillProc and go to BlendRow.
void TPolygonRenderer32VPR::RenderSpan(const TValueSpan& Span, int DstY) {
    constexpr int kSolidRun = 8;
    // X1 and X2 are both inclusive.
    const int count = Span.X2 - Span.X1 + 1;
    const float* values = Span.Values;
    TColor32* dst = FBitmap->GetPixelPtr(Span.X1, DstY);
    // FRun grows as needed and never shrinks, so a long span allocates only once.
    if (FRun.size() < std::size_t(count)) FRun.resize(std::size_t(count));
    auto blendMixed = [&](int from, int to) {
        if (to <= from) return;
        FFillProc(values + from, FRun.data(), to - from, FColor);
        BlendRow(FRun.data(), dst + from, to - from);
    };
    // Everything from mixed up to the start of the next long run is blended together later.
    // Example: with 20 values whose first 3 differ, then 12 equal ones, then 5 that differ, pixels
    // 0..2 go to BlendRow, 3..14 to BlendRowRepeat, and 15..19 to the final BlendRow.
    int mixed = 0; // the first pixel not yet blended
    int i = 0;
    while (i < count) {
        const int end = i + EqualRunLength(values + i, count - i);
        if (end - i >= kSolidRun) {
            blendMixed(mixed, i);
            TColor32 color;
            // One value gives the run's colour, the same colour FFillProc would give every pixel
            // of the run.
            FFillProc(values + i, &color, 1, FColor);
            BlendRowRepeat(color, dst + i, end - i);
            mixed = end;
        }
        i = end;
    }
    blendMixed(mixed, count);
    // Called once, after all blends of the span.
    FinishBlending();
}

void TPolygonRenderer32VPR::RenderFilledSpan(const TValueSpan& Span, int DstY) {
    const int count = Span.X2 - Span.X1 + 1;
    if (FRun.size() < std::size_t(count)) FRun.resize(std::size_t(count));
    // FFillProc is a coverage form here, so FRun holds the mask whose alpha scales the filler's
    // colours.
    FFillProc(Span.Values, FRun.data(), count, FColor);
    FFiller->FillLine(FBitmap->GetPixelPtr(Span.X1, DstY), Span.X1, DstY, count, FRun.data(),
                      FBitmap->CombineMode());
    FinishBlending();
}

TRenderSpanEvent TPolygonRenderer32VPR::GetRenderSpan() {
    // The returned callbacks hold this, and they are used only during the PolyPolygonFS call.
    if (FFiller) return [this](const TValueSpan& Span, int DstY) { RenderFilledSpan(Span, DstY); };
    return [this](const TValueSpan& Span, int DstY) { RenderSpan(Span, DstY); };
}

// TPolygonRenderer32LCD

void TPolygonRenderer32LCD::PolyPolygonFS(const TArrayOfArrayOfFloatPoint& Points,
                                          const TFloatRect& ClipRect) {
    if (!FBitmap || FBitmap->Empty()) return;
    for (const TArrayOfFloatPoint& polygon : Points)
        if (!AllFinite(polygon)) return;
    const TFloatRect clip = BitmapClip(ClipRect, *FBitmap);
    // Written with negation so that a NaN edge, as well as an empty clip, draws nothing.
    if (!(clip.Left <= clip.Right) || !(clip.Top <= clip.Bottom)) return;
    // Three stripes per pixel: x scaled by 3.
    TArrayOfArrayOfFloatPoint stripes = Points;
    for (TArrayOfFloatPoint& polygon : stripes)
        for (TFloatPoint& p : polygon)
            p.X *= 3;
    // Only x is in stripe units; rows stay as they are.
    const TFloatRect stripeClip{clip.Left * 3, clip.Top, clip.Right * 3, clip.Bottom};
    // The pixel range the clip touches: Left 0.5 and Right 10.2 give pixels 0 to 10.
    const int minX = int(std::floor(clip.Left)), maxX = int(std::ceil(clip.Right)) - 1;
    PolyPolygonFS_VPR(stripes, stripeClip, [&](const TValueSpan& Span, int DstY) {
        RenderStripes(Span, DstY, minX, maxX);
    });
    if (FBitmap->UpdateCount() == 0)
        for (const TArrayOfFloatPoint& polygon : Points)
            if (!polygon.empty()) FBitmap->Changed(ClosestRect(polygon));
}

void TPolygonRenderer32LCD::RenderStripes(const TValueSpan& Span, int DstY, int MinX, int MaxX) {
    const int count = Span.X2 - Span.X1 + 1;
    // The five-tap filter reaches two stripes either way, so two stripes on each side of the span
    // receive spread values.
    const int pad = Filtered() ? 2 : 0;
    // Stripe alphas of stripes Span.X1 - pad .. Span.X2 + pad.
    const int first = Span.X1 - pad, n = count + 2 * pad;
    TArrayOfColor32 colors(static_cast<std::size_t>(count));
    (FFillMode == pfNonZero ? NonZeroAlpha : EvenOddAlpha)(Span.Values, colors.data(), count,
                                                           FColor);
    FAlphas.assign(std::size_t(n), 0);
    if (Filtered()) {
        static constexpr int kWeights[5] = {1, 2, 3, 2, 1};
        for (int j = 0; j < n; ++j) {
            int sum = 0;
            for (int k = -2; k <= 2; ++k) {
                const int src = j + k - pad; // index into colors
                if (src >= 0 && src < count) sum += kWeights[k + 2] * int(AlphaOf(colors[src]));
            }
            // The weights sum to 9, and adding 4 rounds to nearest. A lone stripe of alpha 255
            // spreads as 28, 57, 85, 57, 28.
            FAlphas[std::size_t(j)] = std::uint8_t((sum + 4) / 9);
        }
    } else {
        for (int j = 0; j < n; ++j)
            FAlphas[std::size_t(j)] = std::uint8_t(AlphaOf(colors[std::size_t(j)]));
    }
    // Division that rounds down for negatives too: -1 gives -1, and -4 gives -2.
    auto floorDiv3 = [](int v) { return v >= 0 ? v / 3 : -((2 - v) / 3); };
    // The pixels that hold stripes first to first + n - 1, kept within the clip's pixel range.
    const int p0 = std::max(MinX, floorDiv3(first)), p1 = std::min(MaxX, floorDiv3(first + n - 1));
    const TBlendTable& mul = MulTable();
    auto alphaAt = [&](int stripe) -> std::uint32_t {
        const int j = stripe - first;
        // Stripes outside the computed range count as uncovered.
        return j >= 0 && j < n ? FAlphas[std::size_t(j)] : 0;
    };
    for (int p = p0; p <= p1; ++p) {
        // Pixel p's red, green and blue stripes are 3p, 3p + 1 and 3p + 2.
        const std::uint32_t ar = alphaAt(3 * p), ag = alphaAt(3 * p + 1), ab = alphaAt(3 * p + 2);
        // A pixel with no covered stripe is left as it is.
        if ((ar | ag | ab) == 0) continue;
        TColor32& d = *FBitmap->GetPixelPtr(p, DstY);
        const TColor32 r = mul[ar][RedOf(FColor)] + mul[255 - ar][RedOf(d)];
        const TColor32 g = mul[ag][GreenOf(FColor)] + mul[255 - ag][GreenOf(d)];
        const TColor32 b = mul[ab][BlueOf(FColor)] + mul[255 - ab][BlueOf(d)];
        // Each weight and its complement add to 255, so every channel stays within 0..255; the
        // destination alpha is kept.
        d = (d & 0xFF000000) | r << 16 | g << 8 | b;
    }
}

void FillPolygon(TCustomBitmap32& Bitmap, const TArrayOfFloatPoint& Points, TColor32 Color,
                 TPolyFillMode FillMode, TTransformation* Transformation) {
    // A temporary renderer with no filler, clipped to the bitmap's clip rectangle.
    TPolygonRenderer32VPR renderer;
    renderer.SetBitmap(&Bitmap);
    renderer.SetColor(Color);
    renderer.SetFillMode(FillMode);
    renderer.PolygonFS(Points, FloatClipRect(&Bitmap), Transformation);
}
