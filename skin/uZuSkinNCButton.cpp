/*
 * Implements the non-client button's behaviour: the pointer and click handlers set FState and
 * FDown, and each change that alters the look ends in Invalidate, which asks the form to repaint
 * its non-client area and so reaches Paint. Paint picks one frame of the picture strip from the
 * enabled flag and the state, then draws the caption and widens the button to fit it. Pressing a
 * button down releases the form's other buttons with the same group index, looking each one up
 * again by identity.
 */
#include "uZuSkinNCButton.h"

#include "uZuSkinForm.h"

TZuSkinCustomNCButton::TZuSkinCustomNCButton(TComponent* owner) : TZuSkinNCCtrlBase(owner) {
    FPicture.SetActive(true);
    // Binding signals a change: a new button measures 0 x 0 until a picture
    // or a caption gives it a size.
    FPicture.SetPicturesChanged([this](TPersistent*) { DoPicturesChanged(); });
    FFont.OnChange = [this](TGraphicsObject*) { Invalidate(); };
    FHotFont.OnChange = [this](TGraphicsObject*) { Invalidate(); };
}

TZuSkinCustomNCButton::~TZuSkinCustomNCButton() {
    Destroying();
    FPicture.SetPicturesChanged(nullptr);
    FFont.OnChange = nullptr;
    FHotFont.OnChange = nullptr;
}

void TZuSkinCustomNCButton::SetDown(bool value) {
    if (FDown == value) return;
    FDown = value;
    if (value) {
        // Down always shows the pressed frame. The group index is compared as it stands, so with
        // index 0 every other button at 0 is released too.
        FState = bsPressed;
        ReleaseGroup();
    } else {
        FState = bsNormal;
    }
    Invalidate();
}

void TZuSkinCustomNCButton::SetEnabled(bool value) {
    if (FEnabled == value) return;
    FEnabled = value;
    Invalidate();
}

void TZuSkinCustomNCButton::SetCaption(StringView value) {
    if (FCaption == value) return;
    FCaption = String(value);
    Invalidate();
}

void TZuSkinCustomNCButton::ReleaseGroup() {
    TZuSkinForm* form = GetParentObject();
    if (!form) return;
    // Releasing a button repaints, and a repaint may change the list.
    for (std::uint32_t identity : Identities(form->NCCtrlList())) {
        auto* button = dynamic_cast<TZuSkinCustomNCButton*>(FindByIdentity(identity));
        // SetDown(false) never calls ReleaseGroup, so releasing the others does not cascade.
        if (button && button != this && button->FGroupIndex == FGroupIndex) button->SetDown(false);
    }
}

void TZuSkinCustomNCButton::Click() {
    if (FEnabled && OnClick) OnClick(this);
}

void TZuSkinCustomNCButton::LMouseDown() {
    // A disabled button keeps its state; the base call still repaints and fires OnLMouseDown.
    if (FEnabled) FState = bsPressed;
    TZuSkinNCCtrlBase::LMouseDown();
}

void TZuSkinCustomNCButton::LMouseUp() {
    if (!FEnabled || !GetVisible()) {
        TZuSkinNCCtrlBase::LMouseUp();
        return;
    }
    // AllowAllUp toggles FDown on each release. A plain push button (group index 0 or less) goes
    // back to hot, since the pointer is still over it. A group button stays down.
    if (FAllowAllUp)
        SetDown(!FDown);
    else if (FGroupIndex <= 0)
        FState = bsHot;
    else
        SetDown(true);
    // The base handler runs first, so OnLMouseUp fires before OnClick.
    TZuSkinNCCtrlBase::LMouseUp();
    Click();
}

void TZuSkinCustomNCButton::DoMouseEnter() {
    if (GetVisible()) {
        // A button that is down keeps its pressed frame while the pointer enters and leaves.
        if (FEnabled) FState = FDown ? bsPressed : bsHot;
        // The global flag tells the form not to reset the cursor while this control's cursor is
        // shown.
        if (HCURSOR cursor = ScreenCursor(FCursor)) {
            ::SetCursor(cursor);
            SetNCCursorActive(true);
        }
    }
    TZuSkinNCCtrlBase::DoMouseEnter();
}

void TZuSkinCustomNCButton::DoMouseLeave() {
    if (GetVisible()) {
        if (FEnabled) FState = FDown ? bsPressed : bsNormal;
        // The flag is shared by all controls, so the arrow is restored only while some control has
        // set it.
        if (NCCursorActive()) {
            SetNCCursorActive(false);
            ::SetCursor(LoadCursorW(nullptr, IDC_ARROW));
        }
    }
    TZuSkinNCCtrlBase::DoMouseLeave();
}

void TZuSkinCustomNCButton::DoMouseOver() {
    if (!GetVisible() || !FEnabled) return;
    HCURSOR cursor = ScreenCursor(FCursor);
    if (!cursor) return;
    // This is called on every move and poll, so the cursor is set only when it differs, to avoid
    // needless cursor changes.
    if (::GetCursor() != cursor) ::SetCursor(cursor);
    SetNCCursorActive(true);
}

void TZuSkinCustomNCButton::DoPicturesChanged() {
    // The size is one frame of the strip, or 0 x 0 while the picture has no source image.
    Pos().SetWidth(FPicture.SourceImage() ? FPicture.GetSingleWidth() : 0);
    Pos().SetHeight(FPicture.SourceImage() ? FPicture.GetSingleHeight() : 0);
    Invalidate();
}

void TZuSkinCustomNCButton::Paint(TBitmap32& Canvas) {
    // The base Paint first applies the one-pixel maximized shift, so GetX and GetY below already
    // include it.
    TZuSkinNCCtrlBase::Paint(Canvas);
    if (FPicture.GetActive()) {
        std::unique_ptr<TZuSkinImage> frame;
        if (!FEnabled)
            frame = FPicture.GetDisableImage();
        else if (FState == bsHot)
            frame = FPicture.GetHotImage();
        else if (FState == bsPressed)
            frame = FPicture.GetPressedImage();
        else
            frame = FPicture.GetNormalImage();
        if (frame) Canvas.Draw(GetX(), GetY(), frame.get());
    }
    if (FCaption.empty()) return;
    // Hot and pressed both use FHotFont; only the normal state uses FFont.
    Canvas.Font()->Assign(FState == bsNormal ? &FFont : &FHotFont);
    // The button grows to hold its caption; it never shrinks here.
    const SIZE extent = Canvas.TextExtent(FCaption);
    if (extent.cx > Pos().GetWidth()) Pos().SetWidth(extent.cx);
    if (extent.cy > Pos().GetHeight()) Pos().SetHeight(extent.cy);
    Canvas.Textout(GetX() + FCaptionOffset.GetX(), GetY() + FCaptionOffset.GetY(), FCaption);
}
