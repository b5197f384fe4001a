// Shared set-up of the blending tests: which binding is in force, the pixel
// patterns that make every (alpha, foreground, background) triple occur in
// each channel, and a mismatch counter that keeps the inner loops cheap.
#pragma once

#include "GR32_Blend_zu.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

enum class Binding { Portable, SSE2 };

inline bool SSE2Available() {
#if defined(GR32_NO_SIMD) || !defined(__SSE2__)
    return false;
#else
    return __builtin_cpu_supports("sse2");
#endif
}

// Binds one group for the test's lifetime, then back to the processor's choice.
class BindingScope {
public:
    explicit BindingScope(Binding binding) { ForcePortableBindings(binding == Binding::Portable); }
    ~BindingScope() { ForcePortableBindings(false); }
};

// Under the sanitizers every pixel costs far more, so the exhaustive sweeps
// take every third foreground level there; plain builds cover all 2^24.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr int kSweepStep = 3;
#else
inline constexpr int kSweepStep = 1;
#endif

// Channel v in red, a permutation of it in green and its complement in blue,
// so every channel sees every level and a channel mix-up shows.
inline TColor32 Pattern(std::uint32_t alpha, std::uint32_t v) {
    return alpha << 24 | v << 16 | (v ^ 0xA5) << 8 | (255 - v);
}

struct Mismatches {
    long Count = 0;
    std::string First;
    void Check(TColor32 got, TColor32 want, const char* what, TColor32 f, TColor32 b,
               std::uint32_t extra = 0) {
        if (got == want) return;
        if (Count++ == 0) {
            char text[160];
            std::snprintf(text, sizeof text, "%s(F=%08X, B=%08X, %u): got %08X want %08X", what, f,
                          b, extra, got, want);
            First = text;
        }
    }
};

#define EXPECT_NO_MISMATCH(m) EXPECT_EQ((m).Count, 0) << (m).First
