// Frame strips (cutting a frame out of a picture strip, the change
// signal) and the fill routines that lay pictures over larger ones.
#include "uZuPngPictures.h"
#include "uZuSkinFill.h"
#include "uZuSkinResManager.h"

#include <gtest/gtest.h>

namespace {

// A picture added to the store for one test and removed after it.
class StorePicture {
public:
    StorePicture(StringView name, const TBitmap32& picture) : FName(name) {
        SkinResManager()->AddRes(&picture, name, u"test");
    }
    ~StorePicture() { SkinResManager()->Delete(FName); }

private:
    String FName;
};

TColor32 Cell(int x, int y) {
    return 0xFF000000u | static_cast<TColor32>(x) << 16 | static_cast<TColor32>(y) << 8 | 0x55;
}

void FillCells(TBitmap32& b, int w, int h) {
    b.SetSize(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.SetPixel(x, y, Cell(x, y));
}

} // namespace

TEST(PngPictures, MainWindowStripSplitsIntoItsTwoHalves) {
    TPngPictures p;
    p.SetImage(u"Close");
    p.SetCount(2);
    TZuSkinImage* strip = p.SourceImage();
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(p.SourceSize().cx, 176);
    EXPECT_EQ(p.GetSingleWidth(), 88);
    EXPECT_EQ(p.GetSingleHeight(), 84);
    for (int index = 0; index < 2; ++index) {
        auto frame = p.GetFrameImage(index);
        ASSERT_NE(frame, nullptr);
        ASSERT_EQ(frame->Width(), 88);
        ASSERT_EQ(frame->Height(), 84);
        EXPECT_EQ(frame->DrawMode(), dmBlend);
        EXPECT_EQ(frame->ResamplerClassName(), u"TNearestResampler");
        for (int y = 0; y < 84; ++y)
            for (int x = 0; x < 88; ++x)
                ASSERT_EQ(frame->GetPixel(x, y), strip->GetPixel(index * 88 + x, y))
                    << index << " " << x << "," << y;
    }
    EXPECT_EQ(p.GetFrameImage(2), nullptr);
    EXPECT_EQ(p.GetFrameImage(-1), nullptr);
}

TEST(PngPictures, FramesKeepPartlyTransparentPixelsExactly) {
    // A cut that resamples onto an empty picture would blend these pixels
    // over the transparent start and change them; the cut copies them.
    TBitmap32 strip;
    strip.SetSize(6, 2);
    strip.SetDrawMode(dmBlend);
    const TColor32 pixels[] = {0x80FF0000, 0x01010203, 0xFE102030, 0x00000000,
                               0x40FFFFFF, 0xFF123456, 0x7F7F7F7F, 0xC0804020,
                               0x10FFFF00, 0x20000000, 0x90ABCDEF, 0x05050505};
    for (int i = 0; i < 12; ++i)
        strip.SetPixel(i % 6, i / 6, pixels[i]);
    StorePicture stored(u"test-translucent-strip", strip);
    TPngPictures p;
    p.SetImage(u"test-translucent-strip");
    p.SetCount(3);
    for (int index = 0; index < 3; ++index) {
        auto frame = p.GetFrameImage(index);
        ASSERT_NE(frame, nullptr);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x)
                EXPECT_EQ(frame->GetPixel(x, y), strip.GetPixel(index * 2 + x, y));
    }
    // Stacked frames come out of rows.
    p.SetMultiLineMode(true);
    p.SetCount(2);
    auto second = p.GetFrameImage(1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->Width(), 6);
    EXPECT_EQ(second->Height(), 1);
    for (int x = 0; x < 6; ++x)
        EXPECT_EQ(second->GetPixel(x, 0), strip.GetPixel(x, 1));
    EXPECT_EQ(p.GetSingleWidth(), 6);
    EXPECT_EQ(p.GetSingleHeight(), 1);
}

TEST(PngPictures, FramesOfNoSizeOrNoPictureAreNull) {
    TPngPictures p;
    EXPECT_EQ(p.GetNormalImage(), nullptr); // no picture
    EXPECT_EQ(p.GetSingleWidth(), 0);
    p.SetImage(u"no such picture");
    EXPECT_EQ(p.SourceImage(), nullptr);
    EXPECT_EQ(p.GetNormalImage(), nullptr);
    p.SetImage(u"ZuSkinMsgIcon_OK"); // 32 x 32
    p.SetCount(40);                  // frames 0 pixels wide
    EXPECT_EQ(p.GetFrameImage(0), nullptr);
}

TEST(PngPictures, ChangesAreSignalledOnlyForTheLookingSettings) {
    TPngPictures p;
    int signals = 0;
    p.SetPicturesChanged([&](TPersistent*) { ++signals; });
    EXPECT_EQ(signals, 1); // assigning the handler signals
    p.SetImage(u"Close");
    EXPECT_EQ(signals, 2);
    p.SetImage(u"Close"); // same name: no lookup, no signal
    p.SetActive(true);
    p.SetCount(2);
    p.SetNormal(1);
    p.SetHot(0);
    p.SetDisable(1);
    EXPECT_EQ(signals, 7);
    p.SetPressed(0);
    p.SetMultiLineMode(true);
    EXPECT_EQ(signals, 7);
    p.Lock();
    p.SetActive(false);
    p.UnLock();
    EXPECT_EQ(signals, 7);

    TPngPictures copy;
    copy.Assign(&p);
    EXPECT_EQ(copy.GetImage(), u"Close");
    EXPECT_EQ(copy.SourceImage(), p.SourceImage());
    EXPECT_EQ(copy.GetCount(), 2);
    EXPECT_EQ(copy.GetNormal(), 1);
    EXPECT_EQ(copy.GetPressed(), 0);
    EXPECT_TRUE(copy.GetMultiLineMode());
}

