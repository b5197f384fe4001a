// The PNG reader (libpng). Besides the pixels it reports what the skin's
// picture store needs to decide how a PNG is drawn:
// the colour type, the bit depth and the transparency the file declares.
#pragma once

#include "RtlPicture.h"

// PNG colour types (the IHDR byte).
enum TPngColorType : std::uint8_t {
    pctGrayscale = 0,
    pctRGB = 2,
    pctPalette = 3,
    pctGrayscaleAlpha = 4,
    pctRGBAlpha = 6,
};

// What transparency a PNG declares:
// - ptmNone: none (no alpha channel, no tRNS chunk, or a palette tRNS that
//   leaves every entry opaque);
// - ptmBit: one transparent colour: the tRNS colour key of a grey or RGB
//   picture, or a palette whose tRNS entries are all 0 or 255;
// - ptmPartial: an alpha channel (colour types 4 and 6), or a palette with
//   at least one tRNS entry between 0 and 255.
enum TPngTransparencyMode { ptmNone, ptmBit, ptmPartial };

struct TPngPicture {
    // The pixels with the alpha the file gives them: its alpha channel, its
    // palette's tRNS entries, or 0 exactly where a pixel equals the colour key
    // at the file's own bit depth. 16-bit samples are scaled to 8 bits with
    // rounding (v * 255 / 65535).
    TDecodedPicture Picture;
    TPngColorType ColorType = pctRGB;
    int BitDepth = 8;
    TPngTransparencyMode TransparencyMode = ptmNone;
    // With ptmBit: the transparent colour as an opaque 8-bit 0xFFRRGGBB (the
    // key scaled like the samples; for a palette, the colour of the first
    // entry whose tRNS alpha is 0). Otherwise 0.
    std::uint32_t TransparentColor = 0;
};

TPngPicture DecodePng(const std::uint8_t* data, std::size_t size,
                      std::int64_t maxPixels = kMaxPicturePixels);
// The PNG signature (8 bytes) at the start of `data`.
bool IsPngSignature(const std::uint8_t* data, std::size_t size);
