/*
 * Implements the hint popup: an unowned, topmost, non-activating tool window. Its text is measured
 * with a temporary memory DC, ActivateHint shows it at a screen rectangle, and Paint draws it in
 * the system info colours. ReleaseHandle hides it and destroys the window, so the next
 * ActivateHint creates it again through Handle().
 */
#include "FrmHintWindow.h"

namespace {

// Space between the window's edge and the text.
constexpr int kTextMargin = 4;

} // namespace

THintWindow::THintWindow(TComponent* owner) : TCustomControl(owner) {
    SetVisible(false);
    SetColor(clSystemColor | COLOR_INFOBK);
    Font().SetColor(clSystemColor | COLOR_INFOTEXT);
}

void THintWindow::CreateParams(TCreateParams& params) {
    TCustomControl::CreateParams(params);
    params.Style = WS_POPUP;
    params.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE;
    params.WndParent = nullptr;
}

SIZE THintWindow::TextExtent(StringView hint) {
    // A memory context suffices to measure: no window is needed for it.
    HDC dc = CreateCompatibleDC(nullptr);
    TCanvas& canvas = Canvas();
    // The canvas borrows the DC only for the measurement and is detached before the DC is deleted,
    // so it is not left holding a deleted handle.
    canvas.SetHandle(dc);
    canvas.Font().Assign(&Font());
    const SIZE size = canvas.TextExtent(hint);
    canvas.SetHandle(nullptr);
    DeleteDC(dc);
    return size;
}

void THintWindow::ActivateHint(const RECT& rect, StringView hint) {
    SetText(hint);
    SetBounds(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    HWND hwnd = Handle();
    SetWindowPos(hwnd, HWND_TOPMOST, rect.left, rect.top, rect.right - rect.left,
                 rect.bottom - rect.top, SWP_NOACTIVATE);
    SetVisible(true);
    Invalidate();
}

void THintWindow::ReleaseHandle() {
    SetVisible(false);
    if (HandleAllocated()) DestroyHandle();
}

void THintWindow::Paint() {
    TCanvas& canvas = Canvas();
    RECT rc = ClientRect();
    canvas.FillRect(rc);
    rc.left += kTextMargin;
    rc.right -= kTextMargin;
    // With a clear brush the text goes over the filled background; the solid brush is put back
    // afterwards.
    canvas.Brush().SetStyle(bsClear);
    canvas.TextRect(rc, GetText(), DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    canvas.Brush().SetStyle(bsSolid);
}
