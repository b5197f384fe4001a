// The picture readers against ImageMagick: `convert` builds fixtures of every
// PNG colour type and bit depth (tRNS colour keys, palettes with binary and
// partial alpha), JPEG and BMP files of several layouts, and
// `convert f rgba:-` gives their reference pixels.
#include "RtlBmpReader.h"
#include "RtlFileStream.h"
#include "RtlJpegReader.h"
#include "RtlPicture.h"
#include "RtlPngReader.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

using testing_support::ReadFileBytes;
using testing_support::RunCommand;
using testing_support::TempDir;

namespace {

// A 37 x 23 picture where every pixel differs, in 16 bits per channel, and the
// same with an alpha ramp that takes every value class (0, partial, 255).
const char* kColours = "-size 37x23 xc:black -channel R -fx 'i/w' -channel G -fx 'j/h' "
                       "-channel B -fx '((i+j)%7)/6' +channel";
const char* kAlpha = "-alpha set -channel A -fx '((i*7+j*3)%11)/10' +channel";
// Few colours with a few alpha levels: written as a palette with partial tRNS.
const char* kFewColours = "-size 37x23 xc:black -channel R -fx '(i%4)/3' -channel G -fx '(j%3)/2' "
                          "-channel B -fx 0.5 +channel -alpha set -channel A -fx '((i+j)%5)/4' "
                          "+channel -depth 8";
// The colours with one rectangle made transparent in one colour (#123456),
// which no opaque pixel has: the shape of a tRNS colour key.
const char* kKeyed = "\\( -size 37x23 xc:white -fill black -draw 'rectangle 5,5 12,9' \\) "
                     "-alpha off -compose CopyOpacity -composite -background '#123456' "
                     "-alpha background";

class PictureReader : public ::testing::Test {
protected:
    // Runs `convert <args> <file>` in the temporary folder.
    std::string Make(const std::string& args, const std::string& file) {
        int status = 0;
        RunCommand("cd '" + dir.Path() + "' && convert " + args + " '" + file + "' 2>&1", &status);
        EXPECT_EQ(status, 0) << "convert " << args << " " << file;
        const auto colon = file.find(':'); // "PNG8:name" writes "name"
        return dir.File(colon == std::string::npos ? file : file.substr(colon + 1));
    }

    // ImageMagick's 8-bit RGBA of the file, as 0xAARRGGBB values.
    std::vector<std::uint32_t> Reference(const std::string& path, int& w, int& h) {
        int status = 0;
        const std::string size = RunCommand("identify -format '%w %h' '" + path + "'", &status);
        EXPECT_EQ(status, 0);
        w = h = 0;
        std::sscanf(size.c_str(), "%d %d", &w, &h);
        const std::string raw = dir.File("ref.rgba");
        RunCommand("convert '" + path + "' -depth 8 'rgba:" + raw + "'", &status);
        EXPECT_EQ(status, 0);
        const std::string bytes = ReadFileBytes(raw);
        EXPECT_EQ(bytes.size(), std::size_t(w) * h * 4);
        std::vector<std::uint32_t> out(bytes.size() / 4);
        for (std::size_t i = 0; i < out.size(); ++i) {
            const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data() + 4 * i);
            out[i] = std::uint32_t(p[3]) << 24 | std::uint32_t(p[0]) << 16 |
                     std::uint32_t(p[1]) << 8 | p[2];
        }
        return out;
    }

    // Compares decoded pixels with the reference; colour is only compared
    // where the pixel is not fully transparent (IM keeps the colour under
    // alpha 0, libpng too, but palettes may differ there). `tolerance` per
    // channel (JPEG decoders differ in their IDCT rounding).
    void ExpectSame(const TDecodedPicture& got, const std::string& path, int tolerance = 0) {
        int w = 0, h = 0;
        const auto ref = Reference(path, w, h);
        ASSERT_EQ(got.Width, w) << path;
        ASSERT_EQ(got.Height, h) << path;
        ASSERT_EQ(got.Pixels.size(), ref.size());
        int bad = 0;
        for (std::size_t i = 0; i < ref.size() && bad < 5; ++i) {
            const std::uint32_t a = got.Pixels[i], b = ref[i];
            bool same = true;
            for (int shift = 0; shift < 32; shift += 8) {
                const int da = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
                if (shift < 24 && (b >> 24) == 0) continue;
                same = same && std::abs(da) <= tolerance;
            }
            if (!same) {
                ++bad;
                ADD_FAILURE() << path << " pixel " << i % w << "," << i / w << ": got " << std::hex
                              << a << ", ImageMagick " << b;
            }
        }
    }

