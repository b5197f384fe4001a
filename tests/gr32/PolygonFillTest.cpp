// Anti-aliased polygon fill: coverage against the exact-area oracle, the
// coverage-to-alpha rules, and the bitmap-level behaviour of FillPolygon.
#include "AreaOracle.h"
#include "BitmapTestSupport.h"
#include "GR32_Bindings_zu.h"
#include "GR32_Blend_zu.h"
#include "GR32_Polygons_zu.h"
#include "GR32_Transforms_zu.h"
#include "GR32_VectorUtils_zu.h"

#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <vector>

namespace {

using Coverage = std::map<std::pair<int, int>, float>;

// Each span's values are stored under (x,y) as they arrive. The checks require rows to come
// strictly top to bottom, each at most once, and every span to stay within the clip after rounding
// outward.
Coverage Rasterize(const TArrayOfArrayOfFloatPoint& polygons, const TFloatRect& clip) {
    Coverage out;
    int lastY = std::numeric_limits<int>::min();
    PolyPolygonFS_VPR(polygons, clip, [&](const TValueSpan& span, int y) {
        EXPECT_GT(y, lastY); // each row once, top to bottom
        lastY = y;
        EXPECT_GE(span.X1, std::floor(clip.Left));
        EXPECT_LE(span.X2, std::ceil(clip.Right) - 1);
        EXPECT_GE(y, std::floor(clip.Top));
        EXPECT_LE(y, std::ceil(clip.Bottom) - 1);
        for (int x = span.X1; x <= span.X2; ++x)
            out[{x, y}] = span.Values[x - span.X1];
    });
    return out;
}

// Every pixel of the clip matches the oracle (pixels without a span count as
// zero).
void ExpectOracleCoverage(const TArrayOfArrayOfFloatPoint& polygons, const TFloatRect& clip,
                          double tolerance) {
    // The polygons are clipped before the oracle sees them, so it measures only the area inside
    // the clip. Pixels that the rasterizer leaves out are compared as 0.
    const Coverage got = Rasterize(polygons, clip);
    TArrayOfArrayOfFloatPoint clipped;
    for (const TArrayOfFloatPoint& p : polygons)
        clipped.push_back(ClipPolygon(p, clip));
    // The loop steps over whole pixels from int(Top) and int(Left), so it suits clips whose edges
    // are integers.
    for (int y = int(clip.Top); y < int(clip.Bottom); ++y)
        for (int x = int(clip.Left); x < int(clip.Right); ++x) {
            const auto it = got.find({x, y});
            const double value = it == got.end() ? 0.0 : it->second;
            ASSERT_NEAR(value, area_oracle::PixelArea(clipped, x, y), tolerance)
                << "pixel " << x << "," << y;
        }
}

TArrayOfFloatPoint RandomPolygon(std::mt19937& rng, int count, float lo, float hi) {
    // Vertices are independent and uniform, so the polygons often cross themselves and reach past
    // the clip.
    std::uniform_real_distribution<float> d(lo, hi);
    TArrayOfFloatPoint p;
    for (int i = 0; i < count; ++i)
        p.push_back({d(rng), d(rng)});
    return p;
}

TEST(PolygonCoverage, SmallShapesCoverExactly) {
    const TFloatRect clip{0, 0, 4, 4};
    // The value's sign follows the polygon's orientation, which is why the test compares std::fabs
    // of the coverage.
    Coverage c = Rasterize({{{0, 0}, {1, 0}, {1, 1}, {0, 1}}}, clip);
    const auto at = [&c](int x, int y) { return c.count({x, y}) ? c.at({x, y}) : 0.0f; };
    EXPECT_FLOAT_EQ(std::fabs(at(0, 0)), 1);
    for (const auto& [pixel, value] : c) {
        if (pixel != std::make_pair(0, 0)) {
            EXPECT_EQ(value, 0);
        }
    }
    c = Rasterize({{{0.5f, 0}, {1.5f, 0}, {1.5f, 1}, {0.5f, 1}}}, clip);
    EXPECT_FLOAT_EQ(std::fabs(at(0, 0)), 0.5f);
    EXPECT_FLOAT_EQ(std::fabs(at(1, 0)), 0.5f);
    c = Rasterize({{{0, 0}, {1, 0}, {0, 1}}}, clip);
    EXPECT_FLOAT_EQ(at(0, 0), -0.5f); // clockwise on screen counts negative
}

TEST(PolygonCoverage, MatchesExactAreaForRandomAndSelfIntersectingPolygons) {
    // The fixed seed makes every run draw the same polygons. Each round has 1 to 3 polygons of 3
    // to 11 vertices spread over -6..30, which partly overhangs the 24 x 20 clip.
    std::mt19937 rng(17);
    const TFloatRect clip{0, 0, 24, 20};
    for (int round = 0; round < 60; ++round) {
        TArrayOfArrayOfFloatPoint polygons;
        const int count = 1 + round % 3;
        for (int k = 0; k < count; ++k)
            polygons.push_back(RandomPolygon(rng, 3 + int(rng() % 9), -6, 30));
        ExpectOracleCoverage(polygons, clip, 2e-5);
        if (HasFailure()) return;
    }
}

TEST(PolygonCoverage, MatchesExactAreaOnFractionalAndOffsetClips) {
    std::mt19937 rng(5);
    for (int round = 0; round < 20; ++round) {
        // The clip's origin is far from zero, at (100,98), and the polygons span 95..125 around
        // it.
        const TArrayOfArrayOfFloatPoint polygons{RandomPolygon(rng, 7, 95, 125)};
        ExpectOracleCoverage(polygons, TFloatRect{100, 98, 117, 119}, 2e-5);
    }
    // A thin sliver and a tiny triangle inside one pixel.
    ExpectOracleCoverage({{{1.1f, 1.2f}, {14.9f, 1.25f}, {14.9f, 1.26f}}}, TFloatRect{0, 0, 16, 4},
                         1e-6);
    ExpectOracleCoverage({{{2.1f, 2.1f}, {2.3f, 2.15f}, {2.2f, 2.9f}}}, TFloatRect{0, 0, 4, 4},
                         1e-6);
}

TEST(PolygonCoverage, RoundRectangleMatchesExactArea) {
    ExpectOracleCoverage({RoundRectOutline(TFloatRect{0, 0, 40, 20}, 5)}, TFloatRect{0, 0, 40, 20},
                         2e-5);
    ExpectOracleCoverage({RoundRectOutline(TFloatRect{0.5f, 0.25f, 30.5f, 9.75f}, 3.3f)},
                         TFloatRect{0, 0, 32, 12}, 2e-5);
}

TEST(PolygonCoverage, NonFiniteOrEmptyInputRasterizesNothing) {
    const TFloatRect clip{0, 0, 8, 8};
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(Rasterize({{{0, 0}, {5, 0}, {5, inf}}}, clip).empty());
    EXPECT_TRUE(Rasterize({{{0, 0}, {5, 0}, {nan, 5}}}, clip).empty());
    EXPECT_TRUE(Rasterize({{{0, 0}, {5, 0}, {5, 5}}}, TFloatRect{0, 0, nan, 8}).empty());
    EXPECT_TRUE(Rasterize({}, clip).empty());
    for (const auto& [pixel, value] : Rasterize({{{0, 0}, {5, 5}}}, clip))
        EXPECT_EQ(value, 0); // a line has no area
    // The triangle lies wholly left of x = 0, so no span is produced.
    EXPECT_TRUE(Rasterize({{{-9, 0}, {-1, 0}, {-5, 5}}}, clip).empty());
    // Huge finite coordinates are clipped, not refused.
    const Coverage huge = Rasterize({{{-1e30f, -1e30f}, {1e30f, -1e30f}, {0, 1e30f}}}, clip);
    EXPECT_FLOAT_EQ(std::fabs(huge.at({3, 3})), 1);
}

// One pixel through the row blend the fill uses (its vector form rounds
// differently from the single-colour blend).
TColor32 RowBlend(TColor32 f, TColor32 b) {
    // BlendRow blends one pixel here, and FinishBlending is called right after it, the same
    // pairing as elsewhere in these tests.
    BlendRow(&f, &b, 1);
    FinishBlending();
    return b;
}

// The gamma index of coverage c of alpha A, by the fill rules.
std::uint32_t AlphaIndex(double c, std::uint32_t A, TPolyFillMode mode) {
    // Coverage is turned into 16.16 and its absolute value taken. For even-odd, the low 17 bits
    // keep a period of 2.0, and values from 1.0 up are folded back: 1.5 = 0x18000 XOR 0x1FFFF =
    // 0x7FFF, about 0.5. Non-zero clamps to 1.0.
    std::uint32_t v = std::uint32_t(std::fabs(std::floor(c * 65536)));
    if (mode == pfEvenOdd) {
        v &= 0x1FFFF;
        if (v >= 0x10000) v ^= 0x1FFFF;
    } else {
        v = std::min<std::uint32_t>(v, 65536);
    }
    // v * A * 257 is at most 65536 x 255 x 257 = 4294901760, which fits in 32 bits. For full
    // coverage and A = 255: 65536 x 65535 >> 24 = 255.
    return (v * A * 257) >> 24;
}

TEST(PolygonAlpha, CoverageBecomesAlphaThroughTheGammaTable) {
    // Under even-odd, -1 counts as full through the absolute value, 2 wraps to 0, and 1.5 folds to
    // index 127. Zero coverage keeps the RGB and gets alpha 0.
    const float cov[] = {1, 0.5f, 0.25f, -1, 2, 1.5f, 0};
    TColor32 out[7];
    EvenOddAlpha(cov, out, 7, 0xFF123456);
    EXPECT_EQ(out[0], 0xFF123456u);
    EXPECT_EQ(AlphaOf(out[1]), 84u);
    EXPECT_EQ(AlphaOf(out[2]), 27u);
    EXPECT_EQ(out[3], 0xFF123456u);
    EXPECT_EQ(AlphaOf(out[4]), 0u);
    EXPECT_EQ(AlphaOf(out[5]), GammaTable()[127]);
    EXPECT_EQ(out[6], 0x00123456u);
    NonZeroAlpha(cov, out, 7, 0xFF123456);
    // Non-zero clamps 2 and 1.5 to full coverage.
    EXPECT_EQ(AlphaOf(out[4]), 255u);
    EXPECT_EQ(AlphaOf(out[5]), 255u);
    // The colour's own alpha passes through the gamma table too.
    NonZeroAlpha(cov, out, 1, 0xC8FFFFFF);
    EXPECT_EQ(AlphaOf(out[0]), 173u);
}

TEST(FillPolygon, TwiceAroundDrawsNothingEvenOddAndFullNonZero) {
    // The square is traced twice, so its winding is 2. Even-odd wraps that to no coverage, and
    // non-zero clamps it to full over pixels (1,1) to (2,2).
    const TArrayOfFloatPoint twice{{1, 1}, {3, 1}, {3, 3}, {1, 3}, {1, 1}, {3, 1}, {3, 3}, {1, 3}};
    TCustomBitmap32 bmp;
    bmp.SetSize(4, 4);
    FillAll(bmp, 0xFF000000);
    FillPolygon(bmp, twice, 0xFFFFFFFF, pfEvenOdd);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(bmp.GetPixel(x, y), 0xFF000000u) << x << "," << y;
    FillPolygon(bmp, twice, 0xFFFFFFFF, pfNonZero);
    const TColor32 full = RowBlend(0xFFFFFFFF, 0xFF000000);
    EXPECT_EQ(bmp.GetPixel(1, 1), full);
    EXPECT_EQ(bmp.GetPixel(2, 2), full);
    EXPECT_EQ(bmp.GetPixel(0, 0), 0xFF000000u);
    EXPECT_EQ(bmp.GetPixel(3, 3), 0xFF000000u);
}

TEST(FillPolygon, PixelsAreTheBackgroundBlendedWithTheOracleAlpha) {
    // The colour's alpha 0xC8 = 200 is the A passed to AlphaIndex.
    const TColor32 bg = 0xFF204060, colour = 0xC8F0A010;
    const TArrayOfFloatPoint outline = RoundRectOutline(TFloatRect{0, 0, 40, 20}, 5);
    for (TPolyFillMode mode : {pfEvenOdd, pfNonZero}) {
        TCustomBitmap32 bmp;
        bmp.SetSize(40, 20);
        FillAll(bmp, bg);
        FillPolygon(bmp, outline, colour, mode);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 40; ++x) {
                const std::uint32_t idx =
                    AlphaIndex(area_oracle::PixelArea({outline}, x, y), 200, mode);
                bool match = false;
                // A gamma index one step either side of the oracle's still matches, because the
                // rasterizer's float coverage can round across an index boundary. The index is
                // clamped to 0..255.
                for (int d = -1; d <= 1 && !match; ++d) {
                    const int k = std::clamp(int(idx) + d, 0, 255);
                    match =
                        bmp.GetPixel(x, y) == RowBlend(SetColorAlpha(colour, GammaTable()[k]), bg);
                }
                ASSERT_TRUE(match) << x << "," << y << " mode " << mode << " idx " << idx << " got "
                                   << std::hex << bmp.GetPixel(x, y);
            }
    }
}

