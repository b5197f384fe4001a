// Resampled reads and TransformBitmap; integer translations against pixman.
#include "BitmapTestSupport.h"
#include "GR32_Blend_zu.h"
#include "GR32_Rasterizers_zu.h"
#include "GR32_Resamplers_zu.h"
#include "GR32_Transforms_zu.h"

#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string_view>
#include <vector>

namespace {

// Full 32-bit random values vary alpha as well as colour. The shared generator advances, so
// successive bitmaps differ.
void FillRandom(TCustomBitmap32& bmp, std::mt19937& rng) {
    for (int y = 0; y < bmp.Height(); ++y)
        for (int x = 0; x < bmp.Width(); ++x)
            bmp.SetPixel(x, y, rng());
}

TEST(TransformBitmap, CutsAFrameOutOfAStripExactly) {
    TCustomBitmap32 strip, frame;
    strip.SetSize(40, 6);
    FillNumbered(strip);
    frame.SetSize(10, 6);
    FillAll(frame, 0x11223344);
    TAffineTransformation t;
    // A fresh TAffineTransformation has no source rect, so TransformBitmap must leave the frame
    // untouched.
    TransformBitmap(frame, strip, t); // SrcRect never set: nothing drawn
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 10; ++x)
            ASSERT_EQ(frame.GetPixel(x, y), 0x11223344u);

    // Source rect {20,0,30,6} moved by -20 maps strip column x+20 to frame column x, one to one
    // with the default resampler.
    t.SetSrcRect(TFloatRect{20, 0, 30, 6});
    t.Translate(-20, 0);
    AreaLog log;
    frame.OnAreaChanged = log.Handler();
    TransformBitmap(frame, strip, t);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 10; ++x)
            ASSERT_EQ(frame.GetPixel(x, y), strip.GetPixel(x + 20, y)) << x << "," << y;
    ASSERT_FALSE(log.Entries.empty());
    // The last change report must cover the whole 10 x 6 frame.
    EXPECT_TRUE(SameRect(log.Entries.back().Area, TRect{0, 0, 10, 6}));
}

// pixman reads the source at the reverse-mapped pixel centre with its
// nearest filter; an integer translation must give the same pixels.
TEST(TransformBitmap, IntegerTranslationsMatchPixmanNearest) {
    // Seed 3 keeps the pixels reproducible. dx takes -6, -1, 4, 9 and dy takes -5, -2, 1, 4, 7,
    // covering shifts partly off every edge.
    std::mt19937 rng(3);
    const int sw = 16, sh = 12, dw = 21, dh = 17;
    for (int dy = -5; dy <= 7; dy += 3)
        for (int dx = -6; dx <= 9; dx += 5) {
            TCustomBitmap32 src, dst;
            src.SetSize(sw, sh);
            FillRandom(src, rng);
            dst.SetSize(dw, dh);
            FillAll(dst, 0xDEADBEEF);
            TAffineTransformation t;
            t.SetSrcRect(TFloatRect{0, 0, float(sw), float(sh)});
            t.Translate(float(dx), float(dy));
            TransformBitmap(dst, src, t);

            std::vector<std::uint32_t> expect(std::size_t(dw * dh), 0);
            // pixman wraps the bitmap's own pixel memory as a8r8g8b8 rows of sw*4 bytes, and the
            // destination image wraps expect the same way.
            pixman_image_t* ps =
                pixman_image_create_bits(PIXMAN_a8r8g8b8, sw, sh, src.Bits(), sw * 4);
            pixman_image_t* pd =
                pixman_image_create_bits(PIXMAN_a8r8g8b8, dw, dh, expect.data(), dw * 4);
            pixman_transform_t m;
            // pixman's transform maps destination to source, so the inverse shift -dx,-dy
            // reproduces t.Translate(dx,dy).
            pixman_transform_init_translate(&m, pixman_int_to_fixed(-dx), pixman_int_to_fixed(-dy));
            pixman_image_set_transform(ps, &m);
            pixman_image_set_filter(ps, PIXMAN_FILTER_NEAREST, nullptr, 0);
            // PIXMAN_OP_SRC replaces destination pixels without blending, matching the source's
            // default opaque draw mode.
            pixman_image_composite32(PIXMAN_OP_SRC, ps, nullptr, pd, 0, 0, 0, 0, 0, 0, dw, dh);
            pixman_image_unref(ps);
            pixman_image_unref(pd);

            for (int y = 0; y < dh; ++y)
                for (int x = 0; x < dw; ++x) {
                    // Only pixels whose reverse-mapped position lies in the source are compared
                    // with pixman; all others must keep the fill colour.
                    const bool inside = x - dx >= 0 && x - dx < sw && y - dy >= 0 && y - dy < sh;
                    ASSERT_EQ(dst.GetPixel(x, y), inside ? expect[y * dw + x] : 0xDEADBEEFu)
                        << dx << "," << dy << " at " << x << "," << y;
                }
        }
}

