// Block and stretch transfers in every draw and combine mode.
#include "BitmapTestSupport.h"
#include "GR32_Blend_zu.h"
#include "GR32_Resamplers_zu.h"

#include <climits>

namespace {

// Each test gets a fresh source and destination, so draw mode, master alpha and handlers start
// from their defaults.
struct Pair {
    TCustomBitmap32 src, dst;
    Pair(int sw, int sh, int dw, int dh) {
        src.SetSize(sw, sh);
        dst.SetSize(dw, dh);
    }
};

TEST(CopyBlock, OffsetTransferTouchesAndReportsOnlyTheOverlap) {
    Pair p(10, 10, 10, 10);
    FillNumbered(p.src);
    FillAll(p.dst, 0xFF123456);
    AreaLog log;
    p.dst.OnAreaChanged = log.Handler();
    // Only source pixels 0..4 fit at offset 5,5. The single change report must be this overlap,
    // {5,5,10,10}, not the full source rectangle placed at 5,5.
    p.src.DrawTo(&p.dst, 5, 5);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            // For example, dst(7,8) must equal src(2,3), and every pixel above or left of 5 keeps
            // the fill.
            const TColor32 want = (x >= 5 && y >= 5) ? p.src.GetPixel(x - 5, y - 5) : 0xFF123456;
            ASSERT_EQ(p.dst.GetPixel(x, y), want) << x << "," << y;
        }
    ASSERT_EQ(log.Entries.size(), 1u);
    EXPECT_TRUE(SameRect(log.Entries[0].Area, TRect{5, 5, 10, 10}));
}

TEST(CopyBlock, SourceRectAndClipAreTrimmedTogether) {
    Pair p(6, 6, 6, 6);
    FillNumbered(p.src);
    FillAll(p.dst, 0);
    p.dst.SetClipRect(TRect{0, 0, 3, 6});
    // The rectangle is cut to the source width, giving {2,2,6,4}. Destination x -1 drops source
    // column 2, so dst x 0 gets source x 3, and clip right 3 stops at source x 5. Source rows 2
    // and 3 land on dst rows 1 and 2.
    p.dst.Draw(-1, 1, TRect{2, 2, 9, 4}, &p.src); // source rect leaves the source
    EXPECT_EQ(p.dst.GetPixel(0, 1), p.src.GetPixel(3, 2));
    EXPECT_EQ(p.dst.GetPixel(2, 2), p.src.GetPixel(5, 3));
    EXPECT_EQ(p.dst.GetPixel(3, 1), 0u); // outside the clip
    EXPECT_EQ(p.dst.GetPixel(0, 3), 0u); // below the source rows
}

// A nil destination or a nil source in CopyBlock raises. Draw with a nil source only has to return
// without raising.
TEST(CopyBlock, MissingBitmapsRaiseAndNilDrawIsIgnored) {
    TCustomBitmap32 bmp;
    bmp.SetSize(2, 2);
    try {
        bmp.DrawTo(nullptr);
        FAIL();
    } catch (const EBitmapException& e) {
        EXPECT_EQ(e.Message(), u"Destination bitmap is nil");
    }
    try {
        CopyBlock(&bmp, 0, 0, nullptr, TRect{});
        FAIL();
    } catch (const EBitmapException& e) {
        EXPECT_EQ(e.Message(), u"Source bitmap is nil");
    }
    bmp.Draw(0, 0, nullptr);
    bmp.Draw(TRect{0, 0, 1, 1}, TRect{0, 0, 1, 1}, nullptr);
}

