/*
 * Picks, per operation id, an implementation the processor can run and writes it into
 * function-pointer variables. Each registry keeps candidate implementations tagged with required
 * instruction sets plus the variables to fill. FindFunction chooses among the candidates using the
 * detected features, and RebindAll stores the choices. All live registries sit in a global list so
 * that forcing portable mode can rebind them in one call.
 */
#include "GR32_Bindings_zu.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace {

TCPUFeatures DetectFeatures() {
    TCPUFeatures features = 0;
#if defined(__x86_64__) || defined(__i386__)
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    // __get_cpuid returns false for an unsupported leaf, leaving the set unchanged; on other
    // architectures the set stays empty.
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx)) {
        if (edx & bit_MMX) features |= ciMMX;
        if (edx & bit_SSE) features |= ciSSE | ciEMMX; // SSE implies the MMX extensions
        if (edx & bit_SSE2) features |= ciSSE2;
    }
    if (__get_cpuid(0x80000001, &eax, &ebx, &ecx, &edx)) {
        if (edx & (1u << 31)) features |= ci3DNow;
        if (edx & (1u << 30)) features |= ci3DNowExt;
        if (edx & (1u << 22)) features |= ciEMMX;
    }
#endif
    return features;
}

bool ForcedFromEnvironment() {
    const char* value = std::getenv("GR32_FORCE_PORTABLE");
    // Unset or exactly "0" means not forced; "1" or any other value forces.
    return value != nullptr && std::strcmp(value, "0") != 0;
}

bool& ForcedFlag() {
    // Function-local statics are initialised on first call, so registries constructed during
    // static initialisation elsewhere still find the flag and list ready.
    static bool forced = ForcedFromEnvironment();
    return forced;
}

std::vector<TFunctionRegistry*>& Registries() {
    static std::vector<TFunctionRegistry*> registries;
    return registries;
}

} // namespace

TCPUFeatures CPUFeatures() {
    static const TCPUFeatures detected = DetectFeatures();
    // Detection runs once, but the flag is read on every call, so ForcePortableBindings takes
    // effect immediately.
    return ForcedFlag() ? 0 : detected;
}

bool HasCPUFeatures(TCPUFeatures required) {
    return (CPUFeatures() & required) == required;
}

void ForcePortableBindings(bool force) {
    ForcedFlag() = force;
    for (TFunctionRegistry* registry : Registries())
        registry->RebindAll();
}

bool PortableBindingsForced() {
    return ForcedFlag();
}

TFunctionRegistry::TFunctionRegistry(String name) : FName(std::move(name)) {
    Registries().push_back(this);
}

TFunctionRegistry::~TFunctionRegistry() {
    auto& all = Registries();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

void TFunctionRegistry::RegisterBindingRaw(TFunctionID id, void** bindVariable) {
    FBindings.push_back({id, bindVariable});
}

void TFunctionRegistry::AddRaw(TFunctionID id, void* proc, int flags, TCPUFeatures features) {
    FItems.push_back({id, proc, features, flags});
}

TFunctionPriority TFunctionRegistry::DefaultPriority(const TFunctionInfo& info) {
    return HasCPUFeatures(info.CPUFeatures) ? 0 : INVALID_PRIORITY;
}

void* TFunctionRegistry::FindFunction(TFunctionID id) const {
    void* best = nullptr;
    TFunctionPriority bestPriority = INVALID_PRIORITY;
    // Scanning from the back with a strict < makes the last added usable entry win. For ColorAdd,
    // the SSE2 entry registered after the portable one is taken when SSE2 is present; otherwise
    // the portable entry with no requirements is taken. Unusable entries have INVALID_PRIORITY and
    // never pass the test, so the result is null when none is usable.
    for (auto it = FItems.rbegin(); it != FItems.rend(); ++it) {
        if (it->FunctionID != id) continue;
        const TFunctionPriority priority = DefaultPriority(*it);
        if (priority < bestPriority) {
            bestPriority = priority;
            best = it->Proc;
        }
    }
    return best;
}

void TFunctionRegistry::Rebind(TFunctionID id) {
    for (const Binding& binding : FBindings)
        if (binding.FunctionID == id) *binding.Variable = FindFunction(id);
}

void TFunctionRegistry::RebindAll() {
    for (const Binding& binding : FBindings)
        *binding.Variable = FindFunction(binding.FunctionID);
}
