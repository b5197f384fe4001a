// The skinned main-menu bar. TZuSkinMainMenu, the settings object every
// skinned form owns, turns a framework main menu into a row of non-client
// menu items (TZuSkinNCMenuItem) in the title band. Each item opens a pop-up
// copy of its sub-menu (drawn by MenuSkin when one is set) and the row
// behaves as a menu bar: moving along it while a menu is open closes that
// menu and opens the next one once the first loop has returned.
//
// TPopupListEx stands in for the framework's pop-up list while a bar is in
// use, to tell the active form when a pop-up menu has closed (52057).
#pragma once

#include "FrmMenus.h"
#include "FrmPopupList.h"
#include "uZuPngPictures.h"
#include "uZuSkinNCButton.h"

#include <memory>
#include <vector>

class TZuSkinForm;
class TZuSkinMenu;
class TZuSkinMainMenu;
class TZuSkinNCMenuItem;

// One top-level item of the attached main menu.
struct TZuMainMenuData {
    String Caption;
    std::unique_ptr<TPopupMenu> PopupMenu; // the copy of the item's sub-menu
    TZuSkinNCMenuItem* NCMenuItem = nullptr;
    bool Enabled = true;
    TNotifyEvent OnClick;
};
using PZuMainMenuData = TZuMainMenuData*;

class TZuSkinMainMenu : public TPersistent {
public:
    explicit TZuSkinMainMenu(TZuSkinForm* ZuSkinForm);
    ~TZuSkinMainMenu() override;
    String ClassName() const override { return u"TZuSkinMainMenu"; }

    // --- settings -----------------------------------------------------------------
    TMainMenu* GetMainMenu() const { return FMainMenu; }
    // Attaching a menu (outside the designer) puts TPopupListEx in place.
    void SetMainMenu(TMainMenu* value);
    TZuSkinMenu* GetMenuSkin() const { return FMenuSkin; }
    void SetMenuSkin(TZuSkinMenu* value);
    TFont& Font() { return FFont; }
    TNCCtrlPos& Pos() { return FPos; }
    // Stored with the settings; the bar draws no picture.
    TPngPictures& Pictures() { return FPictures; }
    TColor GetHotColor() const { return FHotColor; }
    void SetHotColor(TColor value) { FHotColor = value; }
    TColor GetPressColor() const { return FPressColor; }
    void SetPressColor(TColor value) { FPressColor = value; }

    // --- state ----------------------------------------------------------------------
    const std::vector<std::unique_ptr<TZuMainMenuData>>& MenuList() const { return FList; }
    bool Done() const { return FDone; }
    // The item whose menu is open, and the item to open once it has closed.
    TZuSkinNCMenuItem* GetFocusMenu() const { return FLastFocusMenu; }
    void SetFocusMenu(TZuSkinNCMenuItem* value) { FLastFocusMenu = value; }
    TZuSkinNCMenuItem* GetNextFocusMenu() const { return FNextFocusMenu; }
    void SetNextFocusMenu(TZuSkinNCMenuItem* value) { FNextFocusMenu = value; }
    TZuSkinForm* ZuSkinForm() const { return FZuSkinForm; }

    // --- operations -----------------------------------------------------------------
    // Makes the records and pop-up copies from the main menu (once until Reset).
    void Build();
    void Reset() { FDone = false; }
    // The next non-client paint rebuilds the row.
    void Refresh();
    // Frees the records and their pop-up copies, last first; with
    // RemoveItems their bar items leave the form too.
    void ClearItems(bool RemoveItems);
    // A copy of Source and its sub-items for a pop-up copy.
    std::unique_ptr<TMenuItem> CopyMenuItem(const TMenuItem* Source);
    // Builds when needed and creates one bar item per record, laid out from
    // Pos 8 pixels apart (the skinned form calls it before painting).
    void CreateNCItems();
    // A component is going away: references to it are cleared.
    void ComponentRemoved(TComponent* component);
    // A bar item is going away.
    void ItemDestroyed(TZuSkinNCMenuItem* item);
    // A bar item's pop-up menu loop starts and has returned: copies freed
    // meanwhile wait until then.
    void PopupOpening() { ++FPopupDepth; }
    void PopupClosed();
    // Clicks the item of the record whose caption has `ch` as accelerator;
    // false when none has.
    bool Accelerator(char16_t ch);

private:
    TMainMenu* FMainMenu = nullptr;
    std::vector<std::unique_ptr<TZuMainMenuData>> FList;
    TFont FFont;
    TNCCtrlPos FPos;
    TPngPictures FPictures;
    TZuSkinMenu* FMenuSkin = nullptr;
    bool FDone = false;
    TColor FHotColor = 11463932;
    TColor FPressColor = 8184058;
    TZuSkinNCMenuItem* FLastFocusMenu = nullptr;
    TZuSkinNCMenuItem* FNextFocusMenu = nullptr;
    bool FHooked = false;
    TZuSkinForm* FZuSkinForm;
    int FPopupDepth = 0;
    std::vector<std::unique_ptr<TPopupMenu>> FRetired;
};

class TZuSkinNCMenuItem : public TZuSkinNCButton {
public:
    TZuSkinNCMenuItem(TComponent* AOwner, PZuMainMenuData MenuData,
                      TZuSkinMainMenu* ZuSkinMainMenu);
    ~TZuSkinNCMenuItem() override;
    String ClassName() const override { return u"TZuSkinNCMenuItem"; }

    PZuMainMenuData MenuData() const { return FMenuData; }
    TZuSkinMainMenu* ZuSkinMainMenu() const { return FZuSkinMainMenu; }
    int ClickCount() const { return FClickCount; }
    void SetClickCount(int value) { FClickCount = value; }
    // The settings object is going away: the item becomes inert.
    void DetachMenu();

    void NCMouseMove(POINT) override {}
    void PollMouse() override;
    void DoMouseEnter() override;
    void DoMouseLeave() override;
    void LMouseDown() override;
    void LMouseUp() override;
    void Paint(TBitmap32& Canvas) override;
    void Click() override;

private:
    bool Usable() const { return GetVisible() && GetEnabled(); }
    PZuMainMenuData FMenuData;
    TZuSkinMainMenu* FZuSkinMainMenu;
    int FClickCount = 0;
};

// The pop-up list that reports the menu loop to the active form: a closed
// menu as 52057, the loop's start and end as 52058 and 52059.
class TPopupListEx : public TPopupList {
public:
    void WndProc(TMessage& message) override;
};

// Counted: the first installation puts a TPopupListEx in place of the
// framework's list (taking over the menus it holds), the last removal puts
// the framework's back.
void InstallPopupListEx();
void UninstallPopupListEx();
bool PopupListExInstalled();
