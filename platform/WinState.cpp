/*
 * Holds the window system's process-wide state and the back-end that drives it, which is chosen on
 * first use and can be replaced by ResetWindowSystem. The geometry helpers walk a window's parent
 * chain through the window table to place it within its top-level window or on screen.
 */
#include "WinState.h"

#include "WinBackend.h"
#include "WinHeadless.h"
#include "WinInternal.h"
#include "WinMenuInternal.h"
#include "WinStyles.h"
#include "WinX11.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace platform::win {

namespace {
// NewHandleValue adds 4 before returning, so the first handle is 0x20004 and the next 0x20008.
// Every caller draws from this one counter, so different kinds of handle get distinct values.
ULONG_PTR gNextHandle = 0x20000;
}

ULONG_PTR NewHandleValue() {
    return gNextHandle += 4;
}

WinState& State() {
    static WinState state;
    return state;
}

namespace {

// Windows go to the X display. Memory is used only when asked for by name
// (tests, off-screen rendering): a program that silently fell back to it
// would run on with no window and no word.
std::unique_ptr<Backend> DefaultBackend() {
    const char* chosen = std::getenv("IP_WINDOW_SYSTEM");
    if (chosen && std::strcmp(chosen, "memory") == 0) {
        // Real time: tests that want a fake clock install their own back-end.
        platform::headless::Options options;
        options.FakeClock = false;
        return platform::headless::CreateHeadlessBackend(options);
    }
    std::string why;
    if (auto x11 = CreateX11Backend(&why)) return x11;
    // The reason is printed after the program's short name, and the process exits with status 1
    // instead of continuing.
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, why.c_str());
    std::exit(1);
}

} // namespace

Backend& CurrentBackend() {
    WinState& s = State();
    // Created lazily on the first call. After ResetWindowSystem with a null back-end, the next
    // call chooses a default again.
    if (!s.TheBackend) s.TheBackend = DefaultBackend();
    return *s.TheBackend;
}

void ResetWindowSystem(std::unique_ptr<Backend> backend) {
    ResetInput();
    ResetDcs();
    ResetWindows();
    ResetMessages();
    ResetHooks();
    State().Timers.clear();
    ResetGdiObjects();
    ResetMenus();
    // The new back-end is installed only after every table has been cleared, so the clearing steps
    // run with the previous back-end still in place.
    State().TheBackend = std::move(backend);
}

std::shared_ptr<WindowData> FindWindowData(HWND hwnd) {
    if (!hwnd) return nullptr;
    WinState& s = State();
    auto it = s.Windows.find(HandleToInt(hwnd));
    return it == s.Windows.end() ? nullptr : it->second;
}

HWND TopLevelOf(HWND hwnd) {
    auto w = FindWindowData(hwnd);
    while (w && w->Parent) {
        auto p = FindWindowData(w->Parent);
        if (!p) break;
        w = p;
    }
    return w ? w->Handle : nullptr;
}

RECT RectInTopLevel(const WindowData& w) {
    if (!w.Parent) return RECT{0, 0, w.Rect.right - w.Rect.left, w.Rect.bottom - w.Rect.top};
    auto parent = FindWindowData(w.Parent);
    if (!parent) return w.Rect;
    // A child's rectangle is relative to its parent's client area. Example: a parent at (10,20) in
    // a top-level whose client starts at (4,30) lies at (14,50); with the parent's client inset
    // (2,3), a child at (5,5) lands at (21,58).
    const RECT p = RectInTopLevel(*parent);
    const int dx = p.left + parent->Client.left, dy = p.top + parent->Client.top;
    return RECT{w.Rect.left + dx, w.Rect.top + dy, w.Rect.right + dx, w.Rect.bottom + dy};
}

POINT WindowOriginOnScreen(const WindowData& w) {
    if (!w.Parent) return POINT{w.Rect.left, w.Rect.top};
    auto parent = FindWindowData(w.Parent);
    if (!parent) return POINT{w.Rect.left, w.Rect.top};
    const POINT p = ClientOriginOnScreen(*parent);
    return POINT{p.x + w.Rect.left, p.y + w.Rect.top};
}

POINT ClientOriginOnScreen(const WindowData& w) {
    const POINT o = WindowOriginOnScreen(w);
    return POINT{o.x + w.Client.left, o.y + w.Client.top};
}

bool IsReallyVisible(const WindowData& w) {
    const WindowData* cur = &w;
    // hold keeps each parent's data alive while cur points into it. A parent missing from the
    // table ends the loop and counts as not visible.
    std::shared_ptr<WindowData> hold;
    while (cur) {
        if (!(cur->Style & WS_VISIBLE)) return false;
        if (!cur->Parent) return true;
        hold = FindWindowData(cur->Parent);
        cur = hold.get();
    }
    return false;
}

} // namespace platform::win