    TPngPicture Png(const std::string& path) {
        const std::string bytes = ReadFileBytes(path);
        return DecodePng(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    }

    TempDir dir;
};

struct TPngCase {
    const char* Name;
    std::string Args;
    TPngColorType ColorType;
    int BitDepth;
    TPngTransparencyMode Mode;
};

} // namespace

TEST_F(PictureReader, PngOfEveryColourTypeAndDepthMatchesImageMagick) {
    const std::string c = kColours, a = std::string(kColours) + " " + kAlpha;
    const std::string k = std::string(kColours) + " " + kKeyed;
    const std::vector<TPngCase> cases = {
        {"gray1.png",
         c + " -colorspace gray -threshold 50% -define png:bit-depth=1 "
             "-define png:color-type=0",
         pctGrayscale, 1, ptmNone},
        {"gray2.png",
         c + " -colorspace gray -depth 2 -define png:bit-depth=2 "
             "-define png:color-type=0",
         pctGrayscale, 2, ptmNone},
        {"gray4.png",
         c + " -colorspace gray -depth 4 -define png:bit-depth=4 "
             "-define png:color-type=0",
         pctGrayscale, 4, ptmNone},
        {"gray8.png", c + " -colorspace gray -depth 8 -define png:color-type=0", pctGrayscale, 8,
         ptmNone},
        {"gray16.png", c + " -colorspace gray -depth 16 -define png:color-type=0", pctGrayscale, 16,
         ptmNone},
        {"rgb8.png", c + " -depth 8 -define png:color-type=2", pctRGB, 8, ptmNone},
        {"rgb16.png", c + " -depth 16 -define png:color-type=2", pctRGB, 16, ptmNone},
        {"graya8.png", a + " -colorspace gray -depth 8 -define png:color-type=4", pctGrayscaleAlpha,
         8, ptmPartial},
        {"graya16.png", a + " -colorspace gray -depth 16 -define png:color-type=4",
         pctGrayscaleAlpha, 16, ptmPartial},
        {"rgba8.png", a + " -depth 8 -define png:color-type=6", pctRGBAlpha, 8, ptmPartial},
        {"rgba16.png", a + " -depth 16 -define png:color-type=6", pctRGBAlpha, 16, ptmPartial},
        {"key_rgb8.png", k + " -depth 8 -define png:color-type=2", pctRGB, 8, ptmBit},
        {"key_rgb16.png", k + " -depth 16 -define png:color-type=2", pctRGB, 16, ptmBit},
        {"pal.png", c + " -depth 8 -colors 50 -define png:color-type=3", pctPalette, 8, ptmNone},
        {"pal_bit.png", std::string(kFewColours) + " -channel A -threshold 50% +channel PNG8:",
         pctPalette, 8, ptmBit},
        {"pal_partial.png", kFewColours, pctPalette, 8, ptmPartial},
    };
    for (const TPngCase& t : cases) {
        SCOPED_TRACE(t.Name);
        std::string file = t.Name;
        std::string args = t.Args;
        // "PNG8:" belongs in front of the output name.
        if (args.size() > 5 && args.compare(args.size() - 5, 5, "PNG8:") == 0) {
            args.resize(args.size() - 5);
            file = std::string("PNG8:") + t.Name;
        }
        Make(args, file);
        const std::string path = dir.File(t.Name);
        const TPngPicture png = Png(path);
        EXPECT_EQ(png.ColorType, t.ColorType);
        EXPECT_EQ(png.BitDepth, t.BitDepth);
        EXPECT_EQ(png.TransparencyMode, t.Mode);
        // 16-bit samples: libpng and ImageMagick both round to 8 bits, from
        // slightly different arithmetic; they differ by at most one step.
        ExpectSame(png.Picture, path, t.BitDepth == 16 ? 1 : 0);
    }
}

