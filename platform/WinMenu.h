// Menus: menu objects (items with text, state, sub-menus and owner-draw
// data) and the modal pop-up menu loop of TrackPopupMenu. Each open level is
// a window of class "#32768" made by the window system, so creation hooks
// see it; the owner window is asked to measure and draw owner-drawn items
// (WM_MEASUREITEM, WM_DRAWITEM with ODT_MENU) and hears of selection
// (WM_MENUSELECT, with flags 0xFFFF and no menu when the loop ends), of the
// loop (WM_ENTERMENULOOP, WM_EXITMENULOOP) and of the chosen item (a posted
// WM_COMMAND). While the loop runs, every other message is dispatched as
// usual; it waits in the message queue and never spins.
#pragma once

#include "WinTypes.h"

#include <string_view>

// Item types (fType) and states (fState), with the original values.
inline constexpr UINT MFT_STRING = 0x0000, MFT_BITMAP = 0x0004, MFT_MENUBARBREAK = 0x0020,
                      MFT_MENUBREAK = 0x0040, MFT_OWNERDRAW = 0x0100, MFT_RADIOCHECK = 0x0200,
                      MFT_SEPARATOR = 0x0800, MFT_RIGHTORDER = 0x2000, MFT_RIGHTJUSTIFY = 0x4000;
inline constexpr UINT MFS_ENABLED = 0x0000, MFS_GRAYED = 0x0003, MFS_DISABLED = MFS_GRAYED,
                      MFS_CHECKED = 0x0008, MFS_HILITE = 0x0080, MFS_DEFAULT = 0x1000;
// AppendMenuW flags and the flags of WM_MENUSELECT.
inline constexpr UINT MF_STRING = 0x0000, MF_GRAYED = 0x0001, MF_DISABLED = 0x0002,
                      MF_CHECKED = 0x0008, MF_POPUP = 0x0010, MF_HILITE = 0x0080,
                      MF_OWNERDRAW = 0x0100, MF_BYPOSITION = 0x0400, MF_SEPARATOR = 0x0800,
                      MF_DEFAULT = 0x1000, MF_BYCOMMAND = 0x0000;
// MENUITEMINFOW.fMask
inline constexpr UINT MIIM_STATE = 0x0001, MIIM_ID = 0x0002, MIIM_SUBMENU = 0x0004,
                      MIIM_DATA = 0x0020, MIIM_STRING = 0x0040, MIIM_FTYPE = 0x0100;

struct MENUITEMINFOW {
    UINT cbSize = sizeof(MENUITEMINFOW);
    UINT fMask = 0;
    UINT fType = 0;
    UINT fState = 0;
    UINT wID = 0;
    HMENU hSubMenu = nullptr;
    ULONG_PTR dwItemData = 0;
    LPWSTR dwTypeData = nullptr; // text; "\t" separates the shortcut text
    UINT cch = 0;
};

// Owner-draw messages.
inline constexpr UINT ODT_MENU = 1;
inline constexpr UINT ODA_DRAWENTIRE = 0x0001, ODA_SELECT = 0x0002, ODA_FOCUS = 0x0004;
inline constexpr UINT ODS_SELECTED = 0x0001, ODS_GRAYED = 0x0002, ODS_DISABLED = 0x0004,
                      ODS_CHECKED = 0x0008, ODS_FOCUS = 0x0010, ODS_DEFAULT = 0x0020,
                      ODS_HOTLIGHT = 0x0040, ODS_INACTIVE = 0x0080, ODS_NOACCEL = 0x0100;

struct MEASUREITEMSTRUCT {
    UINT CtlType = ODT_MENU;
    UINT CtlID = 0;
    UINT itemID = 0;
    UINT itemWidth = 0;
    UINT itemHeight = 0; // proposed by the window system, may be changed
    ULONG_PTR itemData = 0;
};

struct DRAWITEMSTRUCT {
    UINT CtlType = ODT_MENU;
    UINT CtlID = 0;
    UINT itemID = 0;
    UINT itemAction = ODA_DRAWENTIRE;
    UINT itemState = 0;
    HWND hwndItem = nullptr; // for menus: the HMENU
    HDC hDC = nullptr;       // a DC of the menu window (WindowFromDC finds it)
    RECT rcItem{};           // in the menu window's client coordinates
    ULONG_PTR itemData = 0;
};

HMENU CreatePopupMenu();
HMENU CreateMenu();
// Destroys the menu and, recursively, its sub-menus.
BOOL DestroyMenu(HMENU menu);
BOOL IsMenu(HMENU menu);
BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR idOrSubMenu, LPCWSTR text);
BOOL InsertMenuItemW(HMENU menu, UINT item, BOOL byPosition, const MENUITEMINFOW* info);
// Reads what fMask asks for; with MIIM_STRING, dwTypeData (cch units) gets
// the text and cch its length.
BOOL GetMenuItemInfoW(HMENU menu, UINT item, BOOL byPosition, MENUITEMINFOW* info);
int GetMenuItemCount(HMENU menu);
UINT GetMenuItemID(HMENU menu, int position);
HMENU GetSubMenu(HMENU menu, int position);

// TrackPopupMenu flags.
inline constexpr UINT TPM_LEFTALIGN = 0x0000, TPM_CENTERALIGN = 0x0004, TPM_RIGHTALIGN = 0x0008,
                      TPM_TOPALIGN = 0x0000, TPM_VCENTERALIGN = 0x0010, TPM_BOTTOMALIGN = 0x0020,
                      TPM_LEFTBUTTON = 0x0000, TPM_RIGHTBUTTON = 0x0002, TPM_NONOTIFY = 0x0080,
                      TPM_RETURNCMD = 0x0100;
// Runs the modal loop and returns when the menu has closed: with
// TPM_RETURNCMD the chosen item's identifier (0 for none), otherwise TRUE and
// the choice arrives as a posted WM_COMMAND to `owner`. FALSE when a loop is
// already running or the arguments are unusable.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner,
                    const RECT* unused);
// Closes the running menu loop (also what WM_CANCELMODE does to its windows
// or its owner).
BOOL EndMenu();
// The window of the deepest open level (null when no loop runs).
HWND GetOpenMenuWindow();

namespace platform::win {
// The accelerator of an item text: the character after a single "&" before
// any "\t" ("&&" is a literal "&"), 0 when there is none.
char16_t AcceleratorOf(std::u16string_view text);
} // namespace platform::win
