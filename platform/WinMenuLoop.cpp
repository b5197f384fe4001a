// The modal pop-up menu loop. One loop runs at a time; it owns the open
// levels (one "#32768" window each, the deepest last) and reads input itself
// while every other message (timers, paints, posted messages) is dispatched
// as usual. It waits in GetMessageW, so an open menu costs no processor time.
#include "WinMenuInternal.h"

#include "WinGdi.h"
#include "WinInput.h"
#include "WinMessage.h"
#include "WinPaint.h"
#include "WinRect.h"
#include "WinSystem.h"
#include "WinWindow.h"

#include <algorithm>
#include <cwctype>

namespace platform::win {
namespace {

// Owner receives every notification. Levels lists the open levels, the deepest last. Done ends the
// wait loop. Chosen counts only when HasChoice is set, so a chosen Id of 0 differs from no choice
// for the posted WM_COMMAND.
struct MenuLoop {
    HWND Owner = nullptr;
    std::vector<MenuLevel> Levels;
    bool Done = false;
    UINT Chosen = 0;
    bool HasChoice = false;
};

// Set only while ActiveLoop lives. While it is non-null, TrackPopupMenu refuses to start another
// loop.
MenuLoop* gLoop = nullptr;

// The menu is looked up again on each call, so a level whose menu was destroyed yields null
// instead of a dangling item.
MenuItemData* ItemOf(const MenuLevel& level, int index) {
    MenuData* menu = FindMenu(level.Menu);
    if (!menu || index < 0 || static_cast<std::size_t>(index) >= menu->Items.size()) return nullptr;
    return &menu->Items[static_cast<std::size_t>(index)];
}

int ItemCount(const MenuLevel& level) {
    MenuData* menu = FindMenu(level.Menu);
    return menu ? static_cast<int>(menu->Items.size()) : 0;
}

// Index -1 means no selection and draws nothing. The item is drawn at once through a window DC,
// outside WM_PAINT, with ODA_SELECT.
void RedrawItem(const MenuLevel& level, int index) {
    if (index < 0 || !IsWindow(level.Hwnd)) return;
    HDC dc = GetDC(level.Hwnd);
    DrawMenuItem(level, index, dc, gLoop->Owner, ODA_SELECT);
    ReleaseDC(level.Hwnd, dc);
}

// An unchanged selection returns early, so no WM_MENUSELECT repeats. Selecting -1 only redraws the
// old item and sends nothing. The low word of wParam is the position for a sub-menu item and the
// command Id otherwise.
void Select(MenuLevel& level, int index) {
    if (level.Selected == index) return;
    const int old = level.Selected;
    level.Selected = index;
    // The old item first, so a picture pushed with the new one shows both.
    RedrawItem(level, old);
    RedrawItem(level, index);
    if (const MenuItemData* item = ItemOf(level, index)) {
        UINT flags = MF_HILITE | (item->SubMenu ? MF_POPUP : 0u) |
                     (item->OwnerDraw() ? MF_OWNERDRAW : 0u) |
                     (item->Disabled() ? MF_GRAYED | MF_DISABLED : 0u) |
                     ((item->State & MFS_CHECKED) ? MF_CHECKED : 0u);
        const int id = item->SubMenu ? index : static_cast<int>(item->Id);
        SendMessageW(gLoop->Owner, WM_MENUSELECT, MAKEWPARAM(id, static_cast<int>(flags)),
                     reinterpret_cast<LPARAM>(level.Menu));
    }
}

// Places a window of `size` at `at`, flipping it to the other side of
// `avoid` (the parent item, or the point) when it would leave the screen.
POINT FitOnScreen(POINT at, SIZE size, const RECT& avoid) {
    // Example: a 1024-pixel-wide screen, at.x 1000, width 150 and avoid.left 900 give x 750.
    // Vertically, a height of 768, at.y 700, height 200 and avoid.bottom 720 give y 520.
    const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    if (at.x + size.cx > sw) at.x = std::max<int>(0, avoid.left - size.cx);
    if (at.y + size.cy > sh) at.y = std::max<int>(0, std::min<int>(avoid.bottom, sh) - size.cy);
    at.x = std::max<int>(0, at.x);
    at.y = std::max<int>(0, at.y);
    return at;
}

// WM_INITMENUPOPUP comes before layout, so the owner can still change the items. The parent
// position -1 of the root is sent as 0. The window size adds the frame on both sides of the
// client.
void OpenLevel(MenuLoop& loop, HMENU menu, int parentIndex, POINT at, const RECT& avoid) {
    SendMessageW(loop.Owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu),
                 MAKELPARAM(std::max(parentIndex, 0), 0));
    MenuLevel level;
    level.Menu = menu;
    const SIZE client = LayoutMenuLevel(level, loop.Owner);
    const SIZE size{client.cx + 2 * kMenuFrame, client.cy + 2 * kMenuFrame};
    const POINT pos = FitOnScreen(at, size, avoid);
    loop.Levels.push_back(std::move(level));
    // Made after the level is listed: its first paint already finds it.
    HWND hwnd = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, u"#32768", u"", WS_POPUP, pos.x,
                                pos.y, size.cx, size.cy, nullptr, nullptr, nullptr, nullptr);
    // When creation fails the level stays listed with a null Hwnd. RunLoop and CloseLevelsAfter
    // both handle that case.
    loop.Levels.back().Hwnd = hwnd;
    if (!hwnd) return;
    // The menu appears without taking activation from the owner, and it is painted at once.
    ShowWindow(hwnd, SW_SHOWNOACTIVATE);
    UpdateWindow(hwnd);
}