// ImageMagick writes no grey picture with a tRNS colour key, so these two are
// written by a few lines of Python (zlib, struct); ImageMagick still decodes
// them for the reference.
TEST_F(PictureReader, GreyColourKeysAtEightAndTwoBits) {
    const char* writer = R"PY(
import struct, sys, zlib
depth, key, out = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
w, h = 20, 10
def chunk(t, b):
    return struct.pack(">I", len(b)) + t + b + struct.pack(">I", zlib.crc32(t + b) & 0xFFFFFFFF)
raw = b""
for y in range(h):
    vals = [((x * 13 + y * 7) % 256) if depth == 8 else ((x + y) % 4) for x in range(w)]
    if depth == 2:
        packed = bytearray((w + 3) // 4)
        for x, v in enumerate(vals):
            packed[x // 4] |= v << (6 - 2 * (x % 4))
        vals = packed
    raw += b"\0" + bytes(vals)
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, depth, 0, 0, 0, 0))
png += chunk(b"tRNS", struct.pack(">H", key)) + chunk(b"IDAT", zlib.compress(raw))
open(out, "wb").write(png + chunk(b"IEND", b""))
)PY";
    testing_support::WriteFileBytes(dir.File("w.py"), writer);
    struct {
        int Depth, Key;
        std::uint32_t Colour;
    } const cases[] = {{8, 39, 0xFF272727u}, {2, 1, 0xFF555555u}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Depth);
        const std::string path = dir.File("grey" + std::to_string(c.Depth) + ".png");
        int status = 0;
        RunCommand("python3 '" + dir.File("w.py") + "' " + std::to_string(c.Depth) + " " +
                       std::to_string(c.Key) + " '" + path + "'",
                   &status);
        ASSERT_EQ(status, 0);
        const TPngPicture png = Png(path);
        EXPECT_EQ(png.ColorType, pctGrayscale);
        EXPECT_EQ(png.BitDepth, c.Depth);
        EXPECT_EQ(png.TransparencyMode, ptmBit);
        EXPECT_EQ(png.TransparentColor, c.Colour);
        ExpectSame(png.Picture, path);
        int clear = 0;
        for (const std::uint32_t p : png.Picture.Pixels)
            clear += (p >> 24) == 0;
        EXPECT_GT(clear, 0);
    }
}

TEST_F(PictureReader, ColourKeyIsReportedAsAnOpaqueEightBitColour) {
    const std::string k = std::string(kColours) + " " + kKeyed;
    const TPngPicture rgb8 = Png(Make(k + " -depth 8 -define png:color-type=2", "k8.png"));
    ASSERT_EQ(rgb8.TransparencyMode, ptmBit);
    EXPECT_EQ(rgb8.TransparentColor, 0xFF123456u);
    // Exactly the keyed rectangle (8 x 5 pixels) is transparent.
    int clear = 0;
    for (const std::uint32_t p : rgb8.Picture.Pixels)
        clear += (p >> 24) == 0;
    EXPECT_EQ(clear, 8 * 5);
    const TPngPicture rgb16 = Png(Make(k + " -depth 16 -define png:color-type=2", "k16.png"));
    EXPECT_EQ(rgb16.TransparentColor, 0xFF123456u);
    // A palette's key is the colour of its first fully transparent entry.
    const TPngPicture pal =
        Png(Make(std::string(kFewColours) + " -channel A -threshold 50% +channel", "PNG8:pb.png"));
    ASSERT_EQ(pal.TransparencyMode, ptmBit);
    EXPECT_EQ(pal.TransparentColor >> 24, 0xFFu);
}

