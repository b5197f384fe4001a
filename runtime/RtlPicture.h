// Pictures decoded from files: the common result of the PNG, JPEG and BMP
// readers, and the loaders that choose a reader by file extension or by the
// first bytes of a stream.
//
// A decoded picture is 8-bit straight (not premultiplied) ARGB, one 32-bit
// value per pixel laid out as the raster library's TColor32 (alpha in the top
// byte, then red, green, blue), rows from the top. Every reader checks the
// picture's size against a pixel limit before it allocates the pixels, and
// raises EInvalidGraphic for anything it cannot decode; it never reads past
// the bytes it was given.
#pragma once

#include "RtlException.h"
#include "RtlStream.h"
#include "RtlString.h"

#include <cstdint>
#include <vector>

RTL_EXCEPTION(EInvalidGraphic, Exception);

// The largest picture (width x height) the readers accept by default.
constexpr std::int64_t kMaxPicturePixels = std::int64_t(1) << 26;
// The largest picture file the loaders read.
constexpr std::int64_t kMaxPictureFileSize = 256 * 1024 * 1024;

struct TDecodedPicture {
    int Width = 0;
    int Height = 0;
    std::vector<std::uint32_t> Pixels; // Width * Height values, 0xAARRGGBB
};

enum class TPictureFormat { pfUnknown, pfPng, pfJpeg, pfBmp };

// ".png"; ".jpg", ".jpeg", ".jpe", ".jfif"; ".bmp", ".dib" (ASCII case ignored).
TPictureFormat PictureFormatOfFileName(StringView fileName);
// From the signature at the start of `data`.
TPictureFormat PictureFormatOfSignature(const std::uint8_t* data, std::size_t size);

// Decodes `size` bytes in the given format (pfUnknown raises).
TDecodedPicture DecodePicture(TPictureFormat format, const std::uint8_t* data, std::size_t size,
                              std::int64_t maxPixels = kMaxPicturePixels);
// Decodes the rest of the stream, the format found from its signature; an
// unknown signature raises EInvalidGraphic "Unknown picture format".
TDecodedPicture ReadPicture(TStream& stream, std::int64_t maxPixels = kMaxPicturePixels);
// Decodes a file with the reader its extension names; another extension
// raises EInvalidGraphic "Unknown picture file extension (.xyz)".
TDecodedPicture LoadPictureFile(StringView fileName, std::int64_t maxPixels = kMaxPicturePixels);

// Raises EInvalidGraphic when width x height is not a picture the readers
// accept (a side of 0 or less, or more than maxPixels pixels).
void CheckPictureSize(std::int64_t width, std::int64_t height, std::int64_t maxPixels);
