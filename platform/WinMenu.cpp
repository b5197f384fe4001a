// Menu objects: a table of menus by handle. Handles are never reused, so a
// stale handle finds nothing instead of another menu.
#include "WinMenuInternal.h"

#include <algorithm>
#include <unordered_map>

namespace platform::win {
namespace {

// Owns every live menu by its handle value. Next only grows, so the first handle made is one above
// its starting value.
struct MenuTable {
    std::unordered_map<ULONG_PTR, std::unique_ptr<MenuData>> Menus;
    ULONG_PTR Next = 0x4D000000;
};

MenuTable& Table() {
    static MenuTable table;
    return table;
}

// Each call pre-increments Next and stores an empty menu under the new number. ResetMenus clears
// the table, but Next keeps counting.
HMENU NewMenu() {
    MenuTable& t = Table();
    const ULONG_PTR id = ++t.Next;
    t.Menus[id] = std::make_unique<MenuData>();
    return HandleFromInt<HMENU>(static_cast<LONG_PTR>(id));
}

// By position only the menu's own items count, and an out-of-range position gives null. By command
// the search is depth first: an item that opens a sub-menu never matches by Id, but its sub-menu
// is searched before later items, so the first match in that order wins.
MenuItemData* FindItem(MenuData& menu, UINT item, BOOL byPosition) {
    if (byPosition) return item < menu.Items.size() ? &menu.Items[item] : nullptr;
    for (MenuItemData& each : menu.Items) {
        if (!each.SubMenu && each.Id == item) return &each;
        if (MenuData* sub = FindMenu(each.SubMenu))
            if (MenuItemData* found = FindItem(*sub, item, FALSE)) return found;
    }
    return nullptr;
}

} // namespace

// Lookup is by the handle's integer value, so null, an erased handle and one never made all give
// null.
MenuData* FindMenu(HMENU menu) {
    if (!menu) return nullptr;
    auto& menus = Table().Menus;
    const auto it = menus.find(HandleToInt(menu));
    return it == menus.end() ? nullptr : it->second.get();
}

void ResetMenus() {
    Table().Menus.clear();
}

} // namespace platform::win

using namespace platform::win;

HMENU CreatePopupMenu() {
    return NewMenu();
}

HMENU CreateMenu() {
    return NewMenu();
}

BOOL DestroyMenu(HMENU menu) {
    MenuData* data = FindMenu(menu);
    if (!data) return FALSE;
    // The items are moved out before the erase destroys the MenuData that holds them. The
    // sub-menus are then destroyed through the saved copies; one already destroyed just yields
    // FALSE.
    const std::vector<MenuItemData> items = std::move(data->Items);
    Table().Menus.erase(HandleToInt(menu));
    for (const MenuItemData& item : items)
        if (item.SubMenu) DestroyMenu(item.SubMenu);
    return TRUE;
}

BOOL IsMenu(HMENU menu) {
    return FindMenu(menu) != nullptr;
}

// MF_POPUP decides whether idOrSubMenu is read as the sub-menu handle or as the command
// identifier.
BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR idOrSubMenu, LPCWSTR text) {
    MENUITEMINFOW info;
    info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_STRING;
    info.fType = flags & (MF_SEPARATOR | MF_OWNERDRAW);
    info.fState = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_DEFAULT);
    // Either gray flag becomes the full MFS_GRAYED value, which an item's Disabled test checks.
    // The checked and default flags pass through as the same bits.
    if (info.fState & (MF_GRAYED | MF_DISABLED)) info.fState |= MFS_GRAYED;
    if (flags & MF_POPUP)
        info.hSubMenu = HandleFromInt<HMENU>(static_cast<LONG_PTR>(idOrSubMenu));
    else
        info.wID = static_cast<UINT>(idOrSubMenu);
    info.dwTypeData = const_cast<LPWSTR>(text);
    return InsertMenuItemW(menu, static_cast<UINT>(GetMenuItemCount(menu)), TRUE, &info);
}

BOOL InsertMenuItemW(HMENU menu, UINT item, BOOL byPosition, const MENUITEMINFOW* info) {
    MenuData* data = FindMenu(menu);
    if (!data || !info) return FALSE;
    MenuItemData entry;
    if (info->fMask & MIIM_FTYPE) entry.Type = info->fType;
    if (info->fMask & MIIM_STATE) entry.State = info->fState;
    if (info->fMask & MIIM_ID) entry.Id = info->wID;
    if (info->fMask & MIIM_SUBMENU) entry.SubMenu = info->hSubMenu;
    if (info->fMask & MIIM_DATA) entry.Data = info->dwItemData;
    if ((info->fMask & MIIM_STRING) && info->dwTypeData) entry.Text = info->dwTypeData;
    // By position the index is clamped, so a position past the end appends. By command the item
    // goes before the last top-level item with that Id, and appends when none has it; sub-menus
    // are not searched here.
    std::size_t at = data->Items.size();
    if (byPosition) {
        at = std::min<std::size_t>(item, at);
    } else {
        for (std::size_t i = 0; i < data->Items.size(); ++i)
            if (data->Items[i].Id == item) at = i;
    }
    data->Items.insert(data->Items.begin() + static_cast<std::ptrdiff_t>(at), std::move(entry));
    return TRUE;
}

BOOL GetMenuItemInfoW(HMENU menu, UINT item, BOOL byPosition, MENUITEMINFOW* info) {
    MenuData* data = FindMenu(menu);
    if (!data || !info) return FALSE;
    const MenuItemData* found = FindItem(*data, item, byPosition);
    if (!found) return FALSE;
    if (info->fMask & MIIM_FTYPE) info->fType = found->Type;
    if (info->fMask & MIIM_STATE) info->fState = found->State;
    if (info->fMask & MIIM_ID) info->wID = found->Id;
    if (info->fMask & MIIM_SUBMENU) info->hSubMenu = found->SubMenu;
    if (info->fMask & MIIM_DATA) info->dwItemData = found->Data;
    if (info->fMask & MIIM_STRING) {
        if (info->dwTypeData && info->cch > 0) {
            // At most cch-1 characters are copied, and the text is always terminated. cch then
            // reports the full length, so a short buffer shows. Example: text "Open" with cch 3
            // gives "Op" and cch 4.
            const std::size_t n = std::min<std::size_t>(found->Text.size(), info->cch - 1);
            found->Text.copy(info->dwTypeData, n);
            info->dwTypeData[n] = 0;
        }
        info->cch = static_cast<UINT>(found->Text.size());
    }
    return TRUE;
}

int GetMenuItemCount(HMENU menu) {
    MenuData* data = FindMenu(menu);
    return data ? static_cast<int>(data->Items.size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int position) {
    MenuData* data = FindMenu(menu);
    if (!data || position < 0 || static_cast<std::size_t>(position) >= data->Items.size())
        return 0xFFFFFFFF;
    const MenuItemData& item = data->Items[static_cast<std::size_t>(position)];
    // An item that opens a sub-menu reports 0xFFFFFFFF, the same as a bad position.
    return item.SubMenu ? 0xFFFFFFFF : item.Id;
}

HMENU GetSubMenu(HMENU menu, int position) {
    MenuData* data = FindMenu(menu);
    if (!data || position < 0 || static_cast<std::size_t>(position) >= data->Items.size())
        return nullptr;
    return data->Items[static_cast<std::size_t>(position)].SubMenu;
}
