/*
 * Owner-draws framework pop-up menus with skin pictures and shows each open menu window as a
 * layered picture. TZuSkinMenu hooks measure and draw handlers onto the menu items its owner
 * holds, and onto others passed to AttachItem, and follows them through free notifications so the
 * handlers can be removed again. SkinMeasureItem sizes each pop-up item. SkinDrawItem paints it
 * into a bitmap kept per menu window in TMenuWnds, on top of a stretched background, and pushes
 * that bitmap to the screen once the last visible item is drawn, or at once for a selected item or
 * a menu already shown. Each Find or GetHBITMAP drops records of windows no longer visible, so a
 * reopened menu starts from a fresh picture.
 */
#include "uZuSkinMenu.h"

#include "uZuLayeredPicture.h"
#include "uZuMenuHook.h"
#include "uZuPngPictures.h"
#include "uZuSkinFill.h"
#include "uZuSkinResManager.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr TColor kDisabledTextColor = 13551034;
constexpr UINT kTextFlags = DT_LEFT | DT_VCENTER | DT_SINGLELINE; // 36

// False for a hidden or parentless item; otherwise true when no earlier sibling is visible.
bool IsFirstVisible(const TMenuItem& item) {
    const TMenuItem* parent = item.Parent();
    if (!item.GetVisible() || !parent) return false;
    for (int i = 0; i < item.MenuIndex(); ++i)
        if (parent->Items(i)->GetVisible()) return false;
    return true;
}

// The mirror of IsFirstVisible, checking the siblings after the item.
bool IsLastVisible(const TMenuItem& item) {
    const TMenuItem* parent = item.Parent();
    if (!item.GetVisible() || !parent) return false;
    for (int i = item.MenuIndex() + 1; i < parent->Count(); ++i)
        if (parent->Items(i)->GetVisible()) return false;
    return true;
}

// Top-level items of a main menu sit in the bar, and both handlers leave them to default measuring
// and drawing.
bool InMenuBar(const TMenuItem& item) {
    return dynamic_cast<TMainMenu*>(item.GetParentComponent()) != nullptr;
}

TZuSkinImage* SkinPicture(StringView name) {
    return SkinResManager()->GetImageByName(name);
}

// One of the three frames (normal, hot, disabled) of a strip, cut anew.
std::unique_ptr<TZuSkinImage> FrameOf(StringView name, int index) {
    // A new strip is loaded on each call, and the returned frame belongs to the caller.
    TPngPictures strip;
    strip.SetCount(3);
    strip.SetImage(name);
    return strip.GetFrameImage(index);
}

} // namespace

// --- TMenuWnds -----------------------------------------------------------------

void TMenuWnds::Add(HWND handle, std::unique_ptr<TBitmap32> picture, const TBitmap32& background) {
    TMenuWndRec rec;
    rec.Handle = handle;
    rec.hBit = std::move(picture);
    rec.BgBmp32 = std::make_unique<TBitmap32>();
    // The background is copied, so the caller's bitmap may go once this returns.
    rec.BgBmp32->Assign(&background);
    FList.push_back(std::move(rec));
}

TMenuWndRec* TMenuWnds::Find(HWND handle) {
    // Every lookup first drops records of windows that are no longer visible, so a menu that
    // closes and reopens gets a new picture and its Shown flag starts false again.
    FList.erase(std::remove_if(FList.begin(), FList.end(),
                               [](const TMenuWndRec& rec) { return !IsWindowVisible(rec.Handle); }),
                FList.end());
    for (TMenuWndRec& rec : FList)
        if (rec.Handle == handle) return &rec;
    return nullptr;
}

TBitmap32* TMenuWnds::GetHBITMAP(HWND handle) {
    TMenuWndRec* rec = Find(handle);
    return rec ? rec->hBit.get() : nullptr;
}

// Unlike Find, this does not prune records of hidden windows.
TBitmap32* TMenuWnds::GetBgPng(HWND handle) {
    for (TMenuWndRec& rec : FList)
        if (rec.Handle == handle) return rec.BgBmp32.get();
    return nullptr;
}

// --- TZuSkinMenu ---------------------------------------------------------------

