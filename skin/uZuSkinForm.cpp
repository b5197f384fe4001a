// The skinned form's messages: its own non-client size, hit test and
// painting, the window states, and the start-up hiding.
#include "uZuSkinForm.h"

#include "FrmApplication.h"
#include "uZuFormBorder.h"
#include "uZuMenuHook.h"

#include <algorithm>

namespace {

// The form's own timers.
constexpr UINT_PTR kNCPaintTimer = 3332;   // repaint the frame after a size change
constexpr UINT_PTR kShowTimer = 3333;      // give back the opacity after the first showing
constexpr UINT_PTR kMenuClickTimer = 3334; // click a main-menu item that waits
constexpr UINT_PTR kBorderTimer = 3335;    // hide the border of a minimized form

// Flags of the position changes the platform makes when it minimizes a
// window, and when it hides the main window for minimizing.
constexpr UINT kMinimizeFlags = 0x170;
constexpr UINT kHideMainFlags = 0x97;

// Half-open test: a point on the right or bottom edge is outside.
bool Contains(const RECT& r, POINT p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

} // namespace

TZuSkinForm::TZuSkinForm(TComponent* owner) : TZuHookWindowProc(owner) {
    // At design time the skin is never active and registers nothing.
    FActive = !Designing();
    if (Designing()) return;
    AcquireMenuHook();
    if (!DestForm()) return;
    FormSkinHelper()->Add(DestForm(), this);
    // A window made before the skin arrived takes the skin's frame now.
    if (DestForm()->HandleAllocated())
        SetWindowPos(FormHandle(), nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

TZuSkinForm::~TZuSkinForm() {
    // Unhooking comes first, so no message reaches this object while it is torn down.
    Unhook();
    // A border that outlives this object must not keep walking its list.
    if (FImageBorder) FImageBorder->DropNCCtrlList();
    // The controls outlive this object (the form owns them): they must not
    // report to it any more.
    for (TZuSkinNCCtrlBase* control : FNCCtrlList)
        control->Detach();
    FNCCtrlList.clear();
    if (Designing()) return;
    ReleaseMenuHook();
    if (!DestForm()) return;
    FormSkinHelper()->Remove(DestForm());
    if (HWND hwnd = FormHandle()) {
        // Killed before the handle's class brush is restored, so a pending tick cannot arrive for
        // a skin that no longer exists.
        for (UINT_PTR id : {kNCPaintTimer, kShowTimer, kMenuClickTimer, kBorderTimer})
            KillTimer(hwnd, id);
        // The class is shared: give back its brush only if it is still ours.
        if (FBgDefBrush &&
            GetClassLongPtrW(hwnd, GCLP_HBRBACKGROUND) == reinterpret_cast<ULONG_PTR>(FBgDefBrush))
            SetClassLongPtrW(hwnd, GCLP_HBRBACKGROUND, reinterpret_cast<LONG_PTR>(FOldClassBrush));
    }
    if (FBgDefBrush) DeleteObject(FBgDefBrush);
}

// --- settings and helpers ------------------------------------------------------

void TZuSkinForm::SetFramWidth(int value) {
    // A negative width is ignored. A width of 0 also turns the flat frame on, and this setter
    // never turns it off again; the flat frame raises the minimum height in WMGetMinMaxInfo.
    if (value < 0) return;
    FFramWidth = value;
    if (value == 0) FFlatFrame = true;
}

void TZuSkinForm::SetTitlerColor(TColor value) {
    FTitlerColor = value;
    FNCBkColor = value;
}

// Child skin controls copy their backgrounds from this picture, shifted as SkinFormBackground
// works out.
TBitmap32* TZuSkinForm::BackgroundPicture() {
    return FStyle == ssPicture ? &FPictureBkGraphic : &FColorBkGraphic;
}

HWND TZuSkinForm::FormHandle() const {
    return DestForm() ? DestForm()->HandleIfAllocated() : nullptr;
}

bool TZuSkinForm::HasBorder() const {
    return DestForm() && DestForm()->GetBorderStyle() != bsNone;
}

bool TZuSkinForm::IsMaximized() const {
    HWND hwnd = FormHandle();
    return hwnd && IsZoomed(hwnd);
}

bool TZuSkinForm::IsMinimized() const {
    HWND hwnd = FormHandle();
    return hwnd && IsIconic(hwnd);
}

int TZuSkinForm::WindowWidth() const {
    return DestForm() ? DestForm()->GetWidth() : 0;
}

int TZuSkinForm::WindowHeight() const {
    return DestForm() ? DestForm()->GetHeight() : 0;
}

void TZuSkinForm::SetImageBorder(TZuFormLayerBorder* value) {
    if (FImageBorder == value) return;
    if (FImageBorder) {
        // The old border stops carrying the controls of this form.
        FImageBorder->DropNCCtrlList();
        RemoveFreeNotification(FImageBorder);
    }
    FImageBorder = value;
    if (!value) return;
    // Each learns of the other's end, also as siblings on one form: the
    // border walks this object's control list.
    FreeNotification(value);
    value->FreeNotification(this);
    if (Designing() || !DestForm() || !DestForm()->Showing()) return;
    value->InitFrame(DestForm());
    value->CheckFormAlpha(false);
    value->ShowWithForm(&FNCCtrlList);
}

void TZuSkinForm::MoveBorderWithForm() {
    // The border is placed at the form's current left and top.
    if (FImageBorder) FImageBorder->MoveWithForm(DestForm()->GetLeft(), DestForm()->GetTop());
}

void TZuSkinForm::EndChange() {
    // Nested changes count up, and only the outermost EndChange repaints. EndChange with no change
    // open does nothing.
    if (FChangeCount > 0 && --FChangeCount == 0) DoChange();
}

void TZuSkinForm::DoChange() {
    // FDoChanging stops a repaint from starting again while one is running. The loop reaches every
    // registered skin control, whatever form it is on.
    if (Designing() || FChangeCount > 0 || FDoChanging || !DestForm()) return;
    FDoChanging = true;
    PaintNonClient();
    if (HWND hwnd = FormHandle()) InvalidateRect(hwnd, nullptr, TRUE);
    for (TZuSkinCustomControl* control : WinControlHelper()->Items()) {
        control->InvalidateNC();
        control->Invalidate();
    }
    FDoChanging = false;
    if (Changed) Changed(this);
}

void TZuSkinForm::InvalidateNC() {
    // Sent, not posted: the frame is repainted before this returns.
    if (HWND hwnd = FormHandle()) SendMessageW(hwnd, ZU_SKIN_NCPAINT, 0, 0);
}

void TZuSkinForm::RefreshSkin() {
    if (HWND hwnd = FormHandle()) SendMessageW(hwnd, ZU_SKIN_REFRESHSKIN, 0, 0);
}

// --- the window procedure ------------------------------------------------------

void TZuSkinForm::WindowProc(TMessage& message) {
    // Non-client size and hit test are taken over only for an active skin on a form with a border.
    // The frame paint only needs the skin to be active.
    const bool skinning = FActive && HasBorder();
    switch (message.Msg) {
    case WM_SIZE:
        WMSize(message);
        return;
    case WM_PAINT:
        WMPaint(message);
        return;
    case WM_ERASEBKGND:
        WMEraseBkgnd(message);
        return;
    case WM_NCCALCSIZE:
        if (!skinning) break;
        WMNCCalcSize(message);
        return;
    case WM_NCHITTEST:
        if (!skinning) break;
        WMNCHitTest(message);
        return;
    case WM_NCPAINT:
        if (!FActive) break;
        WMNCPaint(message);
        return;
    case WM_NCACTIVATE:
        // The platform never draws an active or inactive caption.
        message.Result = 1;
        return;
    case WM_NCLBUTTONDOWN:
        WMNCLButtonDown(message);
        MoveBorderWithForm();
        return;
    case WM_NCLBUTTONUP:
        WMNCLButtonUp(message);
        return;
    case WM_NCMOUSEMOVE:
        WMNCMouseMove(message);
        return;
    case WM_SETCURSOR:
        WMSetCursor(message);
        return;
    case WM_NCLBUTTONDBLCLK:
        WMNCLButtonDblClk(message);
        return;
    case WM_SYSCOMMAND:
        WMSysCommand(message);
        return;
    case WM_TIMER:
        WMTimer(message);
        return;
    case WM_GETMINMAXINFO:
        WMGetMinMaxInfo(message);
        // Both this case and the position-changing case fall through to the old procedure after
        // the skin has seen the message.
        break;
    case WM_WINDOWPOSCHANGING:
        WMWindowPosChanging(message);
        break;
    case WM_WINDOWPOSCHANGED:
        WMWindowPosChanged(message);
        return;
    case CM_VISIBLECHANGED:
        VisibleChanged(message);
        return;
    case ZU_SKIN_NCPAINT:
        if (!IsMinimized()) PaintNonClient();
        // A border that is not transparent has its top window repaint too, so the title band
        // matches the form's frame.
        if (FImageBorder && !FImageBorder->GetTransparent())
            if (TzuFormLayerWindow* top = FImageBorder->Window(mpflTop))
                SendMessageW(top->Handle(), ZU_SKIN_NCPAINT, 0, 0);
        return;
    case ZU_SKIN_REFRESHSKIN:
        if (FStyle == ssPicture)
            BuildPicture();
        else
            BuildColorPicture();
        DoChange();
        return;
    case ZU_SKIN_ADDNCCTRL:
        AddNCCtrl(message);
        return;
    case ZU_SKIN_REMOVENCCTRL:
        RemoveNCCtrl(message);
        return;
    case ZU_SKIN_RESCHANGED:
        // No skin-settings component is ever attached.
        return;
    case ZU_MENU_CLOSED:
        MenuClosed();
        return;
    case CM_DIALOGKEY:
        // Alt alone is the menu key: taken, and still passed on.
        if (message.WParam == VK_MENU) message.Result = 1;
        break;
    case CM_DIALOGCHAR:
        if (FMainMenu.GetMainMenu() &&
            FMainMenu.Accelerator(static_cast<char16_t>(message.WParam))) {
            message.Result = 1;
            return;
        }
        break;
    default:
        break;
    }
    CallOldWindowProc(message);
}

void TZuSkinForm::WMSize(TMessage& message) {
    // The old procedure runs first, so the form's new size is known before the region is marked
    // and the repaint timer restarts.
    CallOldWindowProc(message);
    FRgnChanged = true;
    if (HWND hwnd = FormHandle(); hwnd && !Designing()) {
        KillTimer(hwnd, kNCPaintTimer);
        // Restarted on every size, so a burst of sizes gives one frame repaint 50 ms after the
        // last.
        SetTimer(hwnd, kNCPaintTimer, 50, nullptr);
    }
    // Only pictures that depend on the window size are rebuilt at once.
    if (FStyle == ssPicture && (FFillStyle == mfsStretch || FFillStyle == mfs9Block)) DoChange();
    if (FImageBorder) FImageBorder->SetBoundsWithForm();
}

void TZuSkinForm::WMPaint(TMessage& message) {
    // The framework's own painting of the form does not run: the picture is
    // the whole background, and windowless controls placed directly on the
    // form are not drawn.
    if (message.WParam) {
        PaintClient(reinterpret_cast<HDC>(message.WParam));
    } else if (HWND hwnd = FormHandle()) {
        PAINTSTRUCT ps{};
        if (HDC dc = BeginPaint(hwnd, &ps)) PaintClient(dc);
        EndPaint(hwnd, &ps);
    }
    message.Result = 1;
}

void TZuSkinForm::WMEraseBkgnd(TMessage& message) {
    message.Result = 1;
    // Always reported as erased. The picture is drawn at minus frame and minus title, so its
    // client part lands at the device context's origin.
    if (!FEraseBackGround || !message.WParam) return;
    HDC dc = reinterpret_cast<HDC>(message.WParam);
    if (FStyle == ssPicture)
        FPictureBkGraphic.DrawTo(dc, -FFramWidth, -FTitleHeight);
    else
        FColorBkGraphic.DrawTo(dc, 0, 0);
}

void TZuSkinForm::WMNCCalcSize(TMessage& message) {
    if (message.LParam) {
        RECT& r = message.WParam ? reinterpret_cast<NCCALCSIZE_PARAMS*>(message.LParam)->rgrc[0]
                                 : *reinterpret_cast<RECT*>(message.LParam);
        // Example: a window 400 by 300 with frame 4 and title 30 gives a client area 392 by 266.
        // The bottom is trimmed by the frame width, not the title. The clamps keep a too-small
        // window from producing a negative client size.
        r.left += FFramWidth;
        r.top += FTitleHeight;
        r.right -= FFramWidth;
        r.bottom -= FFramWidth;
        if (r.right < r.left) r.right = r.left;
        if (r.bottom < r.top) r.bottom = r.top;
    }
    message.Result = 0;
}

void TZuSkinForm::WMNCHitTest(TMessage& message) {
    RECT window{};
    GetWindowRect(FormHandle(), &window);
    const POINT p{GetXParam(message.LParam) - window.left, GetYParam(message.LParam) - window.top};
    // Example, with a grab width s of 5 on a 400 by 300 window: (2, 2) is HTTOPLEFT, (200, 2) is
    // HTTOP and (398, 150) is HTRIGHT. The zones apply only to a sizeable form that is not
    // maximized.
    const int s = FHitTestWidth, w = window.right - window.left, h = window.bottom - window.top;
    const TFormBorderStyle border = DestForm()->GetBorderStyle();
    const bool sizing = (border == bsSizeable || border == bsSizeToolWin) && !IsMaximized();
    LRESULT hit = HTNOWHERE;
    const struct {
        RECT Zone;
        LRESULT Code;
    } zones[] = {
        {{0, 0, s, s}, HTTOPLEFT},
        {{s, 0, w - s, s}, HTTOP},
        {{w - s, 0, w, s}, HTTOPRIGHT},
        {{w - s, s, w, h - s}, HTRIGHT},
        {{w - s, h - s, w, h}, HTBOTTOMRIGHT},
        {{s, h - s, w - s, h}, HTBOTTOM},
        {{0, h - s, s, h}, HTBOTTOMLEFT},
        {{0, s, s, h - s}, HTLEFT},
    };
    bool found = false;
    if (sizing) {
        for (const auto& zone : zones) {
            if (Contains(zone.Zone, p)) {
                hit = zone.Code;
                found = true;
                break;
            }
        }
    }
    if (!found) {
        // The client area lies at (FramWidth, TitleHeight) in the window.
        const RECT client = DestForm()->ClientRect();
        const RECT clientInWindow{FFramWidth, FTitleHeight, FFramWidth + client.right,
                                  FTitleHeight + client.bottom};
        // The caption band is tested before the client area. A point in neither, such as the side
        // frame of a fixed-size form, stays HTNOWHERE.
        if (Contains(RECT{0, 0, w, FTitleHeight}, p))
            hit = HTCAPTION;
        else if (Contains(clientInWindow, p))
            hit = HTCLIENT;
    }
    // Set for sizing-edge hits only, so the next press there goes to the platform's sizing and
    // never to a non-client control.
    FIgnoreNCHit = hit >= HTLEFT && hit <= HTBOTTOMRIGHT;
    message.Result = hit;
}

void TZuSkinForm::WMNCPaint(TMessage& message) {
    // The region is rebuilt only after a size change has marked it.
    if (FRgnChanged && !Designing()) UpdateRegion();
    PaintNonClient();
    message.Result = 1;
}

void TZuSkinForm::WMNCLButtonDown(TMessage& message) {
    if (TZuSkinNCCtrlBase* control = NCCtrlForButton(message)) {
        control->LMouseDown();
        return;
    }
    const auto hit = static_cast<LRESULT>(message.WParam);
    const bool moveOrSize = hit == HTCAPTION || (hit >= HTLEFT && hit <= HTBOTTOMRIGHT);
    // The swap is needed only for a caption or edge drag under a non-system setting. Everything
    // else goes straight to the old procedure.
    if (FOptions.DragFullWindows == wkSystem || !moveOrSize) {
        CallOldWindowProc(message);
        return;
    }
    // Forced for this drag only; the setting lives inside this process.
    BOOL saved = FALSE;
    SystemParametersInfoW(SPI_GETDRAGFULLWINDOWS, 0, &saved, 0);
    SystemParametersInfoW(SPI_SETDRAGFULLWINDOWS, FOptions.DragFullWindows == wkActive, nullptr, 0);
    CallOldWindowProc(message);
    // The saved value goes back once the old procedure returns from handling the press.
    SystemParametersInfoW(SPI_SETDRAGFULLWINDOWS, static_cast<UINT>(saved), nullptr, 0);
}

void TZuSkinForm::WMNCLButtonUp(TMessage& message) {
    if (TZuSkinNCCtrlBase* control = NCCtrlForButton(message)) {
        control->LMouseUp();
        return;
    }
    CallOldWindowProc(message);
}

void TZuSkinForm::WMNCMouseMove(TMessage& message) {
    CallOldWindowProc(message);
    // A control's enter or leave handler may add or free controls.
    const POINT at{GetXParam(message.LParam), GetYParam(message.LParam)};
    // Identities are taken before any handler runs, and each is looked up again. A control freed
    // by an earlier control's handler is then skipped instead of touched.
    for (std::uint32_t identity : TZuSkinNCCtrlBase::Identities(FNCCtrlList))
        if (TZuSkinNCCtrlBase* control = TZuSkinNCCtrlBase::FindByIdentity(identity))
            control->NCMouseMove(at);
}

void TZuSkinForm::WMSetCursor(TMessage& message) {
    // A non-client control shows its own cursor: the window's must not
    // replace it.
    if (NCCursorActive() && reinterpret_cast<HWND>(message.WParam) == FormHandle()) {
        message.Result = 1;
        return;
    }
    CallOldWindowProc(message);
}

TZuSkinNCCtrlBase* TZuSkinForm::NCCtrlAt(LPARAM screenPoint) const {
    HWND hwnd = FormHandle();
    if (!hwnd) return nullptr;
    RECT window{};
    GetWindowRect(hwnd, &window);
    // The screen point is made window-relative, the same space as the controls' rectangles.
    const POINT p{GetXParam(screenPoint) - window.left, GetYParam(screenPoint) - window.top};
    // Controls carried by a border window are hit there, not here.
    for (TZuSkinNCCtrlBase* control : FNCCtrlList)
        if (control->Form() == DestForm() && control->GetVisible() &&
            Contains(control->ClientRect(), p))
            return control;
    return nullptr;
}

TZuSkinNCCtrlBase* TZuSkinForm::NCCtrlForButton(const TMessage& message) {
    // Pending messages are not dispatched first: the pointer's moves and
    // release queued behind this press belong to the window move it may start.
    if (!FActive || FIgnoreNCHit) return nullptr;
    TZuSkinNCCtrlBase* control = NCCtrlAt(message.LParam);
    // The focus leaves the form's controls, as a click on the caption does.
    if (control) SetFocus(FormHandle());
    return control;
}

void TZuSkinForm::AddNCCtrl(TMessage& message) {
    // The identity of a control that died while this message was queued
    // finds nothing.
    TZuSkinNCCtrlBase* control = TZuSkinNCCtrlBase::FindByIdentity(message.WParam);
    // A control of another form is ignored. A control already in the list is not added twice, but
    // it is hooked again.
    if (!control || control->HomeForm() != DestForm()) return;
    if (std::find(FNCCtrlList.begin(), FNCCtrlList.end(), control) == FNCCtrlList.end())
        FNCCtrlList.push_back(control);
    control->SetParentObject(this);
    control->SetHooked(true);
    InvalidateNC();
}

void TZuSkinForm::RemoveNCCtrl(TMessage& message) {
    TZuSkinNCCtrlBase* control = TZuSkinNCCtrlBase::FindByIdentity(message.WParam);
    if (!control || control->HomeForm() != DestForm()) return;
    // Taken out of the list before it is freed, so no loop over the list meets it afterwards.
    ForgetNCCtrl(control);
    delete control;
}

void TZuSkinForm::Notification(TComponent* component, TOperation operation) {
    if (operation == opRemove) {
        // The border is only cleared here, not dropped, because it is the one being destroyed.
        if (component == FImageBorder) FImageBorder = nullptr;
        FMainMenu.ComponentRemoved(component);
    }
    TZuHookWindowProc::Notification(component, operation);
}

void TZuSkinForm::MenuClosed() {
    if (!FMainMenu.GetMainMenu()) return;
    if (TZuSkinNCMenuItem* open = FMainMenu.GetFocusMenu()) {
        open->SetDown(false);
        FMainMenu.SetFocusMenu(nullptr);
    }
    // The next item opens only after the closed menu's loop has returned.
    if (FMainMenu.GetNextFocusMenu())
        if (HWND hwnd = FormHandle()) SetTimer(hwnd, kMenuClickTimer, 20, nullptr);
}

void TZuSkinForm::ClickWaitingMenuItem() {
    TZuSkinNCMenuItem* next = FMainMenu.GetNextFocusMenu();
    if (!next) return;
    // The waiting item is clicked as a single click. Its entry is not cleared here.
    next->SetClickCount(1);
    next->Click();
}

void TZuSkinForm::ForgetNCCtrl(TZuSkinNCCtrlBase* control) {
    // Zero erased means the control was not in the list, and nothing is repainted.
    if (std::erase(FNCCtrlList, control) == 0) return;
    // The title band stops showing it (unless the whole form is going).
    const bool ending = ComponentState().Contains(csDestroying) ||
                        (DestForm() && DestForm()->ComponentState().Contains(csDestroying));
    if (!ending) InvalidateNC();
}

void TZuSkinForm::WMNCLButtonDblClk(TMessage& message) {
    message.Result = 0;
    HWND hwnd = FormHandle();
    // A double click on a non-client control is left to that control and does not resize the form.
    if (NCCtrlAt(message.LParam)) return;
    const TFormBorderStyle border = DestForm()->GetBorderStyle();
    if (!hwnd || !(GetWindowLongW(hwnd, GWL_STYLE) & WS_MAXIMIZEBOX) ||
        (border != bsSizeable && border != bsSingle))
        return;
    RECT window{};
    GetWindowRect(hwnd, &window);
    const POINT p{GetXParam(message.LParam) - window.left, GetYParam(message.LParam) - window.top};
    // Only the title band toggles: restore when maximized, maximize otherwise.
    if (!Contains(RECT{0, 0, window.right - window.left, FTitleHeight}, p)) return;
    SendMessageW(hwnd, WM_SYSCOMMAND, IsMaximized() ? SC_RESTORE : SC_MAXIMIZE, 0);
}

void TZuSkinForm::WMSysCommand(TMessage& message) {
    const WPARAM command = message.WParam & 0xFFF0;
    if ((message.WParam == 0xF011 || message.WParam == 0xF012) && IsMaximized()) return;
    switch (command) {
    case SC_MINIMIZE:
        CallOldWindowProc(message);
        MinimizeStep();
        return;
    case SC_MAXIMIZE:
        // The frame is put aside and set to 0 before the old procedure maximizes, so the maximized
        // window's size is worked out with no frame.
        FOldFramWidth = FFramWidth;
        FFrameSaved = true;
        FFramWidth = 0;
        CallOldWindowProc(message);
        if (FImageBorder) FImageBorder->ReAlign();
        return;
    case SC_RESTORE:
        CallOldWindowProc(message);
        // Only a width put aside by maximizing comes back.
        if (FFrameSaved && !IsMinimized()) {
            FFramWidth = FOldFramWidth;
            FFrameSaved = false;
        }
        RestoreStep();
        if (FImageBorder) {
            FImageBorder->ReAlign();
            MoveBorderWithForm();
        }
        return;
    default:
        CallOldWindowProc(message);
        return;
    }
}

void TZuSkinForm::WMTimer(TMessage& message) {
    HWND hwnd = FormHandle();
    const UINT_PTR id = message.WParam;
    // The border timer repeats every 500 ms and is never killed here. It only tells the border to
    // hide while the form is minimized.
    if (hwnd && id == kBorderTimer) {
        if (FImageBorder && IsMinimized()) FImageBorder->Minimizing();
        return;
    }
    // Ids outside the form's own range, such as a control's timer, go to the old procedure.
    if (!hwnd || id < kNCPaintTimer || id > kMenuClickTimer) {
        CallOldWindowProc(message);
        return;
    }
    // One-shot: each ends only itself. Ending all three let a repaint that
    // fell due first cancel the end of the start-up hiding for good.
    KillTimer(hwnd, id);
    if (id == kNCPaintTimer) {
        SendMessageW(hwnd, WM_NCPAINT, 1, 0);
    } else if (id == kMenuClickTimer) {
        ClickWaitingMenuItem();
    } else if (id == kShowTimer) {
        if (FFixedStartFlash) GiveBackAlpha();
        if (FImageBorder) {
            FImageBorder->CheckFormAlpha(false);
            FImageBorder->ShowWithForm(&FNCCtrlList);
        }
        if (IsMaximized()) {
            RECT r{};
            GetWindowRect(hwnd, &r);
            // The one-pixel change of height on a maximized form sends it through the size path
            // again, which marks the region and restarts the frame repaint.
            SetWindowPos(hwnd, nullptr, 0, 0, r.right - r.left, r.bottom - r.top + 1,
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
}

void TZuSkinForm::WMGetMinMaxInfo(TMessage& message) {
    auto* info = reinterpret_cast<MINMAXINFO*>(message.LParam);
    if (!info || !FActive || !HasBorder()) return;
    HWND hwnd = FormHandle();
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &monitor);
    const bool primary = (monitor.dwFlags & MONITORINFOF_PRIMARY) != 0;
    // The platform's values are cached the first time, and again when the form moves between a
    // primary and a non-primary monitor. Example: a maximum position x of -8 gives an offset of 8.
    // The position then moves by 8 on both axes and the size shrinks by 16, and on the primary
    // monitor the height becomes the work area's.
    if (!FFixedMinMaxInfo || primary != FFormOldMonitorIsPrimary) {
        FFixedMinMaxInfo = true;
        FFormOldMonitorIsPrimary = primary;
        FOldPtMaxPosition = info->ptMaxPosition;
        FOldPtMaxSize = info->ptMaxSize;
        FMinMainInfoOffset = -info->ptMaxPosition.x;
    }
    info->ptMaxPosition =
        POINT{FOldPtMaxPosition.x + FMinMainInfoOffset, FOldPtMaxPosition.y + FMinMainInfoOffset};
    info->ptMaxSize =
        POINT{FOldPtMaxSize.x - 2 * FMinMainInfoOffset, FOldPtMaxSize.y - 2 * FMinMainInfoOffset};
    if (primary) info->ptMaxSize.y = monitor.rcWork.bottom - monitor.rcWork.top;
    // The minimum height is the title plus 30 with a flat frame, otherwise plus 6. The minimum
    // width is fixed.
    info->ptMinTrackSize = POINT{120, FTitleHeight + (FFlatFrame ? 30 : 6)};
}

void TZuSkinForm::WMWindowPosChanging(TMessage& message) {
    const auto* pos = reinterpret_cast<const WINDOWPOS*>(message.LParam);
    if (!pos) return;
    const bool mainForm = Application() && Application()->MainForm() == DestForm();
    const bool minimizing = (pos->flags & kMinimizeFlags) == kMinimizeFlags;
    // The border follows hides and shows itself only for a form that is not the main form and is
    // not being minimized.
    if (FImageBorder && !mainForm && !minimizing) {
        if (pos->flags & SWP_HIDEWINDOW)
            FImageBorder->Minimizing();
        else if ((pos->flags & SWP_SHOWWINDOW) && !IsMinimized())
            FImageBorder->Restoring();
    }
    if (!DestForm()->Showing()) return;
    // Minimize handling runs only for a form that is showing, when either set of flags is present
    // in full.
    if (minimizing || (mainForm && (pos->flags & kHideMainFlags) == kHideMainFlags)) MinimizeStep();
}

void TZuSkinForm::WMWindowPosChanged(TMessage& message) {
    CallOldWindowProc(message);
    const auto* pos = reinterpret_cast<const WINDOWPOS*>(message.LParam);
    // The border follows the form's new position after the old procedure has handled the change.
    if (FImageBorder && pos) FImageBorder->MoveWithForm(pos->x, pos->y);
}

// --- showing and the window states ------------------------------------------------

void TZuSkinForm::VisibleChanged(TMessage& message) {
    // Showing with a handle goes through ShowingChanged, which calls the old procedure itself.
    if (message.WParam && DestForm()->HandleAllocated()) {
        ShowingChanged(message);
        if (FImageBorder) FImageBorder->Restoring();
        return;
    }
    // The border is hidden before the form and told to minimize after it.
    if (!message.WParam && FImageBorder) FImageBorder->Hide();
    CallOldWindowProc(message);
    if (!message.WParam && FImageBorder) FImageBorder->Minimizing();
}

void TZuSkinForm::ShowingChanged(TMessage& message) {
    HWND hwnd = DestForm()->Handle();
    LONG ex = GetWindowLongW(hwnd, GWL_EXSTYLE);
    const bool mainForm = Application() && Application()->MainForm() == DestForm();
    if (FOptions.MinimizeToTaskbar && !mainForm) ex |= WS_EX_APPWINDOW;
    // HideInTaskbar wins over MinimizeToTaskbar: the app-window bit is cleared again, but only
    // once the application has a main form.
    if (FOptions.HideInTaskbar && Application() && Application()->MainForm())
        ex = (ex & ~WS_EX_APPWINDOW) | WS_EX_TOOLWINDOW;
    SetWindowLongW(hwnd, GWL_EXSTYLE, ex);
    // No system menu.
    SetWindowLongW(hwnd, GWL_STYLE, GetWindowLongW(hwnd, GWL_STYLE) & ~WS_SYSMENU);
    if (FStyle == ssPicture)
        BuildPicture();
    else
        BuildColorPicture();
    // Done only for the first showing. The form stays at alpha 0 until the show timer gives the
    // opacity back.
    if (!FFixedStartFlash) {
        // Hidden until the skin has painted it once.
        FFixedStartFlash = true;
        SaveAlphaAndHide();
    }
    if (FImageBorder) {
        FImageBorder->InitFrame(DestForm());
        FImageBorder->Show(DestForm()->GetLeft(), DestForm()->GetTop(), DestForm()->GetWidth(),
                           DestForm()->GetHeight());
        // The repeating border timer is started once per skin object.
        if (!FBorderTimerStarted) {
            FBorderTimerStarted = true;
            SetTimer(hwnd, kBorderTimer, 500, nullptr);
        }
    }
    CallOldWindowProc(message);
    // The show timer is set only after the old procedure has shown the window.
    if (IsWindowVisible(hwnd)) SetTimer(hwnd, kShowTimer, 30, nullptr);
}

void TZuSkinForm::SaveAlphaAndHide() {
    HWND hwnd = FormHandle();
    if (!hwnd) return;
    const LONG ex = GetWindowLongW(hwnd, GWL_EXSTYLE);
    // The earlier layered state and alpha are recorded before alpha drops to 0. FAlphaSaved makes
    // GiveBackAlpha act only once per hiding.
    FOldAlphaBlend.Layered = (ex & WS_EX_LAYERED) != 0;
    FOldAlphaBlend.Enabled = false;
    FOldAlphaBlend.Value = 255;
    if (FOldAlphaBlend.Layered) {
        BYTE alpha = 255;
        DWORD flags = 0;
        if (GetLayeredWindowAttributes(hwnd, nullptr, &alpha, &flags) && (flags & LWA_ALPHA)) {
            FOldAlphaBlend.Enabled = true;
            FOldAlphaBlend.Value = alpha;
        }
    }
    FAlphaSaved = true;
    SetWindowLongW(hwnd, GWL_EXSTYLE, ex | WS_EX_LAYERED);
    SetLayeredWindowAttributes(hwnd, 0, 0, LWA_ALPHA);
}

void TZuSkinForm::GiveBackAlpha() {
    HWND hwnd = FormHandle();
    if (!hwnd || !FAlphaSaved) return;
    FAlphaSaved = false;
    // Three cases: the recorded alpha comes back; a layered window without alpha becomes opaque; a
    // window that was not layered loses the layered bit.
    if (FOldAlphaBlend.Enabled) {
        // A window that was fully transparent before would never show again.
        SetLayeredWindowAttributes(hwnd, 0, FOldAlphaBlend.Value ? FOldAlphaBlend.Value : 255,
                                   LWA_ALPHA);
    } else if (FOldAlphaBlend.Layered) {
        SetLayeredWindowAttributes(hwnd, 0, 255, LWA_ALPHA);
    } else {
        SetWindowLongW(hwnd, GWL_EXSTYLE, GetWindowLongW(hwnd, GWL_EXSTYLE) & ~WS_EX_LAYERED);
    }
    // A full repaint follows, so the now-visible window shows current content.
    InvalidateRect(hwnd, nullptr, TRUE);
}

void TZuSkinForm::MinimizeStep() {
    if (Application()) Application()->ProcessMessages();
    // The minimized bit replaces the restored bit. With FBlockUIFlash the window also goes to
    // alpha 0, unless it is already hidden.
    FFormState = (FFormState & ~kZuFormRestored) | kZuFormMinimized;
    if (FBlockUIFlash && !FAlphaSaved) SaveAlphaAndHide();
}

void TZuSkinForm::RestoreStep() {
    // Runs once per minimize: a form already marked restored returns at once, so repeated restores
    // neither process messages nor steal the focus.
    if (FFormState & kZuFormRestored) return;
    if (Application()) Application()->ProcessMessages();
    FFormState = (FFormState & ~kZuFormMinimized) | kZuFormRestored;
    if (FBlockUIFlash) GiveBackAlpha();
    HWND hwnd = FormHandle();
    if (hwnd && IsWindowVisible(hwnd) && IsWindowEnabled(hwnd)) SetFocus(hwnd);
}
