// TPopupList: the framework's list of pop-up menus and the hidden window that
// owns them while they are open. The window system sends it the menu loop's
// messages; its WndProc has the owner-drawn items measured and drawn by their
// menu items and runs a chosen item. A component may put a list of its own
// in place of the framework's (SetPopupList) to see those messages first.
#pragma once

#include "FrmMessages.h"

#include <vector>

class TPopupMenu;

class TPopupList {
public:
    TPopupList();
    virtual ~TPopupList();
    TPopupList(const TPopupList&) = delete;
    TPopupList& operator=(const TPopupList&) = delete;

    void Add(TPopupMenu* menu);
    void Remove(TPopupMenu* menu);
    int Count() const { return static_cast<int>(FList.size()); }
    TPopupMenu* Items(int index) const { return FList.at(static_cast<std::size_t>(index)); }
    // The window, made on first use.
    HWND Window();

    // Handles the menu loop's messages; the rest go to the default procedure.
    virtual void WndProc(TMessage& message);

private:
    static LRESULT WindowProcedure(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    std::vector<TPopupMenu*> FList;
    HWND FWindow = nullptr;
};

// The list pop-up menus register with and open through (made on first use).
TPopupList* PopupList();
// Puts `list` in place of the current one and returns the one it replaced
// (the caller keeps both; null puts the framework's own back).
TPopupList* SetPopupList(TPopupList* list);
// Takes a menu that is being freed out of the current list and the
// framework's own (it registered with whichever was current then).
void RemoveFromPopupLists(TPopupMenu* menu);
