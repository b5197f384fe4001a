// Inside the window system: menu objects and the open levels of the menu
// loop, shared by the menu units. Not part of the public interface.
#pragma once

#include "WinMenu.h"

#include <memory>
#include <string>
#include <vector>

namespace platform::win {

struct MenuItemData {
    UINT Type = MFT_STRING;
    UINT State = MFS_ENABLED;
    UINT Id = 0;
    HMENU SubMenu = nullptr;
    ULONG_PTR Data = 0;
    std::u16string Text;
    bool Separator() const { return (Type & MFT_SEPARATOR) != 0; }
    bool OwnerDraw() const { return (Type & MFT_OWNERDRAW) != 0; }
    bool Disabled() const { return (State & MFS_GRAYED) != 0; }
    // Reachable with the keyboard and the pointer.
    bool Selectable() const { return !Separator() && !Disabled(); }
};

struct MenuData {
    std::vector<MenuItemData> Items;
};

MenuData* FindMenu(HMENU menu);
void ResetMenus();

// One open level of the menu loop: its menu, its window, the items'
// rectangles in client coordinates and the selected item.
struct MenuLevel {
    HMENU Menu = nullptr;
    HWND Hwnd = nullptr;
    std::vector<RECT> ItemRects;
    int Selected = -1;
};

// ---- WinMenuWindow: the "#32768" class ----
// Registers the class when it is missing.
void EnsureMenuWindowClass();
// Frame thickness of a menu window on each side.
inline constexpr int kMenuFrame = 3;
// Measures the items (asking `owner` about owner-drawn ones) and returns the
// client size; fills the level's item rectangles.
SIZE LayoutMenuLevel(MenuLevel& level, HWND owner);
// Draws one item into `dc` (client coordinates): owner-drawn items through
// WM_DRAWITEM to `owner`, the others by the window system.
void DrawMenuItem(const MenuLevel& level, int index, HDC dc, HWND owner, UINT action);

// ---- WinMenuLoop ----
// The level shown in `hwnd`, or null.
const MenuLevel* FindMenuLevel(HWND hwnd);
HWND MenuLoopOwner();

} // namespace platform::win