TZuSkinMenu::TZuSkinMenu(TComponent* owner) : TComponent(owner), FOwner(owner) {
    FFont.SetSize(9);
    FHotFont.SetColor(0xFFFFFF);
    FHotFont.SetSize(9);
    // The platform's own menu effects would fight the layered pictures.
    SystemParametersInfoW(SPI_SETMENUFADE, 0, nullptr, 0);
    SystemParametersInfoW(SPI_SETMENUANIMATION, 0, nullptr, 0);
    // Items the owner already holds get the handlers now; items streamed in later are caught by
    // Loaded and Notification.
    AttachOwnersItems();
}

TZuSkinMenu::~TZuSkinMenu() {
    // While the owner frees its components, those freed before this one
    // leave its list without a notice to their siblings: only items the
    // owner still holds (or that are another's, which tell on their end) are
    // still there to detach.
    for (TMenuItem* item : std::vector<TMenuItem*>(FMenuItemList))
        if (!FOwner || !FOwner->ComponentState().Contains(csDestroying) || OwnerStillHolds(item))
            DetachItem(item);
}

bool TZuSkinMenu::OwnerStillHolds(const TMenuItem* Item) const {
    const auto* component = static_cast<const TComponent*>(Item);
    if (component == nullptr) return false;
    // A linear scan over the owner's components; the comparison uses addresses only and reads
    // nothing from the item.
    for (int i = 0; i < FOwner->ComponentCount(); ++i)
        if (FOwner->Components(i) == component) return true;
    // Another's item tells this component when it is freed, so it is alive.
    return std::find(FForeignItems.begin(), FForeignItems.end(), Item) != FForeignItems.end();
}

void TZuSkinMenu::Loaded() {
    TComponent::Loaded();
    AttachOwnersItems();
}

void TZuSkinMenu::AttachOwnersItems() {
    if (!FOwner) return;
    for (int i = 0; i < FOwner->ComponentCount(); ++i)
        if (auto* item = dynamic_cast<TMenuItem*>(FOwner->Components(i))) AttachItem(item);
}

bool TZuSkinMenu::IsAttached(const TMenuItem* Item) const {
    return std::find(FMenuItemList.begin(), FMenuItemList.end(), Item) != FMenuItemList.end();
}

void TZuSkinMenu::AttachItem(TMenuItem* Item) {
    // Items that already have an advanced draw handler are left alone, which also keeps an item
    // from being attached twice.
    if (!Item || Item->OnAdvancedDrawItem) return;
    // The handlers capture this object, so they must be removed before it is freed; DetachItem and
    // the destructor do that.
    Item->OnAdvancedDrawItem = [this](TPersistent* sender, TCanvas& canvas, const RECT& rect,
                                      TOwnerDrawState state) {
        SkinDrawItem(sender, canvas, rect, state);
    };
    Item->OnMeasureItem = [this](TPersistent* sender, TCanvas& canvas, int& width, int& height) {
        SkinMeasureItem(sender, canvas, width, height);
    };
    Item->FreeNotification(this);
    FMenuItemList.push_back(Item);
    // Items with another owner are kept apart, so OwnerStillHolds can vouch for them during the
    // owner's destruction.
    if (Item->Owner() != FOwner) FForeignItems.push_back(Item);
}

void TZuSkinMenu::DetachItem(TMenuItem* Item) {
    const auto it = std::find(FMenuItemList.begin(), FMenuItemList.end(), Item);
    // An item that was never attached, or is already detached, is left untouched.
    if (it == FMenuItemList.end()) return;
    Item->OnAdvancedDrawItem = nullptr;
    Item->OnMeasureItem = nullptr;
    FMenuItemList.erase(it);
    std::erase(FForeignItems, Item);
    Item->RemoveFreeNotification(this);
}

void TZuSkinMenu::Notification(TComponent* AComponent, TOperation Operation) {
    if (Operation == opRemove) {
        // The item is being freed (only its base part may be left): forget it.
        const auto same = [AComponent](TMenuItem* item) {
            // Only the address is compared, so nothing of the half-freed item is read.
            return static_cast<TComponent*>(item) == AComponent;
        };
        std::erase_if(FMenuItemList, same);
        std::erase_if(FForeignItems, same);
    } else if (auto* item = dynamic_cast<TMenuItem*>(AComponent);
               item && FOwner && item->Owner() == FOwner) {
        // Other notifications attach a menu item only if it shares this component's owner.
        AttachItem(item);
    }
    TComponent::Notification(AComponent, Operation);
}

