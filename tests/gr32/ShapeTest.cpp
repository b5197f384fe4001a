// Fills, frames and lines, clipped and blended.
#include "BitmapTestSupport.h"
#include "GR32_Blend_zu.h"

#include <climits>
#include <limits>

namespace {

// Sizes the bitmap and fills it; the returned pointer goes unused by the calls below.
TCustomBitmap32* Canvas(TCustomBitmap32& bmp, int w, int h, TColor32 fill = 0xFF000000) {
    bmp.SetSize(w, h);
    FillAll(bmp, fill);
    return &bmp;
}

int CountNot(const TCustomBitmap32& bmp, TColor32 value) {
    int n = 0;
    for (int y = 0; y < bmp.Height(); ++y)
        for (int x = 0; x < bmp.Width(); ++x)
            n += bmp.GetPixel(x, y) != value;
    return n;
}

TEST(Fill, ClippedAndTransparentFills) {
    TCustomBitmap32 bmp;
    Canvas(bmp, 4, 4);
    bmp.SetClipRect(TRect{1, 1, 3, 3});
    // Clipped to the clip rectangle, x 1 to 2 exclusive and y 1 to 3 exclusive, only (1, 1) and
    // (1, 2) are painted, which gives the count of 2.
    bmp.FillRectS(-5, -5, 2, 10, 0xFF00FF00);
    EXPECT_EQ(bmp.GetPixel(1, 2), 0xFF00FF00u);
    EXPECT_EQ(bmp.GetPixel(0, 2), 0xFF000000u);
    EXPECT_EQ(bmp.GetPixel(1, 3), 0xFF000000u);
    EXPECT_EQ(CountNot(bmp, 0xFF000000), 2);

    bmp.ResetClipRect();
    FillAll(bmp, 0xFF102030);
    bmp.FillRectT(0, 0, 4, 4, 0x00FFFFFF); // alpha 0: nothing
    EXPECT_EQ(CountNot(bmp, 0xFF102030), 0);
    bmp.FillRectT(0, 0, 2, 1, 0xFFABCDEF); // alpha 255: written as is
    EXPECT_EQ(bmp.GetPixel(1, 0), 0xFFABCDEFu);
    // The rectangle is clipped to the 4 x 4 bitmap, and each pixel blends via CombineColor with
    // the colour's own alpha 0x40 as weight.
    bmp.FillRectTS(TRect{2, 2, 9, 9}, 0x40FFFFFF);
    EXPECT_EQ(bmp.GetPixel(3, 3), CombineColor(0x40FFFFFF, 0xFF102030, 0x40));
    EXPECT_EQ(bmp.GetPixel(1, 3), 0xFF102030u);
    bmp.SetCombineMode(cmMerge);
    // With merge mode set, the same kind of transparent fill goes through MergeColor instead of a
    // blend.
    bmp.FillRectT(0, 3, 1, 4, 0x40FFFFFF);
    EXPECT_EQ(bmp.GetPixel(0, 3), MergeColor(0x40FFFFFF, 0xFF102030));
}

TEST(Frame, OutlineOnTheInsideEdge) {
    TCustomBitmap32 bmp;
    Canvas(bmp, 4, 4, 0);
    bmp.FrameRectS(0, 0, 1, 1, 7);
    EXPECT_EQ(bmp.GetPixel(0, 0), 7u);
    EXPECT_EQ(CountNot(bmp, 0), 1);

    Canvas(bmp, 4, 4, 0);
    bmp.FrameRectS(0, 0, 3, 3, 7);
    // A 3 x 3 frame is the 8-pixel ring: the centre (1, 1) stays clear, and the right and bottom
    // edges lie on x = 2 and y = 2, inside the rectangle.
    EXPECT_EQ(CountNot(bmp, 0), 8);
    EXPECT_EQ(bmp.GetPixel(1, 1), 0u);
    EXPECT_EQ(bmp.GetPixel(2, 2), 7u);

    Canvas(bmp, 4, 4, 0);
    bmp.FrameRectS(1, 1, 1, 3, 7);        // empty
    bmp.FrameRectS(TRect{5, 5, 8, 8}, 7); // outside
    EXPECT_EQ(CountNot(bmp, 0), 0);
    // Only the edges are drawn, never the inside, so a frame whose four edges all lie outside
    // paints nothing.
    bmp.FrameRectS(INT_MIN, INT_MIN, INT_MAX, INT_MAX, 7); // every edge outside: nothing
    EXPECT_EQ(CountNot(bmp, 0), 0);
    bmp.FrameRectS(2, -1, 6, 6, 7); // clipped: left column and the bottom edge only
    // The four painted pixels are the left column x = 2 over rows 0 to 3; (3, 3) stays clear.
    EXPECT_EQ(CountNot(bmp, 0), 4);
    EXPECT_EQ(bmp.GetPixel(2, 3), 7u);
    EXPECT_EQ(bmp.GetPixel(3, 3), 0u);
}

TEST(Lines, ClippedSpansInBothDirections) {
    TCustomBitmap32 bmp;
    Canvas(bmp, 5, 5, 0);
    bmp.SetClipRect(TRect{1, 1, 4, 4});
    // The reversed end points are still clipped to x 1 to 3 on row 2.
    bmp.HorzLineS(10, 2, -10, 5);
    bmp.VertLineS(3, -3, 30, 6);
    bmp.HorzLineS(0, 0, 4, 9); // row outside the clip
    // Three horizontal pixels plus three vertical ones share (3, 2), so 5 pixels change, with the
    // vertical line drawn over the shared one.
    EXPECT_EQ(CountNot(bmp, 0), 5);
    EXPECT_EQ(bmp.GetPixel(1, 2), 5u);
    EXPECT_EQ(bmp.GetPixel(3, 1), 6u);
    EXPECT_EQ(bmp.GetPixel(3, 3), 6u);

    Canvas(bmp, 3, 3, 0xFF000000);
    bmp.HorzLineTS(0, 1, 2, 0x80FFFFFF);
    bmp.VertLineTS(1, 0, 2, 0x80FFFFFF);
    const TColor32 once = BlendColor(0x80FFFFFF, 0xFF000000);
    EXPECT_EQ(bmp.GetPixel(0, 1), once);
    EXPECT_EQ(bmp.GetPixel(1, 0), once);
    // The crossing pixel is blended twice, once for each line.
    EXPECT_EQ(bmp.GetPixel(1, 1), BlendColor(0x80FFFFFF, once));
}

TEST(LineAS, AxisLinesStopBeforeTheLastPointUnlessAsked) {
    TCustomBitmap32 bmp;
    for (bool last : {false, true}) {
        Canvas(bmp, 7, 7);
        AreaLog log;
        bmp.OnAreaChanged = log.Handler();
        bmp.LineAS(0, 0, 5, 0, 0xFFFFFFFF, last);
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(bmp.GetPixel(x, 0), 0xFFFFFFFFu);
        EXPECT_EQ(bmp.GetPixel(5, 0), last ? 0xFFFFFFFFu : 0xFF000000u);
        EXPECT_EQ(CountNot(bmp, 0xFF000000), last ? 6 : 5);
        ASSERT_FALSE(log.Entries.empty());
        // The same changed area is logged whether or not the last point is drawn.
        EXPECT_EQ(log.Entries.back().Info, 0x40000002u);
        EXPECT_TRUE(SameRect(log.Entries.back().Area, TRect{0, 0, 5, 0}));
        bmp.OnAreaChanged = nullptr;

        Canvas(bmp, 7, 7);
        bmp.LineAS(2, 6, 2, 1, 0xFFFFFFFF, last); // upwards
        EXPECT_EQ(bmp.GetPixel(2, 6), 0xFFFFFFFFu);
        EXPECT_EQ(bmp.GetPixel(2, 1), last ? 0xFFFFFFFFu : 0xFF000000u);
        EXPECT_EQ(CountNot(bmp, 0xFF000000), last ? 6 : 5);

        Canvas(bmp, 7, 7);
        bmp.LineAS(5, 5, 1, 1, 0xFFFFFFFF, last); // diagonal
        EXPECT_EQ(bmp.GetPixel(3, 3), 0xFFFFFFFFu);
        // The diagonal from (5, 5) to (1, 1) paints four pixels, or five with the last point.
        EXPECT_EQ(CountNot(bmp, 0xFF000000), last ? 5 : 4);
    }
}

// A shallow line paints at most two pixels per column whose gamma weights
// cover the column; its end points get the full weight.
TEST(LineAS, WuLineCoversTwoPixelsPerColumnInsideTheClip) {
    TCustomBitmap32 bmp;
    const TColor32 full = BlendColorScaled(0xFFFFFFFF, 0xFF000000, 255);
    Canvas(bmp, 12, 8);
    bmp.LineAS(0, 1, 10, 6, 0xFFFFFFFF, true);
    EXPECT_EQ(bmp.GetPixel(0, 1), full);
    EXPECT_EQ(bmp.GetPixel(10, 6), full);
    for (int x = 0; x <= 10; ++x) {
        int painted = 0, sum = 0;
        for (int y = 0; y < 8; ++y) {
            const int v = static_cast<int>(RedOf(bmp.GetPixel(x, y)));
            painted += v != 0;
            sum += v;
        }
        EXPECT_LE(painted, 2) << x;
        // Columns 0 to 10 are checked, the span from the start to the end point.
        EXPECT_GE(sum, 165) << x; // two gamma weights of a column: at least 2 * Gamma[127]
    }
    EXPECT_GT(CountNot(bmp, 0xFF000000), 11);

    Canvas(bmp, 12, 8);
    bmp.SetClipRect(TRect{3, 0, 6, 8});
    bmp.LineAS(0, 7, 11, 0, 0xFFFFFFFF, true);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 12; ++x)
            if (x < 3 || x >= 6) {
                // Nothing may be painted outside the clip's columns 3 to 5.
                ASSERT_EQ(bmp.GetPixel(x, y), 0xFF000000u) << x << "," << y;
            }
    EXPECT_GT(CountNot(bmp, 0xFF000000), 0);

