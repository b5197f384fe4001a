/*
 * Builds the demo form in a fixed order: the constructor sets up the form skin and client size,
 * then the title-band buttons, the layered border, the menus, the client controls and finally the
 * first status text. The order matters because BuildMenus reads the border's transparency,
 * BuildClient hands the pop-up menu made in BuildMenus to the Actions button, and only after
 * BuildClient can SetStatus reach the status label. Menu and button handlers all report through
 * SetStatus, which keeps the text in FStatus for StatusText as well as on the label.
 */
#include "SkinDemo.h"

#include "uZuFormBorder.h"
#include "uZuSkinButton.h"
#include "uZuSkinForm.h"
#include "uZuSkinLabel.h"
#include "uZuSkinMenu.h"
#include "uZuSkinNCButton.h"
#include "uZuSkinPanel.h"

namespace {

constexpr int kClientWidth = 520, kClientHeight = 300;
// The title-band buttons: 28 x 22 frames, 2 pixels below the top edge,
// side by side from the right edge inwards.
constexpr int kTitleButtonTop = 2;
// Close sits at 32 from the right, Maximize at 60 and Minimize at 32 + 2 * 28 = 88, each one step
// further in.
constexpr int kTitleButtonStep = 28;
constexpr int kTitleButtonRight = 32;
// How far the opaque border's top band reaches above the form.
constexpr int kOuterTitleBar = 30;
// The amber accent of the skin's pictures.
constexpr TColor kAccent = 0x4AA8E0;

// Makes one of the row of image buttons below the panel, owned and parented by the form: all share
// top 176 and height 24, under the panel's bottom at 12 + 150 = 162, and the hot font copies the
// normal one.
TZuSkinImageButton* MakeButton(TSkinDemoForm* form, StringView name, int left, int width,
                               StringView caption) {
    auto* b = new TZuSkinImageButton(form);
    b->SetName(name);
    b->SetParent(form);
    b->SetBounds(left, 176, width, 24);
    b->SetCaption(caption);
    b->SetCaptionVisible(true);
    SetPictures(b->Pictures(), true, u"ZuSkinButton", 4, 0, 1, 2, 3);
    b->HotFont().Assign(&b->Font());
    b->SetStreach(true);
    b->SetAutoInvalidate(true);
    return b;
}

} // namespace

TSkinDemoForm::TSkinDemoForm(TComponent* owner) : TForm(owner) {
    SetName(u"SkinDemo");
    SetCaption(u"Skin demo");
    SetBorderStyle(bsSizeable);
    SetPosition(poScreenCenter);
    Skin = new TZuSkinForm(this);
    Skin->SetName(u"ZuSkinForm1");
    Skin->SetStyle(ssPicture);
    Skin->SetCustomPicture(u"背景");
    // The picture's corners keep their size; its middle stretches with the form.
    Skin->SetFillStyle(mfs9Block);
    // The client size is set before any control is built, since their bounds are laid out from
    // kClientWidth.
    SetClientSize(kClientWidth, kClientHeight);
    BuildTitleButtons();
    BuildBorder();
    BuildMenus();
    BuildClient();
    SetStatus(u"Ready");
}

TSkinDemoForm* CreateSkinDemoForm(TComponent* owner) {
    return new TSkinDemoForm(owner);
}

// FStatus is kept even while LblStatus is still null, so StatusText holds the last text from the
// first call on; the label follows once BuildClient has made it.
void TSkinDemoForm::SetStatus(StringView text) {
    FStatus = String(text);
    if (LblStatus) LblStatus->SetCaption(text);
}

