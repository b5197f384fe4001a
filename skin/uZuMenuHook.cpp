/*
 * A reference-counted hook on the first acquiring thread's window procedure calls catches each new
 * pop-up menu window. It removes the drop shadow from the window's class and subclasses the window
 * with the skin procedure. The procedure it replaced is kept per window until that window is
 * destroyed.
 */
#include "uZuMenuHook.h"

#include "Windows.h"

#include <string_view>
#include <unordered_map>

namespace {

constexpr const char16_t* kPopupMenuClass = u"#32768";

// Shared by the hook, the skin procedure and the acquire and release pair; Users counts
// acquisitions, and OldProcs maps each subclassed menu to the procedure it replaced.
struct MenuHookState {
    int Users = 0;
    HHOOK Hook = nullptr;
    BOOL SavedFade = FALSE;
    bool PaintedByPlatform = true;
    std::unordered_map<HWND, WNDPROC> OldProcs;
};

MenuHookState& HookState() {
    static MenuHookState state;
    return state;
}

bool IsPopupMenu(HWND hwnd) {
    char16_t name[16]{};
    const int length = GetClassNameW(hwnd, name, 16);
    return std::u16string_view(name, static_cast<std::size_t>(length > 0 ? length : 0)) ==
           kPopupMenuClass;
}

LRESULT CallWndProcHook(int code, WPARAM wParam, LPARAM lParam) {
    MenuHookState& s = HookState();
    // Only creations the window system itself reports (not sent by us).
    if (code == HC_ACTION && wParam == 0 && lParam) {
        const auto* cwp = reinterpret_cast<const CWPSTRUCT*>(lParam);
        // The contains check keeps a window from being subclassed twice, which would store the
        // skin procedure as its own predecessor.
        if (cwp->message == WM_CREATE && IsPopupMenu(cwp->hwnd) &&
            !s.OldProcs.contains(cwp->hwnd)) {
            SetClassLongPtrW(cwp->hwnd, GCL_STYLE,
                             static_cast<LONG_PTR>(GetClassLongPtrW(cwp->hwnd, GCL_STYLE) &
                                                   ~static_cast<ULONG_PTR>(CS_DROPSHADOW)));
            s.OldProcs[cwp->hwnd] = LongToWndProc(
                SetWindowLongPtrW(cwp->hwnd, GWLP_WNDPROC, WndProcToLong(SkinMenuWindowProc)));
        }
    }
    return CallNextHookEx(s.Hook, code, wParam, lParam);
}

} // namespace

void AcquireMenuHook() {
    MenuHookState& s = HookState();
    // Only the first user installs anything; later calls just count.
    if (s.Users++ > 0) return;
    SystemParametersInfoW(SPI_GETSELECTIONFADE, 0, &s.SavedFade, 0);
    SystemParametersInfoW(SPI_SETSELECTIONFADE, 0, nullptr, 0);
    s.Hook = SetWindowsHookExW(WH_CALLWNDPROC, CallWndProcHook, nullptr, GetCurrentThreadId());
}

void ReleaseMenuHook() {
    MenuHookState& s = HookState();
    // A release without a matching acquire is ignored, and only the last release restores the
    // saved fade setting and removes the hook.
    if (s.Users == 0 || --s.Users > 0) return;
    SystemParametersInfoW(SPI_SETSELECTIONFADE, 0,
                          reinterpret_cast<LPVOID>(static_cast<std::intptr_t>(s.SavedFade)), 0);
    if (s.Hook) UnhookWindowsHookEx(s.Hook);
    s.Hook = nullptr;
    s.OldProcs.clear();
}

bool MenuHookInstalled() {
    return HookState().Hook != nullptr;
}

bool MenuPaintedByPlatform() {
    return HookState().PaintedByPlatform;
}

void SetMenuPaintedByPlatform(bool value) {
    HookState().PaintedByPlatform = value;
}

LRESULT SkinMenuWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    MenuHookState& s = HookState();
    const auto it = s.OldProcs.find(hwnd);
    const WNDPROC old = it == s.OldProcs.end() ? DefWindowProcW : it->second;
    if (!s.PaintedByPlatform) {
        if (message == WM_NCPAINT) return 0;
        if (message == WM_ERASEBKGND) return 1;
    }
    const LRESULT result = CallWindowProcW(old, hwnd, message, wParam, lParam);
    // Dropping the entry on the last message keeps a later window that reuses the handle from
    // being taken as already subclassed.
    if (message == WM_NCDESTROY && it != s.OldProcs.end()) s.OldProcs.erase(hwnd);
    return result;
}