void TZuSkinMenu::SkinMeasureItem(TPersistent* Sender, TCanvas& ACanvas, int& Width, int& Height) {
    auto* item = dynamic_cast<TMenuItem*>(Sender);
    if (!item || item->ComponentState().Contains(csDestroying)) return;
    SetMenuPaintedByPlatform(false);
    // Separators are 3 pixels tall and keep their width.
    if (item->IsLine()) {
        Height = 3;
        return;
    }
    // Bar items keep the size the platform gives them.
    if (InMenuBar(*item)) return;
    ACanvas.Font().SetSize(9);
    String text = item->GetCaption();
    if (item->GetShortCut() != scNone) text += ShortCutToText(item->GetShortCut());
    // Caption and shortcut text are measured together at size 9, plus 45 pixels for the glyph bar
    // and margins.
    Width = ACanvas.TextWidth(text) + 45;
    TZuSkinImage* hilight = SkinPicture(Fmenu_hilight);
    // Without a highlight picture, the height stays as the platform set it.
    if (!hilight) return;
    // Example with a highlight 22 high and a border offset of 6: a middle item is 25, the first or
    // last visible item 28, and an only child 31.
    Height = hilight->Height() + FBorderOffset / 2;
    if (item->Parent() && item->Parent()->Count() == 1)
        Height += FBorderOffset;
    else if (IsFirstVisible(*item) || IsLastVisible(*item))
        Height += FBorderOffset / 2;
}

void TZuSkinMenu::SkinDrawItem(TPersistent* Sender, TCanvas& ACanvas, const RECT& ARect,
                               TOwnerDrawState State) {
    // Whatever happens below, the platform may paint menus again afterwards.
    struct FlagBack {
        ~FlagBack() { SetMenuPaintedByPlatform(true); }
    } flagBack;
    auto* item = dynamic_cast<TMenuItem*>(Sender);
    // The menu window is found from the DC the platform draws into.
    HWND window = WindowFromDC(ACanvas.GetHandle());
    FMenuWindowHandle = window;
    if (!item || !IsWindow(window) || InMenuBar(*item)) return;
    RECT S{};
    GetWindowRect(window, &S);
    const LONG exStyle = GetWindowLongW(window, GWL_EXSTYLE);
    // The window is made layered once, so its content can come from ShowLayeredPicture.
    if (!(exStyle & WS_EX_LAYERED))
        SetWindowLongW(window, GWL_EXSTYLE, exStyle | static_cast<LONG>(WS_EX_LAYERED));

    // Item rectangles shift by half the border offset so they sit inside the picture's border; C
    // then loses that half again at the top of the first visible item and the bottom of the last.
    const int b = FBorderOffset / 2;
    TRect R = ARect;
    OffsetRect(&R, b, b);
    TRect C = R;
    const bool last = IsLastVisible(*item);
    if (IsFirstVisible(*item)) C.top += b;
    if (last) C.bottom -= b;

    TBitmap32* picture = FMenuWnds.GetHBITMAP(window);
    // The first item drawn in a window creates its picture at the window's full size, plus a
    // background smaller by the border width on each side, filled by stretching the menu
    // background picture.
    if (!picture) {
        auto fresh = std::make_unique<TBitmap32>();
        fresh->SetSize(S.right - S.left, S.bottom - S.top);
        TBitmap32 background;
        background.SetSize(S.right - S.left - 2 * FBorderWidth,
                           S.bottom - S.top - 2 * FBorderWidth);
        if (TZuSkinImage* bk = SkinPicture(Fmenu_bk)) NineCellStretch(bk, &background, true);
        FMenuWnds.Add(window, std::move(fresh), background);
        picture = FMenuWnds.GetHBITMAP(window);
    }
    TMenuWndRec* rec = FMenuWnds.Find(window);
    if (!picture || !rec) return;
    // Copying the background over the item's rectangle wipes what was drawn there before, so a
    // redraw on hover starts clean.
    rec->BgBmp32->DrawTo(picture, R, R);
    DrawItemContent(*picture, *item, C, State);
    // On the first paint the picture appears only once the last visible item is done, so the menu
    // shows complete; after that, and for any selected item, each redraw is shown at once.
    if (last || (State & odSelected) || rec->Shown) {
        ShowLayeredPicture(window, *picture, POINT{S.left, S.top});
        rec->Shown = true;
    }
}