TEST(TransformBitmap, ScalingByTwoRepeatsEachPixelAndBlendsBySourceMode) {
    TCustomBitmap32 src, dst;
    src.SetSize(2, 2);
    FillNumbered(src);
    dst.SetSize(4, 4);
    FillAll(dst, 0xFF000000);
    TAffineTransformation t;
    t.SetSrcRect(TFloatRect{0, 0, 2, 2});
    t.Scale(2);
    TransformBitmap(dst, src, t);
    // With scale 2 each source pixel covers a 2x2 block: dst(3,1) reads src(1,0).
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(dst.GetPixel(x, y), src.GetPixel(x / 2, y / 2)) << x << "," << y;

    FillAll(src, 0x80FFFFFF);
    src.SetDrawMode(dmBlend);
    FillAll(dst, 0xFF000000);
    // The same transform with the source in dmBlend must blend each pixel once over black, as
    // BlendColorScaledInto does with full weight.
    TransformBitmap(dst, src, t);
    TColor32 expect = 0xFF000000;
    BlendColorScaledInto(0x80FFFFFF, expect, 255);
    FinishBlending();
    EXPECT_EQ(dst.GetPixel(3, 3), expect);
}

// Rows of an affine mapping are sampled by stepping; every pixel must still
// be what the per-pixel read gives.
TEST(TransformBitmap, RowSamplingEqualsPerPixelSampling) {
    std::mt19937 rng(9);
    TCustomBitmap32 src, dst;
    src.SetSize(23, 17);
    FillRandom(src, rng);
    src.SetOuterColor(0x5A5A5A5A);
    dst.SetSize(31, 29);
    TAffineTransformation t;
    // The source rect reaches a few pixels past the 23 x 17 source on every side, so the access
    // modes decide the edge pixels.
    t.SetSrcRect(TFloatRect{-3, -2, 26, 20});
    t.Rotate(11, 8, 33);
    t.Scale(1.27f, 0.83f);
    t.Skew(0.1f, 0);
    t.Translate(2.3f, 1.7f);
    for (TPixelAccessMode mode : {pamSafe, pamTransparentEdge, pamWrap}) {
        // The cast to TCustomResampler is what gives access to SetPixelAccessMode here.
        static_cast<TCustomResampler*>(src.Resampler())->SetPixelAccessMode(mode);
        FillAll(dst, 0);
        TransformBitmap(dst, src, t);
        // The reference transformer wraps the same resampler and transform and must be prepared
        // before its samples or bounds are read.
        TTransformer reference(src.Resampler(), &t);
        reference.PrepareSampling();
        TRect r{0, 0, 31, 29};
        // When the sampler reports bounds, only pixels inside their floor/ceil rounding, clamped
        // to the destination, are drawn; the rest stay 0. Without bounds, as with pamWrap, the
        // whole destination is compared.
        if (reference.HasBounds()) {
            const TFloatRect b = reference.GetSampleBounds();
            r = TRect{std::max(0, int(std::floor(b.Left))), std::max(0, int(std::floor(b.Top))),
                      std::min(31, int(std::ceil(b.Right))),
                      std::min(29, int(std::ceil(b.Bottom)))};
        }
        for (int y = 0; y < 29; ++y)
            for (int x = 0; x < 31; ++x) {
                const bool in = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
                ASSERT_EQ(dst.GetPixel(x, y), in ? reference.GetSampleInt(x, y) : 0u)
                    << "mode " << mode << " at " << x << "," << y;
            }
    }
}

