/*
 * Gives every skin control a buffer whose render starts from what lies behind it, then the
 * control's own body. RenderBuffer asks CopyParentBackground for that background. It takes it from
 * the skinned form's picture, from the parent skin control's buffer, or from the parent painting
 * itself. Window messages trigger re-renders when the control moves, resizes, or receives a
 * refresh. The two registries are function-local statics: the live-control list is filled by each
 * control's constructor and emptied by its destructor, and the form list links a form to its skin
 * object.
 */
#include "uZuSkinCtrls.h"

#include "GR32_Backends_zu.h"
#include "uZuSkinForm.h"

#include <algorithm>

namespace {

// The control's own timer that delays a re-render after resizing.
constexpr UINT_PTR kDelayRefreshTimer = 10000;

// The skinned form's side of the background copy: its picture covers the
// whole window, so R moves past the frame (and, with a picture style, the
// title band) into it.
TBitmap32* SkinFormBackground(TCustomForm* form, TZuSkinForm* skin, TRect& R) {
    // Example, picture style with frame 4 and title 30: a child rectangle at (10, 20) becomes (14,
    // 50) in the picture, which spans the whole window. Colour style shifts x only. A form with no
    // border shifts nothing.
    int dx = 0, dy = 0;
    if (form->GetBorderStyle() != bsNone) {
        dx = skin->GetFramWidth();
        dy = skin->GetTitleHeight();
    }
    if (skin->GetStyle() == ssColor) OffsetRect(&R, dx, 0);
    if (skin->GetStyle() == ssPicture) OffsetRect(&R, dx, dy);
    return skin->BackgroundPicture();
}

} // namespace

// --- TZuSkinCustomControl ----------------------------------------------------

TZuSkinCustomControl::TZuSkinCustomControl(TComponent* owner) : TCustomPaintBox32_zu(owner) {
    // An oversize of 0 keeps the buffer exactly the control's size. The registration lets a skin
    // change reach this control through the live-control list.
    SetBufferOversize(0);
    SetColor(clWhite);
    WinControlHelper()->Add(this);
}

TZuSkinCustomControl::~TZuSkinCustomControl() {
    WinControlHelper()->Remove(this);
}

TBitmap32* TZuSkinCustomControl::BackgroundPicture() {
    return &Buffer();
}

void TZuSkinCustomControl::SetTransparent(bool value) {
    if (FTransparent == value) return;
    FTransparent = value;
    Invalidate();
}

void TZuSkinCustomControl::SetXOffset(int value) {
    if (FXOffset == value) return;
    FXOffset = value;
    Invalidate();
}

void TZuSkinCustomControl::SetYOffset(int value) {
    if (FYOffset == value) return;
    FYOffset = value;
    Invalidate();
}

void TZuSkinCustomControl::DoBackgroundChanging(TBitmap32& Buffer, bool& Handled) {
    if (OnBackgroundChanging) OnBackgroundChanging(this, Buffer, Handled);
}

void TZuSkinCustomControl::DoBackgroundChanged(TBitmap32& Buffer) {
    if (OnBackgroundChanged) OnBackgroundChanged(this, Buffer);
}

void TZuSkinCustomControl::DoVisibleChanged() {
    if (OnVisibleChanged) OnVisibleChanged(this);
}

// The order is fixed: background, then the changed event, then DrawBody, so the body is always
// drawn last. A handler that sets Handled supplies the background itself.
void TZuSkinCustomControl::RenderBuffer() {
    TBitmap32& buffer = Buffer();
    buffer.BeginUpdate();
    bool handled = false;
    DoBackgroundChanging(buffer, handled);
    if (!handled) {
        if (FTransparent) {
            // The rectangle is in the parent's client coordinates. Example: a control at (10, 20),
            // 50 by 30, with no offsets, copies (10, 20, 60, 50).
            const TRect r{GetLeft() + FXOffset, GetTop() + FYOffset,
                          GetLeft() + GetWidth() + FXOffset, GetTop() + GetHeight() + FYOffset};
            CopyParentBackground(this, &buffer, r);
        } else {
            buffer.FillRectS(0, 0, GetWidth(), GetHeight(), WinColorToColor32(GetColor()));
        }
    }
    DoBackgroundChanged(buffer);
    DrawBody(buffer);
    buffer.EndUpdate();
    // A control that sticks out of its parent renders on every paint.
    TWinControl* parent = GetParent();
    // Example: a parent 100 wide with the control at left 60 and width 50 gives 110 > 100, so the
    // buffer stays invalid. A control with no parent also stays invalid.
    FBufferValid = parent && GetLeft() + GetWidth() <= parent->GetWidth() &&
                   GetTop() + GetHeight() <= parent->GetHeight();
}

// The buffer is filled with the plain colour between the resize and the next render, so an
// enlarged buffer holds no leftover pixels.
void TZuSkinCustomControl::Resize() {
    TBitmap32& buffer = Buffer();
    buffer.BeginUpdate();
    TCustomPaintBox32_zu::Resize();
    buffer.FillRectS(0, 0, GetWidth(), GetHeight(), WinColorToColor32(GetColor()));
    buffer.EndUpdate();
}

void TZuSkinCustomControl::InvalidateNC() {
    if (!HandleAllocated()) return;
    const RECT rc = ClientRect();
    // The sizes differ only when the window has a non-client part, so a control without one gets
    // no frame message.
    if (rc.right - rc.left != GetWidth() || rc.bottom - rc.top != GetHeight())
        SendMessageW(Handle(), WM_NCPAINT, 0, 0);
}

