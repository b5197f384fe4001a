/*
 * Implements the top-level form. Its window styles come from the border style, its size can be
 * worked out from a wanted client size, it is centred once on its first show, and closing runs the
 * close events before it hides the form or ends the application. WndProc handles WM_CLOSE and
 * visibility changes itself and passes every other message to TWinControl. The menu is held by
 * pointer under a free notification, so Notification clears it when the menu is destroyed.
 */
#include "FrmForm.h"

#include "FrmApplication.h"
#include "FrmMenus.h"

#include <algorithm>

TCustomForm::TCustomForm(TComponent* owner) : TWinControl(owner) {
    SetVisible(false); // a form shows when asked to
    SetColor(clBtnFace);
    FControlStyle |= csAcceptsControls;
    // Default size until a client size is asked for; ApplyClientSize then replaces it.
    FWidth = 320;
    FHeight = 240;
}

TCustomForm::~TCustomForm() {
    // OnDestroy runs while the controls still exist; an exception from it goes to the
    // application's handler, and destruction goes on.
    if (OnDestroy) {
        try {
            OnDestroy(this);
        } catch (...) {
            HandleFrameworkException();
        }
    }
    // The owned components (the form's controls) must see the form whole
    // while they leave it.
    Destroying();
    DestroyComponents();
    // Clears the application's main form, so MainForm() no longer names this object once it is
    // gone.
    if (Application() && Application()->MainForm() == this) Application()->ClearMainForm();
}

void TCustomForm::SetBorderStyle(TFormBorderStyle style) {
    if (FBorderStyle == style) return;
    FBorderStyle = style;
    // The border style is fixed into the window styles at creation, so an existing window is
    // recreated to take it. Without a handle, CreateParams picks it up later.
    if (HandleAllocated()) {
        DestroyHandle();
        HandleNeeded();
    }
}

void TCustomForm::SetMenu(TMainMenu* menu) {
    if (FMenu == menu) return;
    // Moves the free notification from the old menu to the new one, so only the current menu can
    // clear FMenu through Notification.
    if (FMenu) FMenu->RemoveFreeNotification(this);
    FMenu = menu;
    if (FMenu) FMenu->FreeNotification(this);
}

void TCustomForm::Notification(TComponent* component, TOperation operation) {
    if (operation == opRemove && component == FMenu) FMenu = nullptr;
    TWinControl::Notification(component, operation);
}

bool TCustomForm::IsShortCut(const TMessage& keyMessage) {
    return FMenu && FMenu->IsShortCut(keyMessage);
}

void TCustomForm::CreateParams(TCreateParams& params) {
    TWinControl::CreateParams(params);
    // Assigning rather than OR-ing drops the styles the base set; the border style then adds its
    // own bits.
    params.Style = WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    params.ExStyle = 0;
    switch (FBorderStyle) {
    case bsNone:
        params.Style |= WS_POPUP;
        break;
    case bsSingle:
        params.Style |= WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_BORDER;
        break;
    case bsSizeable:
        params.Style |= WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME;
        break;
    case bsDialog:
        // Fixed size: no sizing frame, no minimise or maximise box.
        params.Style |= WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_DLGFRAME;
        params.ExStyle |= WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE;
        break;
    case bsToolWindow:
        params.Style |= WS_CAPTION | WS_SYSMENU;
        params.ExStyle |= WS_EX_TOOLWINDOW;
        break;
    case bsSizeToolWin:
        params.Style |= WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;
        params.ExStyle |= WS_EX_TOOLWINDOW;
        break;
    }
    if (!GetEnabled()) params.Style |= WS_DISABLED;
    // A taskbar button is forced only for the main form, and only when the application asks for
    // it.
    if (Application() && Application()->GetMainFormOnTaskBar() && Application()->MainForm() == this)
        params.ExStyle |= WS_EX_APPWINDOW;
    params.WndParent = nullptr;
}

void TCustomForm::CreateWnd() {
    TWinControl::CreateWnd();
    ApplyClientSize();
}

