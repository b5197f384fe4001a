// Plain pixel runs: fill and copy, bound through their own registry.
#pragma once

#include "GR32_Bindings_zu.h"
#include "GR32_zu.h"

using TFillProc = void (*)(TColor32* Dst, int Count, TColor32 Value);
using TCopyProc = void (*)(const TColor32* Src, TColor32* Dst, int Count);

enum TLowLevelFunctionID : TFunctionID { FID_FILLLONGWORD = 0, FID_MOVELONGWORD = 1 };

// Count <= 0 does nothing. CopyPixels allows overlapping runs.
extern TFillProc FillPixels;
extern TCopyProc CopyPixels;

TFunctionRegistry& LowLevelRegistry();
