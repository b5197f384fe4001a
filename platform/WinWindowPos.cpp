// Window geometry: positions, sizes, z-order, showing, minimizing and
// maximizing, and coordinate conversion.
#include "WinBackend.h"
#include "WinInput.h"
#include "WinInternal.h"
#include "WinMessage.h"
#include "WinRect.h"
#include "WinSystem.h"
#include "WinWindow.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

using namespace platform::win;

namespace platform::win {

// A window counts as resizable when it has a sizing frame, or when it is neither a popup nor a
// child, which covers plain overlapped windows even without WS_THICKFRAME.
bool IsResizable(const WindowData& w) {
    return (w.Style & WS_THICKFRAME) || !(w.Style & (WS_POPUP | WS_CHILD));
}

// Fills the defaults and lets the window's handler adjust them through WM_GETMINMAXINFO;
// ShowWindow's maximize path uses ptMaxPosition and ptMaxSize afterwards.
void SendGetMinMaxInfo(WindowData& w, MINMAXINFO& mmi) {
    const RECT work = CurrentBackend().WorkArea();
    // Only the sizing frame goes beyond the work area; the caption stays on
    // the screen (a window that draws its own title band needs that too).
    const int frame = FrameInsets(w.Style, w.ExStyle).left;
    // Only the left inset is used, for all four sides. For example, a work area of
    // (0,0)-(1920,1040) and a left inset of 4 give a maximized size of 1928x1048 placed at
    // (-4,-4).
    mmi.ptMaxSize = {Width(work) + 2 * frame, Height(work) + 2 * frame};
    mmi.ptMaxPosition = {work.left - frame, work.top - frame};
    // The track sizes come straight from the system metrics; any field may be changed by the
    // handler before it is read.
    mmi.ptMinTrackSize = {GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
    mmi.ptMaxTrackSize = {GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)};
    SendSystemMessage(w.Handle, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
}

// Does all repositioning in one order: WM_WINDOWPOSCHANGING, then WM_NCCALCSIZE when needed, then
// the model is updated, then redraw, then the backend, then activation, then WM_WINDOWPOSCHANGED.
// fromDisplay is true when the change came from the display, so the backend is not told about it
// again. Returns FALSE when the handle is unknown or the window disappears during one of the sent
// messages.
BOOL SetWindowPosInternal(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags,
                          bool fromDisplay) {
    auto w = FindWindowData(hwnd);
    if (!w) return FALSE;
    WINDOWPOS wp{hwnd, insertAfter, x, y, cx, cy, flags};
    // Show and hide flags that would not change anything are dropped, so the later steps see only
    // real visibility changes and never activate or deactivate without reason.
    if ((wp.flags & SWP_SHOWWINDOW) && (w->Style & WS_VISIBLE)) wp.flags &= ~SWP_SHOWWINDOW;
    if ((wp.flags & SWP_HIDEWINDOW) && !(w->Style & WS_VISIBLE)) wp.flags &= ~SWP_HIDEWINDOW;
    // With NOMOVE or NOSIZE the current values are filled in, so the handler of
    // WM_WINDOWPOSCHANGING sees the full target rectangle.
    if (wp.flags & SWP_NOMOVE) {
        wp.x = w->Rect.left;
        wp.y = w->Rect.top;
    }
    if (wp.flags & SWP_NOSIZE) {
        wp.cx = Width(w->Rect);
        wp.cy = Height(w->Rect);
    }
    if (!(wp.flags & SWP_NOSENDCHANGING))
        SendSystemMessage(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
    // The handler may have destroyed the window, which makes the old pointer unusable; it is
    // looked up again after every sent message.
    w = FindWindowData(hwnd);
    if (!w) return FALSE;
    // The handler may also have written negative sizes; they become 0, which gives an empty
    // rectangle rather than an inverted one.
    wp.cx = std::max(wp.cx, 0);
    wp.cy = std::max(wp.cy, 0);

    const RECT oldRect = w->Rect;
    const RECT oldClient = w->Client;
    const bool wasVisible = IsReallyVisible(*w);
    const RECT newRect = RectOfSize(wp.x, wp.y, wp.cx, wp.cy);
    const bool sized = Width(newRect) != Width(oldRect) || Height(newRect) != Height(oldRect);
    const bool moved = newRect.left != oldRect.left || newRect.top != oldRect.top;

    RECT newClient = oldClient;
    // The client area is recomputed only when the size or the frame changes; a plain move keeps
    // the old client rectangle, which is relative to the window.
    if (sized || (wp.flags & SWP_FRAMECHANGED)) {
        NCCALCSIZE_PARAMS params;
        params.rgrc[0] = newRect;
        params.rgrc[1] = oldRect;
        params.rgrc[2] = Offset(oldClient, oldRect.left, oldRect.top);
        params.lppos = &wp;
        SendSystemMessage(hwnd, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&params));
        w = FindWindowData(hwnd);
        if (!w) return FALSE;
        // The handler returns the client rectangle in the same coordinates as rgrc[0], so it is
        // made relative to the window. For example, a window at (100,50)-(500,350) and a returned
        // rectangle of (104,80)-(496,346) give a client area of (4,30)-(396,296). The two clamps
        // below keep a client rectangle that the handler inverted empty.
        newClient = Offset(params.rgrc[0], -newRect.left, -newRect.top);
        newClient.right = std::max(newClient.right, newClient.left);
        newClient.bottom = std::max(newClient.bottom, newClient.top);
    }
    // The model is committed before any redraw or backend call, so those calls read the new
    // geometry.
    w->Rect = newRect;
    w->Client = newClient;
    if (!(wp.flags & SWP_NOZORDER)) LinkWindow(*w, wp.hwndInsertAfter);
    if (wp.flags & SWP_SHOWWINDOW) w->Style |= WS_VISIBLE;
    if (wp.flags & SWP_HIDEWINDOW) w->Style &= ~WS_VISIBLE;
    // Only top-level windows that are not message-only own a back buffer, and it is rebuilt only
    // when the size changes.
    if (!w->Parent && !w->MessageOnly && sized) ResizeBuffer(*w);

    const bool nowVisible = IsReallyVisible(*w);
    const bool clientChanged = !(oldClient == newClient);
    // When the old area was visible inside a parent, that area is exposed in the parent. The
    // window itself is repainted completely whenever it becomes visible or its geometry, client
    // area, frame or z-order within a parent changes.
    if (!(wp.flags & SWP_NOREDRAW)) {
        if (w->Parent && wasVisible &&
            (moved || sized || !nowVisible || !(wp.flags & SWP_NOZORDER)))
            ExposeParentArea(*w, oldRect);
        if (nowVisible &&
            (!wasVisible || sized || moved || clientChanged || (wp.flags & SWP_FRAMECHANGED) ||
             (w->Parent && !(wp.flags & SWP_NOZORDER))))
            RedrawWindowArea(hwnd, nullptr,
                             RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    } else if (wp.flags & SWP_FRAMECHANGED) {
        // With NOREDRAW a frame change is only noted, so the frame is painted on a later pass.
        w->NcPaintPending = true;
    }
    if (w->Parent && !nowVisible && wasVisible) {
        // Hiding a window that holds the capture or focus hands them back.
        ForgetWindowInput(hwnd);
    }

    // The backend learns about a window the first time it becomes visible; after that, moves,
    // visibility changes and restacking are forwarded only for windows already marked Shown.
    if (!w->Parent && !w->MessageOnly && !fromDisplay) {
        Backend& b = CurrentBackend();
        if (nowVisible && !w->Shown) {
            w->Shown = true;
            b.Show(hwnd, true);
        } else if (w->Shown) {
            if (moved || sized) b.Moved(hwnd, w->Rect);
            if (nowVisible != wasVisible) b.Show(hwnd, nowVisible);
            if (!(wp.flags & SWP_NOZORDER)) b.Restacked(hwnd);
        }
    }

    // Hiding the active top-level window leaves no window active; showing one activates it unless
    // the flags or WS_EX_NOACTIVATE say otherwise.
    if (!w->Parent && (wp.flags & SWP_HIDEWINDOW) && State().Active == hwnd) {
        ActivateTopLevel(nullptr, WA_INACTIVE);
    }
    if (!w->Parent && (wp.flags & SWP_SHOWWINDOW) && !(wp.flags & SWP_NOACTIVATE) &&
        !(w->ExStyle & WS_EX_NOACTIVATE))
        ActivateTopLevel(hwnd, WA_ACTIVE);

    // WM_WINDOWPOSCHANGED reports the geometry actually stored, which may differ from the request
    // after the handlers above.
    WINDOWPOS changed = wp;
    changed.x = w->Rect.left;
    changed.y = w->Rect.top;
    changed.cx = Width(w->Rect);
    changed.cy = Height(w->Rect);
    // The two NOCLIENT flags tell the receiver whether the client area changed size or position.
    if (Width(oldClient) == Width(newClient) && Height(oldClient) == Height(newClient) && !sized)
        changed.flags |= SWP_NOCLIENTSIZE;
    if (!moved && oldClient.left == newClient.left && oldClient.top == newClient.top)
        changed.flags |= SWP_NOCLIENTMOVE;
    SendSystemMessage(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&changed));
    return TRUE;
}

} // namespace platform::win

// ---------------------------------------------------------------- geometry

BOOL ShowWindow(HWND hwnd, int command) {
    // Returns whether the window was visible before the call, as tested through WS_VISIBLE, and
    // FALSE for an unknown handle.
    auto w = FindWindowData(hwnd);
    if (!w) return FALSE;
    const BOOL wasVisible = (w->Style & WS_VISIBLE) ? TRUE : FALSE;
    UINT flags = SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER;
    const bool child = w->Parent != nullptr;
    // WM_SHOWWINDOW is sent only when visibility actually flips.
    auto sendShow = [&](bool show) {
        if (bool(wasVisible) != show) SendSystemMessage(hwnd, WM_SHOWWINDOW, show, 0);
    };
    switch (command) {
    case SW_HIDE:
        // Hiding a window that is already hidden does nothing and returns FALSE.
        if (!wasVisible) return FALSE;
        sendShow(false);
        SetWindowPosInternal(hwnd, nullptr, 0, 0, 0, 0, flags | SWP_HIDEWINDOW | SWP_NOACTIVATE,
                             false);
        return wasVisible;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE: {
        sendShow(true);
        w = FindWindowData(hwnd);
        if (!w) return wasVisible;
        const bool already = w->Style & WS_MINIMIZE;
        // NormalRect is saved only from the normal state, so minimizing a maximized window keeps
        // the rectangle from before the maximize for a later restore.
        if (!(w->Style & (WS_MINIMIZE | WS_MAXIMIZE))) w->NormalRect = w->Rect;
        w->Style = (w->Style | WS_MINIMIZE) & ~WS_MAXIMIZE;
        // The flags of the original's minimize, which skinned forms recognise.
        SetWindowPosInternal(
            hwnd, nullptr, 0, 0, 0, 0,
            flags | SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_FRAMECHANGED | SWP_NOCOPYBITS, false);
        w = FindWindowData(hwnd);
        // The backend, WM_SIZE and deactivation are handled only for top-level windows that were
        // not already minimized, so repeating the command sends nothing more.
        if (w && !child && !already) {
            if (w->Shown) CurrentBackend().Minimize(hwnd, true);
            SendSystemMessage(hwnd, WM_SIZE, SIZE_MINIMIZED, 0);
            if (State().Active == hwnd) ActivateTopLevel(nullptr, WA_INACTIVE);
        }
        return wasVisible;
    }
    case SW_SHOWMAXIMIZED: {
        sendShow(true);
        w = FindWindowData(hwnd);
        if (!w) return wasVisible;
        if (!(w->Style & (WS_MINIMIZE | WS_MAXIMIZE))) w->NormalRect = w->Rect;
        const bool wasMin = w->Style & WS_MINIMIZE;
        w->Style = (w->Style | WS_MAXIMIZE) & ~WS_MINIMIZE;
        // The maximized rectangle comes from the MINMAXINFO after the handler has adjusted it.
        MINMAXINFO mmi;
        SendGetMinMaxInfo(*w, mmi);
        // Leaving the minimized state is told to the backend before the resize, so the display
        // shows the window again at its new size.
        if (wasMin && w->Shown) CurrentBackend().Minimize(hwnd, false);
        SetWindowPosInternal(hwnd, HWND_TOP, mmi.ptMaxPosition.x, mmi.ptMaxPosition.y,
                             mmi.ptMaxSize.x, mmi.ptMaxSize.y, SWP_SHOWWINDOW | SWP_FRAMECHANGED,
                             false);
        return wasVisible;
    }
    case SW_RESTORE:
    case SW_SHOWNORMAL:
    case SW_SHOWDEFAULT:
        // Restore is needed only when minimized or maximized; otherwise these commands act like
        // SW_SHOW through the fallthrough below.
        if (w->Style & (WS_MINIMIZE | WS_MAXIMIZE)) {
            sendShow(true);
            w = FindWindowData(hwnd);
            if (!w) return wasVisible;
            const bool wasMin = w->Style & WS_MINIMIZE;
            w->Style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
            if (wasMin && w->Shown) CurrentBackend().Minimize(hwnd, false);
            const RECT r = w->NormalRect;
            SetWindowPosInternal(hwnd, HWND_TOP, r.left, r.top, Width(r), Height(r),
                                 SWP_SHOWWINDOW | SWP_FRAMECHANGED, false);
            w = FindWindowData(hwnd);
            // Only leaving the minimized state sends WM_SIZE with SIZE_RESTORED and the client
            // size read after the resize.
            if (w && wasMin)
                SendSystemMessage(hwnd, WM_SIZE, SIZE_RESTORED,
                                  MAKELPARAM(Width(w->Client), Height(w->Client)));
            return wasVisible;
        }
        [[fallthrough]];
    case SW_SHOW:
    case SW_SHOWNA:
    case SW_SHOWNOACTIVATE:
    default:
        sendShow(true);
        // Unknown commands also reach this branch and show the window in place, activating it
        // unless the command is SW_SHOWNA or SW_SHOWNOACTIVATE.
        if (command == SW_SHOWNA || command == SW_SHOWNOACTIVATE) flags |= SWP_NOACTIVATE;
        SetWindowPosInternal(hwnd, nullptr, 0, 0, 0, 0, flags | SWP_SHOWWINDOW, false);
        return wasVisible;
    }
}

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    return SetWindowPosInternal(hwnd, insertAfter, x, y, cx, cy, flags, false);
}

