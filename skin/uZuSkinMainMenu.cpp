/*
 * Turns a framework main menu into a row of skinned non-client bar items, and swaps in a pop-up
 * list that reports menu-loop events to the active form. Build copies each visible top-level item
 * into a TZuMainMenuData record holding a pop-up copy of its sub-menu. CreateNCItems then makes
 * one TZuSkinNCMenuItem per record on the form, and record and item point at each other until
 * ClearItems, DetachMenu or ItemDestroyed cuts the link. Reset or Refresh must come before a
 * rebuild, because Build and CreateNCItems do nothing while FDone is set. A pop-up's modal loop
 * can free items and records, so callers remember an item's Identity before a click and look it up
 * again afterwards, and copies freed during a loop wait in FRetired until PopupClosed.
 */
#include "uZuSkinMainMenu.h"

#include "WinMenu.h"
#include "uZuSkinForm.h"
#include "uZuSkinMenu.h"

#include <cwctype>

namespace {

// Bar items poll the pointer often, so hover follows it while a pop-up
// menu holds the mouse.
constexpr unsigned kItemPollInterval = 10;
// Space between two bar items.
constexpr int kItemGap = 8;
// The group every bar item belongs to.
constexpr int kBarGroup = 99;
// Caption colour of a disabled bar item.
constexpr TColor kDisabledCaption = 13092292;
// WM_MENUSELECT's flags when the menu has closed.
constexpr UINT kMenuClosedFlags = 0xFFFF;

// Shared by every bar settings object: Count counts installations, List is the installed
// replacement, and Replaced is the list it displaced, which the last uninstall puts back.
struct PopupListExState {
    int Count = 0;
    std::unique_ptr<TPopupListEx> List;
    TPopupList* Replaced = nullptr;
};

// A function-local static, so the state exists on first use whatever the order of static
// initialisation.
PopupListExState& ListState() {
    static PopupListExState state;
    return state;
}

// Folds only a to z, so accelerator matching ignores case for ASCII letters and compares every
// other character exactly.
char16_t UpperAscii(char16_t ch) {
    return ch >= u'a' && ch <= u'z' ? static_cast<char16_t>(ch - u'a' + u'A') : ch;
}

} // namespace

// --- the pop-up list replacement ---------------------------------------------------

void TPopupListEx::WndProc(TMessage& message) {
    // Stays 0 for every other message, and then nothing is sent to the form.
    UINT notice = 0;
    // A WM_MENUSELECT with no menu handle and the 0xFFFF flags is how the platform reports that
    // the menu has closed, as opposed to an item being selected.
    if (message.Msg == WM_MENUSELECT && message.LParam == 0 &&
        HIWORD(message.WParam) == kMenuClosedFlags)
        notice = ZU_MENU_CLOSED;
    else if (message.Msg == WM_ENTERMENULOOP)
        notice = ZU_MENU_LOOPSTART;
    else if (message.Msg == WM_EXITMENULOOP)
        notice = ZU_MENU_LOOPEND;
    if (notice) {
        // The notice goes to the framework control behind the active window, so whichever skinned
        // form opened the menu hears about it; with no such control it is dropped.
        if (TWinControl* form = TWinControl::FindControl(GetActiveWindow()))
            form->Perform(notice, message.WParam, message.LParam);
    }
    // The notice is sent first, and the message then takes its normal path, so the pop-up list
    // keeps its ordinary behaviour.
    TPopupList::WndProc(message);
}

void InstallPopupListEx() {
    PopupListExState& s = ListState();
    // Only the first call swaps the list; later calls just raise the count. Example: two forms
    // install, and Count goes from 0 to 1 with a swap, then from 1 to 2 without one.
    if (s.Count++ > 0) return;
    s.List = std::make_unique<TPopupListEx>();
    TPopupList* current = PopupList();
    // The framework's list may already know menus; copying them keeps their messages routed once
    // the new list is in place.
    for (int i = 0; i < current->Count(); ++i)
        s.List->Add(current->Items(i));
    // SetPopupList hands back the list it displaced, which is kept for the last uninstall.
    s.Replaced = SetPopupList(s.List.get());
}

void UninstallPopupListEx() {
    PopupListExState& s = ListState();
    // An uninstall without a matching install leaves Count at 0 instead of making it negative;
    // otherwise only the call that brings Count to 0 restores the framework's list.
    if (s.Count == 0 || --s.Count > 0) return;
    // Menus made meanwhile stay known to the list that takes over.
    for (int i = 0; i < s.List->Count(); ++i)
        s.Replaced->Add(s.List->Items(i));
    // The framework's list is put back before the replacement is freed, so the global never points
    // at a freed list.
    SetPopupList(s.Replaced);
    s.List.reset();
    s.Replaced = nullptr;
}

