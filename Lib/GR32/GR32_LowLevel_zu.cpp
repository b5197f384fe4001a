/*
 * Binds the fill and the copy of pixel runs. The two variables start at the portable forms, and
 * LowLevelRegistry builds the registry once, registering each binding with its portable candidate
 * before RebindAll. `bound` makes that happen during static initialisation.
 */
#include "GR32_LowLevel_zu.h"

#include <algorithm>
#include <cstring>

namespace {

// The compiler vectorises both loops; memmove is already at memory speed.
void FillPixelsPas(TColor32* Dst, int Count, TColor32 Value) {
    if (Count > 0) std::fill_n(Dst, Count, Value);
}

void CopyPixelsPas(const TColor32* Src, TColor32* Dst, int Count) {
    // Count is widened to size_t before multiplying, so the byte count cannot overflow int.
    if (Count > 0) std::memmove(Dst, Src, static_cast<std::size_t>(Count) * sizeof(TColor32));
}

TFunctionRegistry& BuildRegistry() {
    static TFunctionRegistry registry(u"GR32_LowLevel_zu bindings");
    registry.RegisterBinding(FID_FILLLONGWORD, &FillPixels);
    registry.RegisterBinding(FID_MOVELONGWORD, &CopyPixels);
    registry.Add(FID_FILLLONGWORD, &FillPixelsPas);
    registry.Add(FID_MOVELONGWORD, &CopyPixelsPas);
    registry.RebindAll();
    return registry;
}

} // namespace

TFillProc FillPixels = &FillPixelsPas;
TCopyProc CopyPixels = &CopyPixelsPas;

TFunctionRegistry& LowLevelRegistry() {
    static TFunctionRegistry& registry = BuildRegistry();
    return registry;
}

namespace {
[[maybe_unused]] const bool bound = (LowLevelRegistry(), true);
} // namespace
