// TPngPictures: a reference to a picture strip of the store (`Count` equal
// frames side by side, or stacked in MultiLineMode) and the frame that shows
// in each state. Frames are cut out anew for every draw; the strip itself is
// the store's and is never copied.
#pragma once

#include "uZuSkinImageList.h"
#include "uZuSkinIntf.h"

#include <memory>

class TPngPictures : public TPersistent {
public:
    String ClassName() const override { return u"TPngPictures"; }
    // Copies Active, Image, Count, Normal, Hot, Pressed, Disable and
    // MultiLineMode, in that order, through the setters.
    void Assign(const TPersistent* source) override;

    bool GetActive() const { return FActive; }
    void SetActive(bool value);
    bool GetMultiLineMode() const { return FMultiLineMode; }
    void SetMultiLineMode(bool value);
    // Setting a new name looks the picture up in the store (none when missing).
    const TZuResID& GetImage() const { return FImage; }
    void SetImage(StringView value);
    int GetNormal() const { return FNormal; }
    void SetNormal(int value);
    int GetHot() const { return FHot; }
    void SetHot(int value);
    int GetDisable() const { return FDisable; }
    void SetDisable(int value);
    int GetCount() const { return FCount; }
    void SetCount(int value);
    int GetPressed() const { return FPressed; }
    void SetPressed(int value);
    TZuSkinImage* SourceImage() const { return FSourceImage; }
    SIZE SourceSize() const;

    // Assigning the handler signals a change too.
    void SetPicturesChanged(TNotifyEvent handler);
    // While locked, changes are not signalled (unlocking signals nothing).
    void Lock() { FLocked = true; }
    void UnLock() { FLocked = false; }

    // One frame as a picture of its own, or null (no picture, index outside
    // 0 .. Count - 1, or frames of no size). The copy is exact: every pixel
    // of the frame, its alpha included, and the strip's drawing properties.
    std::unique_ptr<TZuSkinImage> GetFrameImage(int Index) const;
    std::unique_ptr<TZuSkinImage> GetNormalImage() const { return GetFrameImage(FNormal); }
    std::unique_ptr<TZuSkinImage> GetHotImage() const { return GetFrameImage(FHot); }
    std::unique_ptr<TZuSkinImage> GetPressedImage() const { return GetFrameImage(FPressed); }
    std::unique_ptr<TZuSkinImage> GetDisableImage() const { return GetFrameImage(FDisable); }
    int GetSingleWidth() const;
    int GetSingleHeight() const;

private:
    void Changed();

    int FHot = 1;
    TZuSkinImage* FSourceImage = nullptr; // the store's, not owned
    int FPressed = 2;
    int FNormal = 0;
    bool FActive = false;
    int FCount = 3;
    TNotifyEvent FPicturesChanged;
    int FDisable = 0;
    bool FMultiLineMode = false;
    TZuResID FImage;
    bool FLocked = false;
};

// Sets every setting of `p`, as a form's layout does.
void SetPictures(TPngPictures& p, bool active, StringView image, int count, int normal, int hot,
                 int pressed, int disable);
