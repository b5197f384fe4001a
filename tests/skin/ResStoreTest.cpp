// The skin picture store: the embedded stream's content, name
// lookup, the file cache, the PNG transparency rules and the three mended
// faults. (tests/skin/check_skin_stream.py reads the same stream with an
// independent reader.)
#include "RtlFileStream.h"
#include "RtlFormStream.h"
#include "RtlPicture.h"
#include "TestSupport.h"
#include "uZuSkinResDM.h"
#include "uZuSkinResManager.h"

#include <gtest/gtest.h>

#include <unistd.h>

using testing_support::RunCommand;
using testing_support::TempDir;

namespace {

// The 89 names the skin and its users look up, in the store's order.
const char16_t* const kNames[] = {u"ZuSkinCheckBox",
                                  u"ZuSkinButton",
                                  u"ZuSkinRadiobtn",
                                  u"ZuSkinDropdownMenu",
                                  u"ZuSkinFlatBtn",
                                  u"ZuSkinMsgIcon_Error",
                                  u"ZuSkinMsgIcon_Warn",
                                  u"ZuSkinMsgIcon_Info",
                                  u"ZuSkinMsgIcon_OK",
                                  u"ZuSkinMsgIcon_Question",
                                  u"ZuSkinBorderHot",
                                  u"ZuSkinBorderNormal",
                                  u"ZuSkinBtn_close",
                                  u"ZuSkinBtn_max",
                                  u"ZuSkinBtn_mini",
                                  u"ZuSkinBtn_restore",
                                  u"ZuSkinTips_close",
                                  u"ZuSkinSlider_dragBackground",
                                  u"ZuSkinPreview_bkg",
                                  u"ZuSkinSlider_Aio_light_bkg",
                                  u"ZuSkinPasswordchar",
                                  u"ZuSkinKeyboard",
                                  u"ZuSkinDrop_arrow_hot",
                                  u"ZuSkinDrop_arrow_normal",
                                  u"ZuSkinExpand_1",
                                  u"ZuSkinExpand_2",
                                  u"ZuSkinCancel_18_Normal",
                                  u"ZuSkinCancel_18_Hot",
                                  u"ZuSkinMenu_bk",
                                  u"ZuSkinMenu_hilight",
                                  u"ZuSkinMenu_sub_arrow",
                                  u"ZuSkinMenu_icon_check",
                                  u"ZuSkinMenu_icon_radio",
                                  u"ZuSkinTabDown",
                                  u"ZuSkinTabHover",
                                  u"ZuSkinTab_button_normal",
                                  u"ZuSkinTab_button_hot",
                                  u"ZuSkinTab_button_down",
                                  u"ZuSkinBar_base",
                                  u"ZuSkinBar_cur",
                                  u"ZuSkinScrollbar_bar_down",
                                  u"ZuSkinScrollbar_bar_highlight",
                                  u"ZuSkinScrollbar_bar_normal",
                                  u"ZuSkinScrollbar_bkg",
                                  u"ZuSkinScrollbar_arrowdown_normal",
                                  u"ZuSkinScrollbar_arrowup_normal",
                                  u"ZuSkinScrollbar_horz_bkg",
                                  u"ZuSkinScrollbar_horzbar_down",
                                  u"ZuSkinScrollbar_horzbar_highlight",
                                  u"ZuSkinScrollbar_horzbar_normal",
                                  u"ZuSkinScrollbar_arrowleft_normal",
                                  u"ZuSkinScrollbar_arrowright_normal",
                                  u"ZuSkinScrollbar_arrowdown_down",
                                  u"ZuSkinScrollbar_arrowdown_highlight",
                                  u"ZuSkinScrollbar_arrowleft_down",
                                  u"ZuSkinScrollbar_arrowleft_highlight",
                                  u"ZuSkinScrollbar_arrowright_down",
                                  u"ZuSkinScrollbar_arrowright_highlight",
                                  u"ZuSkinScrollbar_arrowup_down",
                                  u"ZuSkinScrollbar_arrowup_highlight",
                                  u"ZuSkinDrag_flag",
                                  u"ZuSkinSwitch_on",
                                  u"ZuSkinSwitch_off",
                                  u"ZuSkinMini_close_btn",
                                  u"ZuSkinColor_tabs",
                                  u"ZuSkinBrower_back",
                                  u"ZuSkinBrower_front",
                                  u"ZuSkinBrower_up",
                                  u"ZuSkinBrower_down",
                                  u"ZuSkinSearch_icon",
                                  u"ZuSkinCalendar_18_N",
                                  u"ZuSkinCalendar_18_H",
                                  u"ZuSkinSpin_normal_up",
                                  u"ZuSkinSpin_highlight_up",
                                  u"ZuSkinSpin_pushed_up",
                                  u"ZuSkinSpin_normal_down",
                                  u"ZuSkinSpin_highlight_down",
                                  u"ZuSkinSpin_pushed_down",
                                  u"ZuSkinToolbtn",
                                  u"ZuSkinCheckedCheckbox_18",
                                  u"ZuSkinCheckedCheckbox_h_18",
                                  u"ZuSkinUncheckedCheckbox_18",
                                  u"ZuSkinUncheckedCheckbox_h_18",
                                  u"背景",
                                  u"Close",
                                  u"Reset",
                                  u"prev",
                                  u"next",
                                  u"about"};

// Runs the test body inside a temporary folder as the current directory.
class InTempDir {
public:
    // Saves the current directory before moving into the temporary one. getcwd with a null buffer
    // and size 0 allocates a buffer of the needed length, which must be released with free once it
    // has been copied into FOld. A failed chdir is only recorded, so the test body still runs.
    InTempDir() {
        char* cwd = getcwd(nullptr, 0);
        FOld = cwd;
        std::free(cwd);
        EXPECT_EQ(chdir(FDir.Path().c_str()), 0);
    }
    // The destructor body runs before the member FDir is destroyed, so the process has already
    // left the temporary folder when the TempDir itself goes away.
    ~InTempDir() { EXPECT_EQ(chdir(FOld.c_str()), 0); }
    const TempDir& Dir() const { return FDir; }

private:
    // Declared before FOld, so the folder exists before the constructor body calls chdir into it.
    TempDir FDir;
    std::string FOld;
};

// A manager over the program's store that counts its change hook.
class TCountingManager : public TZuSkinResManager {
public:
    using TZuSkinResManager::TZuSkinResManager;
    // Counts calls to the change hook; tests compare it with the number of edits that succeeded.
    int Changes = 0;

protected:
    // Only counts; the base class's Changed is not called from here.
    void Changed() override { ++Changes; }
};

// Runs ImageMagick's convert with stderr folded into stdout, so a failed conversion shows its own
// message in the assertion. ASSERT_EQ inside a helper ends only this function, not the calling
// test.
void Convert(const std::string& args) {
    int status = 0;
    const std::string out = RunCommand("convert " + args + " 2>&1", &status);
    ASSERT_EQ(status, 0) << out;
}

// A 32-bit BMP file of one colour, the format the bitmap reads itself.
void WriteBmp(const std::string& path, int w, int h, TColor32 color) {
    // Paints every pixel one colour and saves the file through the bitmap's own writer. The path
    // is converted from UTF-8 to the library's string type first.
    TCustomBitmap32 bmp;
    bmp.SetSize(w, h);
    bmp.Clear(color);
    bmp.SaveToFile(Utf8ToString(path));
}

// Builds a stream with the same shape as the embedded one. The root is a TZuSkinResDM named
// ZuSkinResDM, and its only child is a TZuSkinImageList named ZuSkinImageListMain whose Bitmaps
// collection holds the given items. Only the bytes are returned, and each caller wraps them in a
// fresh stream.
TBytes StoreStream(std::vector<TFormCollectionItem> items) {
    TFormObject list(u"TZuSkinImageList", u"ZuSkinImageListMain");
    list.Properties.push_back({u"Bitmaps", TFormValue::Collection(std::move(items))});
    TFormObject root(u"TZuSkinResDM", u"ZuSkinResDM");
    root.Children.push_back(std::move(list));
    TBytesStream out;
    WriteFormStream(out, root);
    return out.DataBytes();
}

// One collection item as the store reads it: a ResID text and a Bitmap.Data binary block.
TFormCollectionItem Item(StringView name, TBytes data) {
    TFormCollectionItem item;
    item.Properties.push_back({u"ResID", TFormValue::Text(name)});
    item.Properties.push_back({u"Bitmap.Data", TFormValue::Binary(std::move(data))});
    return item;
}

// Layout: width as 4 little-endian bytes, height as 4 more, then 4 bytes per pixel, all 0x7F. For
// example, w=10, h=10, pixels=100 gives 8+400=408 bytes, starting 0A 00 00 00 0A 00 00 00. The
// pixel count is independent of w*h, so a caller can build a block whose length disagrees with its
// header.
TBytes DataBlock(std::uint32_t w, std::uint32_t h, std::size_t pixels) {
    TBytes b(8 + 4 * pixels, 0x7F);
    // Byte i takes bits 8*i to 8*i+7, low byte first.
    for (int i = 0; i < 4; ++i) {
        b[i] = static_cast<std::uint8_t>(w >> (8 * i));
        b[4 + i] = static_cast<std::uint8_t>(h >> (8 * i));
    }
    return b;
}

} // namespace