TEST(FillPolygon, StaysInsideTheClipAndReportsTheRoundedBounds) {
    TCustomBitmap32 bmp;
    bmp.SetSize(10, 10);
    FillAll(bmp, 0xFF000000);
    bmp.SetClipRect(TRect{2, 2, 8, 8});
    AreaLog log;
    bmp.OnAreaChanged = log.Handler();
    // The vertices (50.4, 49.6) round to the reported bounds {-50,-50,50,50}. Inside the clip
    // every pixel is fully covered.
    FillPolygon(bmp, {{-50, -50}, {50, -50}, {50.4f, 49.6f}, {-50, 50}}, 0xFFFFFFFF);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            const bool in = x >= 2 && x < 8 && y >= 2 && y < 8;
            EXPECT_EQ(bmp.GetPixel(x, y), in ? RowBlend(0xFFFFFFFF, 0xFF000000) : 0xFF000000u)
                << x << "," << y;
        }
    ASSERT_EQ(log.Entries.size(), 1u);
    EXPECT_TRUE(SameRect(log.Entries[0].Area, TRect{-50, -50, 50, 50}));

    log.Entries.clear();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The NaN vertex makes the fill do nothing: nothing is reported, and the white drawn before
    // stays as it was.
    FillPolygon(bmp, {{0, 0}, {9, 0}, {nan, 9}}, 0xFF00FF00);
    EXPECT_TRUE(log.Entries.empty());
    EXPECT_EQ(bmp.GetPixel(4, 4), RowBlend(0xFFFFFFFF, 0xFF000000));
}