void TCustomForm::ApplyClientSize() {
    // A negative value means "not set". With both unset, the window size stays as it is; with one
    // unset, that side keeps the current client extent. Example: width 400, height -1 and a client
    // height of 200 give rc 400×200 before the frame is added.
    if (FClientWidth < 0 && FClientHeight < 0) return;
    RECT rc{0, 0, FClientWidth < 0 ? ClientWidth() : FClientWidth,
            FClientHeight < 0 ? ClientHeight() : FClientHeight};
    if (HandleAllocated()) {
        // The window's own answer to the non-client size (which a component
        // may have taken over) decides, not the styles.
        RECT window{}, client{};
        GetWindowRect(Handle(), &window);
        GetClientRect(Handle(), &client);
        // Adds the frame size measured from the live window. Example: a 416-wide window with a
        // 400-wide client makes rc.right 400 + 16 = 416.
        rc.right += (window.right - window.left) - client.right;
        rc.bottom += (window.bottom - window.top) - client.bottom;
    } else {
        TCreateParams params;
        // With no window yet, the styles CreateParams would use give the frame size. bMenu is
        // FALSE, so a menu bar is not counted.
        CreateParams(params);
        AdjustWindowRectEx(&rc, params.Style, FALSE, params.ExStyle);
    }
    SetBounds(FLeft, FTop, rc.right - rc.left, rc.bottom - rc.top);
}

void TCustomForm::SetClientWidth(int width) {
    SetClientSize(width, FClientHeight);
}

void TCustomForm::SetClientHeight(int height) {
    SetClientSize(FClientWidth, height);
}

void TCustomForm::SetClientSize(int width, int height) {
    FClientWidth = width;
    FClientHeight = height;
    ApplyClientSize();
}

void TCustomForm::PlaceOnScreen() {
    // Placement happens only on the first show; later shows leave the form where it is.
    if (FPlaced) return;
    FPlaced = true;
    if (FPosition == poScreenCenter || FPosition == poDesktopCenter ||
        FPosition == poMainFormCenter) {
        // All three centring positions centre on the primary screen. Example: a 1920×1080 screen
        // and a 320×240 form give left 800 and top 420.
        const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
        // On a screen smaller than the form, its top-left corner stays on the
        // screen, so the title band can still be grabbed and dragged.
        SetBounds(std::max(0, (sw - FWidth) / 2), std::max(0, (sh - FHeight) / 2), FWidth, FHeight);
    }
}

void TCustomForm::ShowForm() {
    HandleNeeded();
    PlaceOnScreen();
    if (!GetVisible()) SetVisible(true);
    ShowWindow(Handle(), SW_SHOW);
    if (OnShow) OnShow(this);
}

bool TCustomForm::Showing() const {
    // A form counts as showing only when its own window exists and is visible; its parents are not
    // asked.
    return GetVisible() && HandleAllocated() && IsWindowVisible(HandleIfAllocated());
}

void TCustomForm::Close() {
    bool canClose = true;
    if (OnCloseQuery) OnCloseQuery(this, canClose);
    if (!canClose) return;
    TCloseAction action = caHide;
    // OnClose may change the action. Only caNone stops the close; every other value hides the
    // form.
    if (OnClose) OnClose(this, action);
    if (action == caNone) return;
    // Closing the main form ends the application: Terminate is asked for and the window is hidden,
    // but Visible stays set.
    if (Application() && Application()->MainForm() == this) {
        Application()->Terminate();
        if (HandleAllocated()) ShowWindow(Handle(), SW_HIDE);
        return;
    }
    if (HandleAllocated()) ShowWindow(Handle(), SW_HIDE);
    SetVisible(false);
}

void TCustomForm::DoCreate() {
    if (!OnCreate) return;
    try {
        OnCreate(this);
    } catch (...) {
        HandleFrameworkException();
    }
}

void TCustomForm::WndProc(TMessage& message) {
    switch (message.Msg) {
    case WM_CLOSE:
        Close(); // never the default, which would destroy the window under us
        return;
    case CM_VISIBLECHANGED:
        if (HandleAllocated()) {
            // The form is placed only when it becomes visible (WParam nonzero), and the window
            // then follows the new state.
            if (message.WParam) PlaceOnScreen();
            ShowWindow(Handle(), message.WParam ? SW_SHOW : SW_HIDE);
        }
        return;
    default:
        TWinControl::WndProc(message);
    }
}
