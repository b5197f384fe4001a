// The function registry: every per-pixel operation is reached through a
// binding variable, and the registry stores into it the implementation that
// suits the processor. Implementations are added portable first; among the
// usable ones the last added wins, so a faster variant simply registers later.
#pragma once

#include "RtlString.h"

#include <cstdint>
#include <vector>

enum TCPUInstruction : std::uint32_t {
    ciMMX = 1u << 0,
    ciEMMX = 1u << 1,
    ciSSE = 1u << 2,
    ciSSE2 = 1u << 3,
    ci3DNow = 1u << 4,
    ci3DNowExt = 1u << 5,
};
using TCPUFeatures = std::uint32_t;

// Instruction sets of this processor, detected once on first use. While the
// portable binding is forced the set is empty.
TCPUFeatures CPUFeatures();
bool HasCPUFeatures(TCPUFeatures required);

// Forces the portable implementations (for tests and for comparing results)
// and rebinds every registry. The environment variable GR32_FORCE_PORTABLE
// (any value other than "0") forces them from start-up.
void ForcePortableBindings(bool force);
bool PortableBindingsForced();

using TFunctionID = int;
using TFunctionPriority = int;
inline constexpr TFunctionPriority INVALID_PRIORITY = 0x7FFFFFFF;

struct TFunctionInfo {
    TFunctionID FunctionID;
    void* Proc;
    TCPUFeatures CPUFeatures;
    int Flags;
};

class TFunctionRegistry {
public:
    explicit TFunctionRegistry(String name);
    ~TFunctionRegistry();
    TFunctionRegistry(const TFunctionRegistry&) = delete;
    TFunctionRegistry& operator=(const TFunctionRegistry&) = delete;

    const String& Name() const { return FName; }

    // `bindVariable` is the address of a function pointer of any signature.
    template <typename Fn> void RegisterBinding(TFunctionID id, Fn* bindVariable) {
        RegisterBindingRaw(id, reinterpret_cast<void**>(bindVariable));
    }
    template <typename Fn>
    void Add(TFunctionID id, Fn proc, int flags = 0, TCPUFeatures features = 0) {
        AddRaw(id, reinterpret_cast<void*>(proc), flags, features);
    }

    void RebindAll();
    void Rebind(TFunctionID id);
    // The usable implementation added last, or null.
    void* FindFunction(TFunctionID id) const;

private:
    void RegisterBindingRaw(TFunctionID id, void** bindVariable);
    void AddRaw(TFunctionID id, void* proc, int flags, TCPUFeatures features);
    static TFunctionPriority DefaultPriority(const TFunctionInfo& info);

    struct Binding {
        TFunctionID FunctionID;
        void** Variable;
    };
    std::vector<TFunctionInfo> FItems;
    std::vector<Binding> FBindings;
    String FName;
};
