// JPEG through libjpeg. Errors come back by a jump to the setjmp in Decode();
// nothing with a destructor lives in that frame. Warnings about damaged data
// are ignored: libjpeg fills what it could not decode, as viewers show it.
#include "RtlJpegReader.h"

#include <cstdio> // jpeglib.h needs FILE and size_t
#include <jpeglib.h>

#include <csetjmp>

namespace {

struct TJpegError {
    jpeg_error_mgr Manager;
    std::jmp_buf Jump;
};

[[noreturn]] void ErrorExit(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<TJpegError*>(cinfo->err)->Jump, 1);
}
void OutputNothing(j_common_ptr) {}

struct TJpegState {
    const std::uint8_t* Data;
    std::size_t Size;
    std::int64_t MaxPixels;
    TDecodedPicture* Out;
    const char* Error;
};

std::uint32_t Pack(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return 0xFF000000u | r << 16 | g << 8 | b;
}

bool Decode(TJpegState& s) {
    jpeg_decompress_struct cinfo;
    TJpegError err;
    cinfo.err = jpeg_std_error(&err.Manager);
    err.Manager.error_exit = ErrorExit;
    err.Manager.output_message = OutputNothing;
    if (setjmp(err.Jump)) {
        jpeg_destroy_decompress(&cinfo);
        if (!s.Error) s.Error = "Invalid JPEG data";
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, s.Data, static_cast<unsigned long>(s.Size));
    jpeg_read_header(&cinfo, TRUE);
    if (cinfo.image_width == 0 || cinfo.image_height == 0 ||
        std::int64_t(cinfo.image_width) * cinfo.image_height > s.MaxPixels) {
        s.Error = "Picture too large";
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    // libjpeg's working memory follows the picture size; bound it as well.
    cinfo.mem->max_memory_to_use = 512L * 1024 * 1024;
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_start_decompress(&cinfo);
    const unsigned width = cinfo.output_width;
    const unsigned height = cinfo.output_height;
    const int components = cinfo.output_components;
    if (components != (cmyk ? 4 : 3)) {
        s.Error = "Unsupported JPEG colour layout";
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    TDecodedPicture& out = *s.Out;
    out.Width = static_cast<int>(width);
    out.Height = static_cast<int>(height);
    out.Pixels.assign(std::size_t(width) * height, 0xFF000000u);
    // One scan line of samples, from libjpeg's pool (freed with it).
    JSAMPARRAY line = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo),
                                                 JPOOL_IMAGE, width * components, 1);
    // Adobe writes CMYK inverted; the marker says so.
    const bool inverted = cinfo.saw_Adobe_marker;
    while (cinfo.output_scanline < height) {
        const unsigned y = cinfo.output_scanline;
        if (jpeg_read_scanlines(&cinfo, line, 1) != 1) break;
        std::uint32_t* dst = out.Pixels.data() + std::size_t(y) * width;
        const JSAMPLE* p = line[0];
        for (unsigned x = 0; x < width; ++x, p += components) {
            if (!cmyk) {
                dst[x] = Pack(p[0], p[1], p[2]);
                continue;
            }
            std::uint32_t c = p[0], m = p[1], yy = p[2], k = p[3];
            if (!inverted) {
                c = 255 - c;
                m = 255 - m;
                yy = 255 - yy;
                k = 255 - k;
            }
            // Stored inverted: each value is 255 - ink, so colour = value * (1 - K ink).
            dst[x] = Pack((c * k + 127) / 255, (m * k + 127) / 255, (yy * k + 127) / 255);
        }
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

} // namespace

bool IsJpegSignature(const std::uint8_t* data, std::size_t size) {
    return size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

TDecodedPicture DecodeJpeg(const std::uint8_t* data, std::size_t size, std::int64_t maxPixels) {
    if (!IsJpegSignature(data, size)) throw EInvalidGraphic(u"Invalid JPEG signature");
    TDecodedPicture out;
    TJpegState state{data, size, maxPixels, &out, nullptr};
    if (!Decode(state)) throw EInvalidGraphic(Utf8ToString(state.Error));
    return out;
}