void TSkinDemoForm::BuildTitleButtons() {
    const auto make = [this](StringView image, int index, StringView hint) {
        auto* b = new TZuSkinNCButton(this);
        SetPictures(b->Picture(), true, image, 3, 0, 1, 2, 0);
        b->Pos().SetAlign(caRight);
        b->Pos().SetXValue(kTitleButtonRight + index * kTitleButtonStep);
        b->Pos().SetYValue(kTitleButtonTop);
        b->SetHint(hint);
        b->SetCursor(crHandPoint);
        return b;
    };
    BtnClose = make(u"ZuSkinBtn_close", 0, u"Close");
    BtnMaximize = make(u"ZuSkinBtn_max", 1, u"Maximize or restore");
    BtnMinimize = make(u"ZuSkinBtn_mini", 2, u"Minimize");
    BtnClose->OnClick = [this](TPersistent*) { Close(); };
    // Maximize toggles: a zoomed form is sent SC_RESTORE, any other SC_MAXIMIZE.
    BtnMaximize->OnClick = [this](TPersistent*) {
        SendMessageW(Handle(), WM_SYSCOMMAND, IsZoomed(Handle()) ? SC_RESTORE : SC_MAXIMIZE, 0);
    };
    BtnMinimize->OnClick = [this](TPersistent*) {
        SendMessageW(Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
    };
}

void TSkinDemoForm::BuildBorder() {
    Border = new TZuFormLayerBorder(this);
    Border->SetName(u"ZuFormLayerBorder1");
    Skin->SetImageBorder(Border);
}

void TSkinDemoForm::SetBorderTransparent(bool transparent) {
    Border->SetTransparent(transparent);
    // The opaque layout's top band becomes an outer title bar, tall enough
    // for the buttons and the menu bar it then carries.
    Border->SetSize(transparent ? TZuBorderSize() : TZuBorderSize(8, kOuterTitleBar, 8, 8));
    // The layout is fixed when the windows are made: they are made anew.
    Border->FreeLayerWindow();
    if (Showing()) Border->ShowWithForm(&Skin->NCCtrlList());
}

// Each item is owned by the form and added to `parent`; it is returned so callers can set an
// OnClick on it in the same statement.
TMenuItem* TSkinDemoForm::AddItem(TMenuItem* parent, StringView caption) {
    auto* item = new TMenuItem(this);
    item->SetCaption(caption);
    parent->Add(item);
    return item;
}

void TSkinDemoForm::BuildMenus() {
    MenuSkin = new TZuSkinMenu(this);
    MenuSkin->SetName(u"ZuSkinMenu1");
    MenuSkin->Font().SetColor(clWhite); // light text on the graphite menu
    MainMenu = new TMainMenu(this);
    MainMenu->SetName(u"MainMenu1");
    TMenuItem* root = MainMenu->Items();
    // The status line names the item a command came from (the bar's pop-up
    // menus hold copies, so the sender is read, not the item made here).
    const auto report = [this](TPersistent* sender) {
        // For example, clicking a checked "&Status line" gives "Status line: on", a radio item
        // such as "M&edium" gives just "Medium", and a sender that is not a menu item changes
        // nothing.
        auto* item = dynamic_cast<TMenuItem*>(sender);
        if (!item) return;
        String text = item->GetCaption();
        std::erase(text, u'&');
        if (item->GetAutoCheck() && !item->GetRadioItem())
            text += item->GetChecked() ? u": on" : u": off";
        SetStatus(text);
    };

    MenuFile = AddItem(root, u"&File");
    ItemOpen = AddItem(MenuFile, u"&Open");
    ItemOpen->SetShortCut(ShortCut('O', ssCtrl));
    ItemOpen->OnClick = report;
    AddItem(MenuFile, cLineCaption);
    ItemDisabled = AddItem(MenuFile, u"&Disabled");
    ItemDisabled->SetEnabled(false);
    ItemRecent = AddItem(MenuFile, u"&Recent");
    AddItem(ItemRecent, u"weather.json")->OnClick = report;
    AddItem(ItemRecent, u"statistics.json")->OnClick = report;
    AddItem(MenuFile, cLineCaption);
    AddItem(MenuFile, u"E&xit")->OnClick = [this](TPersistent*) { Close(); };

    MenuView = AddItem(root, u"&View");
    ItemChecked = AddItem(MenuView, u"&Status line");
    ItemChecked->SetAutoCheck(true);
    ItemChecked->SetChecked(true);
    ItemChecked->OnClick = report;
    AddItem(MenuView, cLineCaption);
    ItemSmall = AddItem(MenuView, u"S&mall");
    ItemMedium = AddItem(MenuView, u"M&edium");
    ItemLarge = AddItem(MenuView, u"&Large");
    // The three size items are auto-checked radio items sharing group index 1, each reporting its
    // plain caption; Medium starts checked.
    for (TMenuItem* item : {ItemSmall, ItemMedium, ItemLarge}) {
        item->SetRadioItem(true);
        item->SetGroupIndex(1);
        item->SetAutoCheck(true);
        item->OnClick = report;
    }
    ItemMedium->SetChecked(true);

    TMenuItem* border = AddItem(root, u"&Border");
    ItemTransparentBorder = AddItem(border, u"&Transparent border");
    ItemTransparentBorder->SetAutoCheck(true);
    // The check mark starts from the border's own state, which is why BuildBorder must run before
    // BuildMenus.
    ItemTransparentBorder->SetChecked(Border->GetTransparent());
    ItemTransparentBorder->OnClick = [this, report](TPersistent* sender) {
        report(sender);
        // The sender's check state picks the layout, because the pop-up copies are what gets
        // clicked; report runs first, so the status line names the new state.
        if (auto* item = dynamic_cast<TMenuItem*>(sender)) SetBorderTransparent(item->GetChecked());
    };

    TMenuItem* help = AddItem(root, u"&Help");
    AddItem(help, u"&About")->OnClick = report;

    // The skin draws the menu bar in the title band at 8, 5 with white text, using MenuSkin.
    Skin->MainMenu().Pos().SetXValue(8);
    Skin->MainMenu().Pos().SetYValue(5);
    Skin->MainMenu().Font().SetColor(clWhite);
    Skin->MainMenu().SetMenuSkin(MenuSkin);
    Skin->MainMenu().SetMainMenu(MainMenu);
    // Its shortcuts work without opening it.
    SetMenu(MainMenu);

    ActionsMenu = new TPopupMenu(this);
    // The Actions pop-up is owner-drawn, and each of its items is attached to MenuSkin.
    ActionsMenu->SetOwnerDraw(true);
    for (const char16_t* caption : {u"&Refresh", u"Re&set", u"&Copy"}) {
        TMenuItem* item = AddItem(ActionsMenu->Items(), caption);
        item->OnClick = report;
        MenuSkin->AttachItem(item);
    }
}

void TSkinDemoForm::BuildClient() {
    Panel = new TZuSkinPanel(this);
    Panel->SetName(u"Panel");
    Panel->SetParent(this);
    Panel->SetBounds(12, 12, kClientWidth - 24, 150);
    Panel->SetAlpha(128);
    Panel->SetColor(clBlack);
    Panel->SetBorderSides(sdLeft | sdTop | sdRight | sdBottom);
    Panel->SetBorderColor(kAccent);
    Panel->SetBackgroundImage(u"ZuSkinPreview_bkg");
    Panel->SetBackgroundFillType(ftNormal);
    // The background picture is offset to x = 520 - 24 - 72 = 424, which is 72 pixels short of the
    // panel's right edge at 496, and 12 pixels down.
    Panel->SetBackgroundOffsetX(kClientWidth - 24 - 72);
    Panel->SetBackgroundOffsetY(12);

    LblTitle = new TZuSkinLabel(this);
    LblTitle->SetName(u"LblTitle");
    LblTitle->SetParent(Panel);
    LblTitle->SetAutoSize(false);
    LblTitle->SetBounds(14, 14, 260, 40);
    LblTitle->SetCaption(u"Skin demo");
    LblTitle->Font().SetHeight(-24);
    LblTitle->Font().SetStyle(fsBold);
    LblTitle->Font().SetColor(clBlack);
    LblTitle->SetParentFont(false);
    // A white light, together with a rounded accent background at alpha 96, gives the title its
    // glow.
    LblTitle->Light().Active = true;
    LblTitle->Light().Color = clWhite;
    LblTitle->SetRoundBackground(true);
    LblTitle->SetRoundSize(10);
    LblTitle->SetAlpha(96);
    LblTitle->SetColor(kAccent);
    LblTitle->SetAlignmentHorizontal(taCenter);
    LblTitle->SetAlignmentVertical(taVerticalCenter);

    LblStatus = new TZuSkinLabel(this);
    LblStatus->SetName(u"LblStatus");
    LblStatus->SetParent(Panel);
    LblStatus->SetAutoSize(false);
    LblStatus->SetBounds(14, 100, 300, 24);
    LblStatus->SetAlpha(0);
    LblStatus->Font().SetHeight(-14);
    LblStatus->Font().SetColor(clWhite);
    LblStatus->SetParentFont(false);
    LblStatus->Light().Active = false;

    // The buttons run left to right: Actions from 12 to 132, Left from 150 to 230 and Right from
    // 236 to 316; Actions drops down ActionsMenu, which must already exist.
    BtnActions = MakeButton(this, u"BtnActions", 12, 120, u"Actions");
    BtnActions->SetDropdownMenu(ActionsMenu);
    BtnLeft = MakeButton(this, u"BtnLeft", 150, 80, u"Left");
    BtnRight = MakeButton(this, u"BtnRight", 236, 80, u"Right");
    for (TZuSkinImageButton* b : {BtnLeft, BtnRight}) {
        // Left and Right share group index 1, and a click reports, for example, "Left down"; Left
        // starts down.
        b->SetGroupIndex(1);
        b->OnClick = [this, b](TPersistent*) { SetStatus(b->GetCaption() + u" down"); };
    }
    BtnLeft->SetDown(true);
}
