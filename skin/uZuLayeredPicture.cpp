/*
 * Premultiplies a copy of a picture and hands it to the layered window, because the window takes
 * premultiplied pixels with per-pixel alpha.
 */
#include "uZuLayeredPicture.h"

#include "WinGdiConst.h"
#include "WinLayered.h"

namespace {

// Straight alpha to premultiplied, rounded to nearest.
TColor32 PremultipliedColor(TColor32 color) {
    const TColor32 a = color >> 24;
    if (a == 255) return color;
    // Adding 127 makes the division round: a = 128 and v = 200 give 25727 / 255 = 100, and alpha 0
    // turns every channel to 0.
    const auto scale = [a](TColor32 v) { return (v * a + 127) / 255; };
    return a << 24 | scale((color >> 16) & 0xFF) << 16 | scale((color >> 8) & 0xFF) << 8 |
           scale(color & 0xFF);
}

} // namespace

void ShowLayeredPicture(HWND window, const TBitmap32& picture, POINT at, BYTE constantAlpha) {
    // Only the copy is converted, so the caller's picture keeps straight alpha.
    TBitmap32 copy;
    copy.Assign(&picture);
    TColor32* p = copy.Bits();
    const std::size_t count = static_cast<std::size_t>(copy.Width()) * copy.Height();
    for (std::size_t i = 0; i < count; ++i)
        p[i] = PremultipliedColor(p[i]);
    POINT from{0, 0};
    SIZE size{copy.Width(), copy.Height()};
    BLENDFUNCTION blend{AC_SRC_OVER, 0, constantAlpha, AC_SRC_ALPHA};
    UpdateLayeredWindow(window, nullptr, &at, &size, copy.Empty() ? nullptr : copy.Handle(), &from,
                        0, &blend, ULW_ALPHA);
}