TEST(SkinStore, EmbeddedStreamHoldsThe89PicturesInOrder) {
    TZuSkinImageList* list = ZuSkinResDM()->ZuSkinImageListMain;
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(ZuSkinResDM()->GetName(), u"ZuSkinResDM");
    EXPECT_EQ(list->GetName(), u"ZuSkinImageListMain");
    // ASSERT rather than EXPECT, so the loop below never reads past a shorter list.
    ASSERT_EQ(list->Count(), 89);
    for (int i = 0; i < 89; ++i) {
        const TZuSkinBitmapItem* item = list->Bitmaps().GetItem(i);
        EXPECT_EQ(item->ResID(), kNames[i]) << i;
        EXPECT_EQ(item->Bitmap()->ResamplerClassName(), u"TNearestResampler");
        // Only these two pictures are drawn opaque; every other picture blends.
        const bool opaque = item->ResID() == u"ZuSkinTabDown" || item->ResID() == u"背景";
        // The << i tags a failure with the picture's index in kNames.
        EXPECT_EQ(item->Bitmap()->DrawMode(), opaque ? dmOpaque : dmBlend) << i;
        EXPECT_FALSE(item->Bitmap()->Empty()) << i;
    }
}

TEST(SkinStore, PicturesHaveTheSizesThePartsUse) {
    TZuSkinResManager& m = *SkinResManager();
    struct {
        const char16_t* Name;
        int W, H;
    } const sizes[] = {{u"背景", 648, 378},
                       {u"Close", 176, 84},
                       {u"Reset", 176, 84},
                       {u"prev", 176, 84},
                       {u"next", 176, 84},
                       {u"about", 176, 84},
                       {u"ZuSkinFlatBtn", 66, 22},
                       {u"ZuSkinDropdownMenu", 60, 32},
                       {u"ZuSkinMenu_bk", 157, 38},
                       {u"ZuSkinMenu_hilight", 22, 22},
                       {u"ZuSkinMenu_sub_arrow", 21, 11},
                       {u"ZuSkinMenu_icon_check", 60, 20},
                       {u"ZuSkinMenu_icon_radio", 60, 20},
                       {u"ZuSkinSlider_Aio_light_bkg", 60, 134}};
    // Each failure message carries the picture's name converted to UTF-8.
    for (const auto& s : sizes) {
        const TZuSkinImage* p = m.GetImageByName(s.Name);
        ASSERT_NE(p, nullptr) << StringToUtf8(s.Name);
        EXPECT_EQ(p->Width(), s.W) << StringToUtf8(s.Name);
        EXPECT_EQ(p->Height(), s.H) << StringToUtf8(s.Name);
    }
    // The background is opaque and tiles: its first and last columns match.
    const TZuSkinImage* bg = m.GetImageByName(u"背景");
    // The top byte of a pixel is its alpha. Column 647 is the last of the 648-pixel width, so each
    // row must start and end on the same colour.
    for (int y = 0; y < bg->Height(); ++y) {
        ASSERT_EQ(bg->GetPixel(0, y) >> 24, 255u);
        ASSERT_EQ(bg->GetPixel(0, y), bg->GetPixel(647, y)) << y;
    }
    // Keys: alpha 0 or 255 only, the last column of each frame clear.
    for (const char16_t* key : {u"Close", u"Reset", u"prev", u"next", u"about"}) {
        const TZuSkinImage* k = m.GetImageByName(key);
        // Each key strip is 176 wide: two frames of 88. Columns 87 and 175 are the last columns of
        // frames 0 and 1.
        for (int y = 0; y < 84; ++y) {
            for (int x = 0; x < 176; ++x) {
                const TColor32 a = k->GetPixel(x, y) >> 24;
                ASSERT_TRUE(a == 0 || a == 255);
            }
            ASSERT_EQ(k->GetPixel(87, y) >> 24, 0u);
            ASSERT_EQ(k->GetPixel(175, y) >> 24, 0u);
        }
    }
}

