// Converting the window system's 32-bit pixels (0xAARRGGBB words) into the
// pixel format of an X image: 16-bit (5-6-5 or 5-5-5), 24-bit packed or
// 32-bit TrueColor, in either byte order. Kept apart from Xlib so the
// conversion can be tested without a display.
#pragma once

#include <cstdint>

namespace platform::win {

struct XPixelLayout {
    int BitsPerPixel = 32; // 16, 24 or 32
    bool MsbFirst = false; // the image's byte order
    std::uint32_t RedMask = 0xFF0000, GreenMask = 0xFF00, BlueMask = 0xFF;
    std::uint32_t AlphaMask = 0; // the bits no colour channel uses, on an ARGB visual
};

// What goes into the alpha bits of a pixel that has them.
enum class XAlpha {
    Zero,   // the visual has no alpha, or the bits are left clear
    Opaque, // every pixel fully opaque
    Source, // the source pixel's own alpha
};

// True when PackPixels can write this layout: 16, 24 or 32 bits per pixel,
// and every colour channel a run of 1 to 16 bits that fits the pixel.
bool PackablePixels(const XPixelLayout& layout);

// Writes `count` pixels to `to` (BitsPerPixel / 8 bytes each). A channel
// narrower than 8 bits keeps the top bits of the source value, so 5-6-5
// shows each colour as its nearest lower step.
void PackPixels(const std::uint32_t* from, unsigned char* to, int count, const XPixelLayout& layout,
                XAlpha alpha);

} // namespace platform::win