bool PopupListExInstalled() {
    return ListState().Count > 0;
}

// --- TZuSkinMainMenu -----------------------------------------------------------------

TZuSkinMainMenu::TZuSkinMainMenu(TZuSkinForm* ZuSkinForm) : FZuSkinForm(ZuSkinForm) {
    FPos.SetXValue(5);
    FPos.SetYValue(5);
    SetPictures(FPictures, true, u"ZuSkinFlatBtn", 3, 0, 1, 2, 0);
}

TZuSkinMainMenu::~TZuSkinMainMenu() {
    // FHooked records that this object installed the list, so its destructor removes exactly the
    // one installation it added.
    if (FHooked) UninstallPopupListEx();
    // With false the bar items stay with the form but are detached, so none of them can later
    // reach a freed record or these settings.
    ClearItems(false);
}

void TZuSkinMainMenu::SetMainMenu(TMainMenu* value) {
    // Setting the same menu again does nothing, not even a reset.
    if (FMainMenu == value) return;
    // The form is taken off the old menu's free notifications and put on the new one's, so it
    // hears when the attached menu is freed.
    if (FMainMenu && FZuSkinForm) FMainMenu->RemoveFreeNotification(FZuSkinForm);
    FMainMenu = value;
    if (value && FZuSkinForm) value->FreeNotification(FZuSkinForm);
    const bool designing = FZuSkinForm && FZuSkinForm->ComponentState().Contains(csDesigning);
    // At design time no replacement list is installed; otherwise it is installed once per settings
    // object, however often the menu changes.
    if (value && !designing && !FHooked) {
        FHooked = true;
        InstallPopupListEx();
    }
    // Without a menu no paint would rebuild the row: it goes now.
    if (!value) ClearItems(true);
    // Clears FDone, so the next CreateNCItems builds from the new menu.
    Reset();
}

void TZuSkinMainMenu::SetMenuSkin(TZuSkinMenu* value) {
    if (FMenuSkin == value) return;
    if (FMenuSkin && FZuSkinForm) FMenuSkin->RemoveFreeNotification(FZuSkinForm);
    FMenuSkin = value;
    if (value && FZuSkinForm) value->FreeNotification(FZuSkinForm);
    Reset();
}

void TZuSkinMainMenu::ComponentRemoved(TComponent* component) {
    // The menu is being freed: the records and their bar items go at once, and Refresh repaints
    // the title band without them.
    if (component == FMainMenu) {
        FMainMenu = nullptr;
        ClearItems(true);
        Refresh();
    }
    // Only the reference is dropped; the pop-up copies keep their owner-draw setting until the
    // next rebuild.
    if (component == FMenuSkin) FMenuSkin = nullptr;
}

void TZuSkinMainMenu::Refresh() {
    Reset();
    if (FZuSkinForm) FZuSkinForm->InvalidateNC();
}

std::unique_ptr<TMenuItem> TZuSkinMainMenu::CopyMenuItem(const TMenuItem* Source) {
    // The copy has no owner; whatever it is added to takes it over.
    auto item = std::make_unique<TMenuItem>(nullptr);
    item->SetCaption(Source->GetCaption());
    item->SetShortCut(Source->GetShortCut());
    item->SetChecked(Source->GetChecked());
    item->SetEnabled(Source->GetEnabled());
    // The handler is shared, so choosing the copy runs the original item's OnClick.
    item->OnClick = Source->OnClick;
    item->SetHelpContext(Source->GetHelpContext());
    // An empty name stays empty; any other name gets a Copy suffix, so FileOpen becomes
    // FileOpenCopy.
    if (!Source->GetName().empty()) item->SetName(Source->GetName() + u"Copy");
    item->SetImageIndex(Source->GetImageIndex());
    item->SetGroupIndex(Source->GetGroupIndex());
    item->SetAutoCheck(Source->GetAutoCheck());
    item->SetVisible(Source->GetVisible());
    item->SetRadioItem(Source->GetRadioItem());
    item->SetTag(Source->GetTag());
    if (FMenuSkin) FMenuSkin->DrawMenuItem(item.get());
    // Sub-items are copied depth first and released into the copy, which then owns its whole
    // subtree.
    for (int i = 0; i < Source->Count(); ++i)
        item->Add(CopyMenuItem(Source->Items(i)).release());
    return item;
}

