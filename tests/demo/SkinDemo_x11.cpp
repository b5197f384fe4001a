// The skin demo on a virtual display under a compositing manager, driven by
// real pointer and key events: a title-band button maximizes and restores,
// the menu bar opens by click and by Alt with a letter, arrows, Enter and
// Esc work inside it, Ctrl+O runs Open, and with the opaque border the
// outer title bar carries the buttons and the menu bar. Screenshots of the
// demo with a menu open are left beside the test binary, in screenshots/.
#include "DisplaySupport.h"
#include "FrmApplication.h"
#include "MenuScript.h"
#include "PumpSupport.h"
#include "SkinDemo.h"
#include "uZuFormBorder.h"
#include "WinHeadless.h"
#include "WinX11.h"
#include "X11Compositor.h"
#include "uZuSkinForm.h"
#include "uZuSkinNCButton.h"
#include "uZuSkinResDM.h"
#include "uZuSkinResManager.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

namespace {

using testing_support::PumpUntil;

using testing_support::ScreenshotDir;
using testing_support::Shell;

class SkinDemoX11 : public ::testing::Test {
protected:
    void SetUp() override {
        FreeSkinResManager();
        FreeZuSkinResDM();
        ASSERT_TRUE(platform::win::InstallX11Backend()) << "no X display";
        FDisplay = XOpenDisplay(nullptr);
        ASSERT_NE(FDisplay, nullptr);
        StartCompositor();
        CreateApplication();
        Demo = CreateSkinDemoForm(Application());
        Demo->ShowForm();
        // Shown, past the start-up hiding, title buttons registered.
        Settle(500);
        GetWindowRect(Demo->Handle(), &Window);
        // Keys go where the pointer is on a display without a window manager.
        MoveTo(200, 150);
        Shell("xdotool click 1");
        Settle();
    }
    void TearDown() override {
        DestroyApplication();
        FreeSkinResManager();
        FreeZuSkinResDM();
        FCompositor.reset();
        if (FDisplay) XCloseDisplay(FDisplay);
        platform::headless::Install();
    }
    void StartCompositor() { testing_support::StartCompositor(FDisplay, FCompositor); }
    static void Settle(DWORD ms = 300) {
        PumpUntil([] { return false; }, ms);
        GdiFlush();
    }
    // Moves the pointer to window pixel (x, y) of the demo.
    void MoveTo(int x, int y) {
        Shell("xdotool mousemove " + std::to_string(Window.left + x) + " " +
              std::to_string(Window.top + y));
    }
    POINT BarItemMiddle(int index) {
        const TZuSkinNCMenuItem* item =
            Demo->Skin->MainMenu().MenuList().at(static_cast<std::size_t>(index))->NCMenuItem;
        const RECT r = item->ClientRect();
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    bool WaitForStatus(const String& status) {
        return PumpUntil([&] { return Demo->StatusText() == status; });
    }
    // With the pointer on the File item: a click opens its menu, a
    // screenshot is taken with the first item highlighted, and Return runs
    // Open. The open menu's rectangle.
    RECT ClickOpensFileAndRunsOpen(const std::string& shotName) {
        HWND opened = nullptr;
        RECT menu{};
        const std::string shot = ScreenshotDir() + "/" + shotName;
        MenuScript script({[&] {
                               opened = GetOpenMenuWindow();
                               GetWindowRect(opened, &menu);
                               Shell("xdotool key Down");
                           },
                           [] {}, // the key arrives and the highlight is drawn
                           [&] {
                               GdiFlush();
                               Shell("import -window root " + shot);
                               Shell("xdotool key Return");
                           },
                           [] {}},
                          400);
        Shell("xdotool click 1");
        EXPECT_TRUE(WaitForStatus(u"Open"));
        EXPECT_FALSE(script.ForcedClose());
        EXPECT_NE(opened, nullptr);
        EXPECT_TRUE(std::filesystem::exists(shot));
        return menu;
    }

    TSkinDemoForm* Demo = nullptr;
    RECT Window{};

private:
    Display* FDisplay = nullptr;
    std::unique_ptr<PeerProcess> FCompositor;
};

TEST_F(SkinDemoX11, TitleButtonMaximizesAndRestores) {
    MoveTo(Demo->BtnMaximize->GetX() + 14, 12);
    Settle(200);
    EXPECT_TRUE(Demo->BtnMaximize->CursorEnter());
    Shell("xdotool click 1");
    ASSERT_TRUE(PumpUntil([&] { return IsZoomed(Demo->Handle()) != FALSE; }));
    Settle();
    RECT r{};
    GetWindowRect(Demo->Handle(), &r);
    // The title band stays on the screen while maximized.
    EXPECT_EQ(r.top, 0);
    Shell("xdotool mousemove " + std::to_string(r.left + Demo->BtnMaximize->GetX() + 14) + " " +
          std::to_string(r.top + Demo->BtnMaximize->GetY() + 11) + " click 1");
    EXPECT_TRUE(PumpUntil([&] { return !IsZoomed(Demo->Handle()); }));
}

TEST_F(SkinDemoX11, MenuOpensByClickAndEnterRunsTheSelectedItem) {
    const POINT file = BarItemMiddle(0);
    MoveTo(file.x, file.y);
    Settle(100);
    ClickOpensFileAndRunsOpen("skin_demo_menu_open.png");
}

TEST_F(SkinDemoX11, AltLetterOpensTheMenuAndArrowsWalkIntoTheSubMenu) {
    HWND top = nullptr, sub = nullptr, afterEscape = nullptr;
    const std::string shot = ScreenshotDir() + "/skin_demo_submenu_open.png";
    // File: Open, a line, Disabled, Recent (a sub-menu), a line, Exit. Down
    // twice skips the line and the disabled item, Right opens Recent.
    MenuScript script({[&] {
                           top = GetOpenMenuWindow();
                           Shell("xdotool key Down Down Right");
                       },
                       [] {},
                       [&] {
                           sub = GetOpenMenuWindow();
                           GdiFlush();
                           Shell("import -window root " + shot);
                           Shell("xdotool key Escape");
                       },
                       [] {},
                       [&] {
                           afterEscape = GetOpenMenuWindow();
                           Shell("xdotool key Escape");
                       },
                       [] {}},
                      400);
    Shell("xdotool key alt+f");
    EXPECT_TRUE(PumpUntil([&] { return afterEscape != nullptr && !GetOpenMenuWindow(); }, 8000));
    EXPECT_FALSE(script.ForcedClose());
    EXPECT_NE(top, nullptr);
    EXPECT_NE(sub, nullptr);
    EXPECT_NE(sub, top);
    EXPECT_EQ(afterEscape, top); // Esc closed one level
    EXPECT_EQ(Demo->StatusText(), u"Ready");
}

TEST_F(SkinDemoX11, KeyboardChoosesARadioItemAndCtrlORunsOpen) {
    // View: Status line, a line, Small, Medium, Large.
    MenuScript script({[] { Shell("xdotool key Down Down Return"); }, [] {}}, 400);
    Shell("xdotool key alt+v");
    EXPECT_TRUE(WaitForStatus(u"Small"));
    EXPECT_FALSE(script.ForcedClose());
    Shell("xdotool key ctrl+o");
    EXPECT_TRUE(WaitForStatus(u"Open"));
    EXPECT_EQ(GetOpenMenuWindow(), nullptr);
}

TEST_F(SkinDemoX11, OpaqueBorderCarriesTheMenuBarAndItsMenuOpensFromThere) {
    // Border: Transparent border (checked); Enter turns it off.
    MenuScript toggle({[] { Shell("xdotool key Down Return"); }, [] {}}, 400);
    Shell("xdotool key alt+b");
    ASSERT_TRUE(WaitForStatus(u"Transparent border: off"));
    Settle();
    TzuFormLayerWindow* top = Demo->Border->Window(mpflTop);
    ASSERT_NE(top, nullptr);
    const TZuSkinNCMenuItem* file = Demo->Skin->MainMenu().MenuList().at(0)->NCMenuItem;
    ASSERT_EQ(file->Form(), top);
    RECT bar{};
    GetWindowRect(top->Handle(), &bar);
    const RECT r = file->ClientRect();
    Shell("xdotool mousemove " + std::to_string(bar.left + (r.left + r.right) / 2) + " " +
          std::to_string(bar.top + (r.top + r.bottom) / 2));
    Settle(100);
    const RECT menu = ClickOpensFileAndRunsOpen("skin_demo_outer_bar_menu_open.png");
    // Below the item on the outer bar, not below the form's own title band.
    EXPECT_EQ(menu.top, bar.top + r.bottom);
}

} // namespace
