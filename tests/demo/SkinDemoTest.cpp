// The skin demo built headless: its title band carries the three buttons
// and the menu bar, the bar's pop-up copies are drawn by the menu skin, the
// shortcut and the title buttons work, and the window renders.
#include "SkinDemo.h"
#include "FrmApplication.h"
#include "GR32_Bindings_zu.h"
#include "MenuScript.h"
#include "WinCapture.h"
#include "WinHeadless.h"
#include "uZuFormBorder.h"
#include "uZuSkinButton.h"
#include "uZuSkinForm.h"
#include "uZuSkinMenu.h"
#include "uZuSkinNCButton.h"
#include "uZuSkinResDM.h"
#include "uZuSkinResManager.h"

#include <gtest/gtest.h>

namespace {

using platform::headless::PumpMessages;

class SkinDemo : public ::testing::Test {
protected:
    void SetUp() override {
        FreeSkinResManager();
        FreeZuSkinResDM();
        platform::headless::Install();
        ForcePortableBindings(true);
        CreateApplication();
        Demo = CreateSkinDemoForm(Application());
        Demo->ShowForm();
        PumpMessages();
        platform::headless::AdvanceClock(30);
        PumpMessages();
        // The title buttons were made before the window: their first poll
        // registers them.
        platform::headless::AdvanceClock(100);
        PumpMessages();
        GetWindowRect(Demo->Handle(), &Window);
    }
    void TearDown() override {
        ForcePortableBindings(false);
        DestroyApplication();
        FreeSkinResManager();
        FreeZuSkinResDM();
    }
    // Alt with the letter opens a bar menu; Down and Enter choose its first item.
    static void ChooseFirstItemOfMenu(UINT letter, char16_t ch) {
        MenuScript script({[] {
            for (UINT key : {VK_DOWN, VK_RETURN}) {
                platform::headless::KeyDown(key);
                platform::headless::KeyUp(key);
            }
        }});
        platform::headless::KeyDown(VK_MENU);
        platform::headless::KeyDown(letter, ch);
        PumpMessages();
        platform::headless::KeyUp(letter);
        platform::headless::KeyUp(VK_MENU);
        PumpMessages();
        EXPECT_FALSE(script.ForcedClose());
    }
    POINT Screen(int x, int y) const { return POINT{Window.left + x, Window.top + y}; }
    int Width() const { return Window.right - Window.left; }