// The renderer blends long runs of one coverage value as one colour and the
// rest through BlendRow; the pixels must be exactly those of one BlendRow of
// the whole span's colours, in each binding.
TEST(FillPolygon, SpansBlendExactlyAsOneBlendRow) {
    // The current choice of bindings is saved here and restored after both passes, so the tests
    // that follow run as before.
    std::mt19937 rng(1717);
    const bool forced = PortableBindingsForced();
    for (const bool portable : {true, false}) {
        ForcePortableBindings(portable);
        for (int iter = 0; iter < 300; ++iter) {
            // Bitmaps range from 1 x 1 to 70 x 30 and start with random colours, alpha included,
            // so blending meets every kind of destination.
            const int w = 1 + int(rng() % 70), h = 1 + int(rng() % 30);
            TCustomBitmap32 got, want;
            got.SetSize(w, h);
            want.SetSize(w, h);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const TColor32 c = rng();
                    got.SetPixel(x, y, c);
                    want.SetPixel(x, y, c);
                }
            TArrayOfArrayOfFloatPoint polygons;
            if (iter % 2 == 0)
                polygons.push_back(
                    RoundRectOutline(TFloatRect{float(rng() % 5), float(rng() % 5),
                                                float(w - rng() % 5), float(h - rng() % 5)},
                                     float(rng() % 6)));
            polygons.push_back(RandomPolygon(rng, 3 + int(rng() % 9), -5, float(w + 5)));
            TColor32 colour = rng();
            // One iteration in three uses an opaque colour. The fill mode alternates in pairs of
            // iterations.
            if (iter % 3 == 0) colour |= 0xFF000000;
            const TPolyFillMode mode = iter % 4 < 2 ? pfEvenOdd : pfNonZero;

            TPolygonRenderer32VPR renderer;
            renderer.SetBitmap(&got);
            renderer.SetColor(colour);
            renderer.SetFillMode(mode);
            renderer.PolyPolygonFS(polygons);

            std::vector<TColor32> run;
            // The expected picture is built span by span: the fill-rule alpha function colours the
            // span, and one BlendRow blends it.
            PolyPolygonFS_VPR(polygons, TFloatRect{0, 0, float(w), float(h)},
                              [&](const TValueSpan& span, int y) {
                                  const int n = span.X2 - span.X1 + 1;
                                  run.resize(std::size_t(n));
                                  (mode == pfEvenOdd ? EvenOddAlpha : NonZeroAlpha)(
                                      span.Values, run.data(), n, colour);
                                  BlendRow(run.data(), want.GetPixelPtr(span.X1, y), n);
                              });
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    ASSERT_EQ(got.GetPixel(x, y), want.GetPixel(x, y))
                        << x << "," << y << " iteration " << iter << " portable " << portable;
        }
    }
    ForcePortableBindings(forced);
}

