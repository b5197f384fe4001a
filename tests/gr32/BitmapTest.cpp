// Size, content, properties and notification of TCustomBitmap32.
#include "BitmapTestSupport.h"
#include "FrmControl.h"
#include "GR32_Backends_zu.h"
#include "GR32_Resamplers_zu.h"
#include "Windows.h"

#include <climits>

namespace {

TEST(BitmapSize, NegativeAndUnchangedSizes) {
    TCustomBitmap32 bmp;
    EXPECT_TRUE(bmp.Empty());
    // A negative width becomes 0, and the call still reports a change because the height moved
    // from 0 to 10. One zero side leaves the bitmap empty with no pixel memory.
    EXPECT_TRUE(bmp.SetSize(-5, 10));
    EXPECT_EQ(bmp.Width(), 0);
    EXPECT_EQ(bmp.Height(), 10);
    EXPECT_TRUE(bmp.Empty());
    EXPECT_EQ(bmp.Bits(), nullptr);

    ASSERT_TRUE(bmp.SetSize(3, 2));
    int changes = 0, resizes = 0;
    bmp.OnChange = [&](TPersistent*) { ++changes; };
    bmp.OnResize = [&](TPersistent*) { ++resizes; };
    // Repeating the current size returns false and fires neither OnChange nor OnResize.
    EXPECT_FALSE(bmp.SetSize(3, 2));
    EXPECT_EQ(changes + resizes, 0);
    // A real resize fires OnResize exactly once and OnChange at least once.
    EXPECT_TRUE(bmp.SetSize(4, 2));
    EXPECT_EQ(resizes, 1);
    EXPECT_GE(changes, 1);
}

TEST(BitmapSize, MemorySurfaceStartsOpaqueBlackAndClearFills) {
    TCustomBitmap32 bmp;
    // The memory backend starts at opaque black, unlike the zero-filled DIB of the device-context
    // backend.
    bmp.SetSize(3, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(bmp.GetPixel(x, y), clBlack32);
    bmp.SetPixel(1, 1, 0x12345678);
    // The clip rectangle {1, 0, 2, 2} covers column 1 only, so Clear overwrites (1, 1), including
    // the value set just above, and leaves (0, 0) black.
    bmp.SetClipRect(TRect{1, 0, 2, 2});
    bmp.Clear(0xFFAABBCC); // only the clip rectangle
    EXPECT_EQ(bmp.GetPixel(0, 0), clBlack32);
    EXPECT_EQ(bmp.GetPixel(1, 1), 0xFFAABBCCu);
    bmp.ResetClipRect();
    bmp.Clear();
    EXPECT_EQ(bmp.GetPixel(1, 1), clBlack32);
}

// A size whose byte count overflows 32 bits, or that cannot be allocated,
// raises and leaves an empty, usable bitmap.
TEST(BitmapSize, OversizeRaisesAndLeavesEmpty) {
    TCustomBitmap32 bmp;
    // Starting from 4 by 4 checks that a failed SetSize also drops the earlier contents and clip
    // rectangle.
    bmp.SetSize(4, 4);
    for (auto [w, h] :
         {std::pair{65536, 65536}, std::pair{INT_MAX, INT_MAX}, std::pair{46341, 46341}}) {
        EXPECT_THROW(bmp.SetSize(w, h), EBitmapException);
        EXPECT_EQ(bmp.Width(), 0);
        EXPECT_EQ(bmp.Height(), 0);
        EXPECT_EQ(bmp.Bits(), nullptr);
        EXPECT_TRUE(bmp.Empty());
        EXPECT_TRUE(SameRect(bmp.ClipRect(), TRect{}));
    }
    // After the failures the bitmap accepts a normal size and fills it as usual.
    EXPECT_TRUE(bmp.SetSize(2, 2));
    EXPECT_EQ(bmp.GetPixel(1, 1), clBlack32);
}

TEST(BitmapContent, AssignCopiesPixelsAndProperties) {
    TCustomBitmap32 src, dst;
    src.SetSize(3, 2);
    FillNumbered(src);
    src.SetDrawMode(dmBlend);
    src.SetCombineMode(cmMerge);
    src.SetMasterAlpha(77);
    src.SetOuterColor(0x11223344);
    src.SetWrapMode(wmMirror);
    // Assign copies the size, the pixels and the drawing properties set above; the destination
    // then reports TNearestResampler.
    dst.Assign(&src);
    ASSERT_EQ(dst.Width(), 3);
    ASSERT_EQ(dst.Height(), 2);
    EXPECT_EQ(dst.GetPixel(2, 1), src.GetPixel(2, 1));
    EXPECT_EQ(dst.DrawMode(), dmBlend);
    EXPECT_EQ(dst.CombineMode(), cmMerge);
    EXPECT_EQ(dst.MasterAlpha(), 77u);
    EXPECT_EQ(dst.OuterColor(), 0x11223344u);
    EXPECT_EQ(dst.WrapMode(), wmMirror);
    EXPECT_EQ(dst.ResamplerClassName(), u"TNearestResampler");
    // Assigning null empties the bitmap.
    dst.Assign(nullptr);
    EXPECT_TRUE(dst.Empty());
}

TEST(BitmapContent, SetSizeFromMapsNullAndRefusesOthers) {
    TCustomBitmap32 src, dst;
    src.SetSize(5, 4);
    dst.SetSizeFrom(&src);
    EXPECT_EQ(dst.Width(), 5);
    dst.SetSizeFrom(nullptr);
    EXPECT_EQ(dst.Width(), 0);
    TControl control(nullptr);
    control.SetBounds(1, 2, 7, 3);
    // A control gives the size of its bounds: SetBounds(1, 2, 7, 3) yields 7 by 3, so its last two
    // arguments are width and height.
    dst.SetSizeFrom(&control);
    EXPECT_EQ(dst.Width(), 7);
    EXPECT_EQ(dst.Height(), 3);
    TNearestResampler other;
    try {
        // A source that is neither a bitmap, a control nor null raises an Exception naming its
        // class.
        dst.SetSizeFrom(&other);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"Can't set size from 'TNearestResampler'");
    }
    EXPECT_THROW(dst.SetResamplerClassName(u"TNoSuchResampler"), EClassNotFound);
}

TEST(BitmapContent, ResetAlphaAndClippedAccess) {
    TCustomBitmap32 bmp;
    bmp.SetSize(4, 4);
    FillNumbered(bmp, 0x10);
    // FillNumbered with alpha 0x10 put 0x10000203 at (3, 2); ResetAlpha sets only the alpha byte,
    // to 0xFF.
    bmp.ResetAlpha();
    EXPECT_EQ(bmp.GetPixel(3, 2), 0xFF000203u);
    // An alpha of 300 is clamped to 255.
    bmp.ResetAlpha(300);
    EXPECT_EQ(AlphaOf(bmp.GetPixel(0, 0)), 255u);
    bmp.SetClipRect(TRect{1, 1, 3, 3});
    EXPECT_TRUE(bmp.Clipping());
    bmp.SetOuterColor(0xDEADBEEF);
    // The S accessors honour the clip: a read outside it returns OuterColor, and the write to (0,
    // 0) below is dropped.
    EXPECT_EQ(bmp.GetPixelS(0, 0), 0xDEADBEEFu);
    EXPECT_EQ(bmp.GetPixelS(1, 1), bmp.GetPixel(1, 1));
    bmp.SetPixelS(0, 0, 1);
    bmp.SetPixelS(2, 2, 2);
    EXPECT_NE(bmp.GetPixel(0, 0), 1u);
    EXPECT_EQ(bmp.GetPixel(2, 2), 2u);
    // A clip rectangle larger than the bitmap is cut to its bounds, so clipping is off again.
    bmp.SetClipRect(TRect{-10, -10, 100, 100});
    EXPECT_FALSE(bmp.Clipping());
    // Wrapped reads fold into the clip rectangle.
    bmp.SetWrapMode(wmRepeat);
    // Repeat wraps by the 4-pixel size: x 5 → 1, y −1 → 3.
    EXPECT_EQ(bmp.GetPixelW(5, -1), bmp.GetPixel(1, 3));
    bmp.SetWrapMode(wmMirror);
    // Mirror reflects at the edges: x 4 → 3, y −1 → 0.
    EXPECT_EQ(bmp.GetPixelW(4, -1), bmp.GetPixel(3, 0));
    bmp.SetWrapMode(wmClamp);
    // Clamp pins each coordinate to the last column and row: (9, 9) → (3, 3).
    EXPECT_EQ(bmp.GetPixelW(9, 9), bmp.GetPixel(3, 3));
}

TEST(BitmapNotification, UpdatesSuppressAndMeasuringReportsOnly) {
    TCustomBitmap32 bmp;
    bmp.SetSize(4, 4);
    AreaLog log;
    int changes = 0;
    bmp.OnAreaChanged = log.Handler();
    bmp.OnChange = [&](TPersistent*) { ++changes; };

    // Inside BeginUpdate, drawing raises neither OnChange nor OnAreaChanged.
    bmp.BeginUpdate();
    bmp.FillRect(0, 0, 2, 2, 0xFFFFFFFF);
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(log.Entries.empty());
    // Ending the update replays nothing: the counts checked below come from the master-alpha
    // change alone.
    bmp.EndUpdate();
    // An EndUpdate without a matching BeginUpdate fails an assertion.
    EXPECT_THROW(bmp.EndUpdate(), EAssertionFailed);

    // A master-alpha change reports the whole bounds once, as a rectangle; setting the same value
    // again reports nothing.
    bmp.SetMasterAlpha(128);
    bmp.SetMasterAlpha(128); // unchanged: no notification
    EXPECT_EQ(changes, 1);
    ASSERT_EQ(log.Entries.size(), 1u);
    EXPECT_TRUE(SameRect(log.Entries[0].Area, bmp.BoundsRect()));
    EXPECT_EQ(log.Entries[0].Info, AREAINFO_RECT);

    AreaLog measured;
    // While measuring, drawing calls only report their areas to the given handler and leave the
    // pixels unchanged.
    bmp.BeginMeasuring(measured.Handler());
    bmp.FillRect(1, 1, 3, 4, 0xFF00FF00);
    bmp.LineAS(0, 0, 3, 1, 0xFFFFFFFF, true);
    bmp.EndMeasuring();
    EXPECT_EQ(bmp.GetPixel(1, 1), 0xFFFFFFFFu); // from the earlier fill
    EXPECT_EQ(bmp.GetPixel(2, 3), clBlack32);   // untouched while measuring
    EXPECT_EQ(changes, 1);
    ASSERT_EQ(measured.Entries.size(), 2u);
    EXPECT_TRUE(SameRect(measured.Entries[0].Area, TRect{1, 1, 3, 4}));
    // The line reports AREAINFO_LINE plus 2 as its info, not AREAINFO_RECT.
    EXPECT_EQ(measured.Entries[1].Info, AREAINFO_LINE + 2);
    bmp.FillRect(0, 0, 1, 1, 0);
    // EndMeasuring restores the handler that BeginMeasuring set aside, so this fill is logged.
    EXPECT_EQ(log.Entries.size(), 2u); // the saved handler is back
}

TEST(BitmapBackend, ReplacingTheBackendKeepsThePixels) {
    TCustomBitmap32 bmp;
    bmp.SetSize(3, 3);
    FillNumbered(bmp);
    // Swapping the backend keeps the size and the pixels; 0xFF000102 is pixel (2, 1) of the
    // numbered fill.
    bmp.SetBackend(new TMemoryBackend());
    EXPECT_EQ(bmp.Width(), 3);
    EXPECT_EQ(bmp.GetPixel(2, 1), 0xFF000102u);
}

} // namespace