    // Steep lines run along y.
    Canvas(bmp, 8, 12);
    // Without the last point the line still paints rows 0 to 9, each with one or two pixels.
    bmp.LineAS(6, 0, 1, 10, 0xFFFFFFFF, false);
    EXPECT_EQ(bmp.GetPixel(6, 0), full);
    for (int y = 0; y < 10; ++y) {
        int painted = 0;
        for (int x = 0; x < 8; ++x)
            painted += bmp.GetPixel(x, y) != 0xFF000000;
        EXPECT_GE(painted, 1) << y;
        EXPECT_LE(painted, 2) << y;
    }
}

} // namespace

namespace {

TEST(PolylineFS, NonFiniteCoordinatesDrawNothing) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    TCustomBitmap32 bmp;
    bmp.SetSize(8, 8);
    AreaLog log;
    bmp.OnAreaChanged = log.Handler();
    for (const TArrayOfFloatPoint& bad :
         {TArrayOfFloatPoint{{1, 1}, {nan, 5}, {6, 6}}, TArrayOfFloatPoint{{1, 1}, {6, inf}},
          TArrayOfFloatPoint{{-inf, 1}, {6, 2}, {3, 3}}, TArrayOfFloatPoint{{1, 1}, {1e9f, 2}}}) {
        // Each bad outline is tried both closed and open.
        bmp.PolylineFS(bad, 0xFFFFFFFF, true);
        bmp.PolylineFS(bad, 0xFFFFFFFF, false);
    }
    // No change is logged, so nothing counts as drawn at all, and 1e9 is handled like the
    // non-finite values.
    EXPECT_TRUE(log.Entries.empty());
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(bmp.GetPixel(x, y), 0xFF000000u);

