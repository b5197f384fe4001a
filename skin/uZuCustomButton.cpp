/*
 * Implements a skin push button, group button and drop-down menu button. WndProc sends keyboard,
 * dialog-key, accelerator and focus messages to the private handlers, and presses to AfterPress.
 * The mouse overrides keep FMouseIn, FMouseDown and FDown, and DrawBody turns that state into
 * frames through FrameIndex. Holding the button starts FActiveCycleDown. When it ticks, it stops
 * itself and starts FTimer, whose ticks fire OnCycleDownClick while CycleDownClick is set. MouseUp
 * stops both timers. Every button of the form is told where the focus went, so that exactly the
 * focused button, or else the default one, is Active.
 */
#include "uZuCustomButton.h"

#include <cwctype>

namespace {

// Replaces the font colour after the hot or normal font has been assigned, whenever the button is
// disabled.
constexpr TColor kDisabledTextColor = 0xB2B2B2;
// The arrow area is carved from the right of the client rectangle: a client 75 wide gives left 58,
// right 75.
constexpr int kDropdownArrowWidth = 17;
// Centred on one line; DT_WORDBREAK stays for the wrapping variant.
constexpr UINT kCaptionFlags = DT_CENTER | DT_VCENTER | DT_WORDBREAK | DT_SINGLELINE;

// True when `ch` follows a single "&" in `caption` (case ignored).
bool IsAccel(char16_t ch, const String& caption) {
    // A pair "&&" is a literal ampersand and is stepped over as one. For "Save && &Quit" the pair
    // is skipped and the next "&" tests 'Q'. A trailing "&" never matches because i + 1 must stay
    // inside the caption.
    for (std::size_t i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != u'&') continue;
        if (caption[i + 1] == u'&') {
            ++i;
            continue;
        }
        // Returns at the first single ampersand, so only the first marker of a caption can match.
        return std::towupper(caption[i + 1]) == std::towupper(ch);
    }
    return false;
}

} // namespace

// Both timers are created with no handler. They only run once SetEnabled(true) is called, from
// MouseDown and from FActiveCycleDown's own tick.
TZuSkinCustomButton::TZuSkinCustomButton(TComponent* owner)
    : TZuSkinCustomControl(owner), FTimer(10, nullptr), FActiveCycleDown(300, nullptr) {
    SetControlStyle(csCaptureMouse | csSetCaption | csDoubleClicks);
    SetTabStop(true);
    SetAutoInvalidate(true);
    SetBounds(GetLeft(), GetTop(), 75, 25);
    // A change to either picture strip repaints the button.
    auto changed = [this](TPersistent*) { Invalidate(); };
    FPictures.SetPicturesChanged(changed);
    FLayers.SetPicturesChanged(changed);
    FDropdownMenuPictures.SetImage(u"ZuSkinDropdownMenu");
    FDropdownMenuPictures.SetCount(4);
    // After 300 ms of holding, the delay timer hands over to the repeating 10 ms timer.
    FActiveCycleDown.SetOnTimer([this](TPersistent*) {
        FActiveCycleDown.SetEnabled(false);
        FTimer.SetEnabled(true);
    });
    // Without CycleDownClick the repeat ticks do nothing until the release stops them.
    FTimer.SetOnTimer([this](TPersistent*) {
        if (FCycleDownClick && OnCycleDownClick) OnCycleDownClick(this);
    });
}

// The picture callbacks capture this, so they are cleared before the members go. The menu is told
// not to notify a button that no longer exists.
TZuSkinCustomButton::~TZuSkinCustomButton() {
    FPictures.SetPicturesChanged(nullptr);
    FLayers.SetPicturesChanged(nullptr);
    if (FDropdownMenu) FDropdownMenu->RemoveFreeNotification(this);
}

void TZuSkinCustomButton::SetDropdownMenu(TPopupMenu* value) {
    if (FDropdownMenu == value) return;
    if (FDropdownMenu) FDropdownMenu->RemoveFreeNotification(this);
    FDropdownMenu = value;
    // Registers for Notification, which clears the pointer when the menu is freed.
    if (value) value->FreeNotification(this);
    UpdateDropdownMenuRect();
    Invalidate();
}

