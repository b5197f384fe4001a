// The JPEG reader (libjpeg). Grey, YCbCr/RGB and CMYK/YCCK pictures decode
// to opaque pixels.
#pragma once

#include "RtlPicture.h"

TDecodedPicture DecodeJpeg(const std::uint8_t* data, std::size_t size,
                           std::int64_t maxPixels = kMaxPicturePixels);
// The start-of-image marker FF D8 FF.
bool IsJpegSignature(const std::uint8_t* data, std::size_t size);