// reset restores pixels only. Draw mode, master alpha and combine mode set on p.src carry into
// every later step, so the merge step still blends with master alpha 100.
TEST(CopyBlock, DrawModes) {
    Pair p(3, 1, 3, 1);
    const TColor32 src[] = {0x80FF0000, 0xFFFF00FF, 0x00FFFFFF};
    const TColor32 dst[] = {0xFF0000FF, 0x80008000, 0xFF00FF00};
    auto reset = [&] {
        for (int x = 0; x < 3; ++x) {
            p.src.SetPixel(x, 0, src[x]);
            p.dst.SetPixel(x, 0, dst[x]);
        }
    };
    auto expectRow = [&](const TColor32(&want)[3], const char* what) {
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(p.dst.GetPixel(x, 0), want[x]) << what << " pixel " << x;
    };

    reset();
    p.src.DrawTo(&p.dst);
    expectRow(src, "opaque");

    reset();
    p.src.SetDrawMode(dmBlend);
    p.src.DrawTo(&p.dst);
    TColor32 blended[] = {dst[0], dst[1], dst[2]};
    // Expected rows come from the blend library applied to a copy of dst, not from hard-coded
    // colours.
    BlendRow(src, blended, 3);
    expectRow(blended, "blend");

    reset();
    p.src.SetMasterAlpha(100);
    p.src.DrawTo(&p.dst);
    TColor32 scaled[] = {dst[0], dst[1], dst[2]};
    BlendRowScaled(src, scaled, 3, 100);
    expectRow(scaled, "blend scaled");

    reset();
    p.src.SetCombineMode(cmMerge);
    p.src.DrawTo(&p.dst);
    TColor32 merged[] = {dst[0], dst[1], dst[2]};
    MergeRowScaled(src, merged, 3, 100);
    expectRow(merged, "merge scaled");

    reset();
    // With master alpha 0 the destination must be unchanged, even in merge mode.
    p.src.SetMasterAlpha(0); // blending nothing at all
    p.src.DrawTo(&p.dst);
    expectRow(dst, "master alpha 0");

    reset();
    // Only the pixel equal to the outer colour (src[1]) is skipped. src[0] and the alpha-0 src[2]
    // are copied exactly, so the master alpha 0 and merge settings left from earlier do not apply
    // here.
    p.src.SetDrawMode(dmTransparent);
    p.src.SetOuterColor(0xFFFF00FF);
    p.src.DrawTo(&p.dst);
    const TColor32 keyed[] = {src[0], dst[1], src[2]};
    expectRow(keyed, "transparent");

    reset();
    p.src.SetDrawMode(dmCustom);
    // dmCustom without an OnPixelCombine handler copies like opaque mode.
    p.src.DrawTo(&p.dst); // no handler: opaque
    expectRow(src, "custom without handler");

    reset();
    p.src.SetMasterAlpha(7);
    // The handler receives the source pixel, the destination by reference and the master alpha.
    // With M 7, src[0] (low byte 0x00) gives 0x700, and src[1] and src[2] (low byte 0xFF) give
    // 0x7FF.
    p.src.OnPixelCombine = [](TColor32 F, TColor32& B, TColor32 M) { B = (F & 0xFF) | M << 8; };
    p.src.DrawTo(&p.dst);
    const TColor32 custom[] = {0x700, 0x7FF, 0x7FF};
    expectRow(custom, "custom");
}

TEST(StretchBlock, NearestColumnsAndRows) {
    Pair p(2, 1, 4, 1);
    p.src.SetPixel(0, 0, 0xFF000001);
    p.src.SetPixel(1, 0, 0xFF000002);
    // Stretching 2 columns to 4 repeats each source column twice with nearest sampling.
    p.src.DrawTo(&p.dst, TRect{0, 0, 4, 1});
    const TColor32 want[] = {0xFF000001, 0xFF000001, 0xFF000002, 0xFF000002};
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(p.dst.GetPixel(x, 0), want[x]);

    // Shrinking takes every other source column; one destination column
    // takes the middle of the source.
    Pair s(6, 3, 3, 3);
    FillNumbered(s.src);
    // Shrinking 6 columns to 3 maps dst x to source 2x: dst 1 reads source 2, and dst 2 reads
    // source 4.
    s.dst.Draw(TRect{0, 0, 3, 3}, TRect{0, 0, 6, 3}, &s.src);
    EXPECT_EQ(s.dst.GetPixel(1, 2), s.src.GetPixel(2, 2));
    EXPECT_EQ(s.dst.GetPixel(2, 0), s.src.GetPixel(4, 0));
    // A single destination column reads source column 2 in each row.
    s.dst.Draw(TRect{0, 0, 1, 3}, TRect{0, 0, 6, 3}, &s.src);
    EXPECT_EQ(s.dst.GetPixel(0, 1), s.src.GetPixel(2, 1));
}

