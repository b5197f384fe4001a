// BMP files, read from memory with every offset and length checked against
// the bytes given. The layout:
//   file header (14): "BM", file size, 2 reserved words, offset of the pixels;
//   info header: core (12: 16-bit width and height, planes, bit count) or
//     info (40 and longer: 32-bit width and height, planes, bit count,
//     compression, image size, resolution, colours used, colours important,
//     then for 52 and longer the red, green, blue (and from 56 alpha) masks);
//   masks after a 40-byte header when the compression is BI_BITFIELDS (3
//     masks) or BI_ALPHABITFIELDS (4);
//   the colour table for 1, 4 and 8 bits (3 bytes per entry after a core
//     header, 4 otherwise);
//   the pixel rows, each padded to 4 bytes, bottom row first unless the
//     height is negative.
#include "RtlBmpReader.h"

#include <bit>
#include <vector>

namespace {

enum : std::uint32_t {
    BI_RGB = 0,
    BI_RLE8 = 1,
    BI_RLE4 = 2,
    BI_BITFIELDS = 3,
    BI_ALPHABITFIELDS = 6
};

[[noreturn]] void Invalid(const char16_t* why = u"Invalid BMP data") {
    throw EInvalidGraphic(why);
}

class TBytesReader {
public:
    TBytesReader(const std::uint8_t* data, std::size_t size) : FData(data), FSize(size) {}
    std::uint32_t U32(std::size_t at) const {
        Need(at, 4);
        return std::uint32_t(FData[at]) | std::uint32_t(FData[at + 1]) << 8 |
               std::uint32_t(FData[at + 2]) << 16 | std::uint32_t(FData[at + 3]) << 24;
    }
    std::uint16_t U16(std::size_t at) const {
        Need(at, 2);
        return static_cast<std::uint16_t>(FData[at] | FData[at + 1] << 8);
    }
    std::uint8_t U8(std::size_t at) const {
        Need(at, 1);
        return FData[at];
    }
    void Need(std::size_t at, std::size_t count) const {
        if (at > FSize || count > FSize - at) Invalid(u"Unexpected end of BMP data");
    }
    const std::uint8_t* At(std::size_t at) const { return FData + at; }
    std::size_t Size() const { return FSize; }

private:
    const std::uint8_t* FData;
    std::size_t FSize;
};

// One colour channel given by a bit mask: the shift to its lowest bit and its
// width, and the scaling of its value to 8 bits.
struct TChannel {
    std::uint32_t Mask = 0;
    int Shift = 0;
    int Bits = 0;
    explicit TChannel(std::uint32_t mask) : Mask(mask) {
        if (!mask) return;
        Shift = std::countr_zero(mask);
        Bits = std::popcount(mask);
        if (std::popcount((std::uint64_t(mask) >> Shift) + 1) != 1)
            Invalid(u"Invalid BMP bit mask");
    }
    // Narrow channels are widened by repeating their bits (5 bits abcde give
    // abcdeabc), as viewers and ImageMagick do; wide ones keep their top 8.
    std::uint32_t Get(std::uint32_t pixel) const {
        if (!Mask) return 0;
        const std::uint32_t v = static_cast<std::uint32_t>((std::uint64_t(pixel) & Mask) >> Shift);
        if (Bits >= 8) return (v >> (Bits - 8)) & 0xFF;
        std::uint32_t out = 0;
        int filled = 0;
        while (filled < 8) {
            out = out << Bits | v;
            filled += Bits;
        }
        return (out >> (filled - 8)) & 0xFF;
    }
};

struct TBmpHeader {
    std::int64_t Width = 0;
    std::int64_t Height = 0; // rows
    bool TopDown = false;
    int BitCount = 0;
    std::uint32_t Compression = BI_RGB;
    std::uint32_t Masks[4] = {0, 0, 0, 0}; // red, green, blue, alpha
    std::vector<std::uint32_t> Palette;    // 0xFFRRGGBB
    std::size_t PixelOffset = 0;
};

TBmpHeader ReadHeader(const TBytesReader& in) {
    TBmpHeader h;
    h.PixelOffset = in.U32(10);
    const std::uint32_t infoSize = in.U32(14);
    const bool core = infoSize == 12;
    if (!core && infoSize != 40 && infoSize != 52 && infoSize != 56 && infoSize != 64 &&
        infoSize != 108 && infoSize != 124)
        Invalid(u"Unsupported BMP header");
    in.Need(14, infoSize);
    std::int64_t height;
    int planes;
    if (core) {
        h.Width = in.U16(18);
        height = in.U16(20);
        planes = in.U16(22);
        h.BitCount = in.U16(24);
    } else {
        h.Width = static_cast<std::int32_t>(in.U32(18));
        height = static_cast<std::int32_t>(in.U32(22));
        planes = in.U16(26);
        h.BitCount = in.U16(28);
        h.Compression = in.U32(30);
    }
    if (planes != 1) Invalid();
    h.TopDown = height < 0;
    h.Height = height < 0 ? -height : height;

    std::size_t afterHeader = 14 + infoSize;
    switch (h.Compression) {
    case BI_RGB:
        if (h.BitCount == 16) {
            h.Masks[0] = 0x7C00, h.Masks[1] = 0x03E0, h.Masks[2] = 0x001F;
        } else if (h.BitCount == 32 || h.BitCount == 24) {
            h.Masks[0] = 0xFF0000, h.Masks[1] = 0x00FF00, h.Masks[2] = 0x0000FF;
        } else if (h.BitCount != 1 && h.BitCount != 4 && h.BitCount != 8) {
            Invalid(u"Unsupported BMP bit count");
        }
        break;
    case BI_RLE8:
        if (h.BitCount != 8 || h.TopDown) Invalid();
        break;
    case BI_RLE4:
        if (h.BitCount != 4 || h.TopDown) Invalid();
        break;
    case BI_BITFIELDS:
    case BI_ALPHABITFIELDS: {
        if (h.BitCount != 16 && h.BitCount != 32) Invalid(u"Unsupported BMP bit count");
        const int count = h.Compression == BI_ALPHABITFIELDS ? 4 : 3;
        std::size_t at = 14 + 40;
        if (infoSize == 40) afterHeader += 4 * count; // masks follow the header
        for (int i = 0; i < count; ++i)
            h.Masks[i] = in.U32(at + 4 * i);
        if (count == 3 && infoSize >= 56) h.Masks[3] = in.U32(at + 12);
        break;
    }
    default:
        Invalid(u"Unsupported BMP compression");
    }
    // A v3 header or later carries an alpha mask that BI_RGB files may set too.
    if (h.Compression == BI_RGB && h.BitCount == 32 && infoSize >= 56) h.Masks[3] = in.U32(66);

    if (h.BitCount <= 8) {
        const std::uint32_t used = core ? 0 : in.U32(46);
        const std::uint32_t max = 1u << h.BitCount;
        const std::uint32_t count = used == 0 || used > max ? max : used;
        const std::size_t entry = core ? 3 : 4;
        // A table cut short by the pixel offset keeps the entries that fit.
        std::size_t end = h.PixelOffset > afterHeader ? h.PixelOffset : in.Size();
        h.Palette.assign(max, 0xFF000000u);
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::size_t at = afterHeader + i * entry;
            if (at + entry > end || at + entry > in.Size()) break;
            const std::uint8_t* p = in.At(at);
            h.Palette[i] =
                0xFF000000u | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
        }
    }
    return h;
}

