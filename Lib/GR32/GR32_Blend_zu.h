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
extern TBlendRegEx BlendColorScaled;
extern TBlendMemEx BlendColorScaledInto;
extern TBlendRowEx BlendRowScaled;

// Mul[a][b] = round(a * b / 255); Div[a][b] = round(a * 255 / b), row 0 of
// Div and Div[a][0] are 0. Rounding is half to even.
using TBlendTable = std::uint8_t[256][256];
const TBlendTable& MulTable();
const TBlendTable& DivTable();

TFunctionRegistry& BlendRegistry();
