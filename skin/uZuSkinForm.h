// TZuSkinForm: the component that gives its form the skin's look. It takes
// over the form's messages, removes the platform's caption and frame, makes
// its own non-client area (a title band TitleHeight pixels high and a frame
// FramWidth pixels wide), paints title band, frame and client background
// from one picture of the whole window, rounds the window's corners, lets
// the user drag the window by the title band, and registers the form so
// that skin controls copy their background from that picture.
#pragma once

#include "FrmGraphics.h"
#include "uZuHookWindowProc.h"
#include "uZuSkinCtrls.h"
#include "uZuSkinMainMenu.h"
#include "uZuSkinNCCtrlBase.h"

#include <memory>
#include <vector>

class TZuFormLayerBorder;

enum TZuSkinStyle { ssColor, ssPicture };
// How the picture fills the window: laid over a colour with faded edges,
// repeated, scaled to cover, or cut into nine cells and stretched.
enum TZuFillStyle { mfsBlur, mfsTile, mfsStretch, mfs9Block };
// Whether the window's contents follow a drag: as the platform is set, or
// forced on or off for the drag.
enum TZuDragFullWindows { wkSystem, wkActive, wkDisable };

// The skin's own window messages.
inline constexpr UINT ZU_SKIN_NCPAINT = 3027;      // paint the non-client area
inline constexpr UINT ZU_SKIN_REFRESHSKIN = 3028;  // rebuild the picture and repaint
inline constexpr UINT ZU_SKIN_RESCHANGED = 3029;   // take over skin settings
inline constexpr UINT ZU_SKIN_ADDNCCTRL = 3030;    // register a non-client control
inline constexpr UINT ZU_SKIN_REMOVENCCTRL = 3031; // remove a non-client control
inline constexpr UINT ZU_MENU_CLOSED = 52057;      // a pop-up menu has closed
inline constexpr UINT ZU_MENU_LOOPSTART = 52058;
inline constexpr UINT ZU_MENU_LOOPEND = 52059;

// FormState bits.
inline constexpr unsigned kZuFormMinimized = 0x100;
inline constexpr unsigned kZuFormRestored = 0x200;

class TZuSkinFormOptions : public TPersistent {
public:
    String ClassName() const override { return u"TZuSkinFormOptions"; }
    bool MinimizeToTaskbar = false;
    bool HideInTaskbar = false;
    TZuDragFullWindows DragFullWindows = wkSystem;
};

class TZuSkinForm : public TZuHookWindowProc {
public:
    explicit TZuSkinForm(TComponent* owner);
    ~TZuSkinForm() override;
    String ClassName() const override { return u"TZuSkinForm"; }