void DecodeRle(const TBytesReader& in, const TBmpHeader& h, TDecodedPicture& out) {
    // Pixels not set by the codes keep palette entry 0 (as a zero-filled
    // bitmap shows them).
    std::vector<std::uint8_t> index(std::size_t(h.Width) * h.Height, 0);
    const bool four = h.Compression == BI_RLE4;
    std::size_t pos = h.PixelOffset;
    std::int64_t x = 0, y = 0; // y counts from the bottom row
    auto put = [&](std::uint32_t value) {
        if (x < h.Width && y < h.Height) index[std::size_t(y) * h.Width + x] = value & 0xFF;
        ++x;
    };
    while (y < h.Height) {
        if (pos + 2 > in.Size()) break; // a file cut short keeps what it has
        const std::uint8_t count = in.U8(pos), value = in.U8(pos + 1);
        pos += 2;
        if (count > 0) { // a run
            for (int i = 0; i < count; ++i)
                put(four ? (i & 1 ? value & 0x0F : value >> 4) : value);
            continue;
        }
        if (value == 0) { // end of line
            x = 0;
            ++y;
        } else if (value == 1) { // end of picture
            break;
        } else if (value == 2) { // delta
            if (pos + 2 > in.Size()) break;
            x += in.U8(pos);
            y += in.U8(pos + 1);
            pos += 2;
        } else { // `value` literal pixels, padded to a 16-bit boundary
            const std::size_t bytes = four ? (value + 1) / 2 : value;
            in.Need(pos, bytes);
            for (int i = 0; i < value; ++i) {
                const std::uint8_t b = in.U8(pos + (four ? i / 2 : i));
                put(four ? (i & 1 ? b & 0x0F : b >> 4) : b);
            }
            pos += bytes + (bytes & 1);
        }
    }
    for (std::int64_t row = 0; row < h.Height; ++row) {
        std::uint32_t* dst = out.Pixels.data() + std::size_t(h.Height - 1 - row) * h.Width;
        const std::uint8_t* src = index.data() + std::size_t(row) * h.Width;
        for (std::int64_t i = 0; i < h.Width; ++i)
            dst[i] = h.Palette[src[i]];
    }
}

