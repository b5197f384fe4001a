// PNG through libpng. libpng reports errors by jumping back to the setjmp in
// Decode(); nothing with a destructor lives in that function's frame, so the
// jump skips no clean-up. The pixel rows belong to the caller's result.
#include "RtlPngReader.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <limits>

namespace {

struct TMemorySource {
    const std::uint8_t* Data;
    std::size_t Size;
    std::size_t Position;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t count) {
    auto* src = static_cast<TMemorySource*>(png_get_io_ptr(png));
    if (count > src->Size - src->Position) png_error(png, "Unexpected end of PNG data");
    std::memcpy(out, src->Data + src->Position, count);
    src->Position += count;
}

void IgnoreWarning(png_structp, png_const_charp) {}
// libpng's own handler prints; this one only jumps back to Decode().
[[noreturn]] void JumpOnError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

// A sample of `depth` bits scaled to 8 bits the way the decoder scales the
// pixels (expansion of low bit depths, rounding of 16-bit samples).
std::uint32_t ScaleSample(std::uint32_t value, int depth) {
    if (depth == 16) return (value * 255 + 32767) / 65535;
    if (depth == 8) return value & 0xFF;
    const std::uint32_t max = (1u << depth) - 1;
    return (value & max) * 255 / max;
}

// What the decoder fills in; Decode() gives it back only when it succeeds.
struct TPngState {
    TMemorySource Source;
    std::int64_t MaxPixels;
    TPngPicture* Out;
    const char* Error;
};

// Reads the header, checks the size, sets the transformations to 8-bit BGRA
// and reads every row into Out. False (with Error set) on failure.
bool Decode(TPngState& s) {
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, JumpOnError, IgnoreWarning);
    if (!png) {
        s.Error = "Out of memory";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        s.Error = "Out of memory";
        return false;
    }
    // Rows are filled through these pointers; allocated with libpng's own
    // allocator so a jump out of the decoder frees them with the structs.
    png_bytepp volatile rows = nullptr;
    if (setjmp(png_jmpbuf(png))) {
        if (rows) png_free(png, rows);
        png_destroy_read_struct(&png, &info, nullptr);
        if (!s.Error) s.Error = "Invalid PNG data";
        return false;
    }
    png_set_read_fn(png, &s.Source, ReadFromMemory);
    png_set_user_limits(png, 0x7FFFFFFF, 0x7FFFFFFF);
    // Compressed text and profiles may not expand without bound either.
    png_set_chunk_malloc_max(png, s.Source.Size + 8 * 1024 * 1024);
    png_set_crc_action(png, PNG_CRC_DEFAULT, PNG_CRC_DEFAULT);
    png_read_info(png, info);

    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    if (std::int64_t(width) * std::int64_t(height) > s.MaxPixels) {
        s.Error = "Picture too large";
        png_error(png, "too large");
    }
    const int colorType = png_get_color_type(png, info);
    const int bitDepth = png_get_bit_depth(png, info);
    TPngPicture& out = *s.Out;
    out.ColorType = static_cast<TPngColorType>(colorType);
    out.BitDepth = bitDepth;
    out.TransparencyMode = ptmNone;
    out.TransparentColor = 0;

    if (colorType & PNG_COLOR_MASK_ALPHA) {
        out.TransparencyMode = ptmPartial;
    } else if (png_get_valid(png, info, PNG_INFO_tRNS)) {
        png_bytep alpha = nullptr;
        int count = 0;
        png_color_16p key = nullptr;
        png_get_tRNS(png, info, &alpha, &count, &key);
        if (colorType == PNG_COLOR_TYPE_PALETTE) {
            png_colorp palette = nullptr;
            int entries = 0;
            png_get_PLTE(png, info, &palette, &entries);
            int firstClear = -1;
            bool partial = false;
            for (int i = 0; i < count && alpha; ++i) {
                if (alpha[i] != 0 && alpha[i] != 255) partial = true;
                if (alpha[i] == 0 && firstClear < 0) firstClear = i;
            }
            if (partial) {
                out.TransparencyMode = ptmPartial;
            } else if (firstClear >= 0 && firstClear < entries) {
                out.TransparencyMode = ptmBit;
                const png_color c = palette[firstClear];
                out.TransparentColor =
                    0xFF000000u | std::uint32_t(c.red) << 16 | std::uint32_t(c.green) << 8 | c.blue;
            }
        } else if (key) {
            out.TransparencyMode = ptmBit;
            std::uint32_t r, g, b;
            if (colorType == PNG_COLOR_TYPE_GRAY) {
                r = g = b = ScaleSample(key->gray, bitDepth);
            } else {
                r = ScaleSample(key->red, bitDepth);
                g = ScaleSample(key->green, bitDepth);
                b = ScaleSample(key->blue, bitDepth);
            }
            out.TransparentColor = 0xFF000000u | r << 16 | g << 8 | b;
        }
    }

    // Everything to 8-bit B, G, R, A bytes: the little-endian 0xAARRGGBB.
    png_set_expand(png); // palette to RGB, grey below 8 bits to 8, tRNS to alpha
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_bgr(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != std::size_t(width) * 4) {
        s.Error = "Unsupported PNG layout";
        png_error(png, "layout");
    }

    out.Picture.Width = static_cast<int>(width);
    out.Picture.Height = static_cast<int>(height);
    out.Picture.Pixels.assign(std::size_t(width) * height, 0);
    rows = static_cast<png_bytepp>(png_malloc(png, sizeof(png_bytep) * height));
    for (png_uint_32 y = 0; y < height; ++y)
        rows[y] = reinterpret_cast<png_bytep>(out.Picture.Pixels.data() + std::size_t(y) * width);
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    png_free(png, rows);
    rows = nullptr;
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// Every chunk up to IEND must fit in the data: libpng allocates a chunk's
// buffer from its length field before it reads the data, so one forged
// length could otherwise ask for gigabytes.
bool ChunksFit(const std::uint8_t* data, std::size_t size) {
    std::size_t pos = 8;
    while (pos + 12 <= size) {
        const std::uint32_t length = std::uint32_t(data[pos]) << 24 |
                                     std::uint32_t(data[pos + 1]) << 16 |
                                     std::uint32_t(data[pos + 2]) << 8 | data[pos + 3];
        if (length > size - pos - 12) return false;
        if (std::memcmp(data + pos + 4, "IEND", 4) == 0) return true;
        pos += 12 + std::size_t(length);
    }
    return false;
}

} // namespace

bool IsPngSignature(const std::uint8_t* data, std::size_t size) {
    return size >= 8 && png_sig_cmp(data, 0, 8) == 0;
}

TPngPicture DecodePng(const std::uint8_t* data, std::size_t size, std::int64_t maxPixels) {
    if (!IsPngSignature(data, size)) throw EInvalidGraphic(u"Invalid PNG signature");
    if (!ChunksFit(data, size)) throw EInvalidGraphic(u"Invalid PNG data");
    TPngPicture out;
    TPngState state{{data, size, 0}, maxPixels, &out, nullptr};
    if (!Decode(state)) throw EInvalidGraphic(Utf8ToString(state.Error));
    return out;
}
