// TBitmap32 over the device-context backend: a zero-filled DIB section,
// text through the platform that leaves alpha 0, and blits to contexts.
#include "BitmapTestSupport.h"
#include "FrmGraphics.h"
#include "GR32_Backends_zu.h"
#include "WinHeadless.h"
#include "Windows.h"

namespace {

class Bitmap32Dc : public ::testing::Test {
protected:
    void SetUp() override { platform::headless::Install(); }
};

TEST_F(Bitmap32Dc, SurfaceIsAZeroedTopDownDib) {
    TBitmap32 bmp;
    EXPECT_TRUE(bmp.Empty());
    EXPECT_EQ(bmp.Handle(), nullptr);
    // The DIB section and its context are created only here; before the first SetSize the bitmap
    // has no handle, and the pixels of the new section read as 0 with alpha 0.
    bmp.SetSize(3, 2);
    ASSERT_NE(bmp.Handle(), nullptr);
    ASSERT_NE(bmp.BitmapHandle(), nullptr);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(bmp.GetPixel(x, y), 0u);
    const BITMAPINFOHEADER& h = bmp.BitmapInfo()->bmiHeader;
    // 40 is the size of a BITMAPINFOHEADER, and the 24 checked below is 3 × 2 pixels × 4 bytes.
    EXPECT_EQ(h.biSize, 40u);
    EXPECT_EQ(h.biWidth, 3);
    // A negative height marks a top-down DIB, so row 0 is the top row of the image.
    EXPECT_EQ(h.biHeight, -2);
    EXPECT_EQ(h.biBitCount, 32);
    EXPECT_EQ(h.biSizeImage, 24u);
    bmp.Clear();
    // Clear with no colour fills with opaque black, not with the all-zero value the fresh section
    // held.
    EXPECT_EQ(bmp.GetPixel(2, 1), clBlack32);
    bmp.Delete();
    EXPECT_TRUE(bmp.Empty());
    EXPECT_EQ(bmp.Handle(), nullptr);
}

TEST_F(Bitmap32Dc, TextTakesTheFontColourWithAlphaZeroAndReportsItsBox) {
    TBitmap32 bmp;
    bmp.Font()->SetHeight(-16);
    bmp.Font()->SetColor(clRed);
    // With no size yet, TextExtent measures on a scratch context; the two equalities below show
    // that it measures with the same font as the real context.
    const SIZE before = bmp.TextExtent(u"Hi"); // no context yet: a scratch one measures
    bmp.SetSize(40, 24);
    bmp.Clear(0xFFFFFFFF);
    const SIZE extent = bmp.TextExtent(u"Hi");
    EXPECT_GT(extent.cx, 0);
    EXPECT_EQ(before.cx, extent.cx);
    EXPECT_EQ(before.cy, extent.cy);
    AreaLog log;
    bmp.OnAreaChanged = log.Handler();
    bmp.Textout(2, 1, u"Hi");
    ASSERT_EQ(log.Entries.size(), 1u);
    // The reported area is the text box grown by one pixel on the right and bottom: an extent of
    // 12 by 18 at (2, 1) gives {2, 1, 15, 20}.
    EXPECT_TRUE(SameRect(log.Entries[0].Area, TRect{2, 1, 2 + extent.cx + 1, 1 + extent.cy + 1}));
    int inked = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 40; ++x) {
            const TColor32 p = bmp.GetPixel(x, y);
            if (p == 0xFFFFFFFF) continue;
            ++inked;
            EXPECT_EQ(AlphaOf(p), 0u);
            // Red ink over white lowers blue and green by the same amount, so the two stay equal
            // on every inked pixel, including partly covered ones.
            EXPECT_EQ(BlueOf(p), GreenOf(p)); // red ink over white
        }
    EXPECT_GT(inked, 0);
    // ResetAlpha makes every pixel opaque again, undoing the alpha 0 the platform text left.
    bmp.ResetAlpha();
    EXPECT_EQ(AlphaOf(bmp.GetPixel(3, 5)), 255u);
}

