// The SSE2 blending group. It adds itself to the blend registry; builds
// without SIMD (GR32_NO_SIMD) or for other processors add nothing.
#pragma once

#include "GR32_Bindings_zu.h"

void RegisterBlendSSE2(TFunctionRegistry& registry);
