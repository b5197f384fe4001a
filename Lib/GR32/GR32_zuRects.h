// Rectangle helpers shared by the pieces of the bitmap unit.
#pragma once

#include "GR32_zu.h"

#include <algorithm>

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

} // namespace gr32