void TZuSkinMainMenu::Build() {
    // Once the row is built, further calls do nothing until Reset clears FDone.
    if (FDone) return;
    FDone = true;
    // The old records and their bar items go first, so the list never mixes two builds.
    ClearItems(true);
    if (!FMainMenu) return;
    const TMenuItem* top = FMainMenu->Items();
    for (int i = 0; i < top->Count(); ++i) {
        const TMenuItem* source = top->Items(i);
        // Hidden top-level items get no record, so FList positions need not match the menu's item
        // indexes.
        if (!source->GetVisible()) continue;
        // Every record gets a pop-up, even an item with no sub-items; an empty pop-up makes the
        // bar item act as a plain button that runs OnClick.
        auto popup = std::make_unique<TPopupMenu>(nullptr);
        popup->SetAutoHotkeys(FMainMenu->GetAutoHotkeys());
        popup->SetAutoLineReduction(FMainMenu->GetAutoLineReduction());
        // With a skin the copies are owner drawn, so the skin's measure and draw handlers can take
        // over.
        if (FMenuSkin) popup->SetOwnerDraw(true);
        for (int j = 0; j < source->Count(); ++j)
            popup->Items()->Add(CopyMenuItem(source->Items(j)).release());
        auto data = std::make_unique<TZuMainMenuData>();
        data->Caption = source->GetCaption();
        data->PopupMenu = std::move(popup);
        data->Enabled = source->GetEnabled();
        data->OnClick = source->OnClick;
        FList.push_back(std::move(data));
    }
}

void TZuSkinMainMenu::ClearItems(bool RemoveItems) {
    // Both focus pointers name bar items that are about to be detached or removed.
    if (FLastFocusMenu || FNextFocusMenu) {
        FLastFocusMenu = nullptr;
        FNextFocusMenu = nullptr;
    }
    while (!FList.empty()) {
        std::unique_ptr<TZuMainMenuData> data = std::move(FList.back());
        FList.pop_back();
        // A menu whose loop is running is freed only once it has returned.
        if (FPopupDepth > 0)
            FRetired.push_back(std::move(data->PopupMenu));
        else
            data->PopupMenu.reset();
        if (TZuSkinNCMenuItem* item = data->NCMenuItem) {
            if (RemoveItems) {
                // Detaching first means the item's destructor no longer calls ItemDestroyed on
                // this object while the list is being emptied.
                item->DetachMenu();
                item->RemoveSelf();
            } else {
                // The form still owns the item; it must not reach this record.
                item->DetachMenu();
            }
        }
    }
}

void TZuSkinMainMenu::PopupClosed() {
    // Nested loops each raise the depth, and only the return of the outermost one frees the
    // retired copies. A call when the depth is already 0 changes nothing.
    if (FPopupDepth > 0 && --FPopupDepth == 0) FRetired.clear();
}

void TZuSkinMainMenu::ItemDestroyed(TZuSkinNCMenuItem* item) {
    // The record outlives its item, so the pointer is cleared to keep Accelerator and ClearItems
    // from touching the freed item.
    for (const auto& data : FList)
        if (data->NCMenuItem == item) data->NCMenuItem = nullptr;
    if (FLastFocusMenu == item) FLastFocusMenu = nullptr;
    if (FNextFocusMenu == item) FNextFocusMenu = nullptr;
}

void TZuSkinMainMenu::CreateNCItems() {
    // A row that is already built, or anything it needs being absent, means no work; after a Reset
    // this runs once, and Build sets FDone again.
    if (FDone || !FMainMenu || !FZuSkinForm || !FZuSkinForm->DestForm()) return;
    Build();
    int x = FPos.GetXValue();
    for (const auto& data : FList) {
        // The destination form owns each item, and the item's constructor links it into its
        // record.
        auto* item = new TZuSkinNCMenuItem(FZuSkinForm->DestForm(), data.get(), this);
        item->Pos().SetAlign(FPos.GetAlign());
        item->Pos().SetXValue(x);
        item->Pos().SetYValue(FPos.GetYValue());
        item->SetGroupIndex(kBarGroup);
        // Right-anchored rows still run left to right.
        const int step = item->Pos().GetWidth() + kItemGap;
        // Example with left alignment, x of 5 and widths 40 and 30: the items land at 5 and 53,
        // and a third would go at 91.
        x += FPos.GetAlign() == caLeft ? step : -step;
    }
}

