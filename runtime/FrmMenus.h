// Menus of the window framework: TMenuItem (a tree of items with captions,
// check marks, radio groups, shortcuts and owner-draw events), TMainMenu (the
// menu of a form, whose shortcuts work without opening it) and TPopupMenu
// (shown at a point of the screen by the window system's modal menu loop;
// Popup returns when it has closed and a chosen item's OnClick follows from
// the message queue).
#pragma once

#include "FrmGraphics.h"
#include "FrmShortCut.h"
#include "RtlComponent.h"

#include <functional>
#include <vector>

// The state of an owner-drawn item as it is drawn.
enum TOwnerDrawStateItem : unsigned {
    odSelected = 1,
    odGrayed = 2,
    odDisabled = 4,
    odChecked = 8,
    odFocused = 16,
    odDefault = 32,
    odHotLight = 64,
    odInactive = 128,
    odNoAccel = 256,
};
using TOwnerDrawState = unsigned;

using TMenuMeasureItemEvent =
    std::function<void(TPersistent* sender, TCanvas& canvas, int& width, int& height)>;
using TAdvancedMenuDrawItemEvent = std::function<void(TPersistent* sender, TCanvas& canvas,
                                                      const RECT& rect, TOwnerDrawState state)>;

enum TMenuAutoFlag { maAutomatic, maManual, maParent };

// The caption of a separator line.
inline constexpr const char16_t* cLineCaption = u"-";

class TMenu;

class TMenuItem : public TComponent {
public:
    explicit TMenuItem(TComponent* owner);
    // Frees the sub-items and leaves the parent item.
    ~TMenuItem() override;
    String ClassName() const override { return u"TMenuItem"; }

    // --- properties -----------------------------------------------------------
    const String& GetCaption() const { return FCaption; }
    void SetCaption(StringView caption) { FCaption = String(caption); }
    bool GetChecked() const { return FChecked; }
    // Checking a radio item unchecks the radio items of its group beside it.
    void SetChecked(bool checked);
    bool GetRadioItem() const { return FRadioItem; }
    void SetRadioItem(bool radio);
    std::uint8_t GetGroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(std::uint8_t index);
    bool GetAutoCheck() const { return FAutoCheck; }
    void SetAutoCheck(bool autoCheck) { FAutoCheck = autoCheck; }
    bool GetEnabled() const { return FEnabled; }
    void SetEnabled(bool enabled) { FEnabled = enabled; }
    bool GetVisible() const { return FVisible; }
    void SetVisible(bool visible) { FVisible = visible; }
    bool GetDefault() const { return FDefault; }
    void SetDefault(bool value) { FDefault = value; }
    TShortCut GetShortCut() const { return FShortCut; }
    void SetShortCut(TShortCut shortCut) { FShortCut = shortCut; }
    const String& GetHint() const { return FHint; }
    void SetHint(StringView hint) { FHint = String(hint); }
    int GetImageIndex() const { return FImageIndex; }
    void SetImageIndex(int index) { FImageIndex = index; }
    int GetHelpContext() const { return FHelpContext; }
    void SetHelpContext(int context) { FHelpContext = context; }
    // A separator line ("-").
    bool IsLine() const { return FCaption == cLineCaption; }

    // --- the tree ---------------------------------------------------------------
    int Count() const { return static_cast<int>(FItems.size()); }
    TMenuItem* Items(int index) const;
    void Add(TMenuItem* item);
    void Insert(int index, TMenuItem* item);
    // Takes the item out of this one without freeing it.
    void Remove(TMenuItem* item);
    // Frees the item at `index`.
    void Delete(int index);
    void Clear();
    int IndexOf(const TMenuItem* item) const;
    TMenuItem* Parent() const { return FParent; }
    int MenuIndex() const { return FParent ? FParent->IndexOf(this) : -1; }
    // The menu this item belongs to (through its parents), or null.
    TMenu* GetParentMenu() const;
    // The parent item, or for a top-level item its menu.
    TComponent* GetParentComponent() const;
    // The identifier the window system reports when the item is chosen.
    UINT Command() const { return FCommand; }
    // The visible item whose caption (without "&") is `caption`, or null.
    TMenuItem* Find(StringView caption) const;

    // --- actions ------------------------------------------------------------------
    // Runs the item: AutoCheck first, then OnClick.
    virtual void Click();
    void MeasureItem(TCanvas& canvas, int& width, int& height);
    void AdvancedDrawItem(TCanvas& canvas, const RECT& rect, TOwnerDrawState state);
    // Measured and drawn by its owner-draw events rather than the window system.
    bool IsOwnerDrawn() const { return OnMeasureItem || OnAdvancedDrawItem; }

    TNotifyEvent OnClick;
    TMenuMeasureItemEvent OnMeasureItem;
    TAdvancedMenuDrawItemEvent OnAdvancedDrawItem;

private:
    friend class TMenu;
    void UncheckRadioSiblings();
    std::vector<TMenuItem*> FItems;
    TMenuItem* FParent = nullptr;
    TMenu* FMenu = nullptr; // set on a menu's root item only
    String FCaption;
    String FHint;
    bool FChecked = false;
    bool FRadioItem = false;
    bool FAutoCheck = false;
    bool FEnabled = true;
    bool FVisible = true;
    bool FDefault = false;
    std::uint8_t FGroupIndex = 0;
    TShortCut FShortCut = scNone;
    int FImageIndex = -1;
    int FHelpContext = 0;
    UINT FCommand = 0;
};

class TMenu : public TComponent {
public:
    explicit TMenu(TComponent* owner);
    ~TMenu() override;
    String ClassName() const override { return u"TMenu"; }

    // The invisible root whose sub-items are the menu's items.
    TMenuItem* Items() const { return FItems; }
    bool GetOwnerDraw() const { return FOwnerDraw; }
    void SetOwnerDraw(bool ownerDraw) { FOwnerDraw = ownerDraw; }
    TMenuAutoFlag GetAutoHotkeys() const { return FAutoHotkeys; }
    void SetAutoHotkeys(TMenuAutoFlag value) { FAutoHotkeys = value; }
    TMenuAutoFlag GetAutoLineReduction() const { return FAutoLineReduction; }
    void SetAutoLineReduction(TMenuAutoFlag value) { FAutoLineReduction = value; }
    bool IsRightToLeft() const { return false; }

    // The item with this command identifier, or null.
    TMenuItem* FindItem(UINT command) const;
    // Runs the item of a command; false when it is not in this menu.
    bool DispatchCommand(UINT command);
    // Runs the enabled, visible item whose shortcut the key message is
    // (every parent enabled and visible too); false when there is none.
    bool IsShortCut(const TMessage& keyMessage);

    // A pop-up menu handle of the visible items (sub-menus included); the
    // caller destroys it.
    HMENU CreateMenuHandle() const;

private:
    TMenuItem* FItems;
    bool FOwnerDraw = false;
    TMenuAutoFlag FAutoHotkeys = maAutomatic;
    TMenuAutoFlag FAutoLineReduction = maAutomatic;
};

class TMainMenu : public TMenu {
public:
    explicit TMainMenu(TComponent* owner) : TMenu(owner) {}
    String ClassName() const override { return u"TMainMenu"; }
};

class TPopupMenu : public TMenu {
public:
    explicit TPopupMenu(TComponent* owner);
    ~TPopupMenu() override;
    String ClassName() const override { return u"TPopupMenu"; }
    // Shows the menu with its top-left corner at the screen point and returns
    // when it has closed.
    virtual void Popup(int X, int Y);
    TNotifyEvent OnPopup;
};
