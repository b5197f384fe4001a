// Per-pixel blending of 32-bit ARGB colours with straight alpha. Every
// operation is a binding variable filled by the registry below with the
// portable or the SSE2 implementation. The portable arithmetic is the
// reference; the SSE2 forms round differently and also blend the alpha
// channel (see GR32_BlendSSE2_zu.cpp).
#pragma once

#include "GR32_Bindings_zu.h"
#include "GR32_zu.h"

#include <cstdint>

using TBlendReg = TColor32 (*)(TColor32 F, TColor32 B);
using TBlendMem = void (*)(TColor32 F, TColor32& B);
using TBlendRegEx = TColor32 (*)(TColor32 F, TColor32 B, std::uint32_t M);
using TBlendMemEx = void (*)(TColor32 F, TColor32& B, std::uint32_t M);
using TBlendRow = void (*)(const TColor32* Src, TColor32* Dst, int Count);
using TBlendRowEx = void (*)(const TColor32* Src, TColor32* Dst, int Count, std::uint32_t M);
using TBlendRepeat = void (*)(TColor32 F, TColor32* Dst, int Count);
using TCombineReg = TColor32 (*)(TColor32 X, TColor32 Y, std::uint32_t W);
using TCombineMem = void (*)(TColor32 X, TColor32& Y, std::uint32_t W);
using TCombineRow = void (*)(const TColor32* Src, TColor32* Dst, int Count, std::uint32_t W);
using TFinishBlending = void (*)();
using TColorScale = TColor32 (*)(TColor32 C, std::uint32_t W);
using TLightenReg = TColor32 (*)(TColor32 C, int Amount);

enum TBlendFunctionID : TFunctionID {
    FID_EMMS = 0,
    FID_MERGEREG = 1,
    FID_MERGEMEM = 2,
    FID_MERGELINE = 3,
    FID_MERGEREGEX = 4,
    FID_MERGEMEMEX = 5,
    FID_MERGELINEEX = 6,
    FID_COMBINEREG = 7,
    FID_COMBINEMEM = 8,
    FID_COMBINELINE = 9,
    FID_BLENDREG = 10,
    FID_BLENDMEM = 11,
    FID_BLENDMEMS = 12,
    FID_BLENDLINE = 13,
    FID_BLENDREGEX = 14,
    FID_BLENDMEMEX = 15,
    FID_BLENDLINEEX = 16,
    FID_COLORADD = 17,
    FID_COLORSUB = 18,
    FID_COLORDIV = 19,
    FID_COLORMODULATE = 20,
    FID_COLORMAX = 21,
    FID_COLORDODGE = 22,
    FID_COLORMIN = 23,
    FID_COLORDIFFERENCE = 24,
    FID_COLOREXCLUSION = 25,
    FID_COLORSCALE = 26,
    FID_COLORAVERAGE = 27,
    FID_COLORSCREEN = 28,
    FID_LIGHTEN = 29,
    // Our own, beyond the Part's IDs.
    FID_BLENDLINEREPEAT = 30,
};

// The bindings. Weights and master alphas above 255 count as 255.
extern TFinishBlending FinishBlending;
extern TBlendReg MergeColor;
extern TBlendMem MergeColorInto;
extern TBlendRow MergeRow;
extern TBlendRegEx MergeColorScaled;
extern TBlendMemEx MergeColorScaledInto;
extern TBlendRowEx MergeRowScaled;
extern TCombineReg CombineColor;
extern TCombineMem CombineColorInto;
extern TCombineRow CombineRow;
extern TBlendReg BlendColor;
extern TBlendMem BlendColorInto;
extern TBlendRepeat BlendColorRepeat;
extern TBlendRow BlendRow;
// BlendRow of a row holding Count copies of F, with exactly BlendRow's
// results in each binding (unlike BlendColorRepeat, whose SSE2 form follows
// BlendColorInto): the solid interior of a polygon fill.
extern TBlendRepeat BlendRowRepeat;
extern TBlendRegEx BlendColorScaled;
extern TBlendMemEx BlendColorScaledInto;
extern TBlendRowEx BlendRowScaled;

// Per-channel operations. Unless noted they treat all four channels, alpha
// included, alike; both bindings give identical results.
extern TBlendReg ColorAdd;        // X + Y, saturated at 255
extern TBlendReg ColorSub;        // X - Y, saturated at 0
extern TBlendReg ColorDiv;        // round(X * 255 / Y) up to 255; Y = 0 gives 255 (0 when X = 0)
extern TBlendReg ColorModulate;   // round(X * Y / 255)
extern TBlendReg ColorMax;        // max(X, Y)
extern TBlendReg ColorDodge;      // Y brightened by X: ColorDiv of Y by 255 - X
extern TBlendReg ColorMin;        // min(X, Y)
extern TBlendReg ColorDifference; // |X - Y|
extern TBlendReg ColorExclusion;  // X + Y - 2 * round(X * Y / 255)
extern TColorScale ColorScale;    // round(C * W / 255), W above 255 counts as 255
extern TBlendReg ColorAverage;    // (X + Y + 1) / 2
extern TBlendReg ColorScreen;     // 255 - round((255 - X) * (255 - Y) / 255)
extern TLightenReg LightenColor;  // Amount added to red, green and blue, clamped; alpha kept

// Mul[a][b] = round(a * b / 255); Div[a][b] = round(a * 255 / b), row 0 of
// Div and Div[a][0] are 0. Rounding is half to even.
using TBlendTable = std::uint8_t[256][256];
const TBlendTable& MulTable();
const TBlendTable& DivTable();

TFunctionRegistry& BlendRegistry();
