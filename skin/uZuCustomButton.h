// TZuSkinCustomButton: a skin control drawn from one frame of a picture
// strip chosen by its state (normal, hot, pressed, disabled), with an
// optional strip of layer frames above it and an optional caption. It acts
// as a push button (the click fires on release over the button), as a
// sticky group button (GroupIndex), as a drop-down menu button (an arrow
// at the right edge opens DropdownMenu) and from the keyboard.
//
// State: hot = pointer over it and not down; pressed = mouse held on it or
// down. Leaving the button while held clears the hover and the hold but
// keeps Down, so the pressed frame stays; releasing elsewhere lets it up
// without a click.
#pragma once

#include "FrmMenus.h"
#include "uSimpleTimer.h"
#include "uZuSkinCtrls.h"

#include <cstdint>

using TZuCustomPaintEvent = std::function<void(TPersistent* Sender, TBitmap32& Buffer)>;

class TZuSkinCustomButton : public TZuSkinCustomControl {
public:
    explicit TZuSkinCustomButton(TComponent* owner);
    ~TZuSkinCustomButton() override;
    String ClassName() const override { return u"TZuSkinCustomButton"; }

    bool GetCaptionVisible() const { return FCaptionVisible; }
    void SetCaptionVisible(bool value);
    TFont& HotFont() { return FHotFont; }
    void SetHotFont(const TFont& value) { FHotFont.Assign(&value); }
    TPngPictures& Pictures() { return FPictures; }
    void SetPictures(const TPngPictures& value) { FPictures.Assign(&value); }
    TPngPictures& Layers() { return FLayers; }
    void SetLayers(const TPngPictures& value) { FLayers.Assign(&value); }
    int GetGroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(int value);
    bool GetLayerMode() const { return FLayerMode; }
    void SetLayerMode(bool value);
    bool GetStreach() const { return FStreach; }
    void SetStreach(bool value);
    TZuBtnItemOffset& ImageOffset() { return FImageOffset; }
    TZuBtnItemOffset& CaptionOffset() { return FCaptionOffset; }
    TZuBtnItemOffset& LayersOffset() { return FLayersOffset; }
    // The menu the arrow opens (referenced; cleared when it is freed).
    TPopupMenu* GetDropdownMenu() const { return FDropdownMenu; }
    void SetDropdownMenu(TPopupMenu* value);
    TPngPictures& DropdownMenuPictures() { return FDropdownMenuPictures; }
    // The arrow's area: the client rectangle's right 17 pixels (empty
    // without a menu).
    RECT DropdownMenuRect() const { return FDropdownMenuRect; }
    TZuBtnItemOffset& DropdownMenuOffset() { return FDropdownMenuOffset; }
    void SetDropdownMenuOffset(const TZuOffset& value) { FDropdownMenuOffset.Assign(&value); }
    int GetPressedOffset() const { return FPressedOffset; }
    void SetPressedOffset(int value) { FPressedOffset = value; }
    int GetModalResult() const { return FModalResult; }
    void SetModalResult(int value) { FModalResult = value; }
    bool GetCancel() const { return FCancel; }
    void SetCancel(bool value) { FCancel = value; }
    bool GetDefault() const { return FDefault; }
    void SetDefault(bool value);
    bool GetCanFocused() const { return FCanFocused; }
    void SetCanFocused(bool value) { FCanFocused = value; }
    bool GetWordWrap() const { return FWordWrap; }
    void SetWordWrap(bool value) { FWordWrap = value; }
    bool GetCycleDownClick() const { return FCycleDownClick; }
    void SetCycleDownClick(bool value) { FCycleDownClick = value; }
    bool GetIgnoreMouse() const { return FIgnoreMouse; }
    void SetIgnoreMouse(bool value) { FIgnoreMouse = value; }
    bool GetAllowAllUp() const { return FAllowAllUp; }
    void SetAllowAllUp(bool value) { FAllowAllUp = value; }
    bool GetDown() const { return FDown; }
    // Going down releases the other skin buttons of the parent that share
    // the group index (0 included).
    void SetDown(bool value);
    // True while the button acts as its form's default (Enter clicks it).
    bool Active() const { return FActive; }

    // The focus of the form moved to `focused` (null: to nothing): the
    // focused skin button becomes the active one, else the default does.
    void FocusChanged(TControl* focused);

    void Click() override;

    TZuCustomPaintEvent OnCustomPaint;
    TNotifyEvent OnCycleDownClick;

    void WndProc(TMessage& message) override;

protected:
    void DrawBody(TBitmap32& Buffer) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseEnter() override;
    void MouseLeave() override;
    void Resize() override;
    void Notification(TComponent* component, TOperation operation) override;

private:
    void DrawDropdownArrow(TBitmap32& work);
    void OpenDropdownMenu();
    void UpdateDropdownMenuRect();
    // The frame index of `pictures` for the current state, with the shift
    // of the pressed look.
    int FrameIndex(const TPngPictures& pictures, bool& pressed) const;
    void DrawCaption(TBitmap32& work, RECT c, bool hot);
    bool CanFocus() const;
    void KeyDown(WPARAM key);
    void KeyUp(WPARAM key);
    bool DialogKey(WPARAM key);
    bool DialogChar(WPARAM ch);
    void AfterPress();

    bool FCaptionVisible = false;
    TFont FHotFont;
    TPngPictures FPictures;
    TPngPictures FDropdownMenuPictures;
    int FGroupIndex = 0;
    bool FLayerMode = false;
    TPopupMenu* FDropdownMenu = nullptr;
    RECT FDropdownMenuRect{};
    bool FMouseInDropdownMenuRect = false;
    bool FPressedInDropdownMenuRect = false;
    TZuBtnItemOffset FImageOffset{this};
    TZuBtnItemOffset FCaptionOffset{this};
    int FPressedOffset = 1;
    int FModalResult = 0;
    bool FCancel = false;
    bool FDefault = false;
    bool FCanFocused = true;
    bool FActive = false;
    bool FWordWrap = false;
    TZuBtnItemOffset FDropdownMenuOffset{this, -4, -4};
    TSimpleTimer FTimer;
    TSimpleTimer FActiveCycleDown;
    bool FCycleDownClick = false;
    bool FIgnoreMouse = false;
    TPngPictures FLayers;
    TZuBtnItemOffset FLayersOffset{this};
    bool FAllowAllUp = false;
    bool FStreach = false;
    std::uint64_t FLastClick = 0;
    bool FSkipNextClick = false;
    bool FMouseIn = false;
    bool FMouseDown = false;
    bool FDown = false;
    bool FIsFocused = false;
};
