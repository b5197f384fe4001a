// Mirror images, quarter turns, rolling and the bevel frame.
#include "BitmapTestSupport.h"
#include "GR32_Blend_zu.h"

#include <climits>

namespace {

// 3 x 2, every pixel distinct.
void Numbered(TCustomBitmap32& bmp) {
    bmp.SetSize(3, 2);
    FillNumbered(bmp);
}

TColor32 At(int x, int y) {
    return 0xFF000000 | std::uint32_t(y) << 8 | std::uint32_t(x);
}

TEST(Orientation, FlipsAndTurnsMovePixelsWhereExpected) {
    TCustomBitmap32 bmp, dst;
    Numbered(bmp);
    bmp.FlipHorz();
    EXPECT_EQ(bmp.GetPixel(0, 1), At(2, 1));
    bmp.FlipHorz(&dst);
    EXPECT_EQ(dst.GetPixel(0, 1), At(0, 1)); // flipped back, into another bitmap
    Numbered(bmp);
    bmp.FlipVert();
    EXPECT_EQ(bmp.GetPixel(2, 0), At(2, 1));

    Numbered(bmp);
    bmp.Rotate90(&dst); // clockwise: the left column becomes the top row
    ASSERT_EQ(dst.Width(), 2);
    ASSERT_EQ(dst.Height(), 3);
    EXPECT_EQ(dst.GetPixel(0, 0), At(0, 1));
    EXPECT_EQ(dst.GetPixel(1, 0), At(0, 0));
    EXPECT_EQ(dst.GetPixel(0, 2), At(2, 1));
    bmp.Rotate270(&dst);
    EXPECT_EQ(dst.GetPixel(0, 0), At(2, 0));
    EXPECT_EQ(dst.GetPixel(1, 2), At(0, 1));

    // Composites: two half turns, and a turn each way, are the identity; a
    // half turn is both flips.
    TCustomBitmap32 a, b;
    Numbered(a);
    a.Rotate90();
    a.Rotate90();
    Numbered(b);
    b.FlipHorz();
    b.FlipVert();
    b.Rotate180();
    b.Rotate180(&dst);
    a.Rotate270();
    a.Rotate90();
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            EXPECT_EQ(a.GetPixel(x, y), At(2 - x, 1 - y));
            EXPECT_EQ(dst.GetPixel(x, y), At(2 - x, 1 - y));
        }

    TCustomBitmap32 empty;
    empty.Rotate90(&dst);
    EXPECT_TRUE(dst.Empty());
    empty.SetSize(0, 4);
    empty.Rotate90();
    EXPECT_EQ(empty.Width(), 4);
    EXPECT_EQ(empty.Height(), 0);
}

TEST(Orientation, RollWrapsOrFills) {
    TCustomBitmap32 bmp;
    Numbered(bmp);
    bmp.Roll(1, 0, false, 0);
    EXPECT_EQ(bmp.GetPixel(0, 0), At(2, 0));
    EXPECT_EQ(bmp.GetPixel(1, 1), At(0, 1));
    Numbered(bmp);
    bmp.Roll(-4, 3, false, 0); // -4 = -1 across, 3 = 1 down
    EXPECT_EQ(bmp.GetPixel(0, 0), At(1, 1));
    EXPECT_EQ(bmp.GetPixel(2, 1), At(0, 0));

    Numbered(bmp);
    bmp.Roll(1, 1, true, 7);
    EXPECT_EQ(bmp.GetPixel(1, 1), At(0, 0));
    EXPECT_EQ(bmp.GetPixel(2, 1), At(1, 0));
    EXPECT_EQ(bmp.GetPixel(0, 1), 7u);
    EXPECT_EQ(bmp.GetPixel(2, 0), 7u);

    // Extreme distances neither overflow nor leave anything behind.
    Numbered(bmp);
    bmp.Roll(INT_MIN, INT_MAX, true, 7);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(bmp.GetPixel(x, y), 7u);
    Numbered(bmp);
    bmp.Roll(INT_MIN, INT_MIN, false, 0); // -2^31 = -2 (mod 3), 0 (mod 2)
    EXPECT_EQ(bmp.GetPixel(0, 0), At(2, 0));
}

TEST(RaiseRectTS, EveryEdgePixelBlendedOnce) {
    const TColor32 bg = 0xFF808080;
    const auto blended = [bg](TColor32 c) { // what the bitmap's BlendProc does
        TColor32 b = bg;
        BlendColorInto(c, b);
        return b;
    };
    TCustomBitmap32 bmp;
    bmp.SetSize(6, 5);
    FillAll(bmp, bg);
    bmp.RaiseRectTS(1, 1, 5, 4, 50);
    const TColor32 light = blended(SetColorAlpha(clWhite32, 128));
    const TColor32 dark = blended(SetColorAlpha(clBlack32, 128));
    const char* want[] = {"......", //
                          ".LLLL.", //
                          ".L..D.", //
                          ".LDDD.", //
                          "......"};
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) {
            const char c = want[y][x];
            EXPECT_EQ(bmp.GetPixel(x, y), c == 'L' ? light : c == 'D' ? dark : bg) << x << "," << y;
        }

    // Sunken swaps the colours; contrast beyond 100 is full strength; a
    // single row is all top edge; nothing leaves the clip rectangle.
    FillAll(bmp, bg);
    bmp.RaiseRectTS(TRect{0, 0, 2, 2}, -1000);
    EXPECT_EQ(bmp.GetPixel(0, 0), blended(0xFF000000));
    EXPECT_EQ(bmp.GetPixel(1, 1), blended(0xFFFFFFFF));
    FillAll(bmp, bg);
    bmp.RaiseRectTS(0, 2, 6, 3, 100);
    for (int x = 0; x < 6; ++x)
        EXPECT_EQ(bmp.GetPixel(x, 2), blended(0xFFFFFFFF));
    FillAll(bmp, bg);
    bmp.SetClipRect(TRect{2, 0, 6, 5});
    bmp.RaiseRectTS(INT_MIN, INT_MIN, INT_MAX, INT_MAX, 100);
    bmp.RaiseRectTS(1, 1, 4, 4, 0);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(bmp.GetPixel(x, y), bg) << x << "," << y;
}

} // namespace