TEST(SkinFill, TilePictureCoversTheDestinationFromItsOffset) {
    TBitmap32 src, dst;
    FillCells(src, 3, 2);
    dst.SetSize(8, 5);
    dst.Clear(0);
    TilePicture(&src, &dst, -1, 0);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(dst.GetPixel(x, y), Cell((x + 1) % 3, y % 2)) << x << "," << y;
}

TEST(SkinFill, TileCellRunsDownOrRightAndCutsTheLastCopy) {
    TBitmap32 src, dst;
    FillCells(src, 4, 4);
    dst.SetSize(10, 10);
    dst.Clear(0);
    // Same width: copies of rows 1..2 stacked down over 5 rows.
    TileCell(&src, &dst, TRect{1, 1, 3, 3}, TRect{0, 0, 2, 5});
    for (int y = 0; y < 5; ++y)
        EXPECT_EQ(dst.GetPixel(1, y), Cell(2, 1 + y % 2)) << y;
    EXPECT_EQ(dst.GetPixel(0, 5), 0u);
    // Same height: copies run right over 3 columns.
    TileCell(&src, &dst, TRect{0, 2, 2, 3}, TRect{5, 8, 8, 9});
    EXPECT_EQ(dst.GetPixel(5, 8), Cell(0, 2));
    EXPECT_EQ(dst.GetPixel(7, 8), Cell(0, 2));
    EXPECT_EQ(dst.GetPixel(8, 8), 0u);
    // Neither: nothing.
    dst.Clear(0);
    TileCell(&src, &dst, TRect{0, 0, 2, 2}, TRect{0, 0, 3, 3});
    EXPECT_EQ(dst.GetPixel(0, 0), 0u);
}

TEST(SkinFill, NineCellStretchKeepsCornersAndStretchesTheMiddle) {
    TBitmap32 src, dst;
    FillCells(src, 9, 9); // cells of 3 x 3
    src.SetDrawMode(dmOpaque);
    dst.SetSize(15, 12);
    dst.Clear(0);
    NineCellStretch(&src, &dst, false);
    // Corners as they are.
    EXPECT_EQ(dst.GetPixel(0, 0), Cell(0, 0));
    EXPECT_EQ(dst.GetPixel(14, 0), Cell(8, 0));
    EXPECT_EQ(dst.GetPixel(14, 11), Cell(8, 8));
    EXPECT_EQ(dst.GetPixel(12, 9), Cell(6, 6));
    // Top edge tiled (source columns 3..5 repeating), left edge stretched.
    EXPECT_EQ(dst.GetPixel(3, 0), Cell(3, 0));
    EXPECT_EQ(dst.GetPixel(6, 1), Cell(3, 1));
    EXPECT_EQ(dst.GetPixel(0, 3), Cell(0, 3));
    EXPECT_EQ(dst.GetPixel(2, 8), Cell(2, 5));
    // Every pixel is drawn.
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 15; ++x)
            ASSERT_NE(dst.GetPixel(x, y), 0u) << x << "," << y;
}

TEST(SkinFill, NineCellStretchLeavesOutCellsSqueezedToNothing) {
    // A destination smaller than the source gives the middle cells a
    // negative size; they are skipped, never drawn mirrored.
    TBitmap32 src, dst;
    FillCells(src, 9, 9);
    src.SetDrawMode(dmOpaque);
    dst.SetSize(5, 5);
    dst.Clear(0);
    NineCellStretch(&src, &dst, false);
    // The right and bottom corner cells start at 6 - 4 = 2 and overlap the
    // left ones; nothing else is drawn.
    EXPECT_EQ(dst.GetPixel(0, 0), Cell(0, 0));
    EXPECT_EQ(dst.GetPixel(1, 1), Cell(1, 1));
    EXPECT_EQ(dst.GetPixel(2, 2), Cell(6, 6));
    EXPECT_EQ(dst.GetPixel(4, 4), Cell(8, 8));
    EXPECT_EQ(dst.GetPixel(3, 0), Cell(7, 0));
    EXPECT_EQ(dst.GetPixel(0, 4), Cell(0, 8));
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) {
            const TColor32 c = dst.GetPixel(x, y);
            const int sx = static_cast<int>((c >> 16) & 0xFF),
                      sy = static_cast<int>((c >> 8) & 0xFF);
            // Every pixel comes from a corner cell at its own orientation.
            EXPECT_TRUE((sx < 3 || sx >= 6) && (sy < 3 || sy >= 6)) << x << "," << y;
        }
}

TEST(SkinFill, NineCellStretchAsWideAsTheSourceSplitsIntoBands) {
    TBitmap32 src, dst;
    FillCells(src, 6, 6);
    src.SetDrawMode(dmOpaque);
    dst.SetSize(6, 10);
    dst.Clear(0);
    NineCellStretch(&src, &dst, false);
    for (int x = 0; x < 6; ++x) {
        EXPECT_EQ(dst.GetPixel(x, 0), Cell(x, 0));
        EXPECT_EQ(dst.GetPixel(x, 9), Cell(x, 5));
        EXPECT_EQ((dst.GetPixel(x, 5) >> 16) & 0xFF, static_cast<TColor32>(x));
    }
}