void TZuSkinCustomButton::Notification(TComponent* component, TOperation operation) {
    TZuSkinCustomControl::Notification(component, operation);
    // The menu is being freed: drop the reference, and the arrow area with it.
    if (operation == opRemove && component == FDropdownMenu) {
        FDropdownMenu = nullptr;
        UpdateDropdownMenuRect();
        Invalidate();
    }
}

// Empty without a menu. Resize recomputes it, so it always spans the full client height at the
// right edge.
void TZuSkinCustomButton::UpdateDropdownMenuRect() {
    FDropdownMenuRect = RECT{};
    if (!FDropdownMenu) return;
    FDropdownMenuRect = ClientRect();
    FDropdownMenuRect.left = FDropdownMenuRect.right - kDropdownArrowWidth;
}

void TZuSkinCustomButton::Resize() {
    TZuSkinCustomControl::Resize();
    UpdateDropdownMenuRect();
}

void TZuSkinCustomButton::SetCaptionVisible(bool value) {
    FCaptionVisible = value;
    Invalidate();
}

void TZuSkinCustomButton::SetGroupIndex(int value) {
    FGroupIndex = value;
    Invalidate();
}

void TZuSkinCustomButton::SetLayerMode(bool value) {
    if (FLayerMode == value) return;
    FLayerMode = value;
    Invalidate();
}

void TZuSkinCustomButton::SetStreach(bool value) {
    if (FStreach == value) return;
    FStreach = value;
    Invalidate();
}

// The early return stops repeated work. Only going down walks the siblings, so their
// SetDown(false) never recurses further. Group 0 is matched too, so plain buttons on one parent
// release each other.
void TZuSkinCustomButton::SetDown(bool value) {
    if (FDown == value) return;
    FDown = value;
    if (value && GetParent()) {
        TWinControl* parent = GetParent();
        for (int i = 0; i < parent->ControlCount(); ++i) {
            auto* other = dynamic_cast<TZuSkinCustomButton*>(parent->Controls(i));
            if (other && other != this && other->FGroupIndex == FGroupIndex) other->SetDown(false);
        }
    }
    Invalidate();
}

// Active is re-derived from the window that has focus now, only once a handle exists and the
// button can take focus.
void TZuSkinCustomButton::SetDefault(bool value) {
    FDefault = value;
    if (HandleAllocated() && FCanFocused) FocusChanged(TWinControl::FindControl(GetFocus()));
}

bool TZuSkinCustomButton::CanFocus() const {
    return GetEnabled() && Showing() && HandleIfAllocated();
}

void TZuSkinCustomButton::Click() {
    // DialogChar compares against this tick count to ignore an accelerator that arrives within 100
    // ms of a click.
    FLastClick = GetTickCount64();
    FSkipNextClick = false;
    TZuSkinCustomControl::Click();
}

// --- drawing -------------------------------------------------------------------

int TZuSkinCustomButton::FrameIndex(const TPngPictures& pictures, bool& pressed) const {
    // Pointer over a disabled button gives the hot frame. A down button under the pointer is not
    // hot, so it shows pressed.
    const bool hot = FMouseIn && !FDown;
    pressed = false;
    if (hot) return pictures.GetHot(); // hot wins over disabled and pressed
    if (!GetEnabled()) return pictures.GetDisable();
    if (FMouseDown || FDown) {
        pressed = true;
        return pictures.GetPressed();
    }
    return pictures.GetNormal();
}

