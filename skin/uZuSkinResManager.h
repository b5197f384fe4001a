// The resource manager: resolves a picture name to a picture of
// the store, or to a picture file on disk that it loads once and caches.
//
// Deliberate choices (tested in tests/skin/ResStoreTest.cpp, SkinStoreMends):
// - the file cache compares file names exactly, because Linux file names
//   are case-sensitive (the store's own names still compare trimmed and
//   ASCII-case-blind), and joining the executable's folder with a name has
//   no length limit;
// - AddRes from a file with an empty name removes the file's trailing
//   extension, not the first occurrence of its text.
#pragma once

#include "WinTypes.h"
#include "uZuSkinImageList.h"

#include <memory>

class TZuSkinResManager {
public:
    // `imageList` is the store's list (not owned); the file cache starts empty.
    explicit TZuSkinResManager(TZuSkinImageList* imageList);
    virtual ~TZuSkinResManager();
    TZuSkinResManager(const TZuSkinResManager&) = delete;
    TZuSkinResManager& operator=(const TZuSkinResManager&) = delete;

    // Nil for a blank name; else a file of that path, the
    // store's picture of that name, or a file of that name beside the
    // executable; else nil. Loader failures raise.
    TZuSkinImage* GetImageByName(StringView ResID);
    // The cached picture of that file, loading it on first use.
    TZuSkinImage* GetImageByFileName(StringView FileName);

    // The first store item whose name matches (trimmed, ASCII case ignored), or -1.
    int IndexOfRes(StringView ResID) const;
    // The cached file of exactly that name, or -1.
    int IndexOfFileName_RunTime(StringView FileName) const;

    // Append to the store and return the new index; each raises the change hook.
    int AddRes(const TBitmap32* AImage, StringView ResID, StringView Description);
    int AddRes(StringView AImageFileName, StringView ResID, StringView Description);
    int AddRes(HINSTANCE Instance, StringView ResourceName, StringView ResID,
               StringView Description);
    // Deletes the store's item of that name (raising the change hook), else
    // the cached file of that name.
    void Delete(StringView ResID);
    void BeginUpdate();
    void EndUpdate();

    TZuSkinImageList* ImageList() const { return FImageList; }
    TZuSkinImageList* RunTimeImageList() const { return FRunTimeImageList.get(); }
    // Always False: this program never runs inside a designer.
    bool Designing() const { return FDesigning; }

protected:
    // Called after AddRes and Delete on the store; does nothing here.
    virtual void Changed() {}

private:
    // Loads a picture file the way the cache does (PNG with its transparency
    // choosing the draw mode, other formats by extension).
    static std::unique_ptr<TZuSkinImage> LoadImageFile(StringView FileName);

    TZuSkinImageList* FImageList;
    std::unique_ptr<TZuSkinImageList> FRunTimeImageList;
    bool FDesigning = false;
};

// The one manager, created on first call over the program module's list.
TZuSkinResManager* SkinResManager();
// Shut-down: frees the manager (and every cached file picture).
void FreeSkinResManager();

// Decodes a PNG file into `Bitmap` with its transparency
// applied as the skin uses it. AlphaChannelUsed is True for a colour key
// (its pixels get alpha 0) and for an alpha channel (colour types 4 and 6);
// other pictures, palette pictures with partial transparency included, come
// out opaque.
void LoadBitmap32FromPNG(TBitmap32& Bitmap, StringView FileName, bool& AlphaChannelUsed);
