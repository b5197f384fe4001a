// Small helpers of the bitmap tests: filled bitmaps and an area recorder.
#pragma once

#include "GR32_zu.h"

#include <gtest/gtest.h>

#include <vector>

struct AreaLog {
    struct Entry {
        TRect Area;
        std::uint32_t Info;
    };
    std::vector<Entry> Entries;
    TAreaChangedEvent Handler() {
        return [this](TPersistent*, const TRect& area, std::uint32_t info) {
            Entries.push_back({area, info});
        };
    }
};

inline bool SameRect(const TRect& a, const TRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

inline void FillAll(TCustomBitmap32& bmp, TColor32 value) {
    for (int y = 0; y < bmp.Height(); ++y)
        for (int x = 0; x < bmp.Width(); ++x)
            bmp.SetPixel(x, y, value);
}

// Each pixel distinct: x in the low byte, y in the next, a fixed alpha.
inline void FillNumbered(TCustomBitmap32& bmp, std::uint32_t alpha = 0xFF) {
    for (int y = 0; y < bmp.Height(); ++y)
        for (int x = 0; x < bmp.Width(); ++x)
            bmp.SetPixel(x, y, alpha << 24 | std::uint32_t(y) << 8 | std::uint32_t(x));
}
