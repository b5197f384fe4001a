// Rectangle and clipping helpers shared by the pieces of the bitmap unit.
#pragma once

#include "GR32_zu.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace gr32 {

inline bool IsEmptyRect(const TRect& r) {
    return r.right <= r.left || r.bottom <= r.top;
}

inline TRect IntersectRects(const TRect& a, const TRect& b) {
    TRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
    if (IsEmptyRect(r)) r = TRect{};
    return r;
}

// The steps k in [0, count) at which a + k * step (step +1 or -1) lies in
// [lo, hi): lines skip the part outside the clip arithmetically instead of
// walking it, so far-away end points cost nothing.
struct StepRange {
    std::int64_t First, Last; // Last exclusive; empty when First >= Last
};
inline StepRange StepsInside(std::int64_t a, int step, std::int64_t lo, std::int64_t hi,
                             std::int64_t count) {
    if (step > 0) return {std::max<std::int64_t>(0, lo - a), std::min(count, hi - a)};
    return {std::max<std::int64_t>(0, a - hi + 1), std::min(count, a - lo + 1)};
}

// A pixel coordinate in 16.16 fixed point, saturated at the ends of the range.
inline TFixed ToFixed(int v) {
    return static_cast<TFixed>(std::clamp<std::int64_t>(std::int64_t(v) * 65536,
                                                        std::numeric_limits<TFixed>::min(),
                                                        std::numeric_limits<TFixed>::max()));
}

} // namespace gr32
