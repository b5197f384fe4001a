// One-pixel lines, the pen, sub-pixel pixels and lines, and the stipple.
#include "BitmapTestSupport.h"
#include "GR32_Blend_zu.h"

#include <climits>
#include <cmath>
#include <limits>
#include <set>
#include <utility>

namespace {

using Points = std::set<std::pair<int, int>>;

// Each pixel that differs from the background is collected as (x,y). The result is a set, so
// comparisons ignore the order in which pixels were painted.
Points Painted(const TCustomBitmap32& bmp, TColor32 background) {
    Points p;
    for (int y = 0; y < bmp.Height(); ++y)
        for (int x = 0; x < bmp.Width(); ++x)
            if (bmp.GetPixel(x, y) != background) p.insert({x, y});
    return p;
}

// The clip is reset each time because some tests set a clip rectangle on a bitmap and then reuse
// it. The bitmap is returned so that a drawing call can follow directly.
TCustomBitmap32& Blank(TCustomBitmap32& bmp, int w, int h, TColor32 fill = 0xFF000000) {
    bmp.SetSize(w, h);
    bmp.ResetClipRect();
    FillAll(bmp, fill);
    return bmp;
}

constexpr TFixed Fx(double v) {
    // The value is scaled to 16.16 and truncated toward zero, so Fx(1.5) = 98304 and Fx(-0.5) =
    // -32768.
    return static_cast<TFixed>(v * 65536);
}

TEST(Line, BresenhamPixelsClippingAndBlending) {
    TCustomBitmap32 bmp;
    // Without the end point the line from (0,0) to (4,2) paints one pixel per column for x 0 to 3.
    // The next call, with true, adds (4,2).
    Blank(bmp, 6, 4).Line(0, 0, 4, 2, 7);
    EXPECT_EQ(Painted(bmp, 0xFF000000), (Points{{0, 0}, {1, 1}, {2, 1}, {3, 2}}));
    Blank(bmp, 6, 4).Line(0, 0, 4, 2, 7, true);
    EXPECT_EQ(Painted(bmp, 0xFF000000), (Points{{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}));
    // The steep line spans 6 rows, 5 down to 0, and gets one pixel per row when its end is
    // included.
    Blank(bmp, 6, 6).Line(1, 5, 2, 0, 7, true); // steep, upwards
    EXPECT_EQ(Painted(bmp, 0xFF000000).size(), 6u);
    Blank(bmp, 6, 6).Line(3, 3, 3, 3, 7, false); // a point without its end: nothing
    EXPECT_TRUE(Painted(bmp, 0xFF000000).empty());

    // The clipped line is exactly the visible part of the whole line, and
    // unclipped forms never leave the bitmap.
    const int lines[][4] = {{-3, -1, 9, 8}, {7, 0, 0, 7}, {2, -5, 4, 12}, {-20, 3, 20, 4}};
    for (const auto& l : lines) {
        TCustomBitmap32 whole, clipped;
        Blank(whole, 8, 8).Line(l[0], l[1], l[2], l[3], 7, true);
        Blank(clipped, 8, 8).SetClipRect(TRect{2, 1, 6, 7});
        clipped.LineS(l[0], l[1], l[2], l[3], 7, true);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                const bool inside = x >= 2 && x < 6 && y >= 1 && y < 7;
                ASSERT_EQ(clipped.GetPixel(x, y), inside ? whole.GetPixel(x, y) : 0xFF000000u)
                    << l[0] << "," << l[1] << " " << x << "," << y;
            }
    }

    // Far end points are clipped arithmetically: slope 1/2 through the origin.
    TCustomBitmap32 near, far;
    // Both lines have slope 1/2 and pass through the origin. Only the x span 0..15 is visible, one
    // pixel per column, which gives 16 pixels.
    Blank(near, 16, 16).LineS(-32, -16, 32, 16, 7, true);
    Blank(far, 16, 16).LineS(-2000000000, -1000000000, 2000000000, 1000000000, 7, true);
    EXPECT_EQ(Painted(far, 0xFF000000), Painted(near, 0xFF000000));
    EXPECT_EQ(Painted(far, 0xFF000000).size(), 16u);
    // Nearly diagonal across the whole range: k * minor needs more than 64
    // bits, and the line passes the origin at y = x - 3.
    Blank(far, 16, 16).LineTS(INT_MIN, INT_MIN, INT_MAX, INT_MAX - 5, 0xFFFFFFFF, true);
    Points diagonal;
    for (int x = 3; x < 16; ++x)
        diagonal.insert({x, x - 3});
    EXPECT_EQ(Painted(far, 0xFF000000), diagonal);

    // Each pixel of the line, both ends included, gets the half-transparent white blended once
    // over the background, which makes 5 pixels.
    Blank(bmp, 5, 5, 0xFF204060).LineT(0, 1, 4, 3, 0x80FFFFFF, true);
    EXPECT_EQ(bmp.GetPixel(0, 1), BlendColor(0x80FFFFFF, 0xFF204060));
    EXPECT_EQ(bmp.GetPixel(4, 3), BlendColor(0x80FFFFFF, 0xFF204060));
    EXPECT_EQ(Painted(bmp, 0xFF204060).size(), 5u);
}

TEST(Line, MeasuringReportsTheLineAndTouchesNothing) {
    TCustomBitmap32 bmp;
    Blank(bmp, 5, 5);
    AreaLog log;
    // While measuring, the drawing calls report their areas through the handler and leave the
    // pixels untouched, as the empty Painted result below shows.
    bmp.BeginMeasuring(log.Handler());
    bmp.LineS(0, 0, 4, 3, 7, true);
    bmp.LineXS(0, 0, Fx(4), Fx(3), 0xFFFFFFFF, true);
    bmp.EndMeasuring();
    EXPECT_TRUE(Painted(bmp, 0xFF000000).empty());
    ASSERT_EQ(log.Entries.size(), 2u);
    // The fixed-point call reports the same whole-pixel rectangle as the integer one.
    EXPECT_TRUE(SameRect(log.Entries[0].Area, TRect{0, 0, 4, 3}));
    EXPECT_EQ(log.Entries[0].Info, AREAINFO_LINE + 1);
    EXPECT_TRUE(SameRect(log.Entries[1].Area, TRect{0, 0, 4, 3}));
}

TEST(Pen, LineToDrawsFromThePositionAndLeavesTheEndForTheNextSegment) {
    TCustomBitmap32 bmp;
    Blank(bmp, 6, 6);
    bmp.SetPenColor(0xFF00FF00);
    bmp.MoveTo(1, 1);
    // LineToS draws from the pen position to the new point without the end pixel and then moves
    // the pen there. So (4,1) is painted by the second segment, and (4,4) stays black.
    bmp.LineToS(4, 1);
    bmp.LineToS(4, 4);
    EXPECT_EQ(Painted(bmp, 0xFF000000), (Points{{1, 1}, {2, 1}, {3, 1}, {4, 1}, {4, 2}, {4, 3}}));
    EXPECT_EQ(bmp.RasterX, 4);
    // The pen is kept both as whole pixels and as 16.16 fixed point: Fx(4) = 262144.
    EXPECT_EQ(bmp.RasterYF, Fx(4));

    // Blended segments meet without blending their joint twice.
    Blank(bmp, 6, 6);
    bmp.SetPenColor(0x80FFFFFF);
    bmp.MoveTo(0, 2);
    // The first segment stops before x = 3, and the second starts there. So each of x 0 to 4 is
    // blended exactly once, and x = 5 is not painted.
    bmp.LineToTS(3, 2);
    bmp.LineToTS(5, 2);
    for (int x = 0; x < 5; ++x)
        EXPECT_EQ(bmp.GetPixel(x, 2), BlendColor(0x80FFFFFF, 0xFF000000)) << x;
    // This segment runs from the pen at (5,2) down to (5,5), and the pen then stands at y = 5.
    bmp.LineToAS(5, 5);
    EXPECT_NE(bmp.GetPixel(5, 3), 0xFF000000u);
    EXPECT_EQ(bmp.RasterY, 5);

    // Whole-pixel positions past the fixed-point range saturate.
    bmp.MoveTo(INT_MAX, INT_MIN);
    EXPECT_EQ(bmp.RasterXF, std::numeric_limits<TFixed>::max());
    EXPECT_EQ(bmp.RasterYF, std::numeric_limits<TFixed>::min());

    // The fixed-point x keeps 1.5 exactly, while the whole-pixel x reads 2.
    bmp.MoveToF(1.5f, 2.25f);
    EXPECT_EQ(bmp.RasterXF, Fx(1.5));
    EXPECT_EQ(bmp.RasterX, 2);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The point with NaN and the line to a NaN end are both refused, and the pen stays at x = 1.5.
    bmp.MoveToF(nan, 1);
    bmp.LineToFS(3, nan);
    EXPECT_EQ(bmp.RasterXF, Fx(1.5)); // the pen stays
}

TEST(SubPixel, PixelsSpreadOverTheirNeighboursAndStayInside) {
    TCustomBitmap32 bmp;
    const TColor32 bg = 0xFF102030, v = 0x80FFFFFF;
    // At whole-pixel coordinates the sub-pixel write falls entirely on (2,1).
    Blank(bmp, 4, 3, bg).SetPixelXS(Fx(2), Fx(1), v);
    EXPECT_EQ(Painted(bmp, bg), (Points{{2, 1}}));
    EXPECT_EQ(bmp.GetPixel(2, 1), BlendColor(v, bg));

    // x = 1.5 splits the pixel evenly between columns 1 and 2, each at weight 128.
    Blank(bmp, 4, 3, bg).SetPixelX(Fx(1.5), Fx(1), v);
    EXPECT_EQ(Painted(bmp, bg), (Points{{1, 1}, {2, 1}}));
    EXPECT_EQ(bmp.GetPixel(1, 1), BlendColorScaled(v, bg, 128));
    EXPECT_EQ(bmp.GetPixel(2, 1), bmp.GetPixel(1, 1));

    // At the last column the neighbour lies outside: nothing wraps into the
    // next row, clipped or not.
    Blank(bmp, 4, 3, bg).SetPixelX(Fx(3.5), Fx(0.5), v);
    EXPECT_EQ(Painted(bmp, bg), (Points{{3, 0}, {3, 1}}));
    Blank(bmp, 4, 3, bg).SetClipRect(TRect{0, 0, 2, 3});
    // Row -1 is outside the bitmap and column 2 is outside the clip, which leaves only (1,0) of
    // the four neighbours.
    bmp.SetPixelXS(Fx(1.5), Fx(-0.5), v);
    EXPECT_EQ(Painted(bmp, bg), (Points{{1, 0}}));
    // The NaN, infinite and 1e9 coordinates each paint nothing, so the single pixel from before
    // remains the only change.
    bmp.SetPixelFS(std::nanf(""), 1, v);
    bmp.SetPixelF(1, std::numeric_limits<float>::infinity(), v);
    bmp.SetPixelF(1e9f, 1, v);
    EXPECT_EQ(Painted(bmp, bg).size(), 1u);

    Blank(bmp, 2, 2, 0xFF000000).SetPixel(1, 0, 0xFFFFFFFF);
    EXPECT_EQ(bmp.GetPixelX(Fx(1), 0), 0xFFFFFFFFu);
    // Halfway between black (0,0) and white (1,0) each channel is 0x80. At (0.5,0.5) the black row
    // below cuts this to a quarter, 0x40.
    EXPECT_EQ(bmp.GetPixelX(Fx(0.5), 0), 0xFF808080u);
    EXPECT_EQ(bmp.GetPixelF(0.5f, 0.5f), 0xFF404040u);
    bmp.SetOuterColor(0x00FFFFFF);
    bmp.SetClipRect(TRect{0, 0, 1, 2});
    // Half of the sample falls on opaque black (0,0) and half outside the clip on the transparent
    // outer white. The even mix is 0x80 in every channel, alpha included.
    EXPECT_EQ(bmp.GetPixelXS(Fx(0.5), 0), 0x80808080u); // half the outer colour
    EXPECT_EQ(bmp.GetPixelFS(std::nanf(""), 0), 0x00FFFFFFu);
    EXPECT_EQ(bmp.GetPixelX(Fx(-5), Fx(7)), 0x00FFFFFFu);
}

TEST(SubPixel, AntiAliasedLinesWeighTheTwoNearestPixels) {
    TCustomBitmap32 bmp;
    // The line lies on a whole-pixel row and stops before its end, so columns 1 to 4 get full
    // weight 255 and column 5 nothing.
    Blank(bmp, 8, 5).LineXS(Fx(1), Fx(2), Fx(5), Fx(2), 0xFFFFFFFF);
    EXPECT_EQ(Painted(bmp, 0xFF000000), (Points{{1, 2}, {2, 2}, {3, 2}, {4, 2}}));
    const auto weighted = [](std::uint32_t w) {
        return BlendColorScaled(0xFFFFFFFF, 0xFF000000, w);
    };
    EXPECT_EQ(bmp.GetPixel(1, 2), weighted(255));
    // y = 2.5 splits each column between rows 2 and 3, and the weights are looked up in the gamma
    // table at 127 and 128. Columns 1 to 5 in two rows make 10 pixels.
    Blank(bmp, 8, 5).LineFS(1, 2.5f, 5, 2.5f, 0xFFFFFFFF, true);
    for (int x = 1; x <= 5; ++x) {
        EXPECT_EQ(bmp.GetPixel(x, 2), weighted(GammaTable()[127])) << x;
        EXPECT_EQ(bmp.GetPixel(x, 3), weighted(GammaTable()[128])) << x;
    }
    EXPECT_EQ(Painted(bmp, 0xFF000000).size(), 10u);

    // A steep line: at most two pixels per row. Lines far outside the bitmap
    // write nothing outside it, clipped or not.
    Blank(bmp, 8, 8).LineF(2, 0, 4.5f, 7, 0xFFFFFFFF, true);
    for (int y = 0; y < 8; ++y) {
        int n = 0;
        for (int x = 0; x < 8; ++x)
            n += bmp.GetPixel(x, y) != 0xFF000000;
        EXPECT_GE(n, 1);
        EXPECT_LE(n, 2);
    }
    // The end points lie 30000 pixels out on each side. The first line is drawn without clipping
    // and the second with it, and the test expects pixels to be painted.
    Blank(bmp, 4, 4).LineX(Fx(-30000), Fx(1), Fx(30000), Fx(2.5), 0xFFFFFFFF, true);
    Blank(bmp, 4, 4).LineXS(Fx(-30000), Fx(-2), Fx(30000), Fx(6), 0xFFFFFFFF, true);
    EXPECT_FALSE(Painted(bmp, 0xFF000000).empty());

    AreaLog log;
    bmp.OnAreaChanged = log.Handler();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A NaN, a 1e10 or an infinite coordinate makes each of these three calls do nothing: no pixel
    // changes and no area is reported.
    Blank(bmp, 4, 4).LineFS(nan, 0, 3, 3, 0xFFFFFFFF);
    bmp.LineF(0, 0, 1e10f, 3, 0xFFFFFFFF);
    bmp.LineFSP(0, -std::numeric_limits<float>::infinity(), 3, 3);
    EXPECT_TRUE(log.Entries.empty());
    EXPECT_TRUE(Painted(bmp, 0xFF000000).empty());
}

TEST(Stipple, CounterWalksAndMixesThePattern) {
    TCustomBitmap32 bmp;
    EXPECT_EQ(bmp.GetStippleColor(), 0u); // no pattern: transparent
    // With the default step of 1 the counter moves by one entry per call and wraps after the
    // second colour.
    bmp.SetStipple({0xFF000000, 0xFFFFFFFF});
    EXPECT_EQ(bmp.GetStippleColor(), 0xFF000000u);
    EXPECT_EQ(bmp.GetStippleColor(), 0xFFFFFFFFu);
    EXPECT_EQ(bmp.GetStippleColor(), 0xFF000000u);
    bmp.ResetStippleCounter();
    // With step 0.5 the colour is mixed between neighbouring entries. At counter 1.5 the mix is
    // between the last entry and the first, because the pattern wraps, which gives grey again
    // before black at 2.0, taken as 0.
    bmp.SetStippleStep(0.5f);
    const TColor32 want[] = {0xFF000000, 0xFF808080, 0xFFFFFFFF, 0xFF808080, 0xFF000000};
    for (TColor32 c : want)
        EXPECT_EQ(bmp.GetStippleColor(), c);

    // The counter is reduced modulo the pattern length, 2: -0.5 becomes 1.5 and 7.25 becomes 1.25.
    // A NaN counter becomes 0, an infinite step is replaced by 1, and advancing by infinity resets
    // the counter to 0.
    bmp.SetStippleCounter(-0.5f);
    EXPECT_FLOAT_EQ(bmp.StippleCounter(), 1.5f);
    bmp.SetStippleCounter(7.25f);
    EXPECT_FLOAT_EQ(bmp.StippleCounter(), 1.25f);
    bmp.SetStippleCounter(std::nanf(""));
    EXPECT_EQ(bmp.StippleCounter(), 0.0f);
    bmp.SetStippleStep(std::numeric_limits<float>::infinity());
    EXPECT_EQ(bmp.StippleStep(), 1.0f);
    bmp.SetStippleStep(-1e30f); // huge steps still leave the counter in range
    bmp.GetStippleColor();
    EXPECT_GE(bmp.StippleCounter(), 0.0f);
    EXPECT_LT(bmp.StippleCounter(), 2.0f);
    bmp.SetStippleStep(1);
    bmp.AdvanceStippleCounter(std::numeric_limits<float>::infinity());
    EXPECT_EQ(bmp.StippleCounter(), 0.0f);
}

TEST(Stipple, StippledLinesKeepThePhaseWhereClipped) {
    const TColor32 a = 0xFFFF0000, b = 0xFF0000FF;
    const auto Full = [](TColor32 c) { return BlendColorScaled(c, 0xFF000000, 255); };
    TCustomBitmap32 bmp;
    Blank(bmp, 6, 2).SetStipple({a, b});
    // The line uses the pattern instead of a colour and includes its end, so columns 0 to 5
    // alternate a, b, a, b, a, b, each blended at full weight.
    bmp.LineXSP(0, Fx(1), Fx(5), Fx(1), true);
    for (int x = 0; x < 6; ++x)
        EXPECT_EQ(bmp.GetPixel(x, 1), Full(x % 2 ? b : a)) << x;

    Blank(bmp, 6, 2).SetStipple({a, b});
    bmp.SetClipRect(TRect{1, 0, 6, 2});
    bmp.MoveToX(0, 0);
    // Column 0 is clipped away, but the pattern still advances over it, so column 1 gets b. The
    // second segment continues the same phase and stops before column 5.
    bmp.LineToXSP(Fx(3), 0);
    bmp.LineToFSP(5, 0);
    EXPECT_EQ(bmp.GetPixel(0, 0), 0xFF000000u);
    for (int x = 1; x < 5; ++x)
        EXPECT_EQ(bmp.GetPixel(x, 0), Full(x % 2 ? b : a)) << x;
    EXPECT_EQ(bmp.GetPixel(5, 0), 0xFF000000u);
}

} // namespace