TEST(SkinStore, NamesResolveTrimmedAndAsciiCaseBlind) {
    TZuSkinResManager& m = *SkinResManager();
    // The store's lookup trims spaces and tabs and folds ASCII case, so each spelling below must
    // return this same pointer.
    TZuSkinImage* close = m.GetImageByName(u"Close");
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(m.GetImageByName(u"close"), close);
    EXPECT_EQ(m.GetImageByName(u"CLOSE"), close);
    EXPECT_EQ(m.GetImageByName(u"  Close \t"), close);
    // Index 88 is the last entry of kNames, reached after trimming and case folding.
    EXPECT_EQ(m.IndexOfRes(u" ABOUT "), 88);
    // The non-ASCII name sits at index 83, just before Close at 84.
    EXPECT_EQ(m.IndexOfRes(u"背景"), 83);
    EXPECT_NE(m.GetImageByName(u"背景"), nullptr);
    // Both an empty name and one that trims to empty find nothing.
    EXPECT_EQ(m.GetImageByName(u""), nullptr);
    EXPECT_EQ(m.GetImageByName(u"   "), nullptr);
    EXPECT_EQ(m.GetImageByName(u"NoSuchPicture"), nullptr);
    // A miss gives -1 from IndexOfRes and null from GetImageByName.
    EXPECT_EQ(m.IndexOfRes(u"NoSuchPicture"), -1);
    // Only ASCII letters fold: a full-width "Ｃlose" is another name.
    EXPECT_EQ(m.GetImageByName(u"Ｃlose"), nullptr);
}

