// The renderers' optional parts: polygon fillers as per-pixel colour
// sources, and the LCD sub-pixel renderers.
#include "BitmapTestSupport.h"
#include "GR32_Blend_zu.h"
#include "GR32_Polygons_zu.h"
#include "GR32_Resamplers_zu.h"
#include "GR32_VPR_zu.h"

#include <map>
#include <random>

namespace {

using Coverage = std::map<std::pair<int, int>, float>;

// Rasterizes one polygon with PolyPolygonFS_VPR and records each span's raw coverage per pixel; a
// span runs from X1 to X2 inclusive with Values indexed from X1, and pixels no span reaches are
// absent from the map.
Coverage CoverageOf(const TArrayOfFloatPoint& polygon, const TFloatRect& clip) {
    Coverage out;
    PolyPolygonFS_VPR({polygon}, clip, [&](const TValueSpan& span, int y) {
        for (int x = span.X1; x <= span.X2; ++x)
            out[{x, y}] = span.Values[x - span.X1];
    });
    return out;
}

// What a filler of colours `colour(x, y)` must give over `bg`: the colour
// with its alpha scaled by the coverage's alpha (EvenOddCoverage).
template <class ColourFn>
void ExpectFilled(const TCustomBitmap32& bmp, const TArrayOfFloatPoint& polygon, TColor32 bg,
                  ColourFn colour) {
    // Builds the expected picture from the rasterizer's own coverage over the whole bitmap, so the
    // test checks the filler and blending rather than the geometry; even-odd alpha is used
    // whatever the fill mode, and the non-zero test below expects the same pixels for this single
    // triangle.
    const Coverage cov =
        CoverageOf(polygon, TFloatRect{0, 0, float(bmp.Width()), float(bmp.Height())});
    for (int y = 0; y < bmp.Height(); ++y)
        for (int x = 0; x < bmp.Width(); ++x) {
            TColor32 want = bg;
            // A pixel absent from the coverage must keep the background exactly.
            const auto it = cov.find({x, y});
            if (it != cov.end()) {
                TColor32 mask;
                // Only the mask's alpha is used; a coverage-only procedure ignores the colour
                // argument, as the first test shows.
                EvenOddCoverage(&it->second, &mask, 1, 0x12345678);
                // Skipping zero alpha keeps the expected pixel bit-for-bit equal to the background
                // instead of passing it through a blend.
                if (AlphaOf(mask) != 0) BlendColorScaledInto(colour(x, y), want, AlphaOf(mask));
            }
            ASSERT_EQ(bmp.GetPixel(x, y), want) << x << "," << y;
        }
}

// Fractional vertices give partial coverage along every edge; the triangle reaches x 14.25 and y
// 9.75, inside the 16 x 12 bitmaps used below.
const TArrayOfFloatPoint kTriangle{{1.5f, 0.5f}, {14.25f, 3}, {4, 9.75f}};

TEST(PolygonFiller, CoverageOnlyProceduresIgnoreTheColour) {
    const float cov[] = {1, 0.5f, 2, 0};
    TColor32 out[4];
    EvenOddCoverage(cov, out, 4, 0x00123456);
    // Full coverage gives full alpha with white colour bits, whatever colour was passed.
    EXPECT_EQ(out[0], 0xFFFFFFFFu);
    EXPECT_EQ(out[1], 0x54FFFFFFu); // Gamma[127] = 84
    // Under the even-odd rule a coverage of 2 gives alpha 0, while the non-zero rule below
    // saturates it to full.
    EXPECT_EQ(out[2], 0x00FFFFFFu);
    NonZeroCoverage(cov, out, 4, 0);
    EXPECT_EQ(out[2], 0xFFFFFFFFu);
}

TEST(PolygonFiller, CallbackColoursAreBlendedWithTheCoverage) {
    // Counts the rendering brackets so the test can check that one PolygonFS call opens and closes
    // the filler exactly once.
    struct Counting : TCallbackPolygonFiller {
        int begun = 0, ended = 0;
        void BeginRendering() override { ++begun; }
        void EndRendering() override { ++ended; }
    } filler;
    // Each colour encodes its own position: red holds x + i and green holds y, with alpha fixed at
    // 0xC0. For example x = 3, i = 1, y = 5 gives 0xC0040533, so a wrong run start or index shows
    // up as a wrong colour.
    filler.OnFillLine = [](int x, int y, int n, TColor32* colors) {
        for (int i = 0; i < n; ++i)
            colors[i] = 0xC0000000 | TColor32(x + i) << 16 | TColor32(y) << 8 | 0x33;
    };
    TCustomBitmap32 bmp;
    bmp.SetSize(16, 12);
    FillAll(bmp, 0xFF204060);
    TPolygonRenderer32VPR renderer;
    renderer.SetBitmap(&bmp);
    renderer.SetColor(0xFF00FF00); // not used with a filler
    renderer.SetFiller(&filler);
    EXPECT_EQ(renderer.Filler(), &filler);
    renderer.PolygonFS(kTriangle);
    EXPECT_EQ(filler.begun, 1);
    EXPECT_EQ(filler.ended, 1);
    // The same formula applied per pixel confirms that the renderer asks for each run from its
    // true start x and row.
    ExpectFilled(bmp, kTriangle, 0xFF204060, [](int x, int y) {
        return 0xC0000000 | TColor32(x) << 16 | TColor32(y) << 8 | 0x33;
    });
}

TEST(PolygonFiller, BitmapPatternRepeatsFromItsOffset) {
    TCustomBitmap32 pattern;
    pattern.SetSize(3, 2);
    FillNumbered(pattern);
    TBitmapPolygonFiller filler;
    filler.Pattern = &pattern;
    filler.OffsetX = 1;
    filler.OffsetY = -1;
    TCustomBitmap32 bmp;
    bmp.SetSize(16, 12);
    FillAll(bmp, 0xFF000000);
    TPolygonRenderer32VPR renderer;
    renderer.SetBitmap(&bmp);
    renderer.SetFiller(&filler);
    renderer.PolygonFS(kTriangle);
    // The double modulo keeps the index non-negative: x = 0 gives ((-1) % 3 + 3) % 3 = 2, and y =
    // 0 gives row 1 of the 3 x 2 pattern.
    ExpectFilled(bmp, kTriangle, 0xFF000000, [&](int x, int y) {
        return pattern.GetPixel(((x - 1) % 3 + 3) % 3, ((y + 1) % 2 + 2) % 2);
    });
}

TEST(PolygonFiller, SamplerColoursComeFromTheSampler) {
    TCustomBitmap32 src;
    src.SetSize(16, 12);
    // A fixed seed makes the random source colours, alpha included, the same on every run.
    std::mt19937 rng(8);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x)
            src.SetPixel(x, y, rng());
    TSamplerFiller filler(src.Resampler());
    TCustomBitmap32 bmp;
    bmp.SetSize(16, 12);
    FillAll(bmp, 0xFF808080);
    bmp.SetCombineMode(cmBlend);
    TPolygonRenderer32VPR renderer;
    renderer.SetBitmap(&bmp);
    renderer.SetFiller(&filler);
    renderer.SetFillMode(pfNonZero);
    renderer.PolygonFS(kTriangle);
    // At whole-pixel positions the sampler is expected to return the source pixel unchanged.
    ExpectFilled(bmp, kTriangle, 0xFF808080, [&](int x, int y) { return src.GetPixel(x, y); });
}