TEST(StretchBlock, BlendAndClippedStretch) {
    Pair p(2, 2, 4, 4);
    FillAll(p.src, 0x80FFFFFF);
    FillAll(p.dst, 0xFF000000);
    p.src.SetDrawMode(dmBlend);
    p.dst.SetClipRect(TRect{0, 0, 2, 4});
    AreaLog log;
    p.dst.OnAreaChanged = log.Handler();
    // The clip keeps dst columns 0..1, so (2,0) keeps its black, yet the one change report covers
    // the whole target {0,0,4,4}.
    p.src.DrawTo(&p.dst, TRect{0, 0, 4, 4});
    TColor32 once = 0xFF000000;
    const TColor32 white = 0x80FFFFFF;
    // Each covered destination pixel is blended exactly once with the half-transparent white;
    // stretching does not blend it twice.
    BlendRow(&white, &once, 1);
    EXPECT_EQ(p.dst.GetPixel(1, 3), once);
    EXPECT_EQ(p.dst.GetPixel(2, 0), 0xFF000000u);
    ASSERT_EQ(log.Entries.size(), 1u);
    EXPECT_TRUE(SameRect(log.Entries[0].Area, TRect{0, 0, 4, 4}));
}

// A source rectangle hanging off the source shrinks the destination in the
// same proportion.
TEST(StretchBlock, SourceOutsideBoundsShrinksDestination) {
    Pair p(2, 1, 8, 1);
    p.src.SetPixel(0, 0, 0xFF0000AA);
    p.src.SetPixel(1, 0, 0xFF0000BB);
    FillAll(p.dst, 0);
    // The source rect is 4 wide mapped to 8, so the scale is 2. Its two missing columns -2 and -1
    // remove dst 0..3, and source 0 and 1 fill dst 4..5 and 6..7.
    p.src.DrawTo(&p.dst, TRect{0, 0, 8, 1}, TRect{-2, 0, 2, 1}); // scale 2, 2 columns cut
    const TColor32 want[] = {0, 0, 0, 0, 0xFF0000AA, 0xFF0000AA, 0xFF0000BB, 0xFF0000BB};
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(p.dst.GetPixel(x, 0), want[x]) << x;
}

} // namespace

namespace {

// Rectangles reaching far beyond 32-bit extents are cut, not overflowed.
TEST(StretchBlock, ExtremeRectanglesStayInside) {
    Pair p(4, 4, 8, 8);
    FillNumbered(p.src);
    FillAll(p.dst, 0);
    // These calls must only return without writing out of bounds. Widths like INT_MAX - INT_MIN do
    // not fit in an int.
    p.src.DrawTo(&p.dst, TRect{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, TRect{INT_MIN, 0, INT_MAX, 4});
    p.src.DrawTo(&p.dst, TRect{0, 0, 8, 8},
                 TRect{-2000000000, -2000000000, 2000000000, 2000000000});
    // The offset plus the source width passes INT_MAX, so the block must be cut, not wrapped to a
    // negative position.
    p.dst.Draw(INT_MAX - 1, INT_MAX - 1, &p.src);
    p.dst.Draw(INT_MIN, INT_MIN, TRect{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, &p.src);
    // A normal 2x stretch after the extreme calls checks that the destination still receives
    // correct pixels: dst(7,7) reads src(3,3).
    p.src.DrawTo(&p.dst, TRect{0, 0, 8, 8}, TRect{0, 0, 4, 4});
    EXPECT_EQ(p.dst.GetPixel(7, 7), p.src.GetPixel(3, 3));
}

} // namespace