TEST_F(PictureReader, InterlacedPngMatches) {
    const std::string path =
        Make(std::string(kColours) + " " + kAlpha + " -depth 8 -interlace PNG", "adam7.png");
    ExpectSame(Png(path).Picture, path);
}

TEST_F(PictureReader, JpegOfGreyAndColourMatchesImageMagickClosely) {
    for (const char* args :
         {"-depth 8 -quality 90", "-colorspace gray -depth 8 -quality 90",
          "-depth 8 -quality 75 -interlace JPEG", "-depth 8 -sampling-factor 2x2 -quality 85"}) {
        SCOPED_TRACE(args);
        const std::string path = Make(std::string(kColours) + " " + args, "p.jpg");
        const TDecodedPicture pic = LoadPictureFile(Utf8ToString(path));
        // Both decode with libjpeg; allow for a different IDCT or upsampling.
        ExpectSame(pic, path, 3);
        for (const std::uint32_t p : pic.Pixels)
            ASSERT_EQ(p >> 24, 0xFFu);
    }
}

TEST_F(PictureReader, CmykJpegDecodesToOpaqueColour) {
    const std::string path =
        Make("-size 16x8 xc:'#336699' -colorspace CMYK -depth 8 -quality 95", "cmyk.jpg");
    const TDecodedPicture pic = LoadPictureFile(Utf8ToString(path));
    ASSERT_EQ(pic.Width, 16);
    const std::uint32_t p = pic.Pixels[0];
    EXPECT_EQ(p >> 24, 0xFFu);
    // Close to the colour it was made from.
    EXPECT_NEAR(int((p >> 16) & 0xFF), 0x33, 12);
    EXPECT_NEAR(int((p >> 8) & 0xFF), 0x66, 12);
    EXPECT_NEAR(int(p & 0xFF), 0x99, 12);
}

TEST_F(PictureReader, BmpOfEveryLayoutMatchesImageMagick) {
    const std::string c = std::string(kColours) + " -depth 8";
    const std::string few = std::string(kFewColours) + " -alpha off";
    struct TCase {
        std::string Args, Out;
        int Tolerance;
    };
    const std::vector<TCase> cases = {
        {c, "BMP3:rgb24.bmp", 0},
        {c + " -type palette -colors 200", "BMP3:pal8.bmp", 0},
        {few + " -colors 16", "BMP3:pal4.bmp", 0},
        {c + " -colorspace gray -threshold 50% -type bilevel", "BMP3:mono1.bmp", 0},
        {c + " -define bmp:subtype=RGB565", "BMP:rgb565.bmp", 0},
        {c + " -define bmp:subtype=RGB555", "BMP:rgb555.bmp", 0},
        {c + " " + kAlpha, "BMP:argb32.bmp", 0},
        {c + " -type palette -colors 100 -compress RLE", "BMP3:rle8.bmp", 0},
        {c, "BMP2:core24.bmp", 0},
    };
    for (const TCase& t : cases) {
        SCOPED_TRACE(t.Out);
        Make(t.Args, t.Out);
        const std::string path = dir.File(t.Out.substr(t.Out.find(':') + 1));
        const TDecodedPicture pic = LoadPictureFile(Utf8ToString(path));
        ExpectSame(pic, path, t.Tolerance);
    }
}

TEST_F(PictureReader, LoadersChooseByExtensionAndBySignature) {
    const std::string png = Make(std::string(kColours) + " -depth 8", "a.png");
    EXPECT_EQ(PictureFormatOfFileName(u"x/A.PNG"), TPictureFormat::pfPng);
    EXPECT_EQ(PictureFormatOfFileName(u"b.JPEG"), TPictureFormat::pfJpeg);
    EXPECT_EQ(PictureFormatOfFileName(u"c.dib"), TPictureFormat::pfBmp);
    EXPECT_EQ(PictureFormatOfFileName(u"d.gif"), TPictureFormat::pfUnknown);
    // A PNG named .bmp is refused by the BMP reader: the name chooses.
    const std::string renamed = dir.File("a.bmp");
    testing_support::WriteFileBytes(renamed, ReadFileBytes(png));
    EXPECT_THROW(LoadPictureFile(Utf8ToString(renamed)), EInvalidGraphic);
    try {
        LoadPictureFile(u"picture.tga");
        FAIL();
    } catch (const EInvalidGraphic& e) {
        EXPECT_EQ(e.Message(), u"Unknown picture file extension (.tga)");
    }
    // A stream is recognised by its first bytes.
    TBytesStream stream(LoadFileBytes(Utf8ToString(png)));
    const TDecodedPicture pic = ReadPicture(stream);
    EXPECT_EQ(pic.Width, 37);
    TBytesStream junk(TBytes{'G', 'I', 'F', '8', '9', 'a'});
    EXPECT_THROW(ReadPicture(junk), EInvalidGraphic);
}

