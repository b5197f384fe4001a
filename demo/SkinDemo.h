// The skin demo: one sizeable skinned form that shows what the panel's own
// window does not use — buttons and a menu bar in the title band, skinned
// pop-up menus, a layered border, a drop-down and grouped image buttons, a
// translucent framed panel and a glowing label. The program skin_demo and
// the tests build it through CreateSkinDemoForm.
#pragma once

#include "FrmForm.h"
#include "FrmMenus.h"

class TZuSkinForm;
class TZuSkinMenu;
class TZuSkinNCButton;
class TZuSkinImageButton;
class TZuSkinPanel;
class TZuSkinLabel;
class TZuFormLayerBorder;

class TSkinDemoForm : public TForm {
public:
    explicit TSkinDemoForm(TComponent* owner);
    String ClassName() const override { return u"TSkinDemoForm"; }

    // What the last command did, as the status line shows it.
    const String& StatusText() const { return FStatus; }

    TZuSkinForm* Skin = nullptr;
    TZuSkinMenu* MenuSkin = nullptr;
    TZuSkinNCButton* BtnMinimize = nullptr;
    TZuSkinNCButton* BtnMaximize = nullptr;
    TZuSkinNCButton* BtnClose = nullptr;
    TMainMenu* MainMenu = nullptr;
    TMenuItem* MenuFile = nullptr;
    TMenuItem* ItemOpen = nullptr;
    TMenuItem* ItemDisabled = nullptr;
    TMenuItem* ItemRecent = nullptr;
    TMenuItem* MenuView = nullptr;
    TMenuItem* ItemChecked = nullptr;
    TMenuItem* ItemSmall = nullptr;
    TMenuItem* ItemMedium = nullptr;
    TMenuItem* ItemLarge = nullptr;
    TMenuItem* ItemTransparentBorder = nullptr;
    TZuFormLayerBorder* Border = nullptr;
    TPopupMenu* ActionsMenu = nullptr;
    TZuSkinImageButton* BtnActions = nullptr;
    TZuSkinImageButton* BtnLeft = nullptr;
    TZuSkinImageButton* BtnRight = nullptr;
    TZuSkinPanel* Panel = nullptr;
    TZuSkinLabel* LblTitle = nullptr;
    TZuSkinLabel* LblStatus = nullptr;

private:
    void BuildTitleButtons();
    void BuildMenus();
    void BuildBorder();
    // Remakes the border's windows in the chosen layout.
    void SetBorderTransparent(bool transparent);
    void BuildClient();
    TMenuItem* AddItem(TMenuItem* parent, StringView caption);
    void SetStatus(StringView text);

    String FStatus;
};

// A new demo form (not shown), owned by `owner`.
TSkinDemoForm* CreateSkinDemoForm(TComponent* owner);
