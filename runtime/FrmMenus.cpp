/*
 * Builds menus as a tree of TMenuItem objects in which each item owns its children. A TMenu holds
 * a root item whose FMenu points back to the menu. Each item gets a command number when it is
 * created; WM_COMMAND identifiers and shortcut keys are resolved by searching the tree and calling
 * Click. Platform menus are rebuilt from the tree each time CreateMenuHandle runs.
 */
#include "FrmMenus.h"

#include "FrmPopupList.h"
#include "RtlConvert.h"
#include "RtlException.h"

#include <algorithm>

namespace {

// Command identifiers are unique in the process, so a WM_COMMAND that
// arrives after its item died finds nothing instead of another item.
UINT NextCommand() {
    // Starts at 0, so the first identifier is 1, and wrapping skips 0.
    static UINT next = 0;
    if (++next > 0xFFFF) next = 1; // the identifier travels in a WORD
    return next;
}

bool Reachable(const TMenuItem* item) {
    // Checks the item and each ancestor below the root; the root, which has no Parent, is not
    // checked. Any hidden or disabled ancestor disables every shortcut beneath it.
    for (; item && item->Parent(); item = item->Parent())
        if (!item->GetEnabled() || !item->GetVisible()) return false;
    return true;
}

// Depth-first and pre-order: an item is tested before its children, so of two items with the same
// shortcut, the one earlier in the menu wins.
TMenuItem* FindInTree(const TMenuItem* root, const std::function<bool(TMenuItem*)>& match) {
    for (int i = 0; i < root->Count(); ++i) {
        TMenuItem* item = root->Items(i);
        if (match(item)) return item;
        if (TMenuItem* found = FindInTree(item, match)) return found;
    }
    return nullptr;
}

void AppendItems(HMENU menu, const TMenuItem& parent) {
    for (int i = 0; i < parent.Count(); ++i) {
        const TMenuItem& item = *parent.Items(i);
        if (!item.GetVisible()) continue;
        String text = item.GetCaption();
        // The shortcut text goes after a tab, which the platform draws in its own right-aligned
        // column.
        if (item.GetShortCut() != scNone) text += u"\t" + ShortCutToText(item.GetShortCut());
        MENUITEMINFOW info;
        info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_STRING | MIIM_SUBMENU;
        info.fType = (item.IsLine() ? MFT_SEPARATOR : MFT_STRING) |
                     (item.GetRadioItem() ? MFT_RADIOCHECK : 0u) |
                     (item.IsOwnerDrawn() ? MFT_OWNERDRAW : 0u);
        info.fState = (item.GetChecked() ? MFS_CHECKED : 0u) |
                      (item.GetEnabled() ? 0u : MFS_GRAYED) |
                      (item.GetDefault() ? MFS_DEFAULT : 0u);
        info.wID = item.Command();
        // InsertMenuItemW copies the string, so pointing at the local text is enough for the call.
        info.dwTypeData = text.data();
        // Separators never get a submenu, even when they have children; each submenu is built
        // recursively.
        if (item.Count() > 0 && !item.IsLine()) {
            info.hSubMenu = CreatePopupMenu();
            AppendItems(info.hSubMenu, item);
        }
        InsertMenuItemW(menu, static_cast<UINT>(GetMenuItemCount(menu)), TRUE, &info);
    }
}

} // namespace

// --- TMenuItem -------------------------------------------------------------------

TMenuItem::TMenuItem(TComponent* owner) : TComponent(owner), FCommand(NextCommand()) {
    // Components of the owner (a menu skin) may take up new items.
    AnnounceToOwner();
}

TMenuItem::~TMenuItem() {
    // Deleting the last child makes its destructor call Remove on this item, which shrinks FItems,
    // so the loop ends once every child is gone.
    while (!FItems.empty())
        delete FItems.back(); // each leaves this item on its way
    if (FParent) FParent->Remove(this);
}

TMenuItem* TMenuItem::Items(int index) const {
    if (index < 0 || index >= Count())
        throw EListError(u"List index out of bounds (" + IntToStr(index) + u")");
    return FItems[static_cast<std::size_t>(index)];
}

void TMenuItem::Add(TMenuItem* item) {
    Insert(Count(), item);
}

void TMenuItem::Insert(int index, TMenuItem* item) {
    if (!item) return;
    if (item->FParent) throw EInvalidOperation(u"Menu inserted twice");
    // Out-of-range indexes are clamped: -3 inserts at the front, and 99 in a list of 2 appends at
    // index 2.
    index = std::clamp(index, 0, Count());
    FItems.insert(FItems.begin() + index, item);
    item->FParent = this;
    // A checked radio item joining a parent unchecks the radio siblings in its group there,
    // leaving one checked item per group.
    if (item->FRadioItem && item->FChecked) item->UncheckRadioSiblings();
}

void TMenuItem::Remove(TMenuItem* item) {
    const auto it = std::find(FItems.begin(), FItems.end(), item);
    if (it == FItems.end()) return;
    FItems.erase(it);
    item->FParent = nullptr;
}

void TMenuItem::Delete(int index) {
    delete Items(index);
}