    bmp.PolylineFS({{1, 1}, {5.6f, 1}, {5.6f, 4}}, 0xFFFFFFFF, false);
    EXPECT_NE(bmp.GetPixel(3, 1), 0xFF000000u);
    // The open outline's final point at x 5.6 reaches pixel column 6.
    EXPECT_NE(bmp.GetPixel(6, 4), 0xFF000000u); // last point drawn on an open outline
    TFixed f = 0;
    EXPECT_TRUE(TryFixed(1.5, f));
    // 0x18000 is 1.5 * 0x10000, the fixed-point form of 1.5.
    EXPECT_EQ(f, 0x18000);
    EXPECT_FALSE(TryFixed(nan, f));
}

} // namespace

namespace {

// End points far outside the bitmap are clipped arithmetically: the visible
// part matches the same line drawn from nearby end points.
TEST(LineAS, FarEndPointsAreClippedNotWalked) {
    TCustomBitmap32 near, far;
    Canvas(near, 16, 16);
    Canvas(far, 16, 16);
    // Both have slope 1/4 through the origin and the same exact step.
    near.LineAS(-16, -4, 48, 12, 0xFFFFFFFF, true);
    // Both lines have slope 1/4, and their far end points still fit in int.
    far.LineAS(-2000000000, -500000000, 2000000000, 500000000, 0xFFFFFFFF, true);
    int painted = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            ASSERT_EQ(far.GetPixel(x, y), near.GetPixel(x, y)) << x << "," << y;
            painted += far.GetPixel(x, y) != 0xFF000000;
        }
    // At least 16 painted pixels means the visible part is not lost.
    EXPECT_GE(painted, 16);
    Canvas(near, 16, 16);
    // Even end points at the int extremes still paint every pixel on the visible diagonal.
    near.LineTS(INT_MIN + 1, INT_MIN + 1, INT_MAX, INT_MAX, 0xFFFFFFFF, true);
    for (int i = 0; i < 16; ++i)
        EXPECT_NE(near.GetPixel(i, i), 0xFF000000u);
}

} // namespace