    TSkinDemoForm* Demo = nullptr;
    RECT Window{};
};

TEST_F(SkinDemo, TitleBandHoldsThreeRightAnchoredButtonsAndTheMenuBar) {
    const auto& list = Demo->Skin->NCCtrlList();
    ASSERT_EQ(list.size(), 7u); // three buttons, then File, View, Border and Help
    EXPECT_EQ(Demo->BtnClose->GetX(), Width() - 32);
    EXPECT_EQ(Demo->BtnMaximize->GetX(), Width() - 60);
    EXPECT_EQ(Demo->BtnMinimize->GetX(), Width() - 88);
    EXPECT_EQ(Demo->BtnClose->Pos().GetWidth(), 28);
    const auto& bar = Demo->Skin->MainMenu().MenuList();
    ASSERT_EQ(bar.size(), 4u);
    EXPECT_EQ(bar[0]->NCMenuItem->GetX(), 8);
    EXPECT_EQ(bar[1]->NCMenuItem->GetX(), 8 + bar[0]->NCMenuItem->Pos().GetWidth() + 8);
    // Every copy in the bar's pop-up menus is drawn by the menu skin.
    const TMenuItem* file = bar[0]->PopupMenu->Items();
    EXPECT_TRUE(bar[0]->PopupMenu->GetOwnerDraw());
    for (int i = 0; i < file->Count(); ++i)
        EXPECT_TRUE(Demo->MenuSkin->IsAttached(file->Items(i))) << i;
    EXPECT_TRUE(Demo->MenuSkin->IsAttached(file->Items(3)->Items(0))); // the sub-menu's too
}

TEST_F(SkinDemo, SkinnedMenuOpensBelowTheItemShiftedByTheBorderOffset) {
    TZuSkinNCMenuItem* view = Demo->Skin->MainMenu().MenuList()[1]->NCMenuItem;
    const POINT p = Screen(view->GetX() + 5, view->GetY() + 5);
    RECT r{};
    MenuScript script({[&] {
        GetWindowRect(GetOpenMenuWindow(), &r);
        platform::headless::KeyDown(VK_ESCAPE);
        platform::headless::KeyUp(VK_ESCAPE);
    }});
    platform::headless::Click(p.x, p.y);
    EXPECT_FALSE(script.ForcedClose());
    EXPECT_EQ(r.left, Window.left + view->GetX() - Demo->MenuSkin->GetBorderOffset());
    EXPECT_EQ(r.top, Window.top + view->GetY() + view->Pos().GetHeight());
}

TEST_F(SkinDemo, ShortcutRunsOpenWithoutOpeningTheMenu) {
    SetFocus(Demo->Handle());
    platform::headless::KeyDown(VK_CONTROL);
    platform::headless::KeyDown('O', u'o');
    platform::headless::KeyUp('O');
    platform::headless::KeyUp(VK_CONTROL);
    PumpMessages();
    EXPECT_EQ(Demo->StatusText(), u"Open");
    EXPECT_EQ(GetOpenMenuWindow(), nullptr);
}

TEST_F(SkinDemo, MenuChosenByKeysReportsTheCopysState) {
    SetFocus(Demo->Handle());
    // Alt+V opens View; Down to "Status line" (checked), Enter unchecks it.
    ChooseFirstItemOfMenu('V', u'v');
    EXPECT_EQ(Demo->StatusText(), u"Status line: off");
}

TEST_F(SkinDemo, BorderMenuSwitchesTheLayeredBorderToTheOpaqueLayout) {
    const auto exStyle = [this](TzuFormLayerBorderType type) {
        TzuFormLayerWindow* w = Demo->Border->Window(type);
        return w ? GetWindowLongW(w->Handle(), GWL_EXSTYLE) : 0;
    };
    ASSERT_TRUE(Demo->Border->Visible());
    EXPECT_TRUE(exStyle(mpflTop) & WS_EX_TRANSPARENT); // the mouse passes through
    SetFocus(Demo->Handle());
    ChooseFirstItemOfMenu('B', u'b');
    EXPECT_EQ(Demo->StatusText(), u"Transparent border: off");
    EXPECT_FALSE(Demo->Border->GetTransparent());
    ASSERT_TRUE(Demo->Border->Visible());
    for (TzuFormLayerBorderType type : {mpflLeft, mpflTop, mpflRight, mpflBottom}) {
        EXPECT_FALSE(exStyle(type) & WS_EX_TRANSPARENT) << type;
        EXPECT_TRUE(exStyle(type) & WS_EX_LAYERED) << type;
    }
    // Its top band is now an outer title bar carrying the buttons and the
    // menu bar, at their distances from the window's edges.
    TzuFormLayerWindow* top = Demo->Border->Window(mpflTop);
    RECT bar{};
    GetWindowRect(top->Handle(), &bar);
    EXPECT_EQ(bar.top, Window.top - 30);
    EXPECT_EQ(bar.bottom - bar.top, 35);
    for (TZuSkinNCCtrlBase* control : Demo->Skin->NCCtrlList())
        EXPECT_EQ(control->Form(), top);
    EXPECT_EQ(Demo->BtnClose->GetX(), (bar.right - bar.left) - 32);
    TZuSkinNCMenuItem* border = Demo->Skin->MainMenu().MenuList()[2]->NCMenuItem;

    // A click on its Border item opens the menu below it there; Enter turns
    // the transparent layout back on, which remakes the windows, and the
    // controls return to the form's own title band. The keys above left the item's click count mid-cycle; the pointer
    // passing over it and away (polled) starts it afresh, as it would.
    const POINT item{bar.left + border->GetX() + 5, bar.top + border->GetY() + 5};
    for (POINT p : {item, POINT{item.x, bar.top + 200}}) {
        platform::headless::MouseMove(p.x, p.y);
        platform::headless::AdvanceClock(20);
        PumpMessages();
    }
    RECT menu{};
    MenuScript script({[&] {
        GetWindowRect(GetOpenMenuWindow(), &menu);
        for (UINT key : {VK_DOWN, VK_RETURN}) {
            platform::headless::KeyDown(key);
            platform::headless::KeyUp(key);
        }
    }});
    platform::headless::Click(item.x, item.y);
    EXPECT_FALSE(script.ForcedClose());
    PumpMessages();
    EXPECT_EQ(menu.left, bar.left + border->GetX() - Demo->MenuSkin->GetBorderOffset());
    EXPECT_EQ(menu.top, bar.top + border->GetY() + border->Pos().GetHeight());
    EXPECT_EQ(Demo->StatusText(), u"Transparent border: on");
    EXPECT_TRUE(Demo->Border->GetTransparent());
    for (TZuSkinNCCtrlBase* control : Demo->Skin->NCCtrlList())
        EXPECT_EQ(control->Form(), Demo);
    EXPECT_EQ(Demo->BtnClose->GetX(), Width() - 32);
}

TEST_F(SkinDemo, TitleButtonsMaximizeAndClose) {
    const POINT max = Screen(Demo->BtnMaximize->GetX() + 14, 12);
    platform::headless::Click(max.x, max.y);
    EXPECT_TRUE(IsZoomed(Demo->Handle()));
    GetWindowRect(Demo->Handle(), &Window);
    // Maximized, the position values are one less (one pixel up, and for a
    // right-anchored button one pixel nearer the edge).
    Demo->Skin->InvalidateNC();
    EXPECT_EQ(Demo->BtnClose->GetX(), Width() - 31);
    EXPECT_EQ(Demo->BtnClose->GetY(), 1);
    const POINT close = Screen(Demo->BtnClose->GetX() + 14, 12);
    platform::headless::Click(close.x, close.y);
    EXPECT_FALSE(IsWindowVisible(Demo->Handle()));
}

TEST_F(SkinDemo, GroupButtonsAndPanelRender) {
    EXPECT_TRUE(Demo->BtnLeft->GetDown());
    const POINT right = Screen(2 + 236 + 40, 27 + 176 + 12);
    platform::headless::Click(right.x, right.y);
    EXPECT_TRUE(Demo->BtnRight->GetDown());
    EXPECT_FALSE(Demo->BtnLeft->GetDown());
    EXPECT_EQ(Demo->StatusText(), u"Right down");
    // The panel darkens what lies behind it by half.
    const auto shot = platform::win::CaptureWindow(Demo->Handle());
    TBitmap32* back = Demo->Skin->BackgroundPicture();
    const int x = 2 + 12 + 300, y = 27 + 12 + 70; // inside the panel, clear of its children
    const std::uint32_t behind = back->GetPixel(x, y), seen = shot.At(x, y);
    for (int shift : {0, 8, 16})
        EXPECT_NEAR(static_cast<int>((seen >> shift) & 0xFF),
                    static_cast<int>((behind >> shift) & 0xFF) * 127 / 255, 2)
            << shift;
}

} // namespace