void TMenuItem::Clear() {
    while (!FItems.empty())
        delete FItems.back();
}

int TMenuItem::IndexOf(const TMenuItem* item) const {
    const auto it = std::find(FItems.begin(), FItems.end(), item);
    return it == FItems.end() ? -1 : static_cast<int>(it - FItems.begin());
}

TMenu* TMenuItem::GetParentMenu() const {
    const TMenuItem* root = this;
    while (root->FParent)
        root = root->FParent;
    return root->FMenu;
}

TComponent* TMenuItem::GetParentComponent() const {
    if (!FParent) return nullptr;
    if (FParent->FMenu) return FParent->FMenu;
    return FParent;
}

TMenuItem* TMenuItem::Find(StringView caption) const {
    for (TMenuItem* item : FItems)
        if (item->FVisible && StripHotkey(item->FCaption) == StripHotkey(caption)) return item;
    return nullptr;
}

void TMenuItem::SetChecked(bool checked) {
    if (FChecked == checked) return;
    FChecked = checked;
    if (checked && FRadioItem) UncheckRadioSiblings();
}

void TMenuItem::SetRadioItem(bool radio) {
    if (FRadioItem == radio) return;
    FRadioItem = radio;
    if (FChecked && FRadioItem) UncheckRadioSiblings();
}

void TMenuItem::SetGroupIndex(std::uint8_t index) {
    if (FGroupIndex == index) return;
    FGroupIndex = index;
    if (FChecked && FRadioItem) UncheckRadioSiblings();
}

void TMenuItem::UncheckRadioSiblings() {
    if (!FParent) return;
    for (TMenuItem* sibling : FParent->FItems)
        if (sibling != this && sibling->FRadioItem && sibling->FGroupIndex == FGroupIndex)
            sibling->FChecked = false;
}

void TMenuItem::Click() {
    // AutoCheck toggles a plain item but only ever checks a radio item; clicking a checked radio
    // item leaves it checked.
    if (FAutoCheck) SetChecked(FRadioItem ? true : !FChecked);
    if (OnClick) OnClick(this);
}

void TMenuItem::MeasureItem(TCanvas& canvas, int& width, int& height) {
    if (OnMeasureItem) OnMeasureItem(this, canvas, width, height);
}

void TMenuItem::AdvancedDrawItem(TCanvas& canvas, const RECT& rect, TOwnerDrawState state) {
    if (OnAdvancedDrawItem) {
        OnAdvancedDrawItem(this, canvas, rect, state);
        return;
    }
    // Measured by its owner but drawn by nobody: the plain look.
    canvas.Brush().SetColor((state & odSelected) ? clHighlight : clMenu);
    canvas.FillRect(rect);
    if (IsLine()) return;
    canvas.Brush().SetStyle(bsClear);
    canvas.Font().SetColor((state & odDisabled)   ? clGrayText
                           : (state & odSelected) ? clHighlightText
                                                  : clMenuText);
    RECT text = rect;
    text.left += 24;
    canvas.TextRect(text, FCaption, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
}

// --- TMenu ---------------------------------------------------------------------------

TMenu::TMenu(TComponent* owner) : TComponent(owner), FItems(new TMenuItem(nullptr)) {
    // The root links back to its menu so that GetParentMenu and GetParentComponent can reach the
    // menu from any item. Deleting the root deletes the whole tree.
    FItems->FMenu = this;
}

TMenu::~TMenu() {
    delete FItems;
}

TMenuItem* TMenu::FindItem(UINT command) const {
    return FindInTree(FItems, [command](TMenuItem* item) { return item->Command() == command; });
}

bool TMenu::DispatchCommand(UINT command) {
    TMenuItem* item = FindItem(command);
    if (!item) return false;
    item->Click();
    return true;
}

bool TMenu::IsShortCut(const TMessage& keyMessage) {
    const TShortCut shortCut = ShortCutFromKeyMessage(keyMessage);
    if (shortCut == scNone) return false;
    TMenuItem* item = FindInTree(FItems, [shortCut](TMenuItem* each) {
        return each->GetShortCut() == shortCut && Reachable(each);
    });
    if (!item) return false;
    item->Click();
    return true;
}

HMENU TMenu::CreateMenuHandle() const {
    HMENU menu = CreatePopupMenu();
    AppendItems(menu, *FItems);
    return menu;
}

// --- TPopupMenu ------------------------------------------------------------------------

TPopupMenu::TPopupMenu(TComponent* owner) : TMenu(owner) {
    // The menu is added to the popup list here, and the destructor removes it from the popup
    // lists.
    PopupList()->Add(this);
}

TPopupMenu::~TPopupMenu() {
    RemoveFromPopupLists(this);
}

void TPopupMenu::Popup(int X, int Y) {
    if (OnPopup) OnPopup(this);
    HMENU menu = CreateMenuHandle();
    // TrackPopupMenu returns when the menu closes, and the chosen command goes to the popup list's
    // window as WM_COMMAND. The platform menu is destroyed because each popup builds a new one.
    TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_LEFTBUTTON, X, Y, 0, PopupList()->Window(), nullptr);
    DestroyMenu(menu);
}