// Each level is popped before its window is destroyed, so FindMenuLevel no longer finds it during
// destruction. A keep of 0 closes every level.
void CloseLevelsAfter(MenuLoop& loop, std::size_t keep) {
    while (loop.Levels.size() > keep) {
        HWND hwnd = loop.Levels.back().Hwnd;
        loop.Levels.pop_back();
        if (hwnd) DestroyWindow(hwnd);
    }
}

// Walks cyclically from `from`, up to count steps, never testing `from` itself. Example: count 4,
// from 3, step 1 tries 0 first; from -1 starts at 0, and from 0 with step -1 starts at 3. An empty
// menu skips the loop, so there is no modulo by zero.
int NextSelectable(const MenuLevel& level, int from, int step) {
    const int count = ItemCount(level);
    for (int i = 1; i <= count; ++i) {
        const int index = ((from + step * i) % count + count) % count;
        if (const MenuItemData* item = ItemOf(level, index); item && item->Selectable())
            return index;
    }
    return -1;
}

// Deeper levels close first. The new window's frame overlaps the parent's right edge and its first
// row lines up with the selected row. `avoid` spans the parent window across that row, so a flip
// puts the sub-menu left of the parent.
void OpenSubMenu(MenuLoop& loop, std::size_t levelIndex, bool selectFirst) {
    MenuLevel& level = loop.Levels[levelIndex];
    const MenuItemData* item = ItemOf(level, level.Selected);
    if (!item || !item->SubMenu || item->Disabled()) return;
    CloseLevelsAfter(loop, levelIndex + 1);
    RECT window{};
    GetWindowRect(level.Hwnd, &window);
    RECT row = level.ItemRects[static_cast<std::size_t>(level.Selected)];
    POINT topLeft{row.left, row.top};
    ClientToScreen(level.Hwnd, &topLeft);
    const RECT avoid{window.left, topLeft.y, window.right, topLeft.y + (row.bottom - row.top)};
    OpenLevel(loop, item->SubMenu, level.Selected,
              POINT{window.right - kMenuFrame, topLeft.y - kMenuFrame}, avoid);
    if (selectFirst) {
        MenuLevel& sub = loop.Levels.back();
        Select(sub, NextSelectable(sub, -1, 1));
    }
}

void Choose(MenuLoop& loop, const MenuItemData& item) {
    loop.Chosen = item.Id;
    loop.HasChoice = true;
    loop.Done = true;
}

// Enter on the selected item of the deepest level (or an accelerator).
void Activate(MenuLoop& loop) {
    MenuLevel& level = loop.Levels.back();
    const MenuItemData* item = ItemOf(level, level.Selected);
    if (!item || !item->Selectable()) return;
    if (item->SubMenu)
        OpenSubMenu(loop, loop.Levels.size() - 1, true);
    else
        Choose(loop, *item);
}

// Escape on the root level ends the loop with no choice.
void CloseOneLevel(MenuLoop& loop) {
    if (loop.Levels.size() > 1)
        CloseLevelsAfter(loop, loop.Levels.size() - 1);
    else
        loop.Done = true;
}

// Matching ignores case through towupper, and a character of 0 matches nothing. A single match is
// selected and activated. Example with several matches {1, 4}: from 1 the selection goes to 4, and
// from 4 it wraps back to 1.
void Accelerator(MenuLoop& loop, char16_t ch) {
    MenuLevel& level = loop.Levels.back();
    std::vector<int> matches;
    for (int i = 0; i < ItemCount(level); ++i) {
        const MenuItemData* item = ItemOf(level, i);
        if (ch != 0 && item->Selectable() &&
            std::towupper(AcceleratorOf(item->Text)) == std::towupper(ch))
            matches.push_back(i);
    }
    if (matches.empty()) return;
    if (matches.size() == 1) {
        Select(level, matches[0]);
        Activate(loop);
        return;
    }
    // Several items share the letter: each press moves to the next one.
    const auto next = std::upper_bound(matches.begin(), matches.end(), level.Selected);
    Select(level, next == matches.end() ? matches[0] : *next);
}

