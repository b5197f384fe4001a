// The per-channel colour operations (ColorAdd ... LightenColor) add their
// implementations to the blend registry: the portable group with its binding
// variables first, the SSE2 group after the other SSE2 blending so that it
// wins where the processor has it.
#pragma once

#include "GR32_Bindings_zu.h"

void RegisterColorOpsPortable(TFunctionRegistry& registry);
void RegisterColorOpsSSE2(TFunctionRegistry& registry);
