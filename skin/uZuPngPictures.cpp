/*
 * Holds one picture strip of the skin store and the frame index for each button state, and cuts
 * single frames out of it. Each setter that affects drawing compares, stores and then calls
 * Changed, which reports to the one handler unless Lock is in force; SetPressed and
 * SetMultiLineMode only store. Frame size and position are worked out from the strip at every call
 * and never cached.
 */
#include "uZuPngPictures.h"

#include "uZuSkinResManager.h"

#include <algorithm>
#include <cstring>

// Going through the setters means an unlocked copy reports each differing setting on its own, so
// the handler can run several times. A source of another type goes to the base Assign.
void TPngPictures::Assign(const TPersistent* source) {
    if (auto* other = dynamic_cast<const TPngPictures*>(source)) {
        SetActive(other->FActive);
        SetImage(other->FImage);
        SetCount(other->FCount);
        SetNormal(other->FNormal);
        SetHot(other->FHot);
        SetPressed(other->FPressed);
        SetDisable(other->FDisable);
        SetMultiLineMode(other->FMultiLineMode);
        return;
    }
    TPersistent::Assign(source);
}

void TPngPictures::Changed() {
    if (!FLocked && FPicturesChanged) FPicturesChanged(this);
}

void TPngPictures::SetPicturesChanged(TNotifyEvent handler) {
    FPicturesChanged = std::move(handler);
    Changed();
}

void TPngPictures::SetActive(bool value) {
    if (FActive == value) return;
    FActive = value;
    Changed();
}

void TPngPictures::SetCount(int value) {
    if (FCount == value) return;
    FCount = value;
    Changed();
}

void TPngPictures::SetNormal(int value) {
    if (FNormal == value) return;
    FNormal = value;
    Changed();
}

void TPngPictures::SetHot(int value) {
    if (FHot == value) return;
    FHot = value;
    Changed();
}

void TPngPictures::SetDisable(int value) {
    if (FDisable == value) return;
    FDisable = value;
    Changed();
}

// The pressed frame and the layout are read at the next draw; changing them
// does not ask for one.
void TPngPictures::SetPressed(int value) {
    FPressed = value;
}

void TPngPictures::SetMultiLineMode(bool value) {
    FMultiLineMode = value;
}

// An equal name returns before the lookup, so the pointer already held is kept. A new name takes
// whatever the store returns, null included.
void TPngPictures::SetImage(StringView value) {
    if (FImage == value) return;
    FImage = String(value);
    FSourceImage = SkinResManager()->GetImageByName(FImage);
    Changed();
}

SIZE TPngPictures::SourceSize() const {
    if (!FSourceImage) return SIZE{0, 0};
    return SIZE{FSourceImage->Width(), FSourceImage->Height()};
}

// Integer division: a strip 91 pixels wide with Count 3 gives frames 30 wide, and the last column
// never shows. A Count below 1 gives 0 instead of dividing by zero.
int TPngPictures::GetSingleWidth() const {
    if (!FSourceImage || FSourceImage->Empty() || FCount < 1) return 0;
    return FMultiLineMode ? FSourceImage->Width() : FSourceImage->Width() / FCount;
}

int TPngPictures::GetSingleHeight() const {
    if (!FSourceImage || FSourceImage->Empty() || FCount < 1) return 0;
    return FMultiLineMode ? FSourceImage->Height() / FCount : FSourceImage->Height();
}

std::unique_ptr<TZuSkinImage> TPngPictures::GetFrameImage(int Index) const {
    const TZuSkinImage* src = FSourceImage;
    if (Index < 0 || !src || Index >= FCount || src->Width() <= 0 || src->Height() <= 0 ||
        src->Empty())
        return nullptr;
    const int w = FMultiLineMode ? src->Width() : src->Width() / FCount;
    const int h = FMultiLineMode ? src->Height() / FCount : src->Height();
    if (w <= 0 || h <= 0) return nullptr;
    // Example: a 90 by 20 strip laid side by side, with Count 3 and Index 2, gives w 30, h 20, x0
    // 60 and y0 0.
    const int x0 = FMultiLineMode ? 0 : Index * w;
    const int y0 = FMultiLineMode ? Index * h : 0;
    // A plain copy of the frame's pixels: a resampling transform would blend
    // partly transparent pixels over the picture's empty start and change
    // them, while the frame must look exactly as it does in the strip.
    auto frame = std::make_unique<TZuSkinImage>();
    src->CopyPropertiesTo(*frame);
    frame->SetSize(w, h);
    // One memcpy per row is enough, because each frame row is a run of w pixels inside one source
    // row.
    for (int y = 0; y < h; ++y)
        std::memcpy(frame->GetScanLine(y), src->GetPixelPtr(x0, y0 + y),
                    static_cast<std::size_t>(w) * sizeof(TColor32));
    return frame;
}

// MultiLineMode is left as it is.
void SetPictures(TPngPictures& p, bool active, StringView image, int count, int normal, int hot,
                 int pressed, int disable) {
    p.SetActive(active);
    p.SetImage(image);
    p.SetCount(count);
    p.SetNormal(normal);
    p.SetHot(hot);
    p.SetPressed(pressed);
    p.SetDisable(disable);
}
