/*
 * Resolves picture names against two image lists. The first is the store's list, which the manager
 * borrows and searches by trimmed, case-blind name. The second is a private runtime list that
 * caches picture files, keyed by their exact path. GetImageByName tries an existing file path
 * first, then the store, then a file beside the executable. File hits go through
 * GetImageByFileName, which loads once through LoadImageFile and appends to the cache. Every
 * AddRes overload ends in the bitmap overload, which appends to the store and calls Changed, and
 * the manager itself is a lazily made global freed explicitly.
 */
#include "uZuSkinResManager.h"

#include "RtlFileStream.h"
#include "RtlPngReader.h"
#include "uZuSkinResDM.h"

namespace {

// The store's name comparison: both names trimmed of characters up to
// U+0020 and upper-cased in the ASCII range.
String NameKey(StringView name) {
    // Both sides of every store comparison go through this, so "  logo " and "LOGO" give the same
    // key.
    return UpperCase(Trim(name));
}

// The executable's folder joined with a name; an absolute name stands alone.
String BesideExecutable(StringView name) {
    // Only a leading slash marks a name as absolute; any other name, folders included, is appended
    // to ExePath() by plain concatenation, so "img/a.png" becomes ExePath() followed by
    // "img/a.png".
    if (!name.empty() && name.front() == u'/') return String(name);
    return ExePath() + String(name);
}

} // namespace

TZuSkinResManager::TZuSkinResManager(TZuSkinImageList* imageList)
    : FImageList(imageList), FRunTimeImageList(std::make_unique<TZuSkinImageList>()) {}

TZuSkinResManager::~TZuSkinResManager() = default;

TZuSkinImage* TZuSkinResManager::GetImageByName(StringView ResID) {
    // A name of only spaces counts as blank and returns nullptr before any file lookup.
    if (Trim(ResID).empty()) return nullptr;
    // An existing file is checked before the store, so a file shadows a store item of the same
    // name.
    if (FileExists(ResID)) return GetImageByFileName(ResID);
    const int index = IndexOfRes(ResID);
    if (index >= 0) return FImageList->GetBitmap(index);
    const String path = BesideExecutable(ResID);
    if (FileExists(path)) return GetImageByFileName(path);
    return nullptr;
}

std::unique_ptr<TZuSkinImage> TZuSkinResManager::LoadImageFile(StringView FileName) {
    auto image = std::make_unique<TZuSkinImage>();
    // The extension is upper-cased, so ".png" also takes the PNG path, where the decoded
    // transparency decides between dmBlend and dmOpaque; any other extension goes to the image's
    // own loader.
    if (UpperCase(ExtractFileExt(FileName)) != u".PNG") {
        image->LoadFromFile(FileName);
    } else {
        bool alphaChannelUsed = false;
        LoadBitmap32FromPNG(*image, FileName, alphaChannelUsed);
        image->SetDrawMode(alphaChannelUsed ? dmBlend : dmOpaque);
    }
    return image;
}

TZuSkinImage* TZuSkinResManager::GetImageByFileName(StringView FileName) {
    const int cached = IndexOfFileName_RunTime(FileName);
    if (cached >= 0) return FRunTimeImageList->GetBitmap(cached);
    const std::unique_ptr<TZuSkinImage> image = LoadImageFile(FileName);
    TZuSkinBitmapItem* item = FRunTimeImageList->Bitmaps().Add();
    item->SetBitmap(image.get());
    // The cache key is the FileName exactly as given, so "a.png" and "./a.png" load and cache
    // separately.
    item->SetResID(FileName);
    item->SetDescription(u"");
    return item->Bitmap();
}

int TZuSkinResManager::IndexOfRes(StringView ResID) const {
    if (!FImageList) return -1;
    const String key = NameKey(ResID);
    const TZuSkinBitmapCollection& items = FImageList->Bitmaps();
    // A linear scan that recomputes each item's key; the first match wins, so a later duplicate
    // name is never found.
    for (int i = 0; i < items.Count(); ++i)
        if (NameKey(items.GetItem(i)->ResID()) == key) return i;
    return -1;
}

int TZuSkinResManager::IndexOfFileName_RunTime(StringView FileName) const {
    const TZuSkinBitmapCollection& items = FRunTimeImageList->Bitmaps();
    for (int i = 0; i < items.Count(); ++i)
        if (items.GetItem(i)->ResID() == FileName) return i;
    return -1;
}

