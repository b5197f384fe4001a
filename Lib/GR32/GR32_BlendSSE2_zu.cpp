// SSE2 blending. All four channels, alpha included, are mixed in 16-bit lanes
// with the bias 128 and a shift by 8 in place of a division by 255:
//   mix(F, B, w) = (B * 256 + 128 + (F - B) * w) >> 8
// The product is taken modulo 2^16; the true value always lies in 0..65535,
// so the wrapped lane still holds it. Results can differ from the portable
// reference by a level or two, which is accepted for speed.
#include "GR32_BlendSSE2_zu.h"

#include "GR32_Blend_zu.h"

#if !defined(GR32_NO_SIMD) && defined(__SSE2__)
#include <emmintrin.h>

namespace {

inline std::uint32_t ClampWeight(std::uint32_t w) {
    return w > 255 ? 255 : w;
}

inline __m128i Unpack(TColor32 c) {
    return _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(c)), _mm_setzero_si128());
}
inline TColor32 Pack(__m128i v) {
    return static_cast<TColor32>(_mm_cvtsi128_si32(_mm_packus_epi16(v, v)));
}

// mix() on 16-bit lanes; `w` holds the weight of each lane.
inline __m128i Mix16(__m128i f, __m128i b, __m128i w) {
    const __m128i bias = _mm_set1_epi16(128);
    __m128i t = _mm_mullo_epi16(_mm_sub_epi16(f, b), w);
    t = _mm_add_epi16(t, _mm_add_epi16(_mm_slli_epi16(b, 8), bias));
    return _mm_srli_epi16(t, 8);
}

inline TColor32 MixPixel(TColor32 F, TColor32 B, std::uint32_t w) {
    return Pack(Mix16(Unpack(F), Unpack(B), _mm_set1_epi16(static_cast<short>(w))));
}

void FinishBlendingSSE2() {}

TColor32 BlendColorSSE2(TColor32 F, TColor32 B) {
    return MixPixel(F, B, AlphaOf(F));
}

void BlendColorIntoSSE2(TColor32 F, TColor32& B) {
    const std::uint32_t a = AlphaOf(F);
    if (a == 0) return;
    B = a == 255 ? F : MixPixel(F, B, a);
}

void BlendColorRepeatSSE2(TColor32 F, TColor32* Dst, int Count) {
    const std::uint32_t a = AlphaOf(F);
    if (a == 0) return;
    if (a == 255) {
        for (int i = 0; i < Count; ++i)
            Dst[i] = F;
        return;
    }
    const __m128i zero = _mm_setzero_si128();
    const __m128i w = _mm_set1_epi16(static_cast<short>(a));
    const __m128i f = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(F)), zero);
    int i = 0;
    for (; i + 4 <= Count; i += 4) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Dst + i));
        const __m128i lo = Mix16(f, _mm_unpacklo_epi8(b, zero), w);
        const __m128i hi = Mix16(f, _mm_unpackhi_epi8(b, zero), w);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(Dst + i), _mm_packus_epi16(lo, hi));
    }
    for (; i < Count; ++i)
        Dst[i] = MixPixel(F, Dst[i], a);
}

// BlendRow: colour channels ((F * FA + 128) >> 8) + B - ((B * FA + 128) >> 8),
// alpha FA + BA - ((BA * FA + 128) >> 8), saturated. The two rounded
// products are formed in 16-bit lanes and packed; the sum and difference are
// then exact byte operations (the subtracted term never exceeds B), with the
// source term's alpha byte replaced by FA itself.
inline __m128i Products16(__m128i x, __m128i fa, __m128i bias) {
    return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(x, fa), bias), 8);
}