TEST(SkinStore, FileInCurrentDirectoryWinsAndIsLoadedOnce) {
    InTempDir here;
    // A fresh manager over the main list, so its file cache starts empty whatever other tests
    // loaded.
    TZuSkinResManager m(ZuSkinResDM()->ZuSkinImageListMain);
    // A file named exactly Close, with no extension, in the current directory takes precedence
    // over the store's picture of that name.
    WriteBmp(here.Dir().File("Close"), 3, 2, 0xFF112233);
    TZuSkinImage* fromFile = m.GetImageByName(u"Close");
    ASSERT_NE(fromFile, nullptr);
    EXPECT_EQ(fromFile->Width(), 3);
    // The file's picture is kept in the run-time list under the name it was asked for.
    EXPECT_EQ(m.RunTimeImageList()->Count(), 1);
    EXPECT_EQ(m.RunTimeImageList()->Bitmaps().GetItem(0)->ResID(), u"Close");
    // Asked again: the cached picture, even after the file changed.
    WriteBmp(here.Dir().File("Close"), 5, 5, 0xFF000000);
    // The name hits the cache, so the rewritten 5x5 file is never read.
    EXPECT_EQ(m.GetImageByName(u"Close"), fromFile);
    EXPECT_EQ(m.GetImageByFileName(u"Close"), fromFile);
    EXPECT_EQ(fromFile->Width(), 3);
    EXPECT_EQ(m.RunTimeImageList()->Count(), 1);
    // " Close" is no file here, so the store's picture answers.
    EXPECT_EQ(m.GetImageByName(u" Close"), ZuSkinResDM()->ZuSkinImageListMain->GetBitmap(84));
}