TEST(PolygonRendererLCD, StripesCoverTheChannels) {
    const TColor32 bg = 0x80102030, colour = 0xFFF0E0D0;
    TCustomBitmap32 bmp;
    bmp.SetSize(10, 5);
    FillAll(bmp, bg);
    TPolygonRenderer32LCD lcd;
    lcd.SetBitmap(&bmp);
    lcd.SetColor(colour);
    // From x = 2 + 1/3 to 6 over rows 1 to 3: pixel 2 lacks its red stripe.
    lcd.PolygonFS({{2 + 1.0f / 3, 1}, {6, 1}, {6, 4}, {2 + 1.0f / 3, 4}});
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 10; ++x) {
            // Rows 1 to 3 are covered, since the polygon spans y from 1 to 4.
            const bool row = y >= 1 && y < 4;
            TColor32 want = bg;
            // Fully covered pixels take the colour's RGB channels but keep the destination's
            // alpha, here 0x80 from the background.
            if (row && x >= 3 && x < 6) want = (bg & 0xFF000000) | (colour & 0xFFFFFF);
            // The red stripe's coverage is not exactly 0 only to rounding.
            if (row && x == 2) {
                EXPECT_LE(RedOf(bmp.GetPixel(x, y)), RedOf(bg) + 1) << x << "," << y;
                EXPECT_EQ(GreenOf(bmp.GetPixel(x, y)), GreenOf(colour)) << x << "," << y;
                EXPECT_EQ(BlueOf(bmp.GetPixel(x, y)), BlueOf(colour)) << x << "," << y;
                EXPECT_EQ(AlphaOf(bmp.GetPixel(x, y)), AlphaOf(bg));
                continue;
            }
            EXPECT_EQ(bmp.GetPixel(x, y), want) << x << "," << y;
        }
}