// Renders on a client-sized copy of Buffer in this order: frame, layer, arrow, caption, then
// OnCustomPaint on top of everything. The copy is then put back.
void TZuSkinCustomButton::DrawBody(TBitmap32& Buffer) {
    const RECT client = ClientRect();
    TBitmap32 work;
    work.SetSize(client.right - client.left, client.bottom - client.top);
    Buffer.DrawTo(&work, 0, 0);
    RECT c = client;
    c.left += FCaptionOffset.GetX();
    c.top += FCaptionOffset.GetY();
    POINT p{client.left + FImageOffset.GetX(), client.top + FImageOffset.GetY()};
    bool pressed = false;
    const int index = FrameIndex(FPictures, pressed);
    // With offset 1 the image moves 1 right only, and the caption rectangle gets left +2 and
    // bottom +1.
    if (pressed) {
        p.x += FPressedOffset;
        c.left += FPressedOffset + 1;
        c.bottom += FPressedOffset;
    }
    if (FPictures.GetActive()) {
        if (auto frame = FPictures.GetFrameImage(index)) {
            // A stretched frame fills the client rectangle and ignores ImageOffset and the pressed
            // shift.
            if (FStreach)
                frame->DrawTo(&work, client);
            else
                frame->DrawTo(&work, p.x, p.y);
        }
    }
    if (FLayerMode && FLayers.GetActive()) {
        bool layerPressed = false;
        // The layer takes its own frame and pressed flag, and is shifted by the offset in both
        // axes.
        if (auto layer = FLayers.GetFrameImage(FrameIndex(FLayers, layerPressed))) {
            const int shift = layerPressed ? FPressedOffset : 0;
            layer->DrawTo(&work, FLayersOffset.GetX() + shift, FLayersOffset.GetY() + shift);
        }
    }
    if (FDropdownMenu) DrawDropdownArrow(work);
    if (FCaptionVisible) DrawCaption(work, c, FMouseIn && !FDown);
    if (OnCustomPaint) OnCustomPaint(this, work);
    work.DrawTo(&Buffer, 0, 0);
}

// The arrow: the middle band of its frame, as high as the button less 4
// pixels (the whole frame when that does not fit), centred vertically.
void TZuSkinCustomButton::DrawDropdownArrow(TBitmap32& work) {
    const TPngPictures& p = FDropdownMenuPictures;
    // Pressed beats hot, which beats normal.
    const int index = FPressedInDropdownMenuRect ? p.GetPressed()
                      : FMouseInDropdownMenuRect ? p.GetHot()
                                                 : p.GetNormal();
    auto frame = p.GetFrameImage(index);
    if (!frame) return;
    const int fh = frame->Height();
    // With a button 25 high and a frame 30 high: band 21, top 4, so rows 4..25 are drawn at y 2.
    // With a button 40 high, 36 > 30, so the whole frame is drawn at y 5.
    int band = GetHeight() - 4;
    int top = (fh - band) / 2;
    if (band <= 0 || band > fh) {
        band = fh;
        top = 0;
    }
    frame->DrawTo(&work, FDropdownMenuRect.left, (GetHeight() - band) / 2,
                  TRect{0, top, frame->Width(), top + band});
}

void TZuSkinCustomButton::DrawCaption(TBitmap32& work, RECT c, bool hot) {
    TFont* font = work.Font();
    if (!font) return;
    // The disabled colour must come after the assign, which would overwrite it.
    font->Assign(hot ? &FHotFont : &Font());
    if (!GetEnabled()) font->SetColor(kDisabledTextColor);
    UINT flags = kCaptionFlags;
    // DT_VCENTER only centres single lines, so wrapped text is measured and placed by hand. Rect
    // height 25 with text 16 high gives top 4.
    if (FWordWrap) {
        flags &= ~static_cast<UINT>(DT_SINGLELINE);
        const SIZE text = MeasureTextRect(work, GetCaption(), flags, c.right - c.left);
        c.top = (c.bottom - c.top - text.cy) / 2;
    }
    work.Textout(c, flags, GetCaption());
}

// --- mouse -----------------------------------------------------------------------

void TZuSkinCustomButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    TZuSkinCustomControl::MouseDown(button, shift, x, y);
    // The second press of a double-click is not a press of its own.
    if (button != mbLeft || FIgnoreMouse || (shift & ssDouble)) return;
    // A press on the arrow opens the menu and leaves the button's press state untouched.
    if (FDropdownMenu && FMouseInDropdownMenuRect) {
        OpenDropdownMenu();
        return;
    }
    const POINT pt{x, y};
    // Swallows a press in the arrow area not yet marked as hovered, and the first press after a
    // menu has closed.
    if (PtInRect(&FDropdownMenuRect, pt) || FSkipNextClick) {
        FSkipNextClick = false;
        return;
    }
    FActiveCycleDown.SetEnabled(true);
    FMouseDown = true;
    // With AllowAllUp the button does not go down here. Down changes only on release.
    if (!FDown && !FAllowAllUp) {
        FMouseIn = true;
        SetDown(true);
    }
    Invalidate();
    // Without a click handler the whole button opens the menu.
    if (!OnClick && FDropdownMenu) OpenDropdownMenu();
}