TEST(SkinStore, PngTransparencyChoosesTheDrawMode) {
    InTempDir here;
    // A manager with no store list: every answer below comes from a file.
    TZuSkinResManager m(nullptr);
    // A 6x4 image filled with #204060, with a single #a0c0e0 pixel at (1,1).
    const std::string colours = "-size 6x4 xc:'#204060' -fill '#a0c0e0' -draw 'point 1,1'";
    // PNG colour type 2 is plain RGB with no alpha channel.
    Convert(colours + " -depth 8 -define png:color-type=2 " + here.Dir().File("plain.png"));
    // Adds #123456 at (2,2) and makes that colour transparent while staying RGB, so the
    // transparency is a colour key, not a channel.
    Convert(colours +
            " -fill '#123456' -draw 'point 2,2' -transparent '#123456' -depth 8 "
            "-define png:color-type=2 " +
            here.Dir().File("key.png"));
    // Colour type 6 is RGBA; every pixel gets alpha 0.5.
    Convert(colours +
            " -alpha set -channel A -fx 0.5 +channel -depth 8 "
            "-define png:color-type=6 " +
            here.Dir().File("alpha.png"));
    // No colour type is forced. Alpha is (i%3)/2 for column i, so columns 0..5 get 0, 0.5, 1, 0,
    // 0.5, 1.
    Convert("-size 6x4 xc:'#204060' -alpha set -channel A -fx '(i%3)/2' +channel -depth 8 " +
            here.Dir().File("palpartial.png"));

    const TZuSkinImage* plain = m.GetImageByFileName(u"plain.png");
    EXPECT_EQ(plain->DrawMode(), dmOpaque);
    EXPECT_EQ(plain->GetPixel(1, 1), 0xFFA0C0E0u);

    const TZuSkinImage* key = m.GetImageByFileName(u"key.png");
    EXPECT_EQ(key->DrawMode(), dmBlend);
    EXPECT_EQ(key->GetPixel(2, 2), 0x00123456u); // alpha 0, colour kept
    EXPECT_EQ(key->GetPixel(0, 0), 0xFF204060u);

    const TZuSkinImage* alpha = m.GetImageByFileName(u"alpha.png");
    EXPECT_EQ(alpha->DrawMode(), dmBlend);
    // 0.5 of 255 is 127.5, so either rounding (127 or 128) passes.
    EXPECT_NEAR(int(alpha->GetPixel(0, 0) >> 24), 128, 1);

    // A palette with partial transparency stays opaque: only a key or an alpha channel makes a PNG
    // blend.
    const TZuSkinImage* pal = m.GetImageByFileName(u"palpartial.png");
    EXPECT_EQ(pal->DrawMode(), dmOpaque);
    // Column 1 has alpha 0.5 in the file, yet the loaded pixel reads alpha 255.
    EXPECT_EQ(pal->GetPixel(1, 0), 0xFF204060u); // stored with alpha 128
}

TEST(SkinStore, OtherFormatsLoadByExtensionKeepingTheDefaultDrawMode) {
    InTempDir here;
    // A manager with no store list, so both lookups below must be answered from files.
    TZuSkinResManager m(nullptr);
    Convert("-size 4x3 xc:'#336699' -depth 8 -quality 95 " + here.Dir().File("p.jpg"));
    // BMP3 asks ImageMagick for the older BMP header format.
    Convert("-size 4x3 xc:'#336699' -depth 8 BMP3:" + here.Dir().File("p.bmp"));
    // GetImageByName falls through to the file loader, which picks the decoder from the .jpg
    // extension.
    const TZuSkinImage* jpg = m.GetImageByName(u"p.jpg");
    ASSERT_NE(jpg, nullptr);
    EXPECT_EQ(jpg->Width(), 4);
    EXPECT_EQ(jpg->DrawMode(), dmOpaque);
    const TZuSkinImage* bmp = m.GetImageByName(u"p.bmp");
    ASSERT_NE(bmp, nullptr);
    // (3,2) is the bottom-right pixel of the 4x3 image, read back with full alpha.
    EXPECT_EQ(bmp->GetPixel(3, 2), 0xFF336699u);
}

TEST(SkinStore, LoaderFailuresRaiseAndCacheNothing) {
    InTempDir here;
    TZuSkinResManager m(nullptr);
    // The file has a valid PNG signature followed by bytes that are not PNG chunks.
    testing_support::WriteFileBytes(here.Dir().File("broken.png"), "\x89PNG\r\n\x1a\nnot really");
    // An extension with no image loader behind it.
    testing_support::WriteFileBytes(here.Dir().File("note.txt"), "text");
    EXPECT_THROW(m.GetImageByName(u"broken.png"), EInvalidGraphic);
    EXPECT_THROW(m.GetImageByName(u"note.txt"), EInvalidGraphic);
    // Neither failed load leaves an entry in the run-time list.
    EXPECT_EQ(m.RunTimeImageList()->Count(), 0);
}