void HandleKey(MenuLoop& loop, const MSG& msg) {
    MenuLevel& level = loop.Levels.back();
    switch (msg.wParam) {
    case VK_DOWN:
        // With nothing selected, Down starts from -1 and reaches the first selectable item. Up
        // starts from 0 and reaches the last one.
        Select(level, NextSelectable(level, level.Selected < 0 ? -1 : level.Selected, 1));
        break;
    case VK_UP:
        Select(level, NextSelectable(level, level.Selected < 0 ? 0 : level.Selected, -1));
        break;
    case VK_HOME:
        Select(level, NextSelectable(level, -1, 1));
        break;
    case VK_END:
        Select(level, NextSelectable(level, 0, -1));
        break;
    case VK_RIGHT: {
        const MenuItemData* item = ItemOf(level, level.Selected);
        if (item && item->SubMenu) OpenSubMenu(loop, loop.Levels.size() - 1, true);
        break;
    }
    case VK_LEFT:
        if (loop.Levels.size() > 1) CloseLevelsAfter(loop, loop.Levels.size() - 1);
        break;
    case VK_RETURN:
        Activate(loop);
        break;
    case VK_ESCAPE:
        CloseOneLevel(loop);
        break;
    default:
        // Other keys are translated, and their WM_CHAR comes back through the queue to
        // Accelerator.
        TranslateMessage(&msg); // letters come back as WM_CHAR
        break;
    }
}

// The deepest level whose window contains the screen point, or -1.
int LevelAt(const MenuLoop& loop, POINT pt) {
    // The search starts at the deepest level because sub-menus overlap their parents.
    for (int i = static_cast<int>(loop.Levels.size()) - 1; i >= 0; --i) {
        RECT rc{};
        GetWindowRect(loop.Levels[static_cast<std::size_t>(i)].Hwnd, &rc);
        if (PtInRect(&rc, pt)) return i;
    }
    return -1;
}

int ItemAt(const MenuLevel& level, POINT screen) {
    POINT pt = screen;
    ScreenToClient(level.Hwnd, &pt);
    for (std::size_t i = 0; i < level.ItemRects.size(); ++i)
        if (PtInRect(&level.ItemRects[i], pt)) return static_cast<int>(i);
    return -1;
}

// Pointer messages arrive here even outside the menus, because RunLoop gives the root window the
// capture.
void HandleMouse(MenuLoop& loop, const MSG& msg) {
    const POINT pt = msg.pt;
    const int at = LevelAt(loop, pt);
    const bool down = msg.message == WM_LBUTTONDOWN || msg.message == WM_RBUTTONDOWN ||
                      msg.message == WM_MBUTTONDOWN || msg.message == WM_NCLBUTTONDOWN ||
                      msg.message == WM_NCRBUTTONDOWN || msg.message == WM_NCMBUTTONDOWN;
    const bool up = msg.message == WM_LBUTTONUP || msg.message == WM_RBUTTONUP ||
                    msg.message == WM_NCLBUTTONUP || msg.message == WM_NCRBUTTONUP;
    if (at < 0) {
        // A press anywhere else closes the menu; moving there keeps the
        // selection, so the keyboard can go on from it.
        if (down) loop.Done = true;
        return;
    }
    const std::size_t levelIndex = static_cast<std::size_t>(at);
    MenuLevel& level = loop.Levels[levelIndex];
    const int index = ItemAt(level, pt);
    const MenuItemData* item = ItemOf(level, index);
    const bool usable = item && item->Selectable();
    // When the item under the pointer changes, deeper levels close and the new item is selected. A
    // sub-menu item opens its sub-menu without selecting in it. Otherwise, stale deeper levels
    // close unless the pointer rests on their own parent item.
    if (level.Selected != (usable ? index : -1)) {
        CloseLevelsAfter(loop, levelIndex + 1);
        Select(level, usable ? index : -1);
        if (usable && item->SubMenu) OpenSubMenu(loop, levelIndex, false);
    } else if (levelIndex + 1 < loop.Levels.size() && !(usable && item->SubMenu)) {
        CloseLevelsAfter(loop, levelIndex + 1);
    }
    // Only a release over a usable plain item chooses; a release over a sub-menu item does
    // nothing.
    if (up && usable && !item->SubMenu) Choose(loop, *item);
}

// Covers both the client and the non-client pointer ranges.
bool IsMouse(UINT message) {
    return (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) ||
           (message >= WM_NCMOUSEMOVE && message <= WM_NCMBUTTONDBLCLK);
}

