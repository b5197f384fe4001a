// The BMP reader: Windows and OS/2 bitmap files with a core (12-byte), info
// (40), v2/v3 (52/56), v4 (108) or v5 (124) header; 1, 4 and 8 bits per pixel
// with a colour table (uncompressed, RLE4, RLE8), 16 and 32 bits with the
// default or given bit masks, and 24 bits. Pixels come out opaque unless the
// file gives an alpha mask (BI_ALPHABITFIELDS, or a v3 header or later with a
// non-zero alpha mask), whose bits are then the alpha.
#pragma once

#include "RtlPicture.h"

TDecodedPicture DecodeBmp(const std::uint8_t* data, std::size_t size,
                          std::int64_t maxPixels = kMaxPicturePixels);
// "BM" at the start of `data`.
bool IsBmpSignature(const std::uint8_t* data, std::size_t size);