// Fault 1, mended: the file cache compares names exactly (Linux names are
// case-sensitive), so two files that differ in case are two pictures.
TEST(SkinStoreMends, FileCacheComparesNamesExactly) {
    InTempDir here;
    TZuSkinResManager m(nullptr);
    // On a case-sensitive file system these are two separate files of different sizes.
    WriteBmp(here.Dir().File("pic.bmp"), 2, 2, 0xFF0000FF);
    WriteBmp(here.Dir().File("PIC.bmp"), 3, 3, 0xFFFF0000);
    TZuSkinImage* lower = m.GetImageByName(u"pic.bmp");
    TZuSkinImage* upper = m.GetImageByName(u"PIC.bmp");
    ASSERT_NE(lower, nullptr);
    ASSERT_NE(upper, nullptr);
    EXPECT_NE(lower, upper);
    EXPECT_EQ(lower->Width(), 2);
    EXPECT_EQ(upper->Width(), 3);
    // Cache entries keep load order. IndexOfFileName_RunTime neither trims nor folds case, so the
    // space-prefixed name misses.
    EXPECT_EQ(m.IndexOfFileName_RunTime(u"pic.bmp"), 0);
    EXPECT_EQ(m.IndexOfFileName_RunTime(u"PIC.bmp"), 1);
    EXPECT_EQ(m.IndexOfFileName_RunTime(u" pic.bmp"), -1);
}

// Fault 1, mended: a name beside the executable resolves however long the
// joined path is (no fixed 261-character buffer).
TEST(SkinStoreMends, NamesBesideTheExecutableHaveNoLengthLimit) {
    // The relative name is 120+1+120+1+60+4 = 306 characters, already over 261 before the
    // executable's folder is joined on.
    const std::string folder = std::string(120, 'd') + "/" + std::string(120, 'e');
    const std::string name = folder + "/" + std::string(60, 'f') + ".bmp";
    // exeDir is joined directly to the relative parts below, with no separator added.
    const std::string exeDir = StringToUtf8(ExePath());
    ASSERT_GT(exeDir.size() + name.size(), 261u);
    int status = 0;
    // mkdir -p creates both nested levels in one call.
    RunCommand("mkdir -p '" + exeDir + folder + "'", &status);
    ASSERT_EQ(status, 0);
    WriteBmp(exeDir + name, 4, 1, 0xFF445566);
    TZuSkinResManager m(nullptr);
    const TZuSkinImage* p = m.GetImageByName(Utf8ToString(name));
    // The folder is removed before the asserts, so a failed ASSERT does not leave it behind.
    RunCommand("rm -rf '" + exeDir + std::string(120, 'd') + "'");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Width(), 4);
}

// Fault 2, mended: a "Data" block whose length does not match its size
// raises, whether it is short or long, and nothing is read past its end.
TEST(SkinStoreMends, DataBlockOfTheWrongLengthRaises) {
    // The header says 10x10, which needs 100 pixels. 99 gives 404 bytes and 101 gives 412; 0
    // leaves only the 8-byte header.
    for (std::size_t pixels : {99u, 101u, 0u}) {
        // SCOPED_TRACE labels any failure with the pixel count being tried.
        SCOPED_TRACE(pixels);
        TBytesStream stream(StoreStream({Item(u"a", DataBlock(10, 10, pixels))}));
        EXPECT_THROW(TZuSkinResDM::CreateFromStream(stream), EBitmapException);
    }
    // Three bytes: shorter than the 8-byte width and height header itself.
    TBytes tiny = {1, 0, 0};
    TBytesStream stream(StoreStream({Item(u"a", tiny)}));
    EXPECT_THROW(TZuSkinResDM::CreateFromStream(stream), EBitmapException);
    // A block of the right length loads.
    TBytesStream good(StoreStream({Item(u"a", DataBlock(10, 10, 100))}));
    // 8+4*100 = 408 bytes exactly matches the header.
    const auto module = TZuSkinResDM::CreateFromStream(good);
    ASSERT_NE(module->ZuSkinImageListMain, nullptr);
    EXPECT_EQ(module->ZuSkinImageListMain->GetBitmap(0)->Width(), 10);
    // Every data byte is 0x7F, so the last pixel (9,9) reads 0x7F7F7F7F.
    EXPECT_EQ(module->ZuSkinImageListMain->GetBitmap(0)->GetPixel(9, 9), 0x7F7F7F7Fu);
}

