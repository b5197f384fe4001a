// Portable blending: the reference arithmetic. Divisions by 255 are looked up
// in the Mul and Div tables, so every result is the exactly rounded quotient.
#include "GR32_Blend_zu.h"

#include "GR32_BlendColorOps_zu.h"
#include "GR32_BlendSSE2_zu.h"

#include <algorithm>
#include <cmath>

namespace {

// Two lookup tables of 256 by 256 bytes, filled once, when T() is first called; nearbyint in the
// default rounding mode rounds halves to even.
struct Tables {
    TBlendTable Mul;
    TBlendTable Div;
    Tables() {
        for (int a = 0; a < 256; ++a)
            for (int b = 0; b < 256; ++b) {
                // Example: a = b = 128 gives 16384 / 255 = 64.25, stored as 64. Row a is the scale
                // table for weight a, which is how MixChannels and the scaled blends index it.
                Mul[a][b] = static_cast<std::uint8_t>(std::nearbyint(a * b / 255.0));
                // Example: Div[64][128] = 127.5 rounds to even, giving 128, and Div[200][100] =
                // 510 is clamped to 255. A zero numerator or divisor stores 0, so no division by
                // zero happens.
                Div[a][b] =
                    (a == 0 || b == 0)
                        ? 0
                        : static_cast<std::uint8_t>(std::min(255.0, std::nearbyint(a * 255.0 / b)));
            }
    }
};

// A function-local static: it is built on first use, even when that use comes from another file's
// static initialisation.
const Tables& T() {
    static const Tables tables;
    return tables;
}

// Keeps weights and master alphas inside the 256 rows of Mul; 300 counts as 255.
inline std::uint32_t ClampWeight(std::uint32_t w) {
    return w > 255 ? 255 : w;
}

// R, G and B of F and B mixed with weight w for F; alpha from `alpha`.
inline TColor32 MixChannels(TColor32 F, TColor32 B, std::uint32_t w, TColor32 alpha) {
    // w must be within 0..255, because row 255 - w is read for the background. Each channel sum
    // stays within 0..255, so no channel carries into the next.
    const auto& mf = T().Mul[w];
    const auto& mb = T().Mul[255 - w];
    const std::uint32_t r = mf[RedOf(F)] + mb[RedOf(B)];
    const std::uint32_t g = mf[GreenOf(F)] + mb[GreenOf(B)];
    const std::uint32_t b = mf[BlueOf(F)] + mb[BlueOf(B)];
    // Only the top byte of alpha is kept.
    return (alpha & 0xFF000000) | r << 16 | g << 8 | b;
}

// Example: F = 0x80FF0000 over B = 0xFF0000FF gives red Mul[128][255] + Mul[127][0] = 128 and blue
// 0 + Mul[127][255] = 127. The result is 0xFF80007F, with B's alpha.
TColor32 BlendWithAlpha(TColor32 F, TColor32 B, std::uint32_t a) {
    // Weight 0 returns B whole and weight 255 returns F whole, alpha included; only the middle
    // case keeps B's alpha.
    if (a == 0) return B;
    if (a == 255) return F;
    return MixChannels(F, B, a, B);
}

// The portable forms keep no state between calls, so there is nothing to finish here; callers
// still call FinishBlending after each run of blends.
void FinishBlendingPas() {}

TColor32 BlendColorPas(TColor32 F, TColor32 B) {
    return BlendWithAlpha(F, B, AlphaOf(F));
}
void BlendColorIntoPas(TColor32 F, TColor32& B) {
    B = BlendWithAlpha(F, B, AlphaOf(F));
}
void BlendColorRepeatPas(TColor32 F, TColor32* Dst, int Count) {
    // A Count of 0 or below leaves Dst alone.
    for (int i = 0; i < Count; ++i)
        Dst[i] = BlendWithAlpha(F, Dst[i], AlphaOf(F));
}
// Gives each pixel what BlendRowPas gives for Count copies of F, but reads F's alpha once and
// settles the 0 and 255 cases for the whole row.
void BlendRowRepeatPas(TColor32 F, TColor32* Dst, int Count) {
    const std::uint32_t a = AlphaOf(F);
    // With alpha 0 every pixel would come back unchanged.
    if (a == 0) return;
    if (a == 255) {
        // With alpha 255 every pixel becomes F, as BlendWithAlpha would return it.
        std::fill(Dst, Dst + Count, F);
        return;
    }
    for (int i = 0; i < Count; ++i)
        Dst[i] = MixChannels(F, Dst[i], a, Dst[i]);
}
void BlendRowPas(const TColor32* Src, TColor32* Dst, int Count) {
    for (int i = 0; i < Count; ++i)
        Dst[i] = BlendWithAlpha(Src[i], Dst[i], AlphaOf(Src[i]));
}
// The effective alpha is Mul[M][alpha of F]: M = 128 with an opaque F gives 128.
TColor32 BlendColorScaledPas(TColor32 F, TColor32 B, std::uint32_t M) {
    return BlendWithAlpha(F, B, T().Mul[ClampWeight(M)][AlphaOf(F)]);
}
void BlendColorScaledIntoPas(TColor32 F, TColor32& B, std::uint32_t M) {
    B = BlendColorScaledPas(F, B, M);
}
void BlendRowScaledPas(const TColor32* Src, TColor32* Dst, int Count, std::uint32_t M) {
    // The row of Mul for M is chosen once for the whole line.
    const auto& scale = T().Mul[ClampWeight(M)];
    for (int i = 0; i < Count; ++i)
        Dst[i] = BlendWithAlpha(Src[i], Dst[i], scale[AlphaOf(Src[i])]);
}

// Mixes R, G and B with weight W for X and keeps X's alpha; the alpha of neither colour affects
// the mix. Example: W = 64 gives red Mul[64][red of X] + Mul[191][red of Y].
TColor32 CombineColorPas(TColor32 X, TColor32 Y, std::uint32_t W) {
    // W = 0 returns Y whole, and W of 255 or more returns X whole, alphas included.
    if (W == 0) return Y;
    if (W >= 255) return X;
    return MixChannels(X, Y, W, X);
}
void CombineColorIntoPas(TColor32 X, TColor32& Y, std::uint32_t W) {
    Y = CombineColorPas(X, Y, W);
}
void CombineRowPas(const TColor32* Src, TColor32* Dst, int Count, std::uint32_t W) {
    for (int i = 0; i < Count; ++i)
        Dst[i] = CombineColorPas(Src[i], Dst[i], W);
}

// F over B where both carry alpha: the result alpha is the union of both
// coverages, and F's share of it decides the colour mix.
TColor32 MergeWithAlpha(TColor32 F, TColor32 B, std::uint32_t fa) {
    // A fully opaque F hides B; a fully transparent F leaves B as it is.
    if (fa == 255) return F;
    if (fa == 0) return B;
    const std::uint32_t ba = AlphaOf(B);
    // With nothing below, the result is F's colour with alpha fa, which differs from F's own alpha
    // in the scaled forms.
    if (ba == 0) return SetColorAlpha(F, static_cast<int>(fa));
    // ra = 255 - (255 - ba)(255 - fa) / 255. Example: fa = ba = 128 gives Mul[127][127] = 63, so
    // ra = 192.
    const std::uint32_t ra = 255 - T().Mul[255 - ba][255 - fa];
    // F's share of the result alpha: Div[128][192] = 170 in the example. ra is never below fa and
    // never 0 here, so w stays within 0..255.
    const std::uint32_t w = T().Div[fa][ra];
    // Colours are mixed with weight w for F, and the alpha is ra.
    return MixChannels(F, B, w, ra << 24);
}
TColor32 MergeColorPas(TColor32 F, TColor32 B) {
    return MergeWithAlpha(F, B, AlphaOf(F));
}
void MergeColorIntoPas(TColor32 F, TColor32& B) {
    B = MergeWithAlpha(F, B, AlphaOf(F));
}
void MergeRowPas(const TColor32* Src, TColor32* Dst, int Count) {
    for (int i = 0; i < Count; ++i)
        Dst[i] = MergeWithAlpha(Src[i], Dst[i], AlphaOf(Src[i]));
}
TColor32 MergeColorScaledPas(TColor32 F, TColor32 B, std::uint32_t M) {
    // fa is Mul[M][alpha of F], as in BlendColorScaledPas.
    return MergeWithAlpha(F, B, T().Mul[ClampWeight(M)][AlphaOf(F)]);
}
void MergeColorScaledIntoPas(TColor32 F, TColor32& B, std::uint32_t M) {
    B = MergeColorScaledPas(F, B, M);
}
void MergeRowScaledPas(const TColor32* Src, TColor32* Dst, int Count, std::uint32_t M) {
    const auto& scale = T().Mul[ClampWeight(M)];
    for (int i = 0; i < Count; ++i)
        Dst[i] = MergeWithAlpha(Src[i], Dst[i], scale[AlphaOf(Src[i])]);
}

// RegisterBinding ties each ID to the variable it rebinds; Add offers the portable form as a
// candidate for that ID.
TFunctionRegistry& BuildRegistry() {
    static TFunctionRegistry registry(u"GR32_Blend_zu bindings");
    registry.RegisterBinding(FID_EMMS, &FinishBlending);
    registry.RegisterBinding(FID_MERGEREG, &MergeColor);
    registry.RegisterBinding(FID_MERGEMEM, &MergeColorInto);
    registry.RegisterBinding(FID_MERGELINE, &MergeRow);
    registry.RegisterBinding(FID_MERGEREGEX, &MergeColorScaled);
    registry.RegisterBinding(FID_MERGEMEMEX, &MergeColorScaledInto);
    registry.RegisterBinding(FID_MERGELINEEX, &MergeRowScaled);
    registry.RegisterBinding(FID_COMBINEREG, &CombineColor);
    registry.RegisterBinding(FID_COMBINEMEM, &CombineColorInto);
    registry.RegisterBinding(FID_COMBINELINE, &CombineRow);
    registry.RegisterBinding(FID_BLENDREG, &BlendColor);
    registry.RegisterBinding(FID_BLENDMEM, &BlendColorInto);
    registry.RegisterBinding(FID_BLENDMEMS, &BlendColorRepeat);
    registry.RegisterBinding(FID_BLENDLINE, &BlendRow);
    registry.RegisterBinding(FID_BLENDLINEREPEAT, &BlendRowRepeat);
    registry.RegisterBinding(FID_BLENDREGEX, &BlendColorScaled);
    registry.RegisterBinding(FID_BLENDMEMEX, &BlendColorScaledInto);
    registry.RegisterBinding(FID_BLENDLINEEX, &BlendRowScaled);

    registry.Add(FID_EMMS, &FinishBlendingPas);
    registry.Add(FID_MERGEREG, &MergeColorPas);
    registry.Add(FID_MERGEMEM, &MergeColorIntoPas);
    registry.Add(FID_MERGELINE, &MergeRowPas);
    registry.Add(FID_MERGEREGEX, &MergeColorScaledPas);
    registry.Add(FID_MERGEMEMEX, &MergeColorScaledIntoPas);
    registry.Add(FID_MERGELINEEX, &MergeRowScaledPas);
    registry.Add(FID_COMBINEREG, &CombineColorPas);
    registry.Add(FID_COMBINEMEM, &CombineColorIntoPas);
    registry.Add(FID_COMBINELINE, &CombineRowPas);
    registry.Add(FID_BLENDREG, &BlendColorPas);
    registry.Add(FID_BLENDMEM, &BlendColorIntoPas);
    registry.Add(FID_BLENDMEMS, &BlendColorRepeatPas);
    registry.Add(FID_BLENDLINE, &BlendRowPas);
    registry.Add(FID_BLENDLINEREPEAT, &BlendRowRepeatPas);
    registry.Add(FID_BLENDREGEX, &BlendColorScaledPas);
    registry.Add(FID_BLENDMEMEX, &BlendColorScaledIntoPas);
    registry.Add(FID_BLENDLINEEX, &BlendRowScaledPas);
    // The colour-operation groups and the SSE2 blend group add their own candidates to the same
    // registry; as its header says, a build without SIMD adds nothing there.
    RegisterColorOpsPortable(registry);
    RegisterBlendSSE2(registry);
    RegisterColorOpsSSE2(registry);
    // Rebinding comes only after every group has added its candidates, so each binding is chosen
    // from all of them.
    registry.RebindAll();
    return registry;
}

} // namespace

