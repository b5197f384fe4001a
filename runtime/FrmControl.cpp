/*
 * TControl keeps a control's bounds, visibility, text, font and colour, and it repaints itself
 * through its parent TWinControl's window. Changes are announced to the control as CM_ messages
 * sent through Perform and WindowProc, which by default is WndProc. WndProc turns mouse messages
 * into the overridable MouseDown/MouseUp/Click steps and their On events. A control whose
 * ParentFont or ParentColor is set copies that value from its parent when it is inserted or told
 * of a change. TGraphicControl paints on the device context that its parent passes with WM_PAINT.
 */
#include "FrmControl.h"

#include "FrmWinControl.h"
#include "RtlException.h"

// Only these five key-state flags are mapped, so the result never carries ssAlt or ssDouble.
TShiftState KeysToShiftState(WPARAM keys) {
    TShiftState shift = 0;
    if (keys & MK_SHIFT) shift |= ssShift;
    if (keys & MK_CONTROL) shift |= ssCtrl;
    if (keys & MK_LBUTTON) shift |= ssLeft;
    if (keys & MK_RBUTTON) shift |= ssRight;
    if (keys & MK_MBUTTON) shift |= ssMiddle;
    return shift;
}

// Font edits come back through FontObjectChanged. Perform dispatches through WindowProc, so
// replacing WindowProc intercepts every message sent to this control.
TControl::TControl(TComponent* owner) : TComponent(owner), FFont(std::make_unique<TFont>()) {
    FFont->OnChange = [this](TGraphicsObject*) { FontObjectChanged(); };
    WindowProc = [this](TMessage& message) { WndProc(message); };
}

TControl::~TControl() {
    // The font callback is detached and the control leaves its parent's list before the members
    // go, so neither keeps a pointer to a dying control.
    FFont->OnChange = nullptr;
    if (FParent) FParent->RemoveControl(this);
}

void TControl::SetParent(TWinControl* parent) {
    if (FParent == parent) return;
    if (parent == this) throw EInvalidOperation(u"A control cannot have itself as its parent");
    if (FParent) FParent->RemoveControl(this); // clears FParent
    if (parent) {
        // The parent is set before inheriting, since ParentFontChanged and ParentColorChanged do
        // nothing while FParent is null.
        parent->InsertControl(this); // sets FParent
        if (FParentFont) ParentFontChanged();
        if (FParentColor) ParentColorChanged();
    }
}

void TControl::SetBounds(int left, int top, int width, int height) {
    if (width < 0) width = 0;
    if (height < 0) height = 0;
    // Negative sizes become 0. An unchanged rectangle returns early, with no repaint and no
    // Resize.
    if (left == FLeft && top == FTop && width == FWidth && height == FHeight) return;
    Invalidate(); // the old area
    FLeft = left;
    FTop = top;
    FWidth = width;
    FHeight = height;
    Invalidate(); // the new one
    Resize();
}

int TControl::ClientWidth() const {
    const RECT rc = ClientRect();
    return rc.right - rc.left;
}

int TControl::ClientHeight() const {
    const RECT rc = ClientRect();
    return rc.bottom - rc.top;
}

POINT TControl::OriginInWindow() const {
    return POINT{FLeft, FTop};
}

POINT TControl::ClientToScreen(POINT pt) const {
    if (!FParent) return pt;
    const POINT origin = OriginInWindow();
    POINT p{pt.x + origin.x, pt.y + origin.y};
    // With no parent window handle yet, the point stays relative to the parent's client area.
    if (FParent->HandleAllocated()) ::ClientToScreen(FParent->Handle(), &p);
    return p;
}

POINT TControl::ScreenToClient(POINT pt) const {
    if (!FParent) return pt;
    POINT p = pt;
    // This is the reverse of ClientToScreen: first screen to parent coordinates, then the
    // control's origin is taken off.
    if (FParent->HandleAllocated()) ::ScreenToClient(FParent->Handle(), &p);
    const POINT origin = OriginInWindow();
    return POINT{p.x - origin.x, p.y - origin.y};
}

void TControl::SetVisible(bool visible) {
    if (FVisible == visible) return;
    FVisible = visible;
    Perform(CM_VISIBLECHANGED, visible ? 1 : 0, 0);
    if (FParent) FParent->ControlVisibilityChanged(this);
}

bool TControl::Showing() const {
    // This is true only when the whole chain of parents is showing as well.
    return FVisible && FParent && FParent->Showing();
}

void TControl::SetEnabled(bool enabled) {
    if (FEnabled == enabled) return;
    FEnabled = enabled;
    Perform(CM_ENABLEDCHANGED);
}

void TControl::SetText(StringView text) {
    if (FText == text) return;
    FText = String(text);
    Perform(CM_TEXTCHANGED);
}

void TControl::SetParentFont(bool parentFont) {
    if (FParentFont == parentFont) return;
    FParentFont = parentFont;
    if (parentFont && FParent) ParentFontChanged();
}

void TControl::ParentFontChanged() {
    if (!FParentFont || !FParent) return;
    // The flag tells FontObjectChanged that this Assign comes from the parent, so FParentFont
    // stays true.
    FSettingParentFont = true;
    FFont->Assign(&FParent->Font());
    FSettingParentFont = false;
}

void TControl::FontObjectChanged() {
    // A font set on the control itself ends following the parent's.
    if (!FSettingParentFont) FParentFont = false;
    FontChanged();
}

void TControl::FontChanged() {
    Perform(CM_FONTCHANGED);
    Invalidate();
}

