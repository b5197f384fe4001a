/*
 * Keeps the pop-up list in use and the hidden window that takes the menu loop's messages.
 * PopupList returns the list SetPopupList put in place, or else a list of the framework's own made
 * on first use. Window registers the class when it is missing, makes the window and stores the
 * list in the window's user data. WindowProcedure reads that pointer back and passes each message
 * to the virtual WndProc. WndProc runs chosen commands and has owner-drawn items measured and
 * drawn, finding each item by its command through the menus of the list.
 */
#include "FrmPopupList.h"

#include "FrmApplication.h"
#include "FrmMenus.h"

#include <algorithm>

namespace {

constexpr const char16_t* kPopupListClass = u"TPopupList";

// Null while the framework's own list is the current one.
TPopupList* gCurrent = nullptr;

// Never freed: the window system may outlive nothing at program exit.
TPopupList& OwnList() {
    static TPopupList* own = new TPopupList;
    return *own;
}

// Copies the window system's ODS_* item-state bits one by one into the od* flags, which are
// separate values; ODS_SELECTED | ODS_CHECKED gives odSelected | odChecked, that is 1 | 8 = 9.
TOwnerDrawState StateOf(UINT itemState) {
    TOwnerDrawState state = 0;
    if (itemState & ODS_SELECTED) state |= odSelected;
    if (itemState & ODS_GRAYED) state |= odGrayed;
    if (itemState & ODS_DISABLED) state |= odDisabled;
    if (itemState & ODS_CHECKED) state |= odChecked;
    if (itemState & ODS_FOCUS) state |= odFocused;
    if (itemState & ODS_DEFAULT) state |= odDefault;
    if (itemState & ODS_HOTLIGHT) state |= odHotLight;
    if (itemState & ODS_INACTIVE) state |= odInactive;
    if (itemState & ODS_NOACCEL) state |= odNoAccel;
    return state;
}

} // namespace

TPopupList* PopupList() {
    return gCurrent ? gCurrent : &OwnList();
}

TPopupList* SetPopupList(TPopupList* list) {
    // The old value is taken through PopupList, so while gCurrent is null the framework's own list
    // is returned; passing null later makes PopupList fall back to it again.
    TPopupList* old = PopupList();
    gCurrent = list;
    return old;
}

void RemoveFromPopupLists(TPopupMenu* menu) {
    // Remove does nothing on a list that lacks the menu, so both lists can be cleared.
    OwnList().Remove(menu);
    if (gCurrent) gCurrent->Remove(menu);
}

TPopupList::TPopupList() = default;

TPopupList::~TPopupList() {
    if (FWindow && IsWindow(FWindow)) DestroyWindow(FWindow);
}

void TPopupList::Add(TPopupMenu* menu) {
    // A menu added twice is kept only once.
    if (std::find(FList.begin(), FList.end(), menu) == FList.end()) FList.push_back(menu);
}

void TPopupList::Remove(TPopupMenu* menu) {
    // Erase-remove drops every occurrence of the menu.
    FList.erase(std::remove(FList.begin(), FList.end(), menu), FList.end());
}

HWND TPopupList::Window() {
    // The window is reused while it still exists; a handle destroyed elsewhere leads to a new
    // window.
    if (FWindow && IsWindow(FWindow)) return FWindow;
    WNDCLASSW existing{};
    if (!GetClassInfoW(nullptr, kPopupListClass, &existing)) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = WindowProcedure;
        wc.lpszClassName = kPopupListClass;
        RegisterClassW(&wc);
    }
    FWindow = CreateWindowExW(WS_EX_TOOLWINDOW, kPopupListClass, u"", WS_POPUP, 0, 0, 0, 0, nullptr,
                              nullptr, nullptr, nullptr);
    // Messages that arrive before this is set find no list and go to DefWindowProcW.
    SetWindowLongPtrW(FWindow, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    return FWindow;
}

LRESULT TPopupList::WindowProcedure(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* list = reinterpret_cast<TPopupList*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!list) return DefWindowProcW(hwnd, msg, wParam, lParam);
    TMessage message{msg, wParam, lParam, 0};
    try {
        // A failing handler is reported here and does not unwind through the window system.
        list->WndProc(message);
    } catch (...) {
        HandleFrameworkException();
    }
    return message.Result;
}

void TPopupList::WndProc(TMessage& message) {
    // The menus may change while one is open: every lookup goes by command
    // through the live list, so a freed item is simply not found.
    const auto find = [this](UINT command) -> TMenuItem* {
        for (TPopupMenu* menu : FList)
            if (TMenuItem* item = menu->FindItem(command)) return item;
        return nullptr;
    };
    switch (message.Msg) {
    case WM_COMMAND:
        // The loop runs over a copy, so a menu added or removed by OnClick does not disturb it.
        // The first menu that owns the command runs it, and the message ends with Result 0.
        for (TPopupMenu* menu : std::vector<TPopupMenu*>(FList))
            if (menu->DispatchCommand(LOWORD(message.WParam))) return;
        break;
    case WM_MEASUREITEM: {
        auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(message.LParam);
        TMenuItem* item = mis && mis->CtlType == ODT_MENU ? find(mis->itemID) : nullptr;
        if (!item) break;
        // Owner-drawn items are measured on a borrowed screen DC. The canvas lets go of it before
        // ReleaseDC, so it never keeps a released handle.
        HDC dc = GetDC(nullptr);
        TCanvas canvas;
        canvas.SetHandle(dc);
        int width = static_cast<int>(mis->itemWidth), height = static_cast<int>(mis->itemHeight);
        item->MeasureItem(canvas, width, height);
        canvas.SetHandle(nullptr);
        ReleaseDC(nullptr, dc);
        // The handler starts from the system's sizes; a negative result is clamped to 0 before it
        // goes back as unsigned.
        mis->itemWidth = static_cast<UINT>(std::max(width, 0));
        mis->itemHeight = static_cast<UINT>(std::max(height, 0));
        message.Result = 1;
        return;
    }
    case WM_DRAWITEM: {
        auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(message.LParam);
        TMenuItem* item = dis && dis->CtlType == ODT_MENU ? find(dis->itemID) : nullptr;
        if (!item) break;
        TCanvas canvas;
        canvas.SetHandle(dis->hDC);
        // Whatever the draw handler changes in the menu's DC is undone before the window system
        // uses that DC again.
        const int saved = SaveDC(dis->hDC);
        item->AdvancedDrawItem(canvas, dis->rcItem, StateOf(dis->itemState));
        RestoreDC(dis->hDC, saved);
        canvas.SetHandle(nullptr);
        message.Result = 1;
        return;
    }
    default:
        break;
    }
    // Messages not handled above, and items not found in any menu, get default processing.
    message.Result = DefWindowProcW(FWindow, message.Msg, message.WParam, message.LParam);
}