// These are constant-initialised to the portable forms, so every binding can be called before the
// registry has been built.
TFinishBlending FinishBlending = &FinishBlendingPas;
TBlendReg MergeColor = &MergeColorPas;
TBlendMem MergeColorInto = &MergeColorIntoPas;
TBlendRow MergeRow = &MergeRowPas;
TBlendRegEx MergeColorScaled = &MergeColorScaledPas;
TBlendMemEx MergeColorScaledInto = &MergeColorScaledIntoPas;
TBlendRowEx MergeRowScaled = &MergeRowScaledPas;
TCombineReg CombineColor = &CombineColorPas;
TCombineMem CombineColorInto = &CombineColorIntoPas;
TCombineRow CombineRow = &CombineRowPas;
TBlendReg BlendColor = &BlendColorPas;
TBlendMem BlendColorInto = &BlendColorIntoPas;
TBlendRepeat BlendColorRepeat = &BlendColorRepeatPas;
TBlendRow BlendRow = &BlendRowPas;
TBlendRepeat BlendRowRepeat = &BlendRowRepeatPas;
TBlendRegEx BlendColorScaled = &BlendColorScaledPas;
TBlendMemEx BlendColorScaledInto = &BlendColorScaledIntoPas;
TBlendRowEx BlendRowScaled = &BlendRowScaledPas;

// The first call builds both tables if nothing else has yet.
const TBlendTable& MulTable() {
    return T().Mul;
}
const TBlendTable& DivTable() {
    return T().Div;
}

// The static reference makes BuildRegistry run once, on the first call, whichever caller comes
// first.
TFunctionRegistry& BlendRegistry() {
    static TFunctionRegistry& registry = BuildRegistry();
    return registry;
}

namespace {
// Binds once at start-up, before any drawing.
[[maybe_unused]] const bool bound = (BlendRegistry(), true);
} // namespace