// Posted, not sent: each child re-renders when its own ZU_SKIN_REFRESH arrives, after this call
// has returned.
void TZuSkinCustomControl::RefreshSubControl(bool All) {
    if (All) return;
    for (int i = 0; i < ControlCount(); ++i)
        if (auto* win = dynamic_cast<TWinControl*>(Controls(i)); win && win->HandleAllocated())
            PostMessageW(win->Handle(), ZU_SKIN_REFRESH, 0, 0);
}

void TZuSkinCustomControl::WndProc(TMessage& message) {
    switch (message.Msg) {
    case WM_ERASEBKGND:
        // Draws only when the flag is set, a device context came with the message, and LParam is
        // 1. The message counts as handled either way, so nothing else erases.
        if (FEraseBackground && message.WParam && message.LParam == 1)
            Buffer().DrawTo(reinterpret_cast<HDC>(message.WParam), 0, 0);
        message.Result = 1;
        return;
    case WM_MOVE:
        TCustomPaintBox32_zu::WndProc(message);
        // A move changes what lies behind the control and behind its windowed children, so both
        // re-render.
        if (FAutoInvalidate) {
            Invalidate();
            RefreshSubControl(false);
        }
        return;
    case WM_SIZE:
        // Each size restarts the 10 ms timer, so a run of sizes gives one re-render after the
        // last. The size itself still goes on to the base handler.
        if (FDelayRefresh && HandleAllocated()) {
            KillTimer(Handle(), kDelayRefreshTimer);
            SetTimer(Handle(), kDelayRefreshTimer, 10, nullptr);
        }
        break;
    case WM_TIMER:
        if (message.WParam == kDelayRefreshTimer) {
            KillTimer(Handle(), kDelayRefreshTimer);
            Invalidate();
            return;
        }
        break;
    case CM_VISIBLECHANGED:
        TCustomPaintBox32_zu::WndProc(message);
        DoVisibleChanged();
        return;
    case ZU_SKIN_REFRESH:
        Invalidate();
        InvalidateNC();
        return;
    default:
        break;
    }
    TCustomPaintBox32_zu::WndProc(message);
}

// --- the background copy -------------------------------------------------------

void CopyParentBackground(TControl* Control, TBitmap32* Buffer, const TRect& R) {
    TWinControl* parent = Control->GetParent();
    // Without a parent there is nothing behind the control to copy.
    if (!parent) {
        Buffer->FillRectS(Buffer->BoundsRect(), 0xFFFFFFFF);
        return;
    }
    TRect r = R;
    TBitmap32* source = nullptr;
    if (auto* form = dynamic_cast<TCustomForm*>(parent)) {
        if (PFormSkinHelperData data = FormSkinHelper()->Get(form); data && data->ZuSkinForm)
            source = SkinFormBackground(form, data->ZuSkinForm, r);
    } else if (auto* skin = dynamic_cast<TZuSkinCustomControl*>(parent)) {
        source = skin->BackgroundPicture();
    }
    // A rectangle with no width or height falls through to the parent painting itself.
    if (source && r.right - r.left >= 1 && r.bottom - r.top >= 1) {
        source->DrawTo(Buffer, Buffer->ClipRect(), r);
        return;
    }
    // No picture to copy from: the parent paints itself (and its windowless
    // children) into the buffer.
    if (auto* win = dynamic_cast<TWinControl*>(Control))
        win->PaintParentBackground(Buffer->Handle());
}

SIZE MeasureTextRect(TBitmap32& Bitmap, StringView Text, UINT Flags, int Width) {
    TGDIBackend* backend = Bitmap.GDIBackend();
    // No backend, no device context, or empty text gives 0 by 0 without touching the font.
    if (!backend || !backend->Handle() || Text.empty()) return SIZE{0, 0};
    backend->UpdateFont();
    RECT rc{0, 0, Width, 0};
    DrawTextW(backend->Handle(), Text.data(), static_cast<int>(Text.size()), &rc,
              Flags | DT_CALCRECT);
    return SIZE{rc.right - rc.left, rc.bottom - rc.top};
}

// --- registries -------------------------------------------------------------------

void TZuWinControlHelper::Remove(TZuSkinCustomControl* control) {
    // Only the first match is removed. Add does not check for duplicates.
    const auto it = std::find(FItems.begin(), FItems.end(), control);
    if (it != FItems.end()) FItems.erase(it);
}

void TZuFormSkinHelper::Add(TCustomForm* AForm, TZuSkinForm* AZuSkinForm) {
    FList.push_back(std::make_unique<TFormSkinHelperData>(TFormSkinHelperData{AForm, AZuSkinForm}));
}

// A linear search that returns the first entry for the form.
int TZuFormSkinHelper::IndexOf(const TControl* AForm) const {
    for (std::size_t i = 0; i < FList.size(); ++i)
        if (FList[i]->Form == AForm) return static_cast<int>(i);
    return -1;
}

PFormSkinHelperData TZuFormSkinHelper::Get(const TControl* AForm) const {
    const int i = IndexOf(AForm);
    return i < 0 ? nullptr : FList[static_cast<std::size_t>(i)].get();
}

void TZuFormSkinHelper::Remove(const TControl* AForm) {
    const int i = IndexOf(AForm);
    if (i >= 0) FList.erase(FList.begin() + i);
}

// Made on the first call and kept until the program ends, so constructors of controls made at any
// time can register.
TZuWinControlHelper* WinControlHelper() {
    static TZuWinControlHelper helper;
    return &helper;
}

TZuFormSkinHelper* FormSkinHelper() {
    static TZuFormSkinHelper helper;
    return &helper;
}