void DecodeRows(const TBytesReader& in, const TBmpHeader& h, TDecodedPicture& out) {
    const std::int64_t stride = ((h.Width * h.BitCount + 31) / 32) * 4;
    in.Need(h.PixelOffset,
            static_cast<std::size_t>(stride * (h.Height - 1) + (h.Width * h.BitCount + 7) / 8));
    const TChannel r(h.Masks[0]), g(h.Masks[1]), b(h.Masks[2]), a(h.Masks[3]);
    for (std::int64_t row = 0; row < h.Height; ++row) {
        const std::uint8_t* src = in.At(h.PixelOffset + std::size_t(row * stride));
        const std::int64_t y = h.TopDown ? row : h.Height - 1 - row;
        std::uint32_t* dst = out.Pixels.data() + std::size_t(y) * h.Width;
        for (std::int64_t x = 0; x < h.Width; ++x) {
            std::uint32_t pixel;
            switch (h.BitCount) {
            case 1:
                dst[x] = h.Palette[(src[x / 8] >> (7 - x % 8)) & 1];
                continue;
            case 4:
                dst[x] = h.Palette[(src[x / 2] >> (x & 1 ? 0 : 4)) & 0x0F];
                continue;
            case 8:
                dst[x] = h.Palette[src[x]];
                continue;
            case 16:
                pixel = src[2 * x] | src[2 * x + 1] << 8;
                break;
            case 24:
                pixel = src[3 * x] | src[3 * x + 1] << 8 | std::uint32_t(src[3 * x + 2]) << 16;
                break;
            default:
                pixel = src[4 * x] | src[4 * x + 1] << 8 | std::uint32_t(src[4 * x + 2]) << 16 |
                        std::uint32_t(src[4 * x + 3]) << 24;
                break;
            }
            const std::uint32_t alpha = a.Mask ? a.Get(pixel) : 255;
            dst[x] = alpha << 24 | r.Get(pixel) << 16 | g.Get(pixel) << 8 | b.Get(pixel);
        }
    }
}

} // namespace

bool IsBmpSignature(const std::uint8_t* data, std::size_t size) {
    return size >= 2 && data[0] == 'B' && data[1] == 'M';
}

TDecodedPicture DecodeBmp(const std::uint8_t* data, std::size_t size, std::int64_t maxPixels) {
    if (!IsBmpSignature(data, size)) throw EInvalidGraphic(u"Invalid BMP signature");
    const TBytesReader in(data, size);
    const TBmpHeader h = ReadHeader(in);
    CheckPictureSize(h.Width, h.Height, maxPixels);
    TDecodedPicture out;
    out.Width = static_cast<int>(h.Width);
    out.Height = static_cast<int>(h.Height);
    out.Pixels.assign(std::size_t(h.Width) * h.Height, 0xFF000000u);
    if (h.Compression == BI_RLE8 || h.Compression == BI_RLE4)
        DecodeRle(in, h, out);
    else
        DecodeRows(in, h, out);
    return out;
}