// repaint FALSE maps to SWP_NOREDRAW; the z-order and activation are left unchanged.
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
    return SetWindowPos(hwnd, nullptr, x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

// This raises the window and, when it is visible, it may be activated, since SWP_NOACTIVATE is not
// passed.
BOOL BringWindowToTop(HWND hwnd) {
    return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE);
}

BOOL GetWindowRect(HWND hwnd, RECT* rc) {
    if (!rc) return FALSE;
    // The desktop window reports the whole screen rectangle reported by the backend.
    if (hwnd && hwnd == GetDesktopWindow()) {
        *rc = CurrentBackend().ScreenRect();
        return TRUE;
    }
    auto w = FindWindowData(hwnd);
    if (!w) return FALSE;
    // The size comes from Rect; the origin comes from WindowOriginOnScreen, so the result is in
    // screen coordinates.
    const POINT o = WindowOriginOnScreen(*w);
    *rc = RectOfSize(o.x, o.y, Width(w->Rect), Height(w->Rect));
    return TRUE;
}

BOOL GetClientRect(HWND hwnd, RECT* rc) {
    if (!rc) return FALSE;
    if (hwnd && hwnd == GetDesktopWindow()) {
        const RECT s = CurrentBackend().ScreenRect();
        *rc = RectOfSize(0, 0, Width(s), Height(s));
        return TRUE;
    }
    auto w = FindWindowData(hwnd);
    if (!w) return FALSE;
    *rc = RectOfSize(0, 0, Width(w->Client), Height(w->Client));
    return TRUE;
}

BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* placement) {
    auto w = FindWindowData(hwnd);
    if (!w || !placement) return FALSE;
    // Only flags, showCmd and rcNormalPosition are written; the other fields of the structure keep
    // their previous values.
    placement->flags = 0;
    placement->showCmd = (w->Style & WS_MINIMIZE)   ? SW_SHOWMINIMIZED
                         : (w->Style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED
                                                    : SW_SHOWNORMAL;
    placement->rcNormalPosition =
        (w->Style & (WS_MINIMIZE | WS_MAXIMIZE)) ? w->NormalRect : w->Rect;
    return TRUE;
}

BOOL ClientToScreen(HWND hwnd, POINT* pt) {
    if (!pt) return FALSE;
    // The desktop's client origin is the screen origin, so the point stays as it is.
    if (hwnd && hwnd == GetDesktopWindow()) return TRUE;
    auto w = FindWindowData(hwnd);
    if (!w) return FALSE;
    const POINT o = ClientOriginOnScreen(*w);
    pt->x += o.x;
    pt->y += o.y;
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* pt) {
    if (!pt) return FALSE;
    if (hwnd && hwnd == GetDesktopWindow()) return TRUE;
    auto w = FindWindowData(hwnd);
    if (!w) return FALSE;
    const POINT o = ClientOriginOnScreen(*w);
    pt->x -= o.x;
    pt->y -= o.y;
    return TRUE;
}

// A null window or the desktop stands for the screen, with an offset of 0. For example, a source
// client origin of (100,50) and a target client origin of (30,20) give dx=70, dy=30, which is
// added to every point. points may be null, and then only the offset is returned.
int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count) {
    POINT a{}, b{};
    if (from && from != GetDesktopWindow()) {
        auto w = FindWindowData(from);
        if (!w) return 0;
        a = ClientOriginOnScreen(*w);
    }
    if (to && to != GetDesktopWindow()) {
        auto w = FindWindowData(to);
        if (!w) return 0;
        b = ClientOriginOnScreen(*w);
    }
    const int dx = a.x - b.x, dy = a.y - b.y;
    for (UINT i = 0; points && i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
    // dx goes in the low word and dy in the high word; both are cut to 16 bits, so -5 is stored as
    // 0xFFFB.
    return MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy));
}

