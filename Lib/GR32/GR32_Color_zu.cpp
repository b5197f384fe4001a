/*
 * Converts a framework colour to opaque ARGB, swapping red and blue; negative values name system
 * colours.
 */
#include "GR32_Color_zu.h"

#include "WinSystem.h"

TColor32 WinColorToColor32(std::int32_t winColor) {
    std::uint32_t rgb = static_cast<std::uint32_t>(winColor);
    if (winColor < 0) rgb = GetSysColor(static_cast<int>(rgb & 0xFF));
    return 0xFF000000u | (rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16 & 0xFF);
}
