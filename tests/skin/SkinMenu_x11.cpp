// Skinned menus on a virtual display: a pop-up menu driven by real key
// presses (arrows, Right into the sub-menu, Esc out of it, Enter), its
// layered picture on the screen, and a form's Ctrl+O shortcut. A screenshot
// of the open menu is left beside the test binary, in screenshots/.
#include "DisplaySupport.h"
#include "FrmApplication.h"
#include "MenuScript.h"
#include "PumpSupport.h"
#include "RtlPngReader.h"
#include "TestSupport.h"
#include "WinHeadless.h"
#include "WinX11.h"
#include "uZuSkinForm.h"
#include "uZuSkinMenu.h"
#include "uZuSkinResDM.h"
#include "uZuSkinResManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using testing_support::PumpUntil;

using testing_support::ScreenshotDir;
using testing_support::Shell;

// A compositing manager for the layered pictures, when one is installed;
// stopped by its own process id.
class Compositor {
public:
    Compositor() {
        if (std::system("command -v xcompmgr >/dev/null 2>&1") != 0) return;
        FPid = fork();
        if (FPid == 0) {
            // It reports every window that vanishes under it; not ours to read.
            freopen("/dev/null", "w", stderr);
            execlp("xcompmgr", "xcompmgr", static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~Compositor() {
        if (FPid <= 0) return;
        kill(FPid, SIGTERM);
        waitpid(FPid, nullptr, 0);
    }

private:
    pid_t FPid = -1;
};

class SkinMenuX11 : public ::testing::Test {
protected:
    void SetUp() override {
        FreeSkinResManager();
        FreeZuSkinResDM();
        ASSERT_TRUE(platform::win::InstallX11Backend()) << "no X display";
        CreateApplication();
        Form = new TForm(Application());
        Form->SetBorderStyle(bsNone);
        Form->SetBounds(100, 100, 400, 300);
        Skin = new TZuSkinForm(Form);
        Menu = new TZuSkinMenu(Form);
        Menu->Font().SetColor(clWhite); // light text on the dark artwork
        Form->ShowForm();
        Settle();
        // Keys go where the pointer is on a display without a window manager.
        Shell("xdotool mousemove 300 300 click 1");
        Settle();
    }
    void TearDown() override {
        DestroyApplication();
        FreeSkinResManager();
        FreeZuSkinResDM();
        platform::headless::Install();
    }
    static void Settle(DWORD ms = 300) {
        PumpUntil([] { return false; }, ms);
        GdiFlush();
    }
    TMenuItem* Add(TMenuItem* parent, StringView caption) {
        return AddRecordingItem(Form, parent, caption, Clicks);
    }

    TForm* Form = nullptr;
    TZuSkinForm* Skin = nullptr;
    TZuSkinMenu* Menu = nullptr;
    std::vector<String> Clicks;
};

TEST_F(SkinMenuX11, KeysWalkTheSkinnedMenuAndTheScreenShowsItsPicture) {
    Compositor compositor;
    auto* popup = new TPopupMenu(Form);
    TMenuItem* open = Add(popup->Items(), u"&Open");
    open->SetShortCut(ShortCut('O', ssCtrl));
    Add(popup->Items(), u"&Wrap lines")->SetChecked(true);
    Add(popup->Items(), u"-");
    TMenuItem* gone = Add(popup->Items(), u"Disabled");
    gone->SetEnabled(false);
    TMenuItem* more = Add(popup->Items(), u"&More");
    Add(more, u"Sub &one");
    Add(more, u"Sub &two");
    Add(popup->Items(), u"E&xit");

    HWND top = nullptr, sub = nullptr;
    TBitmap32 picture;
    RECT where{};
    const std::string shot = ScreenshotDir() + "/skin_menu_open.png";
    MenuScript script({[&] {
                           top = GetOpenMenuWindow();
                           Shell("xdotool key Down Down Down Right");
                       },
                       [] {}, // the keys arrive
                       [&] {
                           sub = GetOpenMenuWindow();
                           EXPECT_NE(sub, top);
                           GdiFlush();
                           Shell("import -window root " + shot);
                           picture.Assign(Menu->MenuWnds().GetHBITMAP(top));
                           GetWindowRect(top, &where);
                           Shell("xdotool key Escape");
                       },
                       [] {},
                       [&] {
                           EXPECT_EQ(GetOpenMenuWindow(), top); // Esc closed one level
                           Shell("xdotool key Up Return"); // from More over the line to Wrap lines
                       },
                       [] {}, [] {}},
                      400);
    popup->Popup(150, 120);
    EXPECT_FALSE(script.ForcedClose());
    EXPECT_TRUE(PumpUntil([&] { return !Clicks.empty(); }));
    EXPECT_EQ(Clicks, std::vector<String>{u"&Wrap lines"});

    // Where the picture is opaque, the screen shows its colours.
    const std::string bytes = testing_support::ReadFileBytes(shot);
    const TPngPicture screen =
        DecodePng(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    ASSERT_GT(picture.Width(), 0);
    int compared = 0, off = 0;
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x) {
            const TColor32 p = picture.GetPixel(x, y);
            if (AlphaOf(p) != 255) continue;
            const std::uint32_t s =
                screen.Picture.Pixels[static_cast<std::size_t>(where.top + y) *
                                          static_cast<std::size_t>(screen.Picture.Width) +
                                      static_cast<std::size_t>(where.left + x)];
            ++compared;
            const auto far = [](std::uint32_t a, std::uint32_t b) {
                return std::abs(int(a) - int(b)) > 1;
            };
            off +=
                far(RedOf(s), RedOf(p)) || far(GreenOf(s), GreenOf(p)) || far(BlueOf(s), BlueOf(p));
        }
    EXPECT_GT(compared, picture.Width() * picture.Height() / 2);
    EXPECT_EQ(off, 0);
}

TEST_F(SkinMenuX11, PointerChoosesAnItemAndAPressOutsideCloses) {
    auto* popup = new TPopupMenu(Form);
    Add(popup->Items(), u"&Open");
    Add(popup->Items(), u"E&xit");
    const auto at = [](int x, int y) { return std::to_string(x) + " " + std::to_string(y); };
    MenuScript choose({[&] {
                           RECT rc{};
                           GetWindowRect(GetOpenMenuWindow(), &rc);
                           // Open and Exit are 28 high each, under a border of 3.
                           Shell("xdotool mousemove " + at(rc.left + 40, rc.top + 3 + 28 + 14) +
                                 " click 1");
                       },
                       [] {}},
                      400);
    popup->Popup(150, 120);
    EXPECT_FALSE(choose.ForcedClose());
    EXPECT_TRUE(PumpUntil([&] { return !Clicks.empty(); }));
    EXPECT_EQ(Clicks, std::vector<String>{u"E&xit"});
    Clicks.clear();
    MenuScript away({[&] { Shell("xdotool mousemove " + at(450, 350) + " click 1"); }, [] {}}, 400);
    popup->Popup(150, 120);
    EXPECT_FALSE(away.ForcedClose());
    Settle();
    EXPECT_TRUE(Clicks.empty());
}

TEST_F(SkinMenuX11, CtrlORunsTheMainMenuItemOfTheForm) {
    auto* menu = new TMainMenu(Form);
    TMenuItem* file = Add(menu->Items(), u"&File");
    Add(file, u"&Open")->SetShortCut(ShortCut('O', ssCtrl));
    Form->SetMenu(menu);
    Shell("xdotool key ctrl+o");
    EXPECT_TRUE(PumpUntil([&] { return !Clicks.empty(); }));
    EXPECT_EQ(Clicks, std::vector<String>{u"&Open"});
}

} // namespace
