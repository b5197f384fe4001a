// The resampler unit's function registry ("GR32_Resamplers_zu bindings"):
// ID 0 the block average of TDraftResampler, ID 1 InterpolatePixels of the
// bilinear reads. The portable forms are added first, the SSE2 form of
// InterpolatePixels after them, so it wins on processors that have SSE2.
#include "GR32_Blend_zu.h"
#include "GR32_Resamplers_zu.h"

#include <algorithm>

#if !defined(GR32_NO_SIMD) && defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The reference: two horizontal CombineColor mixes, then a vertical one,
// with the CombineColor binding in force.
TColor32 InterpolatePixelsPas(std::uint32_t WX, std::uint32_t WY, const TColor32* Row0,
                              const TColor32* Row1) {
    WX = std::min<std::uint32_t>(WX, 255);
    WY = std::min<std::uint32_t>(WY, 255);
    return CombineColor(CombineColor(Row0[0], Row0[1], WX), CombineColor(Row1[0], Row1[1], WX), WY);
}

// The mean of a Dlx x Dly block whose rows lie OffSrc bytes apart, each
// channel rounded to the nearest level (halves up).
TColor32 BlockAveragePas(std::uint32_t Dlx, std::uint32_t Dly, const TColor32* RowSrc,
                         std::uint32_t OffSrc) {
    if (Dlx == 0 || Dly == 0) return 0;
    std::uint64_t a = 0, r = 0, g = 0, b = 0;
    const auto* row = reinterpret_cast<const std::uint8_t*>(RowSrc);
    for (std::uint32_t y = 0; y < Dly; ++y, row += OffSrc) {
        const auto* c = reinterpret_cast<const TColor32*>(row);
        for (std::uint32_t x = 0; x < Dlx; ++x) {
            a += AlphaOf(c[x]);
            r += RedOf(c[x]);
            g += GreenOf(c[x]);
            b += BlueOf(c[x]);
        }
    }
    const std::uint64_t area = std::uint64_t(Dlx) * Dly;
    auto channel = [&](std::uint64_t sum) { return TColor32((2 * sum + area) / (2 * area)); };
    return channel(a) << 24 | channel(r) << 16 | channel(g) << 8 | channel(b);
}

#if !defined(GR32_NO_SIMD) && defined(__SSE2__)
// The vector form, on all four channels without rounding bias:
//   top    = (Row0[1] * 256 + (Row0[0] - Row0[1]) * WX) >> 8
//   bottom = (Row1[1] * 256 + (Row1[0] - Row1[1]) * WX) >> 8
//   result = (bottom * 256 + (top - bottom) * WY) >> 8
// Each sum lies in 0..65535, so the 16-bit lanes hold it even where the
// product alone wraps.
TColor32 InterpolatePixelsSSE2(std::uint32_t WX, std::uint32_t WY, const TColor32* Row0,
                               const TColor32* Row1) {
    WX = std::min<std::uint32_t>(WX, 255);
    WY = std::min<std::uint32_t>(WY, 255);
    const __m128i zero = _mm_setzero_si128();
    // Lanes 0-3 the top row, 4-7 the bottom row.
    const __m128i left =
        _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(Row0[0])),
                                             _mm_cvtsi32_si128(static_cast<int>(Row1[0]))),
                          zero);
    const __m128i right =
        _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(Row0[1])),
                                             _mm_cvtsi32_si128(static_cast<int>(Row1[1]))),
                          zero);
    const __m128i wx = _mm_set1_epi16(static_cast<short>(WX));
    const __m128i rows = _mm_srli_epi16(
        _mm_add_epi16(_mm_slli_epi16(right, 8), _mm_mullo_epi16(_mm_sub_epi16(left, right), wx)),
        8);
    const __m128i top = rows, bottom = _mm_unpackhi_epi64(rows, rows);
    const __m128i wy = _mm_set1_epi16(static_cast<short>(WY));
    const __m128i mixed = _mm_srli_epi16(
        _mm_add_epi16(_mm_slli_epi16(bottom, 8), _mm_mullo_epi16(_mm_sub_epi16(top, bottom), wy)),
        8);
    return static_cast<TColor32>(_mm_cvtsi128_si32(_mm_packus_epi16(mixed, mixed)));
}
#endif

TFunctionRegistry& BuildRegistry() {
    static TFunctionRegistry registry(u"GR32_Resamplers_zu bindings");
    registry.RegisterBinding(FID_BLOCKAVERAGE, &BlockAverage);
    registry.RegisterBinding(FID_INTERPOLATOR, &InterpolatePixels);
    registry.Add(FID_BLOCKAVERAGE, &BlockAveragePas);
    registry.Add(FID_INTERPOLATOR, &InterpolatePixelsPas);
#if !defined(GR32_NO_SIMD) && defined(__SSE2__)
    registry.Add(FID_INTERPOLATOR, &InterpolatePixelsSSE2, 0, ciSSE2);
#endif
    registry.RebindAll();
    return registry;
}

} // namespace

TBlockAverage BlockAverage = &BlockAveragePas;
TInterpolator InterpolatePixels = &InterpolatePixelsPas;

TFunctionRegistry& ResamplersRegistry() {
    static TFunctionRegistry& registry = BuildRegistry();
    return registry;
}

namespace {
// Binds once at start-up, before any drawing.
[[maybe_unused]] const bool bound = (ResamplersRegistry(), true);
} // namespace