int TZuSkinResManager::AddRes(const TBitmap32* AImage, StringView ResID, StringView Description) {
    // Adding without a store list raises, while the lookups in that state only return -1.
    if (!FImageList) throw EInvalidOperation(u"The skin store has no image list");
    TZuSkinBitmapItem* item = FImageList->Bitmaps().Add();
    item->SetBitmap(AImage);
    item->SetResID(ResID);
    item->SetDescription(Description);
    Changed();
    return item->GetIndex();
}

int TZuSkinResManager::AddRes(StringView AImageFileName, StringView ResID, StringView Description) {
    const std::unique_ptr<TZuSkinImage> image = LoadImageFile(AImageFileName);
    String name(ResID);
    if (name.empty()) {
        // With no ResID, "/x/Btn.Close.png" gives ExtractFileName "Btn.Close.png", and only the
        // length of ".png" is cut, leaving "Btn.Close".
        name = ExtractFileName(AImageFileName);
        name.resize(name.size() - ExtractFileExt(name).size()); // the trailing extension only
    }
    return AddRes(image.get(), name, Description);
}

int TZuSkinResManager::AddRes(HINSTANCE Instance, StringView ResourceName, StringView ResID,
                              StringView Description) {
    TZuSkinImage image;
    image.LoadFromResourceName(Instance, ResourceName);
    return AddRes(&image, ResID, Description);
}

void TZuSkinResManager::Delete(StringView ResID) {
    // The store is searched first; a name found there never removes a cached file of that name,
    // and only store deletions call Changed.
    const int index = IndexOfRes(ResID);
    if (index >= 0) {
        FImageList->Bitmaps().Delete(index);
        Changed();
        return;
    }
    const int cached = IndexOfFileName_RunTime(ResID);
    if (cached >= 0) FRunTimeImageList->Bitmaps().Delete(cached);
}

void TZuSkinResManager::BeginUpdate() {
    if (FImageList) FImageList->Bitmaps().BeginUpdate();
}

void TZuSkinResManager::EndUpdate() {
    if (FImageList) FImageList->Bitmaps().EndUpdate();
}

// --- the one manager ---------------------------------------------------------

namespace {
// Freed by FreeSkinResManager at shut-down (see ZuSkinResDM for why no
// static destructor does it).
TZuSkinResManager* TheManager = nullptr;
} // namespace

TZuSkinResManager* SkinResManager() {
    // The first call also loads the resource module, so the manager wraps whatever list the stream
    // named ZuSkinImageListMain, or nullptr if it named none.
    if (!TheManager) TheManager = new TZuSkinResManager(ZuSkinResDM()->ZuSkinImageListMain);
    return TheManager;
}

void FreeSkinResManager() {
    delete TheManager;
    TheManager = nullptr;
}

// --- PNG files ---------------------------------------------------------------

void LoadBitmap32FromPNG(TBitmap32& Bitmap, StringView FileName, bool& AlphaChannelUsed) {
    const TBytes bytes = LoadFileBytes(FileName, kMaxPictureFileSize);
    const TPngPicture png = DecodePng(bytes.data(), bytes.size());
    // The picture without its transparency: every pixel opaque.
    TDecodedPicture opaque = png.Picture;
    // Each pixel first gets alpha 0xFF, so ptmNone pictures come out fully opaque.
    for (std::uint32_t& p : opaque.Pixels)
        p |= 0xFF000000u;
    AlphaChannelUsed = false;
    switch (png.TransparencyMode) {
    case ptmNone:
        break;
    case ptmBit:
        for (std::uint32_t& p : opaque.Pixels)
            if (p == png.TransparentColor) p &= 0x00FFFFFFu;
        AlphaChannelUsed = true;
        break;
    case ptmPartial:
        if (png.ColorType == pctGrayscaleAlpha || png.ColorType == pctRGBAlpha) {
            // Only grey+alpha and RGB+alpha pictures get their decoded alpha back; other colour
            // types in this mode stay opaque and report no alpha.
            opaque.Pixels = png.Picture.Pixels;
            AlphaChannelUsed = true;
        }
        break;
    }
    Bitmap.AssignPicture(opaque);
}