inline __m128i BlendRow4(__m128i f, __m128i b) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i bias = _mm_set1_epi16(128);
    const __m128i alphaBytes = _mm_set1_epi32(static_cast<int>(0xFF000000));
    const __m128i flo = _mm_unpacklo_epi8(f, zero), fhi = _mm_unpackhi_epi8(f, zero);
    const __m128i falo = _mm_shufflehi_epi16(_mm_shufflelo_epi16(flo, 0xFF), 0xFF);
    const __m128i fahi = _mm_shufflehi_epi16(_mm_shufflelo_epi16(fhi, 0xFF), 0xFF);
    __m128i fs = _mm_packus_epi16(Products16(flo, falo, bias), Products16(fhi, fahi, bias));
    fs = _mm_or_si128(_mm_andnot_si128(alphaBytes, fs), _mm_and_si128(alphaBytes, f));
    const __m128i bs = _mm_packus_epi16(Products16(_mm_unpacklo_epi8(b, zero), falo, bias),
                                        Products16(_mm_unpackhi_epi8(b, zero), fahi, bias));
    return _mm_adds_epu8(_mm_sub_epi8(b, bs), fs);
}

void BlendRowSSE2(const TColor32* Src, TColor32* Dst, int Count) {
    int i = 0;
    for (; i + 4 <= Count; i += 4) {
        const __m128i f = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Src + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Dst + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(Dst + i), BlendRow4(f, b));
    }
    for (; i < Count; ++i)
        Dst[i] = static_cast<TColor32>(
            _mm_cvtsi128_si32(BlendRow4(_mm_cvtsi32_si128(static_cast<int>(Src[i])),
                                        _mm_cvtsi32_si128(static_cast<int>(Dst[i])))));
}

// BlendRow of one colour: the source terms (F * FA + 128) >> 8, with FA in
// the alpha byte, are the same for every pixel and formed once; each pixel
// only needs its own rounded product B * FA. FA = 0 leaves every pixel as it
// is (the formula gives B exactly).
void BlendRowRepeatSSE2(TColor32 F, TColor32* Dst, int Count) {
    const std::uint32_t fa = AlphaOf(F);
    if (fa == 0 || Count <= 0) return;
    const __m128i zero = _mm_setzero_si128();
    const __m128i bias = _mm_set1_epi16(128);
    const __m128i w = _mm_set1_epi16(static_cast<short>(fa));
    const __m128i alphaBytes = _mm_set1_epi32(static_cast<int>(0xFF000000));
    const __m128i f = _mm_set1_epi32(static_cast<int>(F));
    const __m128i fp = Products16(_mm_unpacklo_epi8(f, zero), w, bias);
    __m128i fs = _mm_packus_epi16(fp, fp);
    fs = _mm_or_si128(_mm_andnot_si128(alphaBytes, fs), _mm_and_si128(alphaBytes, f));
    auto blend4 = [&](__m128i b) {
        const __m128i bs = _mm_packus_epi16(Products16(_mm_unpacklo_epi8(b, zero), w, bias),
                                            Products16(_mm_unpackhi_epi8(b, zero), w, bias));
        return _mm_adds_epu8(_mm_sub_epi8(b, bs), fs);
    };
    int i = 0;
    for (; i + 8 <= Count; i += 8) {
        __m128i* p = reinterpret_cast<__m128i*>(Dst + i);
        const __m128i b0 = _mm_loadu_si128(p), b1 = _mm_loadu_si128(p + 1);
        _mm_storeu_si128(p, blend4(b0));
        _mm_storeu_si128(p + 1, blend4(b1));
    }
    for (; i + 4 <= Count; i += 4) {
        __m128i* p = reinterpret_cast<__m128i*>(Dst + i);
        _mm_storeu_si128(p, blend4(_mm_loadu_si128(p)));
    }
    for (; i < Count; ++i)
        Dst[i] = static_cast<TColor32>(
            _mm_cvtsi128_si32(blend4(_mm_cvtsi32_si128(static_cast<int>(Dst[i])))));
}