TEST(NearestSampling, AccessModesOutsideTheBitmap) {
    TCustomBitmap32 bmp;
    bmp.SetSize(3, 2);
    FillNumbered(bmp);
    bmp.SetOuterColor(0x12345678);
    TNearestResampler& r = static_cast<TNearestResampler&>(*bmp.Resampler());
    r.PrepareSampling();
    // The default pamSafe mode returns the outer colour outside the bitmap.
    EXPECT_EQ(r.GetSampleInt(-1, 0), 0x12345678u); // pamSafe
    // Coordinates are 16.16 fixed point: 0x18000 is x 1.5 and reads column 1, while 0x18000 +
    // 0x7FFF lies one step below 2.0 and reads column 2.
    EXPECT_EQ(r.GetSampleFixed(0x18000, 0x7FFF), bmp.GetPixel(1, 0));
    EXPECT_EQ(r.GetSampleFixed(0x18000 + 0x7FFF, 0), bmp.GetPixel(2, 0));
    r.SetPixelAccessMode(pamTransparentEdge);
    r.PrepareSampling();
    // pamTransparentEdge returns the nearest edge pixel with alpha cleared, even far outside, as
    // at (7,9).
    EXPECT_EQ(r.GetSampleInt(-1, 0), bmp.GetPixel(0, 0) & 0x00FFFFFF);
    EXPECT_EQ(r.GetSampleInt(7, 9), bmp.GetPixel(2, 1) & 0x00FFFFFF);
    EXPECT_EQ(r.GetSampleInt(2, 1), bmp.GetPixel(2, 1));
    const TFloatRect b = r.GetSampleBounds();
    // The bounds reach one pixel beyond the 3 x 2 bitmap, so Left is -1 and Bottom is 3.
    EXPECT_EQ(b.Left, -1);
    EXPECT_EQ(b.Bottom, 3);
    r.SetPixelAccessMode(pamWrap);
    r.PrepareSampling();
    EXPECT_FALSE(r.HasBounds());
    // pamWrap has no bounds, and -0.2 still reads pixel (0,0).
    EXPECT_EQ(r.GetSampleFloat(-0.2f, 0), bmp.GetPixel(0, 0));
}