// Shows the menu below the button's left edge (shifted by
// DropdownMenuOffset) and waits for it to close. The press that opened it
// is spent: the next one is swallowed.
void TZuSkinCustomButton::OpenDropdownMenu() {
    FPressedInDropdownMenuRect = true;
    Invalidate();
    TWinControl* parent = GetParent();
    // Left and top are in the parent's client coordinates. With the default offset (-4, -4), a
    // button at (10, 20) and 25 high gives (6, 41) before the parent origin is added and the point
    // is converted to screen.
    POINT pt{GetLeft() + FDropdownMenuOffset.GetX(),
             GetTop() + GetHeight() + FDropdownMenuOffset.GetY()};
    if (parent && parent->HandleAllocated()) {
        const POINT origin = parent->OriginInWindowOfClient();
        pt.x += origin.x;
        pt.y += origin.y;
        ::ClientToScreen(parent->Handle(), &pt);
    }
    if (FDropdownMenu) FDropdownMenu->Popup(pt.x, pt.y);
    // Set after Popup returns, so the press that follows the menu is the one swallowed.
    FSkipNextClick = true;
    SetDown(false);
}

// A press focuses the button (after the press itself was handled).
void TZuSkinCustomButton::AfterPress() {
    if (FIgnoreMouse || !HandleAllocated() || GetFocus() == Handle()) return;
    SetFocus(Handle());
}

void TZuSkinCustomButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    TZuSkinCustomControl::MouseUp(button, shift, x, y);
    if (button != mbLeft || FIgnoreMouse) return;
    // Releasing ends any cycle-down repeat, whether or not its delay had passed.
    FTimer.SetEnabled(false);
    FActiveCycleDown.SetEnabled(false);
    FMouseDown = false;
    const bool wasDown = FDown;
    POINT cursor{0, 0};
    GetCursorPos(&cursor);
    // Hover is taken from the real cursor, which may have left while the mouse was captured. A
    // child window under the cursor counts as outside.
    FMouseIn = HandleAllocated() && WindowFromPoint(cursor) == Handle();
    if (FGroupIndex == 0) {
        // Push button: a click needs the button down at release and the pointer still over it. A
        // release elsewhere only lets it up.
        if (FMouseIn) {
            SetDown(false);
            if (wasDown) Click();
        } else {
            FDown = false;
        }
    } else if (FMouseIn) {
        // Group button: AllowAllUp toggles, otherwise it stays down. Each release over it clicks.
        if (FAllowAllUp)
            SetDown(!FDown);
        else
            SetDown(true);
        Click();
    }
    FSkipNextClick = false;
    if (HandleAllocated() && GetVisible()) Invalidate();
    if (FDropdownMenu) {
        FPressedInDropdownMenuRect = false;
        Invalidate();
    }
}

void TZuSkinCustomButton::MouseMove(TShiftState shift, int x, int y) {
    TZuSkinCustomControl::MouseMove(shift, x, y);
    if (!FDropdownMenu || FIgnoreMouse) return;
    const POINT pt{x, y};
    const bool inside = PtInRect(&FDropdownMenuRect, pt) != FALSE;
    // Moves within the same area cause no repaint.
    if (inside == FMouseInDropdownMenuRect) return;
    FMouseInDropdownMenuRect = inside;
    // Only the arrow's area is shown again, but from a fresh render.
    FBufferValid = false;
    if (HandleAllocated()) InvalidateRect(Handle(), &FDropdownMenuRect, FALSE);
}

void TZuSkinCustomButton::MouseEnter() {
    TZuSkinCustomControl::MouseEnter();
    if (FIgnoreMouse) return;
    FMouseIn = true;
    Invalidate();
}

