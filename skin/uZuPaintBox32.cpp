/*
 * Paints by rendering into an off-screen 32-bit buffer and copying it to the window. Invalidate
 * and resizes mark the buffer stale, so Paint renders it again before copying. Flush copies the
 * buffer as it stands, outside a paint. The oversize adds slack so that small resizes keep the
 * same buffer.
 */
#include "uZuPaintBox32.h"

#include <algorithm>

TCustomPaintBox32_zu::TCustomPaintBox32_zu(TComponent* owner)
    : TCustomControl(owner), FBuffer(std::make_unique<TBitmap32>()) {
    FWidth = 192;
    FHeight = 192;
    ResizeBuffer();
}

TCustomPaintBox32_zu::~TCustomPaintBox32_zu() = default;

void TCustomPaintBox32_zu::SetBufferOversize(int value) {
    // A negative oversize is clamped to 0, and an unchanged value skips the reallocation and the
    // render.
    if (value < 0) value = 0;
    if (FBufferOversize == value) return;
    FBufferOversize = value;
    ResizeBuffer();
    FBufferValid = false;
}

void TCustomPaintBox32_zu::Invalidate() {
    // The stale flag is set first, so the paint that follows renders the buffer again instead of
    // copying old pixels.
    FBufferValid = false;
    TCustomControl::Invalidate();
}

void TCustomPaintBox32_zu::ForceFullInvalidate() {
    FForceFullRepaint = true;
    Invalidate();
}

void TCustomPaintBox32_zu::Resize() {
    ResizeBuffer();
    FBufferValid = false;
    TCustomControl::Resize();
}

// Per axis: grow to the wanted size plus the oversize, shrink only when the
// buffer is more than the oversize too large, and never below 1 pixel.
void TCustomPaintBox32_zu::ResizeBuffer() {
    const int wantW = std::max(0, GetWidth()), wantH = std::max(0, GetHeight());
    // With oversize 10 and a 100-pixel buffer, a want of 105 gives 115, a want of 95 keeps 100, a
    // want of 80 shrinks the buffer to 80, and a want of 0 gives 1.
    auto fit = [this](int want, int have) {
        int size = have;
        if (want > have)
            size = want + FBufferOversize;
        else if (want < have - FBufferOversize)
            size = want;
        return std::max(1, size);
    };
    const int w = fit(wantW, FBuffer->Width()), h = fit(wantH, FBuffer->Height());
    if (w == FBuffer->Width() && h == FBuffer->Height()) return;
    FBuffer->Lock();
    FBuffer->SetSize(w, h);
    FBuffer->Unlock();
    ForceFullInvalidate();
}

void TCustomPaintBox32_zu::CopyToWindow(HDC dc, const TRect& rc) {
    BitBlt(dc, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, FBuffer->Handle(), rc.left,
           rc.top, SRCCOPY);
}

void TCustomPaintBox32_zu::Paint() {
    if (!GetParent()) return;
    if (!FBufferValid) RenderBuffer();
    HDC dc = Canvas().GetHandle();
    FBuffer->Lock();
    // When there are collected invalid rectangles, only those are copied; otherwise the whole
    // viewport is. Both the rectangles and the full-repaint flag are cleared after the overlay
    // event.
    if (!FInvalidRects.empty()) {
        for (const TRect& rc : FInvalidRects)
            CopyToWindow(dc, rc);
    } else {
        CopyToWindow(dc, GetViewportRect());
    }
    FBuffer->Unlock();
    if (OnGDIOverlay) OnGDIOverlay(this);
    FInvalidRects.clear();
    FForceFullRepaint = false;
}

void TCustomPaintBox32_zu::Flush() {
    Flush(GetViewportRect());
}

void TCustomPaintBox32_zu::Flush(const TRect& SrcRect) {
    if (!HandleAllocated()) return;
    HDC dc = GetDC(Handle());
    FBuffer->Lock();
    CopyToWindow(dc, SrcRect);
    FBuffer->Unlock();
    ReleaseDC(Handle(), dc);
}

void TCustomPaintBox32_zu::MouseEnter() {
    FMouseInControl = true;
    TCustomControl::MouseEnter();
}

void TCustomPaintBox32_zu::MouseLeave() {
    FMouseInControl = false;
    TCustomControl::MouseLeave();
}

void TCustomPaintBox32_zu::WndProc(TMessage& message) {
    switch (message.Msg) {
    case WM_GETDLGCODE:
        // The dialog code is answered here without calling the base handler; arrow keys reach the
        // control only when pboWantArrowKeys is set.
        message.Result = (FOptions & pboWantArrowKeys) ? DLGC_WANTARROWS : 0;
        return;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        // Focus is taken before the base handler sees the press, and the message still goes on to
        // it.
        if ((FOptions & pboAutoFocus) && GetEnabled() && GetVisible() && HandleAllocated() &&
            GetFocus() != Handle())
            SetFocus(Handle());
        break;
    default:
        break;
    }
    TCustomControl::WndProc(message);
}
