// TZuSkinCustomNCButton: a non-client control drawn from one frame of a
// picture strip chosen by its state, with an optional caption. It acts as
// a push button, as a sticky group button (GroupIndex > 0, or AllowAllUp
// to toggle), and can show its own cursor while the pointer is over it.
// TZuSkinNCButton publishes the caption and its fonts.
#pragma once

#include "FrmCursor.h"
#include "uZuPngPictures.h"
#include "uZuSkinIntf.h"
#include "uZuSkinNCCtrlBase.h"

enum TNCButtonState { bsNormal, bsHot, bsPressed };

class TZuSkinCustomNCButton : public TZuSkinNCCtrlBase {
public:
    explicit TZuSkinCustomNCButton(TComponent* owner);
    ~TZuSkinCustomNCButton() override;
    String ClassName() const override { return u"TZuSkinCustomNCButton"; }

    TPngPictures& Picture() { return FPicture; }
    void SetPicture(const TPngPictures& value) { FPicture.Assign(&value); }
    TNCButtonState State() const { return FState; }
    void SetState(TNCButtonState value) { FState = value; }
    bool GetDown() const { return FDown; }
    // Down releases the other buttons of the form's group.
    void SetDown(bool value);
    int GetGroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(int value) { FGroupIndex = value; }
    bool GetEnabled() const { return FEnabled; }
    void SetEnabled(bool value);
    TCursor GetCursor() const { return FCursor; }
    void SetCursor(TCursor value) { FCursor = value; }
    bool GetAllowAllUp() const { return FAllowAllUp; }
    void SetAllowAllUp(bool value) { FAllowAllUp = value; }
    TFont& Font() { return FFont; }
    void SetFont(const TFont& value) { FFont.Assign(&value); }
    TFont& HotFont() { return FHotFont; }
    void SetHotFont(const TFont& value) { FHotFont.Assign(&value); }
    const String& GetCaption() const { return FCaption; }
    void SetCaption(StringView value);
    TZuOffset& CaptionOffset() { return FCaptionOffset; }
    void SetCaptionOffset(const TZuOffset& value) { FCaptionOffset.Assign(&value); }

    TNotifyEvent OnClick;

    void DoMouseEnter() override;
    void DoMouseLeave() override;
    void DoMouseOver() override;
    void LMouseDown() override;
    void LMouseUp() override;
    void Paint(TBitmap32& Canvas) override;

    virtual void DoPicturesChanged();
    virtual void ReleaseGroup();
    virtual void Click();

private:
    TPngPictures FPicture;
    TNCButtonState FState = bsNormal;
    bool FDown = false;
    int FGroupIndex = 0;
    bool FEnabled = true;
    TCursor FCursor = crDefault;
    bool FAllowAllUp = false;
    TFont FFont;
    TFont FHotFont;
    String FCaption;
    TZuOffset FCaptionOffset;
};

class TZuSkinNCButton : public TZuSkinCustomNCButton {
public:
    explicit TZuSkinNCButton(TComponent* owner) : TZuSkinCustomNCButton(owner) {}
    String ClassName() const override { return u"TZuSkinNCButton"; }
};