void TZuSkinCustomButton::MouseLeave() {
    TZuSkinCustomControl::MouseLeave();
    if (FIgnoreMouse) return;
    FMouseDown = false;
    FMouseIn = false;
    FMouseInDropdownMenuRect = false;
    FPressedInDropdownMenuRect = false;
    Invalidate();
}

// --- keyboard and focus --------------------------------------------------------------

void TZuSkinCustomButton::KeyDown(WPARAM key) {
    if (!FCanFocused) return;
    // Space presses and Enter clicks at once. Releasing space lets the button up and clicks.
    if (key == VK_SPACE) SetDown(true);
    if (key == VK_RETURN) Click();
}

void TZuSkinCustomButton::KeyUp(WPARAM key) {
    if (!FCanFocused || key != VK_SPACE) return;
    SetDown(false);
    Click();
}

bool TZuSkinCustomButton::DialogKey(WPARAM key) {
    // Enter clicks the active button, focused or default. Escape clicks a cancel button unless
    // Shift is held, which the high bit of GetKeyState reports.
    if (key == VK_RETURN && FActive && GetEnabled()) {
        Click();
        return true;
    }
    if (key == VK_ESCAPE && FCancel && FCanFocused && !(GetKeyState(VK_SHIFT) & 0x8000) &&
        CanFocus()) {
        Click();
        return true;
    }
    return false;
}

bool TZuSkinCustomButton::DialogChar(WPARAM ch) {
    if (!IsAccel(static_cast<char16_t>(ch), GetCaption()) || !CanFocus() || !FCanFocused)
        return false;
    // A click at tick 1000 and an accelerator at 1050 give 50 ≤ 100, so there is no click, yet the
    // character still counts as handled. CycleDownClick bypasses this guard.
    if (GetTickCount64() - FLastClick > 100 || FCycleDownClick) Click();
    return true;
}

void TZuSkinCustomButton::FocusChanged(TControl* focused) {
    const bool wasHover = FMouseIn;
    // Focus on a skin button makes only that one Active. A default button that is hovered loses
    // its hover look when another button takes focus.
    if (auto* button = dynamic_cast<TZuSkinCustomButton*>(focused)) {
        FActive = button == this;
        if (FDefault && FCanFocused && button != this && wasHover) {
            FMouseIn = false;
            Invalidate();
        }
    } else {
        // Focus went elsewhere or nowhere, so the default button takes over as Active.
        FActive = FDefault;
        if (FDefault && FCanFocused && !wasHover) Invalidate();
    }
}

void TZuSkinCustomButton::WndProc(TMessage& message) {
    switch (message.Msg) {
    case WM_CREATE:
        // A default button starts active before any focus message arrives.
        FActive = FDefault;
        break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        // The base handles the press first, so focus follows a press that has already taken
        // effect.
        TZuSkinCustomControl::WndProc(message);
        AfterPress();
        return;
    case WM_KEYDOWN:
        TZuSkinCustomControl::WndProc(message);
        KeyDown(message.WParam);
        return;
    case WM_KEYUP:
        TZuSkinCustomControl::WndProc(message);
        KeyUp(message.WParam);
        return;
    case CM_DIALOGKEY:
        // Result 1 tells the sender the key was used. Unused keys fall through to the base.
        if (DialogKey(message.WParam)) {
            message.Result = 1;
            return;
        }
        break;
    case CM_DIALOGCHAR:
        if (DialogChar(message.WParam)) {
            message.Result = 1;
            return;
        }
        break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
        // Set before the base runs so handlers below see the new focus state.
        FIsFocused = message.Msg == WM_SETFOCUS;
        TZuSkinCustomControl::WndProc(message);
        // Every skin button of the form learns where the focus went.
        TControl* focused =
            FIsFocused ? this : TWinControl::FindControl(reinterpret_cast<HWND>(message.WParam));
        for (TZuSkinCustomControl* control : WinControlHelper()->Items())
            if (auto* button = dynamic_cast<TZuSkinCustomButton*>(control))
                button->FocusChanged(focused);
        return;
    }
    default:
        break;
    }
    TZuSkinCustomControl::WndProc(message);
}