bool TZuSkinMainMenu::Accelerator(char16_t ch) {
    if (!FMainMenu) return false;
    bool found = false;
    // A click opens a menu, whose loop may rebuild the row.
    std::vector<TZuSkinNCCtrlBase*> items;
    for (const auto& data : FList) {
        // A caption with no accelerator gives 0 and is skipped, as is a record that has lost its
        // bar item.
        const char16_t key = platform::win::AcceleratorOf(data->Caption);
        if (key && UpperAscii(key) == UpperAscii(ch) && data->NCMenuItem)
            items.push_back(data->NCMenuItem);
    }
    // The items are turned into identities first, and each one is looked up again just before its
    // click, so an item freed by an earlier click's loop is skipped.
    for (std::uint32_t identity : TZuSkinNCCtrlBase::Identities(items)) {
        auto* item = dynamic_cast<TZuSkinNCMenuItem*>(TZuSkinNCCtrlBase::FindByIdentity(identity));
        if (!item) continue;
        found = true;
        // A count of 1 sends LMouseDown into its opening branch, since (1 - 1) % 3 == 0.
        item->SetClickCount(1);
        item->Click();
    }
    // True if at least one matching item was still alive to click; several items with the same
    // accelerator are all clicked.
    return found;
}

// --- TZuSkinNCMenuItem ---------------------------------------------------------------

TZuSkinNCMenuItem::TZuSkinNCMenuItem(TComponent* AOwner, PZuMainMenuData MenuData,
                                     TZuSkinMainMenu* ZuSkinMainMenu)
    : TZuSkinNCButton(AOwner), FMenuData(MenuData), FZuSkinMainMenu(ZuSkinMainMenu) {
    SetEnabled(MenuData->Enabled);
    MenuData->NCMenuItem = this;
    // A 1 by 1 bitmap is enough to measure the caption in the bar's font. Example: a caption 30 by
    // 15 pixels gives an item 34 by 19.
    TBitmap32 measure;
    measure.SetSize(1, 1);
    measure.Font()->Assign(&ZuSkinMainMenu->Font());
    const SIZE extent = measure.TextExtent(MenuData->Caption);
    Pos().SetWidth(extent.cx + 4);
    Pos().SetHeight(extent.cy + 4);
    PollTimer().SetInterval(kItemPollInterval);
    FClickCount = 0;
}

TZuSkinNCMenuItem::~TZuSkinNCMenuItem() {
    // A detached item has no settings and skips the call; otherwise ItemDestroyed clears every
    // reference the settings hold to this item.
    Destroying();
    if (FZuSkinMainMenu) FZuSkinMainMenu->ItemDestroyed(this);
}

void TZuSkinNCMenuItem::DetachMenu() {
    // The record stays with its owner, and only the links are dropped; after this, LMouseDown and
    // Paint fall back to plain button behaviour.
    FMenuData = nullptr;
    FZuSkinMainMenu = nullptr;
}

void TZuSkinNCMenuItem::PollMouse() {
    if (Designing()) return;
    if (!GetHooked()) PostRegistration();
    POINT screen{0, 0};
    GetCursorPos(&screen);
    // Hover follows the real pointer. Over the form the item tracks the pointer's form position;
    // elsewhere, when CursorEnter() reports true, it tracks a point off the form, which ends its
    // hover.
    if (WindowFromPoint(screen) == FormHandle()) {
        TrackPoint(PointerInForm());
    } else if (CursorEnter()) {
        TrackPoint(POINT{-1, -1} /* nowhere on the form */);
    }
}

void TZuSkinNCMenuItem::DoMouseEnter() {
    TZuSkinNCButton::DoMouseEnter();
    // Hidden, disabled and detached items get only the base hover behaviour.
    if (!Usable() || !FZuSkinMainMenu) return;
    TZuSkinNCMenuItem* open = FZuSkinMainMenu->GetFocusMenu();
    // Nothing more happens when no menu is open or when the open menu is this item's own.
    if (!open || open == this) return;
    // A menu of another item is open: close it, and open this one once its
    // loop has returned (message 52057, then timer 3334).
    FClickCount = 0;
    open->SetDown(false);
    if (GetY() + Pos().GetHeight() - 2 > 5) {
        FZuSkinMainMenu->SetNextFocusMenu(this);
        // WM_CANCELMODE sent to the pop-up list's window ends the running menu loop; the loop's
        // end then opens the item stored as next focus.
        SendMessageW(PopupList()->Window(), WM_CANCELMODE, 0, 0);
    }
}

void TZuSkinNCMenuItem::DoMouseLeave() {
    // Leaving resets the count, so a press after coming back starts again from 0.
    if (Usable()) FClickCount = 0;
    TZuSkinNCButton::DoMouseLeave();
}