TEST(PolygonRendererLCD, FilteredStripesSpreadToTheNeighbours) {
    const TColor32 bg = 0xFF000000, colour = 0xFFFFFFFF;
    TCustomBitmap32 bmp;
    bmp.SetSize(10, 3);
    FillAll(bmp, bg);
    TPolygonRenderer32LCD2 lcd;
    lcd.SetBitmap(&bmp);
    lcd.SetColor(colour);
    lcd.PolygonFS({{3, 0}, {7, 0}, {7, 3}, {3, 3}});
    // Pixel 2 (stripes 6-8): stripe 8 gets 2 + 1 of 9 from stripes 9 and
    // 10, stripe 7 gets 1 of 9; stripe 6 nothing.
    const TColor32 left = bmp.GetPixel(2, 1);
    // Red belongs to stripe 6, which no covered stripe lies near enough to reach.
    EXPECT_EQ(RedOf(left), 0u);
    // Green is 255 * 1 / 9, rounded down to 28, and blue is 255 * 3 / 9 = 85.
    EXPECT_EQ(GreenOf(left), 28u);
    EXPECT_EQ(BlueOf(left), 85u);
    // Inside, away from the edges, all stripes are full.
    EXPECT_EQ(bmp.GetPixel(4, 1), 0xFFFFFFFFu);
    EXPECT_EQ(bmp.GetPixel(5, 1), 0xFFFFFFFFu);
    // The right edge mirrors the left one.
    const TColor32 right = bmp.GetPixel(7, 1);
    EXPECT_EQ(RedOf(right), 85u);
    EXPECT_EQ(GreenOf(right), 28u);
    EXPECT_EQ(BlueOf(right), 0u);
    // Pixels 0 and 9 lie more than two stripes from the polygon, so the filter leaves them
    // untouched.
    EXPECT_EQ(bmp.GetPixel(0, 1), bg);
    EXPECT_EQ(bmp.GetPixel(9, 1), bg);
}

TEST(PolygonRendererLCD, StaysInsideTheClipRectangle) {
    for (const bool filtered : {false, true}) {
        TCustomBitmap32 bmp;
        bmp.SetSize(8, 8);
        FillAll(bmp, 0xFF000000);
        bmp.SetClipRect(TRect{2, 2, 6, 6});
        TPolygonRenderer32LCD plain;
        TPolygonRenderer32LCD2 soft;
        // The filtered renderer is bound through a reference to the plain type, so both forms are
        // driven by the same calls.
        TPolygonRenderer32LCD& lcd = filtered ? soft : plain;
        lcd.SetBitmap(&bmp);
        lcd.SetColor(0xFFFFFFFF);
        lcd.SetFillMode(pfNonZero);
        lcd.PolygonFS({{-100, -100}, {100, -100}, {100, 100}, {-100, 100}});
        // The filter sees nothing beyond the clip, so the border pixels of
        // the filtered form are lighter than full.
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                const bool in = x >= 2 && x < 6 && y >= 2 && y < 6;
                // Only the x range is narrowed for the filtered form: rows 2 to 5 stay full, so
                // the filter spreads along x only.
                const bool full = in && (!filtered || (x > 2 && x < 5));
                if (full || !in)
                    EXPECT_EQ(bmp.GetPixel(x, y), in ? 0xFFFFFFFFu : 0xFF000000u)
                        << x << "," << y << " filtered " << filtered;
                else
                    EXPECT_NE(bmp.GetPixel(x, y) & 0xFFFFFF, 0u) << x << "," << y;
            }
    }
}

} // namespace