    // --- settings (setters only store; RefreshSkin shows them) -------------
    TZuSkinStyle GetStyle() const { return FStyle; }
    void SetStyle(TZuSkinStyle value) { FStyle = value; }
    const TZuResID& GetCustomPicture() const { return FCustomPicture; }
    void SetCustomPicture(StringView value) { FCustomPicture = String(value); }
    TZuFillStyle GetFillStyle() const { return FFillStyle; }
    void SetFillStyle(TZuFillStyle value) { FFillStyle = value; }
    int GetTitleHeight() const { return FTitleHeight; }
    void SetTitleHeight(int value) { FTitleHeight = value; }
    int GetFramWidth() const { return FFramWidth; }
    // Negative widths are ignored; 0 also makes the frame flat.
    void SetFramWidth(int value);
    int RealFrameWidth() const { return FOldFramWidth; }
    int GetHitTestWidth() const { return FHitTestWidth; }
    void SetHitTestWidth(int value) { FHitTestWidth = value; }
    bool GetRoundWindow() const { return FRoundWindow; }
    void SetRoundWindow(bool value) { FRoundWindow = value; }
    bool GetFlatFrame() const { return FFlatFrame; }
    void SetFlatFrame(bool value) { FFlatFrame = value; }
    bool GetDoubleFrame() const { return FDoubleFrame; }
    void SetDoubleFrame(bool value) { FDoubleFrame = value; }
    TColor GetFrameColor() const { return FFrameColor; }
    void SetFrameColor(TColor value) { FFrameColor = value; }
    bool GetKeepFrameColor() const { return FKeepFrameColor; }
    void SetKeepFrameColor(bool value) { FKeepFrameColor = value; }
    TColor GetTitlerColor() const { return FTitlerColor; }
    // Also the working title colour of the colour style.
    void SetTitlerColor(TColor value);
    bool GetKeepTitlerColor() const { return FKeepTitlerColor; }
    void SetKeepTitlerColor(bool value) { FKeepTitlerColor = value; }
    TColor GetColor() const { return FColor; }
    void SetColor(TColor value) { FColor = value; }
    bool GetActiveGradient() const { return FActiveGradient; }
    void SetActiveGradient(bool value) { FActiveGradient = value; }
    int GetGradientHeight() const { return FGradientHeight; }
    void SetGradientHeight(int value) { FGradientHeight = value; }
    bool GetEraseBackGround() const { return FEraseBackGround; }
    void SetEraseBackGround(bool value) { FEraseBackGround = value; }
    bool GetActive() const { return FActive; }
    void SetActive(bool value) { FActive = value; }
    bool GetBlockUIFlash() const { return FBlockUIFlash; }
    void SetBlockUIFlash(bool value) { FBlockUIFlash = value; }
    TZuSkinFormOptions& Options() { return FOptions; }
    // The main-menu bar's settings; the bar shows once a main menu is attached.
    TZuSkinMainMenu& MainMenu() { return FMainMenu; }
    // The layered border around the form (not owned). Attaching it to a
    // form on screen shows it at once.
    TZuFormLayerBorder* GetImageBorder() const { return FImageBorder; }
    void SetImageBorder(TZuFormLayerBorder* value);
    // Fired after each full repaint.
    TNotifyEvent Changed;

    // --- state -----------------------------------------------------------------
    unsigned FormState() const { return FFormState; }
    TColor32 PictureBgColor() const { return FPictureBgColor; }
    TColor ClientBkColor() const { return FClientBkColor; }
    TColor NCBkColor() const { return FNCBkColor; }
    // The picture skin controls copy from: the whole window from its
    // top-left corner (the client area starts at (FramWidth, TitleHeight)
    // with the picture style, at (FramWidth, 0) with the colour style).
    TBitmap32* BackgroundPicture();

    // --- repainting --------------------------------------------------------------
    void BeginChange() { ++FChangeCount; }
    void EndChange();
    // Paints the non-client area, invalidates the window and every skin
    // control, then fires Changed.
    void DoChange();
    void Repaint() { DoChange(); }
    void Invalidate() { DoChange(); }
    void InvalidateNC();
    void RefreshSkin();
    void Restoring() { RestoreStep(); }

    // --- non-client controls -------------------------------------------------------
    // The controls drawn in the title band, in registration order.
    const std::vector<TZuSkinNCCtrlBase*>& NCCtrlList() const { return FNCCtrlList; }
    // A control that is being destroyed leaves the list (it is not freed).
    void ForgetNCCtrl(TZuSkinNCCtrlBase* control);

protected:
    void WindowProc(TMessage& message) override;
    void Notification(TComponent* component, TOperation operation) override;

private:
    HWND FormHandle() const;
    bool Designing() const { return ComponentState().Contains(csDesigning); }
    bool HasBorder() const;
    bool IsMaximized() const;
    bool IsMinimized() const;
    int WindowWidth() const;
    int WindowHeight() const;