void TZuSkinNCMenuItem::LMouseDown() {
    // A detached item behaves as a plain button.
    if (!FMenuData || !FZuSkinMainMenu) {
        TZuSkinNCButton::LMouseDown();
        return;
    }
    TPopupMenu* popup = FMenuData->PopupMenu.get();
    if (popup && popup->Items()->Count() > 0) {
        if (!Usable()) return;
        // Counts 1, 4, 7, ... open the menu (see Click and LMouseUp).
        if ((FClickCount - 1) % 3 == 0) {
            FZuSkinMainMenu->SetNextFocusMenu(nullptr);
            FZuSkinMainMenu->SetFocusMenu(this);
            SetDown(true);
            TZuSkinNCButton::LMouseDown();
            RECT window{};
            GetWindowRect(FormHandle(), &window);
            // The identity and the settings pointer are taken before the loop, because the loop
            // may free this item and its members could no longer be read.
            const std::uint32_t identity = Identity();
            TZuSkinMainMenu* settings = FZuSkinMainMenu;
            settings->PopupOpening();
            // Popup takes screen coordinates just below the item. With the window at (100, 50) and
            // the item at (60, 5), 19 high, no skin gives (160, 75); a skin moves x left by its
            // border offset and puts y one pixel higher.
            if (TZuSkinMenu* skin = FZuSkinMainMenu->GetMenuSkin())
                popup->Popup(window.left + GetX() - skin->GetBorderOffset(),
                             window.top + GetY() + Pos().GetHeight());
            else
                popup->Popup(window.left + GetX(), window.top + GetY() + Pos().GetHeight() + 1);
            // The settings live as long as the skinned form; this item may
            // have been freed by what the loop dispatched.
            settings->PopupClosed();
            // Only an item that survived the loop counts the press.
            if (FindByIdentity(identity) == this) ++FClickCount;
            return;
        }
        ++FClickCount;
        return;
    }
    TZuSkinNCButton::LMouseDown();
    if (Usable() && FMenuData->OnClick) {
        // Here counts 1, 3 and 5 run the handler, and the presses in between only count.
        if ((FClickCount - 1) % 2 == 0) {
            FZuSkinMainMenu->SetNextFocusMenu(nullptr);
            FZuSkinMainMenu->SetFocusMenu(this);
            SetDown(true);
            ++FClickCount;
            const std::uint32_t identity = Identity();
            TZuSkinMainMenu* settings = FZuSkinMainMenu;
            // The handler may free this item, which is why its identity is checked before the item
            // is touched again.
            FMenuData->OnClick(this);
            // No menu loop follows whose end would let the item up again:
            // it comes up now, as if its menu had closed.
            if (FindByIdentity(identity) != this) return;
            SetDown(false);
            // The focus is cleared only if the handler did not hand it to another item.
            if (settings->GetFocusMenu() == this) settings->SetFocusMenu(nullptr);
            return;
        }
        ++FClickCount;
    }
}

void TZuSkinNCMenuItem::LMouseUp() {
    TZuSkinNCButton::LMouseUp();
}

void TZuSkinNCMenuItem::Click() {
    if (!Usable()) return;
    const std::uint32_t identity = Identity();
    LMouseDown();
    // Opening the menu ran a loop that may have freed this item.
    if (FindByIdentity(identity) != this) return;
    TZuSkinNCButton::Click();
}

void TZuSkinNCMenuItem::Paint(TBitmap32& Canvas) {
    TZuSkinNCCtrlBase::Paint(Canvas);
    // Items without a pop-up, and detached items, show only what the base paints.
    if (!FMenuData || !FZuSkinMainMenu || !FMenuData->PopupMenu) return;
    // The tint covers the item plus 2 pixels above and below it.
    TRect r{GetX(), GetY() - 2, GetX() + Pos().GetWidth(), GetY() + Pos().GetHeight() + 2};
    // Hot and pressed states are blended in at alpha 128 of 255 over what is beneath.
    if (GetEnabled() && State() == bsHot)
        Canvas.FillRectTS(r, SetColorAlpha(WinColorToColor32(FZuSkinMainMenu->GetHotColor()), 128));
    else if (GetEnabled() && State() == bsPressed)
        Canvas.FillRectTS(r,
                          SetColorAlpha(WinColorToColor32(FZuSkinMainMenu->GetPressColor()), 128));
    Canvas.Font()->Assign(&FZuSkinMainMenu->Font());
    if (!GetEnabled()) Canvas.Font()->SetColor(kDisabledCaption);
    // The caption is drawn one pixel above the centre of the tinted rectangle.
    r.top -= 1;
    r.bottom -= 1;
    Canvas.Textout(r, DT_CENTER | DT_VCENTER | DT_SINGLELINE, FMenuData->Caption);
}