TEST_F(Bitmap32Dc, ClippedTextStaysInsideTheClip) {
    TBitmap32 bmp;
    bmp.Font()->SetHeight(-20);
    bmp.SetSize(40, 24);
    bmp.Clear(0xFFFFFFFF);
    bmp.SetClipRect(TRect{0, 0, 8, 24});
    bmp.Textout(0, 0, u"WWWW");
    bool inside = false;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 40; ++x) {
            if (bmp.GetPixel(x, y) == 0xFFFFFFFF) continue;
            ASSERT_LT(x, 8);
            inside = true;
        }
    EXPECT_TRUE(inside);

    TBitmap32 boxed;
    boxed.SetSize(40, 24);
    boxed.Clear(0xFFFFFFFF);
    // The rectangle form of Textout draws inside {20, 0, 40, 24}, so the left twenty columns must
    // stay white.
    boxed.Textout(TRect{20, 0, 40, 24}, DT_LEFT | DT_TOP | DT_SINGLELINE, u"WW");
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(boxed.GetPixel(x, y), 0xFFFFFFFFu);
}

TEST_F(Bitmap32Dc, BlitsToAndFromContexts) {
    TBitmap32 src, dst;
    src.SetSize(2, 2);
    FillNumbered(src, 0x10);
    dst.SetSize(4, 4);
    // The source lands at offset (1, 1), so source pixel (1, 1) shows up at destination (2, 2);
    // only RGB is compared, since the mask drops alpha.
    src.DrawTo(dst.Handle(), 1, 1);
    EXPECT_EQ(dst.GetPixel(2, 2) & 0xFFFFFF, src.GetPixel(1, 1) & 0xFFFFFF);
    EXPECT_EQ(dst.GetPixel(0, 0), 0u);

    TBitmap32 back;
    back.SetSize(2, 2);
    // This reads back from the destination context: destination {1, 1, 3, 3} goes into {0, 0, 2,
    // 2}, so back(1, 0) is dst(2, 1), which is src(1, 0) again.
    back.Draw(TRect{0, 0, 2, 2}, TRect{1, 1, 3, 3}, dst.Handle());
    EXPECT_EQ(back.GetPixel(1, 0) & 0xFFFFFF, src.GetPixel(1, 0) & 0xFFFFFF);
}

} // namespace

namespace {

TEST_F(Bitmap32Dc, RenderTextBlendsTheColourThroughTheTextsIntensity) {
    TBitmap32 bmp;
    bmp.Font()->SetHeight(-16);
    bmp.SetSize(40, 24);
    bmp.Clear(0xFFFFFFFF);
    // 0xFF0000FF is opaque blue in the ARGB layout of TColor32.
    bmp.RenderText(TRect{4, 2, 40, 24}, DT_LEFT | DT_TOP | DT_SINGLELINE, 0xFF0000FF, 0, u"Hi");
    int inked = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 40; ++x) {
            const TColor32 p = bmp.GetPixel(x, y);
            if (p == 0xFFFFFFFF) continue;
            ++inked;
            EXPECT_GE(x, 4);
            EXPECT_EQ(AlphaOf(p), 255u);     // blended, not punched out
            EXPECT_EQ(BlueOf(p), 255u);      // blue over white keeps blue
            EXPECT_EQ(RedOf(p), GreenOf(p)); // and loses red and green alike
        }
    EXPECT_GT(inked, 0);
    // After RenderText the font's quality reads 0.
    EXPECT_EQ(bmp.Font()->GetQuality(), 0);

    // A fully transparent colour changes nothing.
    bmp.Clear(0xFFFFFFFF);
    // Alpha 0 gives the blend no weight, so not a single pixel may change.
    bmp.RenderText(TRect{0, 0, 40, 24}, DT_LEFT, 0x000000FF, 0, u"Hi");
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(bmp.GetPixel(x, y), 0xFFFFFFFFu);
}

} // namespace