    // Messages (uZuSkinForm.cpp).
    void WMSize(TMessage& message);
    void WMPaint(TMessage& message);
    void WMEraseBkgnd(TMessage& message);
    void WMNCCalcSize(TMessage& message);
    void WMNCHitTest(TMessage& message);
    void WMNCPaint(TMessage& message);
    void WMNCLButtonDown(TMessage& message);
    void WMNCLButtonUp(TMessage& message);
    void WMNCMouseMove(TMessage& message);
    void WMSetCursor(TMessage& message);
    void AddNCCtrl(TMessage& message);
    void MenuClosed();
    void ClickWaitingMenuItem();
    void DialogChar(TMessage& message);
    void RemoveNCCtrl(TMessage& message);
    // The first visible non-client control under a screen point, or null.
    TZuSkinNCCtrlBase* NCCtrlAt(LPARAM screenPoint) const;
    // The control that takes a button message: none while skinning is off
    // or after a hit test in a sizing zone.
    TZuSkinNCCtrlBase* NCCtrlForButton(const TMessage& message);
    void PaintNCControls(TBitmap32& T);
    void WMNCLButtonDblClk(TMessage& message);
    void WMSysCommand(TMessage& message);
    void WMTimer(TMessage& message);
    void WMGetMinMaxInfo(TMessage& message);
    void WMWindowPosChanging(TMessage& message);
    void WMWindowPosChanged(TMessage& message);
    void VisibleChanged(TMessage& message);
    void MoveBorderWithForm();
    void ShowingChanged(TMessage& message);
    void MinimizeStep();
    void RestoreStep();
    void HideForStart();
    void SaveAlphaAndHide();
    void GiveBackAlpha();

    // Pictures and painting (uZuSkinFormPaint.cpp).
    void BuildPicture();
    void BuildPictureBackground(bool fillOnly);
    void BuildColorPicture();
    void EnsurePictureCovers();
    void UpdateRegion();
    void PaintNonClient();
    void PaintClient(HDC dc);
    void DrawFrameLines(TBitmap32& T, int kind);

    int FHitTestWidth = 5;
    int FTitleHeight = 27;
    int FOldFramWidth = 0;
    bool FFrameSaved = false; // FOldFramWidth holds a width put aside by maximizing
    int FFramWidth = 2;
    bool FActive = true;
    TColor FColor = 15920353;
    TColor FTitlerColor = 16761926;
    TZuResID FCustomPicture;
    TColor FClientBkColor = 0;
    TColor FNCBkColor = 0;
    TZuSkinStyle FStyle = ssColor;
    TBitmap32 FColorBgBitmap;
    TBitmap32 FColorBkGraphic;
    TBitmap32 FPictureBgBitmap;
    TBitmap32 FPictureBkGraphic;
    TBitmap32 FWork; // the strip being painted, reused for all four
    TColor32 FPictureBgColor = 0;
    bool FActiveGradient = true;
    bool FRgnChanging = false;
    int FGradientHeight = 168;
    bool FFlatFrame = false;
    int FChangeCount = 0;
    bool FRoundWindow = true;
    unsigned FFormState = 0;
    struct {
        bool Layered = false;
        bool Enabled = false;
        BYTE Value = 255;
    } FOldAlphaBlend;
    TZuFillStyle FFillStyle = mfsBlur;
    bool FDoChanging = false;
    TZuFormLayerBorder* FImageBorder = nullptr;
    bool FBorderTimerStarted = false;
    TZuSkinFormOptions FOptions;
    TZuSkinMainMenu FMainMenu{this};
    bool FDoubleFrame = true;
    bool FIgnoreNCHit = false;
    bool FKeepTitlerColor = false;
    bool FEraseBackGround = false;
    bool FFixedStartFlash = false;
    bool FAlphaSaved = false;
    bool FKeepFrameColor = false;
    bool FRgnChanged = true;
    TColor FFrameColor = 0;
    int FMinMainInfoOffset = 0;
    bool FFixedMinMaxInfo = false;
    bool FFormOldMonitorIsPrimary = true;
    POINT FOldPtMaxPosition{0, 0};
    POINT FOldPtMaxSize{0, 0};
    bool FBlockUIFlash = true;
    HBRUSH FBgDefBrush = nullptr;
    HBRUSH FOldClassBrush = nullptr;
    std::vector<TZuSkinNCCtrlBase*> FNCCtrlList;
};