TEST(LinearSampling, EdgesOfTheSafeAndTransparentEdgeModes) {
    TCustomBitmap32 bmp;
    bmp.SetResamplerClassName(u"TLinearResampler");
    ASSERT_EQ(bmp.ResamplerClassName(), u"TLinearResampler");
    bmp.SetSize(4, 3);
    FillNumbered(bmp);
    bmp.SetOuterColor(0x0BADF00D);
    TLinearResampler& r = static_cast<TLinearResampler&>(*bmp.Resampler());
    r.PrepareSampling();
    // Whole-pixel positions read the pixel; the last column only exactly.
    EXPECT_EQ(r.GetSampleInt(1, 1), bmp.GetPixel(1, 1));
    // Column 3 is read only at exactly 3.0; 256/65536 of a pixel past it, or before column 0, the
    // outer colour is returned.
    EXPECT_EQ(r.GetSampleFixed(3 * 65536, 65536), bmp.GetPixel(3, 1));
    EXPECT_EQ(r.GetSampleFixed(3 * 65536 + 256, 65536), 0x0BADF00Du);
    EXPECT_EQ(r.GetSampleFixed(-256, 65536), 0x0BADF00Du);

    FillAll(bmp, 0xFF40C020);
    r.SetPixelAccessMode(pamTransparentEdge);
    r.PrepareSampling();
    // Two pixels left of the bitmap, or two rows below it, the transparent edge gives 0.
    EXPECT_EQ(r.GetSampleFixed(-2 * 65536, 65536), 0u);
    EXPECT_EQ(r.GetSampleFixed(65536, 5 * 65536), 0u);
    // Half a pixel left of the first column mixes the edge colour with its
    // transparent copy at the gamma weight of half a pixel.
    const TColor32 half = r.GetSampleFixed(-32768, 65536);
    // The expected value mixes the alpha-cleared edge colour with the opaque one at gamma weight
    // GammaTable()[127], then passes it through CombineColor again at weight 255 before
    // FinishBlending.
    TColor32 expect = CombineColor(0x0040C020, 0xFF40C020, GammaTable()[127]);
    expect = CombineColor(expect, expect, 255);
    FinishBlending();
    EXPECT_EQ(half, expect);
    EXPECT_TRUE(AlphaOf(half) == 171 || AlphaOf(half) == 0) << AlphaOf(half);
    // An unregistered resampler class name raises.
    EXPECT_THROW(bmp.SetResamplerClassName(u"TNoSuchResampler"), Exception);
}

// The transformer steps along a row of an affine mapping; every resampler
// must give the pixels of one reverse mapping per pixel.
TEST(Transformer, RowsMatchPerPixelSampling) {
    std::mt19937 rng(12);
    TCustomBitmap32 src;
    src.SetSize(23, 17);
    FillRandom(src, rng);
    src.SetOuterColor(0x0BADF00D);
    TAffineTransformation t;
    t.SetSrcRect(TFloatRect{0, 0, 23, 17});
    t.Rotate(11, 8, 23);
    t.Scale(1.3f, 0.8f);
    t.Translate(-2.5f, 3.25f);
    struct Case {
        const char16_t* resampler;
        TPixelAccessMode mode;
    };
    for (const Case c :
         {Case{u"TNearestResampler", pamSafe}, Case{u"TLinearResampler", pamSafe},
          Case{u"TLinearResampler", pamTransparentEdge}, Case{u"TLinearResampler", pamWrap},
          Case{u"TDraftResampler", pamSafe}, Case{u"TKernelResampler", pamSafe}}) {
        // The resampler object is replaced when the class name changes, so the transformer is
        // built afterwards for each case.
        src.SetResamplerClassName(c.resampler);
        src.Resampler()->SetPixelAccessMode(c.mode);
        TTransformer transformer(src.Resampler(), &t);
        transformer.PrepareSampling();
        std::vector<TColor32> row(40);
        for (int y = -4; y < 30; ++y) {
            // Rows start at x -5 and run for 40 pixels over y -4..29, crossing every edge of the
            // mapped source.
            transformer.GetSampleRow(-5, y, 40, row.data());
            for (int i = 0; i < 40; ++i)
                ASSERT_EQ(row[i], transformer.GetSampleInt(i - 5, y))
                    << (c.resampler == std::u16string_view(u"TNearestResampler")) << " mode "
                    << c.mode << " at " << i - 5 << "," << y;
        }
        // FinalizeSampling pairs with PrepareSampling before the next case swaps the resampler.
        transformer.FinalizeSampling();
    }
}

TEST(Transformer, NeedsAWrappedSampler) {
    TAffineTransformation t;
    TTransformer transformer(nullptr, &t);
    try {
        // The nil sampler is refused at PrepareSampling, not when the transformer is built.
        transformer.PrepareSampling();
        FAIL();
    } catch (const ENestedException& e) {
        EXPECT_EQ(e.Message(), u"Nested sampler is nil");
    }
}

} // namespace