// Input belongs to the menu while it is open; the rest is dispatched.
bool TakeInput(MenuLoop& loop, const MSG& msg) {
    switch (msg.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        HandleKey(loop, msg);
        return true;
    case WM_CHAR:
        Accelerator(loop, static_cast<char16_t>(msg.wParam));
        return true;
    case WM_KEYUP:
    case WM_SYSKEYUP:
    case WM_SYSCHAR:
        // Key releases and system characters are swallowed, so the owner never sees them while the
        // menu is open.
        return true;
    default:
        if (!IsMouse(msg.message)) return false;
        HandleMouse(loop, msg);
        return true;
    }
}

// The running loop's registration and its windows end with the call, also
// when a window procedure throws through it.
class ActiveLoop {
public:
    explicit ActiveLoop(MenuLoop& loop) : FLoop(loop) { gLoop = &loop; }
    ~ActiveLoop() {
        // Capture is released only if the root menu window still holds it. Closing the levels then
        // destroys every menu window.
        if (Captured && GetCapture() == Captured) ReleaseCapture();
        CloseLevelsAfter(FLoop, 0);
        gLoop = nullptr;
    }
    ActiveLoop(const ActiveLoop&) = delete;
    ActiveLoop& operator=(const ActiveLoop&) = delete;
    HWND Captured = nullptr;

private:
    MenuLoop& FLoop;
};

void RunLoop(MenuLoop& loop, HMENU menu, int x, int y) {
    // The loop is registered before the first window is made, so its creation and first paint
    // already find the level.
    ActiveLoop active(loop);
    SendMessageW(loop.Owner, WM_ENTERMENULOOP, TRUE, 0);
    OpenLevel(loop, menu, -1, POINT{x, y}, RECT{x, y, x, y});
    active.Captured = loop.Levels.empty() ? nullptr : loop.Levels.front().Hwnd;
    // When the root window could not be made, the loop returns at once, and the destructor cleans
    // up.
    if (!active.Captured) return;
    SetCapture(active.Captured);
    // The loop also ends when the owner is destroyed.
    while (!loop.Done && IsWindow(loop.Owner)) {
        MSG msg{};
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got <= 0) {
            // The program is ending: the outer loop must see the request too.
            if (got == 0) PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        // Menu input is handled first; everything else is translated and dispatched, so timers and
        // paints keep running.
        if (TakeInput(loop, msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

} // namespace

// Null when no loop runs, so menu windows outside a loop find no level.
const MenuLevel* FindMenuLevel(HWND hwnd) {
    if (!gLoop || !hwnd) return nullptr;
    for (const MenuLevel& level : gLoop->Levels)
        if (level.Hwnd == hwnd) return &level;
    return nullptr;
}

HWND MenuLoopOwner() {
    return gLoop ? gLoop->Owner : nullptr;
}

char16_t AcceleratorOf(std::u16string_view text) {
    // Example: "&File\tCtrl+F" gives 'F'. "A&&B" gives 0, and "&&&X" gives 'X'. A trailing "&" and
    // anything after the tab are ignored.
    for (std::size_t i = 0; i + 1 < text.size() && text[i] != u'\t'; ++i) {
        if (text[i] != u'&') continue;
        if (text[i + 1] != u'&') return text[i + 1];
        ++i; // "&&" is a literal "&"
    }
    return 0;
}

} // namespace platform::win

using namespace platform::win;

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
    // Nested loops are refused. x and y are the screen point of the root level.
    if (gLoop || !FindMenu(menu) || !IsWindow(owner)) return FALSE;
    EnsureMenuWindowClass();
    MenuLoop loop;
    loop.Owner = owner;
    RunLoop(loop, menu, x, y);
    // The end-of-selection and exit notices are sent only when the owner still exists, and only
    // after every menu window is gone.
    if (IsWindow(owner)) {
        SendMessageW(owner, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
        SendMessageW(owner, WM_EXITMENULOOP, TRUE, 0);
    }
    // With TPM_RETURNCMD a choice of 0 cannot be told from no choice. Otherwise the call returns
    // TRUE either way.
    if (flags & TPM_RETURNCMD) return loop.HasChoice ? static_cast<BOOL>(loop.Chosen) : 0;
    if (loop.HasChoice && IsWindow(owner))
        PostMessageW(owner, WM_COMMAND, MAKEWPARAM(static_cast<int>(loop.Chosen), 0), 0);
    return TRUE;
}

BOOL EndMenu() {
    if (!gLoop) return FALSE;
    gLoop->Done = true;
    // Wakes the loop's wait when this was called from outside a dispatch.
    PostThreadMessageW(GetCurrentThreadId(), WM_NULL, 0, 0);
    return TRUE;
}

HWND GetOpenMenuWindow() {
    return gLoop && !gLoop->Levels.empty() ? gLoop->Levels.back().Hwnd : nullptr;
}