// Fault 3, mended: an empty name becomes the file name without its trailing
// extension, not the first occurrence of the extension's text ("a.bmp.v2.bmp"
// must not become "a.v2.bmp").
TEST(SkinStoreMends, AddResFromFileRemovesTheTrailingExtension) {
    InTempDir here;
    TZuSkinImageList list;
    // The counting manager edits a local list rather than the program's store.
    TCountingManager m(&list);
    WriteBmp(here.Dir().File("a.bmp.v2.bmp"), 2, 2, 0xFF010203);
    // An empty name takes the file's base name. The folder and only the final .bmp are removed.
    // The return value is the new item's index, and the third argument becomes its Description.
    EXPECT_EQ(m.AddRes(Utf8ToString(here.Dir().File("a.bmp.v2.bmp")), u"", u"d"), 0);
    EXPECT_EQ(list.Bitmaps().GetItem(0)->ResID(), u"a.bmp.v2");
    EXPECT_EQ(list.Bitmaps().GetItem(0)->Description(), u"d");
    // A given name is used as it stands; the item is appended at index 1.
    EXPECT_EQ(m.AddRes(Utf8ToString(here.Dir().File("a.bmp.v2.bmp")), u"named", u""), 1);
    EXPECT_EQ(list.Bitmaps().GetItem(1)->ResID(), u"named");
    // Each of the two additions fires the change hook once.
    EXPECT_EQ(m.Changes, 2);
}

TEST(SkinStore, AddResAndDelete) {
    TZuSkinImageList list;
    TCountingManager m(&list);
    TBitmap32 source;
    source.SetSize(3, 3);
    source.Clear(0x80FFFFFF);
    source.SetDrawMode(dmBlend);
    // Returns 0, the index of the first item in the empty list.
    EXPECT_EQ(m.AddRes(&source, u"Mine", u"a test picture"), 0);
    // Found case-blind: it was added as Mine.
    TZuSkinImage* mine = m.GetImageByName(u"mine");
    ASSERT_NE(mine, nullptr);
    EXPECT_NE(mine, static_cast<TBitmap32*>(&source)); // a copy
    EXPECT_EQ(mine->GetPixel(2, 2), 0x80FFFFFFu);
    EXPECT_EQ(mine->DrawMode(), dmBlend);
    // A load from a null module handle throws, and the hook count below shows it fired no change.
    EXPECT_THROW(m.AddRes(HINSTANCE{}, u"SKIN", u"RES", u""), EBitmapException);
    // Delete trims and folds case like the lookup, and fires the hook: 1 for the add plus 1 for
    // the delete gives 2.
    m.Delete(u" MINE ");
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(m.Changes, 2);
    // Deleting a cached file's name empties the cache without the hook.
    InTempDir here;
    WriteBmp(here.Dir().File("f.bmp"), 1, 1, 0xFF000000);
    ASSERT_NE(m.GetImageByName(u"f.bmp"), nullptr);
    // This name is only in the file cache, so only the cache entry is removed.
    m.Delete(u"f.bmp");
    EXPECT_EQ(m.RunTimeImageList()->Count(), 0);
    EXPECT_EQ(m.Changes, 2);
}

TEST(SkinStore, StreamsOfAnotherShapeAreRefused) {
    {
        // A root of any class other than TZuSkinResDM is refused.
        TFormObject root(u"TForm", u"X");
        TBytesStream out;
        WriteFormStream(out, root);
        // Rewinds so the reader starts at the first byte written.
        out.SetPosition(0);
        EXPECT_THROW(TZuSkinResDM::CreateFromStream(out), EReadError);
    }
    {
        TFormObject root(u"TZuSkinResDM", u"X");
        // A child class the store's reader does not know.
        root.Children.emplace_back(u"TButton", u"B");
        TBytesStream out;
        WriteFormStream(out, root);
        out.SetPosition(0);
        EXPECT_THROW(TZuSkinResDM::CreateFromStream(out), EClassNotFound);
    }
    {
        TFormCollectionItem item = Item(u"a", DataBlock(1, 1, 1));
        // An item property the reader does not accept.
        item.Properties.push_back({u"Bitmap.Colour", TFormValue::Integer(1)});
        TBytesStream stream(StoreStream({item}));
        EXPECT_THROW(TZuSkinResDM::CreateFromStream(stream), EReadError);
    }
    // Six bytes: too few to hold a whole object, so the reader runs out mid-record.
    TBytesStream truncated(TBytes{'T', 'P', 'F', '0', 3, 'A'});
    EXPECT_THROW(TZuSkinResDM::CreateFromStream(truncated), EReadError);
}