inline std::uint32_t ScaledAlpha(TColor32 F, std::uint32_t M) {
    return (AlphaOf(F) * (ClampWeight(M) + 1)) >> 8;
}

TColor32 BlendColorScaledSSE2(TColor32 F, TColor32 B, std::uint32_t M) {
    const std::uint32_t a = ScaledAlpha(F, M);
    return a == 0 ? B : MixPixel(F, B, a);
}

void BlendColorScaledIntoSSE2(TColor32 F, TColor32& B, std::uint32_t M) {
    B = BlendColorScaledSSE2(F, B, M);
}

void BlendRowScaledSSE2(const TColor32* Src, TColor32* Dst, int Count, std::uint32_t M) {
    M = ClampWeight(M);
    for (int i = 0; i < Count; ++i) {
        const std::uint32_t fa = AlphaOf(Src[i]);
        if (fa == 0) continue;
        const std::uint32_t a = ((fa + 1) * M) >> 8;
        if (a != 0) Dst[i] = MixPixel(Src[i], Dst[i], a);
    }
}

TColor32 CombineColorSSE2(TColor32 X, TColor32 Y, std::uint32_t W) {
    return MixPixel(X, Y, ClampWeight(W));
}

void CombineColorIntoSSE2(TColor32 X, TColor32& Y, std::uint32_t W) {
    W = ClampWeight(W);
    if (W == 0) return;
    Y = W == 255 ? X : MixPixel(X, Y, W);
}

void CombineRowSSE2(const TColor32* Src, TColor32* Dst, int Count, std::uint32_t W) {
    W = ClampWeight(W);
    if (W == 0) return;
    if (W == 255) {
        for (int i = 0; i < Count; ++i)
            Dst[i] = Src[i];
        return;
    }
    const __m128i zero = _mm_setzero_si128();
    const __m128i w = _mm_set1_epi16(static_cast<short>(W));
    int i = 0;
    for (; i + 4 <= Count; i += 4) {
        const __m128i f = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Src + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Dst + i));
        const __m128i lo = Mix16(_mm_unpacklo_epi8(f, zero), _mm_unpacklo_epi8(b, zero), w);
        const __m128i hi = Mix16(_mm_unpackhi_epi8(f, zero), _mm_unpackhi_epi8(b, zero), w);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(Dst + i), _mm_packus_epi16(lo, hi));
    }
    for (; i < Count; ++i)
        Dst[i] = MixPixel(Src[i], Dst[i], W);
}

} // namespace

void RegisterBlendSSE2(TFunctionRegistry& registry) {
    registry.Add(FID_EMMS, &FinishBlendingSSE2, 0, ciSSE2);
    registry.Add(FID_COMBINEREG, &CombineColorSSE2, 0, ciSSE2);
    registry.Add(FID_COMBINEMEM, &CombineColorIntoSSE2, 0, ciSSE2);
    registry.Add(FID_COMBINELINE, &CombineRowSSE2, 0, ciSSE2);
    registry.Add(FID_BLENDREG, &BlendColorSSE2, 0, ciSSE2);
    registry.Add(FID_BLENDMEM, &BlendColorIntoSSE2, 0, ciSSE2);
    registry.Add(FID_BLENDMEMS, &BlendColorRepeatSSE2, 0, ciSSE2);
    registry.Add(FID_BLENDLINE, &BlendRowSSE2, 0, ciSSE2);
    registry.Add(FID_BLENDLINEREPEAT, &BlendRowRepeatSSE2, 0, ciSSE2);
    registry.Add(FID_BLENDREGEX, &BlendColorScaledSSE2, 0, ciSSE2);
    registry.Add(FID_BLENDMEMEX, &BlendColorScaledIntoSSE2, 0, ciSSE2);
    registry.Add(FID_BLENDLINEEX, &BlendRowScaledSSE2, 0, ciSSE2);
}

#else

void RegisterBlendSSE2(TFunctionRegistry&) {}

#endif