namespace {

TEST(Colors, ConstructionAlphaAndPlatformColours) {
    // The three-argument form packs opaque ARGB; the four-argument form takes alpha last and puts
    // it in the top byte.
    EXPECT_EQ(MakeColor32(0x12, 0x34, 0x56), 0xFF123456u);
    EXPECT_EQ(MakeColor32(1, 2, 3, 4), 0x04010203u);
    // The alpha argument is clamped: 300 acts as 255 and −1 as 0.
    EXPECT_EQ(SetColorAlpha(0x80123456, 300), 0xFF123456u);
    EXPECT_EQ(SetColorAlpha(0x80123456, -1), 0x00123456u);
    // Platform colours are 0x00BBGGRR and come out as opaque ARGB with red and blue swapped.
    EXPECT_EQ(WinColorToColor32(0x00336699), 0xFF996633u); // 0x00BBGGRR
    const DWORD face = GetSysColor(COLOR_BTNFACE);
    // A high byte of 0xFF marks a system colour index, which is looked up through GetSysColor and
    // then swapped like any platform colour.
    EXPECT_EQ(WinColorToColor32(static_cast<std::int32_t>(0xFF000000u | COLOR_BTNFACE)),
              0xFF000000u | (face & 0xFF) << 16 | (face & 0xFF00) | (face >> 16 & 0xFF));
}

} // namespace