void TControl::SetColor(TColor color) {
    if (FColor == color) return;
    FColor = color;
    // An explicit colour stops following the parent. ParentColorChanged writes FColor directly and
    // so keeps FParentColor set.
    FParentColor = false;
    Perform(CM_COLORCHANGED);
    Invalidate();
}

void TControl::SetParentColor(bool parentColor) {
    if (FParentColor == parentColor) return;
    FParentColor = parentColor;
    if (parentColor && FParent) ParentColorChanged();
}

void TControl::ParentColorChanged() {
    if (!FParentColor || !FParent) return;
    if (FColor != FParent->GetColor()) {
        FColor = FParent->GetColor();
        Invalidate();
    }
}

void TControl::Invalidate() {
    // A hidden control, or one whose parent has no window yet, has nothing on screen to
    // invalidate.
    if (!FParent || !FVisible || !FParent->HandleAllocated()) return;
    const RECT rc = BoundsRect();
    const POINT origin = FParent->OriginInWindowOfClient();
    RECT r{rc.left + origin.x, rc.top + origin.y, rc.right + origin.x, rc.bottom + origin.y};
    // A csOpaque control covers its whole rectangle, so the background is not erased first.
    InvalidateRect(FParent->Handle(), &r, (FControlStyle & csOpaque) ? FALSE : TRUE);
}

void TControl::Update() {
    if (FParent) FParent->Update();
}

void TControl::Repaint() {
    Invalidate();
    Update();
}

LRESULT TControl::Perform(UINT msg, WPARAM wParam, LPARAM lParam) {
    // Result starts at 0, and any handler along WindowProc may set it.
    TMessage message{msg, wParam, lParam, 0};
    WindowProc(message);
    return message.Result;
}

void TControl::DefaultHandler(TMessage&) {}

void TControl::WndProc(TMessage& message) {
    switch (message.Msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MOUSEMOVE:
        HandleMouseMessage(message);
        return;
    case CM_MOUSEENTER:
        MouseEnter();
        return;
    case CM_MOUSELEAVE:
        MouseLeave();
        return;
    case CM_PARENTFONTCHANGED:
        ParentFontChanged();
        return;
    case CM_PARENTCOLORCHANGED:
        ParentColorChanged();
        return;
    case CM_ENABLEDCHANGED:
    case CM_TEXTCHANGED:
        Invalidate();
        return;
    default:
        // DefaultHandler is empty at this level, so an unhandled message ends here with Result 0.
        DefaultHandler(message);
    }
}

void TControl::HandleMouseMessage(TMessage& message) {
    const int x = GetXParam(message.LParam), y = GetYParam(message.LParam);
    const TShiftState shift = KeysToShiftState(message.WParam);
    switch (message.Msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        // csClicked is only set for controls with csClickEvents, and a Click needs that flag when
        // the button is released.
        if (FControlStyle & csClickEvents) IncludeControlState(csClicked);
        IncludeControlState(csLButtonDown);
        if (message.Msg == WM_LBUTTONDBLCLK) {
            // On a double click, DblClick runs before MouseDown, and MouseDown gets ssDouble
            // added.
            DblClick();
            MouseDown(mbLeft, shift | ssDouble, x, y);
        } else {
            MouseDown(mbLeft, shift, x, y);
        }
        break;
    case WM_LBUTTONUP: {
        // The flag is read before it is cleared. For example, a press inside and a release at (-3,
        // 5) or at x == FWidth gives MouseUp but no Click.
        const bool clicked = (FControlState & csClicked) != 0;
        ExcludeControlState(csLButtonDown | csClicked);
        MouseUp(mbLeft, shift, x, y);
        // A click is a press and a release over the same control.
        if (clicked && x >= 0 && y >= 0 && x < FWidth && y < FHeight) Click();
        break;
    }
    case WM_RBUTTONDOWN:
        MouseDown(mbRight, shift, x, y);
        break;
    case WM_RBUTTONUP:
        MouseUp(mbRight, shift, x, y);
        break;
    case WM_MBUTTONDOWN:
        MouseDown(mbMiddle, shift, x, y);
        break;
    case WM_MBUTTONUP:
        MouseUp(mbMiddle, shift, x, y);
        break;
    case WM_MOUSEMOVE:
        MouseMove(shift, x, y);
        break;
    }
}

void TControl::Click() {
    if (OnClick) OnClick(this);
}

void TControl::DblClick() {
    if (OnDblClick) OnDblClick(this);
}

void TControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
}

void TControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    if (OnMouseUp) OnMouseUp(this, button, shift, x, y);
}

void TControl::MouseMove(TShiftState shift, int x, int y) {
    if (OnMouseMove) OnMouseMove(this, shift, x, y);
}

void TControl::MouseEnter() {
    if (OnMouseEnter) OnMouseEnter(this);
}

void TControl::MouseLeave() {
    if (OnMouseLeave) OnMouseLeave(this);
}

// --- TGraphicControl ---------------------------------------------------------

TGraphicControl::TGraphicControl(TComponent* owner) : TControl(owner) {}

TGraphicControl::~TGraphicControl() = default;

void TGraphicControl::WndProc(TMessage& message) {
    if (message.Msg == WM_PAINT) {
        // The parent passes its device context, already moved and clipped to us.
        FCanvas.SetHandle(reinterpret_cast<HDC>(message.WParam));
        FCanvas.Font().Assign(&Font());
        Paint();
        FCanvas.SetHandle(nullptr);
        return;
    }
    TControl::WndProc(message);
}
