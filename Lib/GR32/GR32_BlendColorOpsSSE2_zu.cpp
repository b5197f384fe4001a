// SSE2 per-channel colour operations on one pixel. Products use the exact
// division by 255 without a table: for t = x * y + 128, (t + (t >> 8)) >> 8
// equals round(x * y / 255) for all byte values, so the results match the
// portable group bit for bit. Quotients (ColorDiv, ColorDodge) have no
// vector form and stay portable.
#include "GR32_BlendColorOps_zu.h"

#include "GR32_Blend_zu.h"

#if !defined(GR32_NO_SIMD) && defined(__SSE2__)
#include <emmintrin.h>

#include <algorithm>

namespace {

inline __m128i Load(TColor32 c) {
    return _mm_cvtsi32_si128(static_cast<int>(c));
}
inline TColor32 Store(__m128i v) {
    return static_cast<TColor32>(_mm_cvtsi128_si32(v));
}
inline __m128i Widen(TColor32 c) {
    return _mm_unpacklo_epi8(Load(c), _mm_setzero_si128());
}
inline TColor32 Narrow(__m128i v) {
    return Store(_mm_packus_epi16(v, v));
}
// round(x * y / 255) in 16-bit lanes holding bytes.
inline __m128i Mul255(__m128i x, __m128i y) {
    const __m128i t = _mm_add_epi16(_mm_mullo_epi16(x, y), _mm_set1_epi16(128));
    return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
}

TColor32 ColorAddSSE2(TColor32 X, TColor32 Y) {
    return Store(_mm_adds_epu8(Load(X), Load(Y)));
}
TColor32 ColorSubSSE2(TColor32 X, TColor32 Y) {
    return Store(_mm_subs_epu8(Load(X), Load(Y)));
}
TColor32 ColorModulateSSE2(TColor32 X, TColor32 Y) {
    return Narrow(Mul255(Widen(X), Widen(Y)));
}
TColor32 ColorMaxSSE2(TColor32 X, TColor32 Y) {
    return Store(_mm_max_epu8(Load(X), Load(Y)));
}
TColor32 ColorMinSSE2(TColor32 X, TColor32 Y) {
    return Store(_mm_min_epu8(Load(X), Load(Y)));
}
TColor32 ColorDifferenceSSE2(TColor32 X, TColor32 Y) {
    const __m128i x = Load(X), y = Load(Y);
    return Store(_mm_or_si128(_mm_subs_epu8(x, y), _mm_subs_epu8(y, x)));
}
TColor32 ColorExclusionSSE2(TColor32 X, TColor32 Y) {
    const __m128i x = Widen(X), y = Widen(Y);
    const __m128i m = Mul255(x, y);
    // Signed lanes; packing saturates to 0..255 as the portable clamp does.
    return Narrow(_mm_sub_epi16(_mm_add_epi16(x, y), _mm_add_epi16(m, m)));
}
TColor32 ColorScaleSSE2(TColor32 C, std::uint32_t W) {
    return Narrow(Mul255(Widen(C), _mm_set1_epi16(static_cast<short>(std::min(W, 255u)))));
}
TColor32 ColorAverageSSE2(TColor32 X, TColor32 Y) {
    return Store(_mm_avg_epu8(Load(X), Load(Y)));
}
TColor32 ColorScreenSSE2(TColor32 X, TColor32 Y) {
    const __m128i ones = _mm_set1_epi16(255);
    const __m128i m = Mul255(_mm_sub_epi16(ones, Widen(X)), _mm_sub_epi16(ones, Widen(Y)));
    return Narrow(_mm_sub_epi16(ones, m));
}
TColor32 LightenColorSSE2(TColor32 C, int Amount) {
    const int a = std::clamp(Amount, -255, 255);
    const TColor32 n = static_cast<TColor32>(a < 0 ? -a : a);
    const __m128i delta = Load(n | n << 8 | n << 16); // alpha lane 0: alpha kept
    return Store(a < 0 ? _mm_subs_epu8(Load(C), delta) : _mm_adds_epu8(Load(C), delta));
}

} // namespace

void RegisterColorOpsSSE2(TFunctionRegistry& registry) {
    registry.Add(FID_COLORADD, &ColorAddSSE2, 0, ciSSE2);
    registry.Add(FID_COLORSUB, &ColorSubSSE2, 0, ciSSE2);
    registry.Add(FID_COLORMODULATE, &ColorModulateSSE2, 0, ciSSE2);
    registry.Add(FID_COLORMAX, &ColorMaxSSE2, 0, ciSSE2);
    registry.Add(FID_COLORMIN, &ColorMinSSE2, 0, ciSSE2);
    registry.Add(FID_COLORDIFFERENCE, &ColorDifferenceSSE2, 0, ciSSE2);
    registry.Add(FID_COLOREXCLUSION, &ColorExclusionSSE2, 0, ciSSE2);
    registry.Add(FID_COLORSCALE, &ColorScaleSSE2, 0, ciSSE2);
    registry.Add(FID_COLORAVERAGE, &ColorAverageSSE2, 0, ciSSE2);
    registry.Add(FID_COLORSCREEN, &ColorScreenSSE2, 0, ciSSE2);
    registry.Add(FID_LIGHTEN, &LightenColorSSE2, 0, ciSSE2);
}

#else

void RegisterColorOpsSSE2(TFunctionRegistry&) {}

#endif