// The menu flag is ignored. For example, insets of 4,30,4,4 turn (0,0)-(400,300) into
// (-4,-30)-(404,304).
BOOL AdjustWindowRectEx(RECT* rc, DWORD style, BOOL, DWORD exStyle) {
    if (!rc) return FALSE;
    const RECT insets = FrameInsets(style, exStyle);
    rc->left -= insets.left;
    rc->top -= insets.top;
    rc->right += insets.right;
    rc->bottom += insets.bottom;
    return TRUE;
}

// Deferred positioning: the changes are collected and applied together.
namespace {
// Pending sets, keyed by the handle value each one was given; a set lives from BeginDeferWindowPos
// until EndDeferWindowPos.
std::unordered_map<ULONG_PTR, std::vector<WINDOWPOS>>& Deferred() {
    static std::unordered_map<ULONG_PTR, std::vector<WINDOWPOS>> sets;
    return sets;
}
} // namespace

// count only reserves room in the list; more entries than that can still be added.
HDWP BeginDeferWindowPos(int count) {
    if (count < 0) return nullptr;
    const ULONG_PTR h = NewHandleValue();
    Deferred()[h].reserve(static_cast<std::size_t>(count));
    return reinterpret_cast<HDWP>(h);
}

HDWP DeferWindowPos(HDWP set, HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy,
                    UINT flags) {
    auto it = Deferred().find(reinterpret_cast<ULONG_PTR>(set));
    // An unknown set or a handle that is not a window returns null, and the call adds nothing.
    if (it == Deferred().end() || !IsWindow(hwnd)) return nullptr;
    it->second.push_back(WINDOWPOS{hwnd, insertAfter, x, y, cx, cy, flags});
    return set;
}

BOOL EndDeferWindowPos(HDWP set) {
    auto it = Deferred().find(reinterpret_cast<ULONG_PTR>(set));
    if (it == Deferred().end()) return FALSE;
    // The list is taken out and the entry erased before anything is applied, because the handlers
    // reached through SetWindowPos may start or end other sets, which changes the map and would
    // make the iterator invalid.
    const std::vector<WINDOWPOS> list = std::move(it->second);
    Deferred().erase(it);
    // Entries are applied one after another, in the order they were added, and each one sends its
    // own messages.
    for (const WINDOWPOS& p : list)
        SetWindowPos(p.hwnd, p.hwndInsertAfter, p.x, p.y, p.cx, p.cy, p.flags);
    return TRUE;
}
