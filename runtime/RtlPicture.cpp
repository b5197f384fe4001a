/*
 * Chooses a picture reader by file extension or by leading signature, and sends the bytes to the
 * PNG, JPEG or BMP decoder with one pixel limit. ReadPicture and LoadPictureFile both bound the
 * input at kMaxPictureFileSize before reading it, then call DecodePicture, which raises for an
 * unknown format. CheckPictureSize is the size test the readers share.
 */
#include "RtlPicture.h"

#include "RtlBmpReader.h"
#include "RtlFileStream.h"
#include "RtlJpegReader.h"
#include "RtlPngReader.h"

void CheckPictureSize(std::int64_t width, std::int64_t height, std::int64_t maxPixels) {
    if (width <= 0 || height <= 0) throw EInvalidGraphic(u"Invalid picture size");
    // Testing each side first bounds the product by maxPixels squared, so it cannot overflow int64
    // for the default limit: 10000 x 10000 is 100,000,000, above 2^26 (67,108,864), and raises.
    if (width > maxPixels || height > maxPixels || width * height > maxPixels)
        throw EInvalidGraphic(u"Picture too large");
}

TPictureFormat PictureFormatOfFileName(StringView fileName) {
    // Lower-casing makes "Photo.JPG" give ".jpg" and so pfJpeg.
    const String ext = LowerCase(ExtractFileExt(fileName));
    if (ext == u".png") return TPictureFormat::pfPng;
    if (ext == u".jpg" || ext == u".jpeg" || ext == u".jpe" || ext == u".jfif")
        return TPictureFormat::pfJpeg;
    if (ext == u".bmp" || ext == u".dib") return TPictureFormat::pfBmp;
    return TPictureFormat::pfUnknown;
}

TPictureFormat PictureFormatOfSignature(const std::uint8_t* data, std::size_t size) {
    if (IsPngSignature(data, size)) return TPictureFormat::pfPng;
    if (IsJpegSignature(data, size)) return TPictureFormat::pfJpeg;
    if (IsBmpSignature(data, size)) return TPictureFormat::pfBmp;
    return TPictureFormat::pfUnknown;
}

TDecodedPicture DecodePicture(TPictureFormat format, const std::uint8_t* data, std::size_t size,
                              std::int64_t maxPixels) {
    switch (format) {
    case TPictureFormat::pfPng:
        // Only the pixels are kept; the PNG reader's colour type and transparency details are
        // dropped.
        return DecodePng(data, size, maxPixels).Picture;
    case TPictureFormat::pfJpeg:
        return DecodeJpeg(data, size, maxPixels);
    case TPictureFormat::pfBmp:
        return DecodeBmp(data, size, maxPixels);
    case TPictureFormat::pfUnknown:
        break;
    }
    // pfUnknown and any value outside the enum reach this throw.
    throw EInvalidGraphic(u"Unknown picture format");
}

TDecodedPicture ReadPicture(TStream& stream, std::int64_t maxPixels) {
    // Measured before ReadAll, so an oversized stream is refused without reading it.
    const std::int64_t remaining = stream.GetSize() - stream.GetPosition();
    if (remaining > kMaxPictureFileSize) throw EInvalidGraphic(u"Picture file too large");
    const TBytes bytes = stream.ReadAll();
    const TPictureFormat format = PictureFormatOfSignature(bytes.data(), bytes.size());
    return DecodePicture(format, bytes.data(), bytes.size(), maxPixels);
}

TDecodedPicture LoadPictureFile(StringView fileName, std::int64_t maxPixels) {
    const TPictureFormat format = PictureFormatOfFileName(fileName);
    // The extension alone decides, so a PNG named ".jpg" goes to the JPEG reader and fails its
    // signature check.
    if (format == TPictureFormat::pfUnknown) {
        String ext = ExtractFileExt(fileName);
        // Drops the dot so the message reads "(.xyz)"; a name without extension gives "(.)".
        if (!ext.empty()) ext.erase(0, 1);
        throw EInvalidGraphic(u"Unknown picture file extension (." + ext + u")");
    }
    // A file over the limit raises LoadFileBytes' EReadError, not EInvalidGraphic.
    const TBytes bytes = LoadFileBytes(fileName, kMaxPictureFileSize);
    return DecodePicture(format, bytes.data(), bytes.size(), maxPixels);
}
