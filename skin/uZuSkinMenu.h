// TZuSkinMenu: draws the owner-drawn pop-up menu items of its owner from the
// skin's pictures. Each menu window gets one picture, filled item by item
// (a nine-cell background, a highlight, arrow and check frames, the text)
// and shown as the window's layered content with per-pixel alpha.
//
// Two choices beyond the plain recipe, both so that what the screen shows is
// never behind what was drawn: the item text colour is made opaque through
// WinColorToColor32 (a framework colour has no alpha byte, so it would draw
// invisible text), and once a window has been shown, every redrawn item is
// pushed, so an item that loses its highlight does not keep it on screen
// until some other item is selected.
#pragma once

#include "FrmMenus.h"
#include "GR32_zu.h"
#include "uZuSkinIntf.h"

#include <memory>
#include <vector>

struct TMenuWndRec {
    HWND Handle = nullptr;
    std::unique_ptr<TBitmap32> hBit;    // the window picture
    std::unique_ptr<TBitmap32> BgBmp32; // the window's background
    bool Shown = false;                 // pushed to the window at least once
};

class TMenuWnds {
public:
    // Keeps `picture` and a copy of `background` for the window.
    void Add(HWND handle, std::unique_ptr<TBitmap32> picture, const TBitmap32& background);
    // Drops the records of windows no longer visible, then finds the window's.
    TMenuWndRec* Find(HWND handle);
    TBitmap32* GetHBITMAP(HWND handle);
    TBitmap32* GetBgPng(HWND handle);
    void Clear() { FList.clear(); }
    int Count() const { return static_cast<int>(FList.size()); }

private:
    std::vector<TMenuWndRec> FList;
};

class TZuSkinMenu : public TComponent {
public:
    explicit TZuSkinMenu(TComponent* owner);
    ~TZuSkinMenu() override;
    String ClassName() const override { return u"TZuSkinMenu"; }
    void Loaded() override;

    // Attaches one item: its measuring and drawing become this component's.
    void DrawMenuItem(TMenuItem* Item) { AttachItem(Item); }
    void AttachItem(TMenuItem* Item);
    void DetachItem(TMenuItem* Item);
    bool IsAttached(const TMenuItem* Item) const;

    void SkinMeasureItem(TPersistent* Sender, TCanvas& ACanvas, int& Width, int& Height);
    void SkinDrawItem(TPersistent* Sender, TCanvas& ACanvas, const RECT& ARect,
                      TOwnerDrawState State);

    const TZuResID& GetMenu_bk() const { return Fmenu_bk; }
    void SetMenu_bk(StringView value) { Fmenu_bk = String(value); }
    const TZuResID& GetMenu_hilight() const { return Fmenu_hilight; }
    void SetMenu_hilight(StringView value) { Fmenu_hilight = String(value); }
    const TZuResID& GetMenu_Check() const { return FMenu_Check; }
    void SetMenu_Check(StringView value) { FMenu_Check = String(value); }
    const TZuResID& GetMenu_Radio() const { return FMenu_Radio; }
    void SetMenu_Radio(StringView value) { FMenu_Radio = String(value); }
    const TZuResID& GetMenu_SubArrow() const { return FMenu_SubArrow; }
    void SetMenu_SubArrow(StringView value) { FMenu_SubArrow = String(value); }
    int GetBorderOffset() const { return FBorderOffset; }
    void SetBorderOffset(int value) { FBorderOffset = value; }
    int GetGlyphBarWidth() const { return FGlyphBarWidth; }
    void SetGlyphBarWidth(int value) { FGlyphBarWidth = value; }
    TColor GetLineColor() const { return FLineColor; }
    void SetLineColor(TColor value) { FLineColor = value; }
    int GetBorderWidth() const { return FBorderWidth; }
    void SetBorderWidth(int value) { FBorderWidth = value; }
    TFont& Font() { return FFont; }
    TFont& HotFont() { return FHotFont; }
    // The menu window drawn into last.
    HWND MenuWindowHandle() const { return FMenuWindowHandle; }
    TMenuWnds& MenuWnds() { return FMenuWnds; }

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    void AttachOwnersItems();
    bool OwnerStillHolds(const TMenuItem* Item) const;
    void DrawItemContent(TBitmap32& Picture, TMenuItem& Item, const TRect& C,
                         TOwnerDrawState State);

    std::vector<TMenuItem*> FMenuItemList;
    std::vector<TMenuItem*> FForeignItems; // attached items of other owners
    TComponent* FOwner;
    TMenuWnds FMenuWnds;
    TZuResID Fmenu_bk = u"ZuSkinMenu_bk";
    TZuResID Fmenu_hilight = u"ZuSkinMenu_hilight";
    HWND FMenuWindowHandle = nullptr;
    int FBorderOffset = 6;
    TFont FFont;
    int FGlyphBarWidth = 31;
    TColor FLineColor = 13551034;
    TZuResID FMenu_Check = u"ZuSkinMenu_icon_check";
    TZuResID FMenu_Radio = u"ZuSkinMenu_icon_radio";
    TZuResID FMenu_SubArrow = u"ZuSkinMenu_sub_arrow";
    int FBorderWidth = 0;
    TFont FHotFont;
};