void TZuSkinMenu::DrawItemContent(TBitmap32& Picture, TMenuItem& Item, const TRect& C,
                                  TOwnerDrawState State) {
    // G is the glyph bar at the left; T, the text area, starts one pixel after it and stops twice
    // the border offset before the right edge.
    const TRect G{C.left, C.top, C.left + FGlyphBarWidth, C.bottom};
    const TRect T{C.left + FGlyphBarWidth + 1, C.top, C.right - 2 * FBorderOffset, C.bottom};
    const bool enabled = Item.GetEnabled();
    const bool selected = (State & odSelected) != 0;
    const bool hot = selected && enabled;
    const bool hasSubItems = Item.Count() > 0;

    // The highlight is inset by half the border offset plus 1 at the sides and by 1 at top and
    // bottom, and is skipped when nothing is left.
    if (hot) {
        TRect H = C;
        H.left += FBorderOffset / 2 + 1;
        H.right -= FBorderOffset / 2 + 1;
        H.top += 1;
        H.bottom -= 1;
        TZuSkinImage* hilight = SkinPicture(Fmenu_hilight);
        if (hilight && H.right > H.left && H.bottom > H.top) {
            TBitmap32 fill;
            fill.SetSize(H.right - H.left, H.bottom - H.top);
            fill.SetDrawMode(hilight->DrawMode());
            fill.SetCombineMode(hilight->CombineMode());
            fill.SetMasterAlpha(hilight->MasterAlpha());
            NineCellStretch(hilight, &fill, true);
            fill.DrawTo(&Picture, H.left, H.top);
        }
    }
    // Frame 1 is hot, 0 normal and 2 disabled; a selected item that is disabled uses the disabled
    // frame.
    const int frame = hot ? 1 : enabled ? 0 : 2;
    // An item with sub-items shows the arrow and never a check mark.
    if (hasSubItems) {
        if (auto arrow = FrameOf(FMenu_SubArrow, frame)) {
            const int x = C.right - arrow->Width() - FBorderOffset - 4;
            // The arrow is centred vertically: with C from 10 to 35 and an arrow 9 high, y is (25
            // - 9) / 2 + 10 = 18.
            const int y =
                static_cast<int>(std::trunc((C.bottom - C.top - arrow->Height()) / 2.0 + C.top));
            arrow->DrawTo(&Picture, x, y);
        }
    } else if (Item.GetChecked()) {
        if (auto mark = FrameOf(Item.GetRadioItem() ? FMenu_Radio : FMenu_Check, frame)) {
            // The mark is centred in the glyph bar, one pixel lower, at a fixed x of 8.
            const int y =
                static_cast<int>(std::trunc((G.bottom - G.top - mark->Height()) / 2.0 + G.top)) + 1;
            mark->DrawTo(&Picture, 8, y);
        }
    }
    // A separator is a single line across the text area and gets no caption.
    if (Item.IsLine()) {
        Picture.HorzLineS(T.left, T.top + 1, T.right - 1, WinColorToColor32(FLineColor));
        return;
    }
    // The hot font takes the normal font's size, so only its other attributes differ.
    FHotFont.SetSize(FFont.GetSize());
    TFont& font = (State & (odSelected | odHotLight)) ? FHotFont : FFont;
    Picture.Font()->Assign(&font);
    // The default item is drawn bold in whichever font applies.
    if (Item.GetDefault()) Picture.Font()->SetStyle(font.GetStyle() | fsBold);
    const TColor color = enabled ? font.GetColor() : kDisabledTextColor;
    // Through WinColorToColor32: a framework colour carries no alpha, and
    // text drawn with alpha 0 would not show at all.
    const TColor32 textColor = WinColorToColor32(color);
    UINT flags = kTextFlags;
    if (const TMenu* menu = Item.GetParentMenu(); menu && menu->IsRightToLeft()) flags |= DT_RIGHT;
    Picture.RenderText(T, flags, textColor, 0, Item.GetCaption());
    if (Item.GetShortCut() != scNone) {
        TRect shortcut = T;
        shortcut.right -= 4;
        // For a left-to-right menu, adding 2 sets DT_RIGHT, so the shortcut sits 4 pixels in from
        // the text area's right edge.
        Picture.RenderText(shortcut, flags + 2, textColor, 0, ShortCutToText(Item.GetShortCut()));
    }
}