TEST_F(PictureReader, TruncatedAndOversizedInputIsRefused) {
    for (const char* name : {"t.png", "t.jpg", "t.bmp"}) {
        SCOPED_TRACE(name);
        const std::string path = Make(std::string(kColours) + " -depth 8", name);
        const std::string bytes = ReadFileBytes(path);
        const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
        const TPictureFormat format = PictureFormatOfFileName(Utf8ToString(name));
        // Whole: decodes. Cut at every length up to the first 300 bytes and at
        // a few later ones: refused or decoded, never read past the end (the
        // sanitizer build checks that).
        EXPECT_NO_THROW(DecodePicture(format, data, bytes.size()));
        for (std::size_t n = 0; n < bytes.size(); n += (n < 300 ? 1 : 97)) {
            const std::vector<std::uint8_t> cut(data, data + n);
            try {
                DecodePicture(format, cut.data(), cut.size());
            } catch (const EInvalidGraphic&) {
            }
        }
        // A picture larger than the limit is refused before its pixels exist.
        EXPECT_THROW(DecodePicture(format, data, bytes.size(), 37 * 23 - 1), EInvalidGraphic);
    }
}

// A chunk length larger than the file is refused before libpng would
// allocate a buffer of that size (the fuzz target once found a 1.9 GB ask).
TEST_F(PictureReader, PngChunkLongerThanTheFileIsRefused) {
    const std::string path = Make(std::string(kColours) + " -depth 8", "c.png");
    std::string bytes = ReadFileBytes(path);
    // The chunk after IHDR (8 + 25 bytes in) claims 0x74000025 bytes.
    const std::size_t at = 8 + 25;
    bytes[at] = 0x74, bytes[at + 1] = 0, bytes[at + 2] = 0, bytes[at + 3] = 0x25;
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    EXPECT_THROW(DecodePng(data, bytes.size()), EInvalidGraphic);
}

TEST_F(PictureReader, BmpHeadersThatDoNotAddUpAreRefused) {
    const std::string path = Make(std::string(kColours) + " -depth 8", "BMP3:h.bmp");
    std::string good = ReadFileBytes(path);
    auto decode = [](std::string b) {
        return DecodeBmp(reinterpret_cast<const std::uint8_t*>(b.data()), b.size());
    };
    EXPECT_NO_THROW(decode(good));
    auto patch = [&](std::size_t at, std::uint32_t v, int size = 4) {
        std::string b = good;
        for (int i = 0; i < size; ++i)
            b[at + i] = static_cast<char>(v >> (8 * i));
        return b;
    };
    EXPECT_THROW(decode(patch(14, 20)), EInvalidGraphic);          // unknown header size
    EXPECT_THROW(decode(patch(26, 2, 2)), EInvalidGraphic);        // 2 planes
    EXPECT_THROW(decode(patch(28, 7, 2)), EInvalidGraphic);        // 7 bits per pixel
    EXPECT_THROW(decode(patch(30, 9)), EInvalidGraphic);           // unknown compression
    EXPECT_THROW(decode(patch(18, 0)), EInvalidGraphic);           // no width
    EXPECT_THROW(decode(patch(18, 0x40000)), EInvalidGraphic);     // rows past the end
    EXPECT_THROW(decode(patch(10, 0xFFFFFF00u)), EInvalidGraphic); // pixels past the end
}