TEST(PolygonAlpha, EqualRunLengthComparesBits) {
    std::vector<float> v(40, 1.0f);
    // The count is the length of the leading run whose values are bit-equal to the first. With a
    // single change at index at, the result is exactly at.
    EXPECT_EQ(EqualRunLength(v.data(), 40), 40);
    for (int at : {1, 3, 4, 5, 16, 17, 20, 33, 39}) {
        std::vector<float> w = v;
        w[std::size_t(at)] = 0.5f;
        EXPECT_EQ(EqualRunLength(w.data(), 40), at) << at;
    }
    const float zeros[] = {0.0f, -0.0f};
    // 0.0 and -0.0 differ only in the sign bit, so the run ends after the first element.
    EXPECT_EQ(EqualRunLength(zeros, 2), 1); // same value, other bits
    EXPECT_EQ(EqualRunLength(v.data(), 1), 1);
}

TEST(FillPolygon, TransformationMovesThePolygon) {
    TCustomBitmap32 a, b;
    a.SetSize(12, 12);
    b.SetSize(12, 12);
    FillAll(a, 0xFF000000);
    FillAll(b, 0xFF000000);
    TAffineTransformation t;
    t.Translate(3, 2);
    const TArrayOfFloatPoint tri{{0.5f, 0.25f}, {6.3f, 1}, {2, 7.7f}};
    // With a translation of (3,2) passed to FillPolygon, the pixels must equal those of the
    // triangle moved by hand.
    FillPolygon(a, tri, 0xFFFFFFFF, pfNonZero, &t);
    TArrayOfFloatPoint moved;
    for (const TFloatPoint& p : tri)
        moved.push_back({p.X + 3, p.Y + 2});
    FillPolygon(b, moved, 0xFFFFFFFF, pfNonZero);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x)
            EXPECT_EQ(a.GetPixel(x, y), b.GetPixel(x, y));
}

} // namespace
