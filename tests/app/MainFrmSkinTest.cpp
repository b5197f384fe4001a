// The main window as the skin draws it, pixel by pixel under the portable
// blending: the tiled "背景" picture behind the client area, the title band
// and frame from the same picture with their lines, the buttons' strips over
// it, the rounded shape, and the title band as the place to drag it by.
#include "FrmApplication.h"
#include "GR32_Bindings_zu.h"
#include "TestSupport.h"
#include "WinCapture.h"
#include "WinHeadless.h"
#include "uZuSkinButton.h"
#include "uZuSkinForm.h"
#include "uZuSkinPanel.h"
#include "uZuSkinResDM.h"
#include "uZuSkinResManager.h"
#include "unitMain.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using platform::win::WindowPicture;

constexpr int kW = 649, kH = 378, kFrame = 2, kTitle = 27;

// Pixels of a window picture against what they should be. On a mismatch the
// picture and a diff (wrong pixels red, the rest dimmed) are written beside
// the test program as <name>-actual.ppm and <name>-diff.ppm.
class Golden {
public:
    explicit Golden(const WindowPicture& picture) : FPicture(picture), FDiff(picture.Pixels) {
        for (std::uint32_t& p : FDiff)
            p = (p >> 2) & 0x3F3F3F;
    }
    ~Golden() { Report(); }
    void Expect(int x, int y, std::uint32_t want) {
        ++FChecked;
        if (FPicture.At(x, y) == want) return;
        if (FWrong++ == 0) {
            FFirst = std::to_string(x) + "," + std::to_string(y) + ": " + Hex(FPicture.At(x, y)) +
                     " wanted " + Hex(want);
        }
        FDiff[static_cast<std::size_t>(y) * FPicture.Width + x] = 0xFFFF0000;
    }
    int Checked() const { return FChecked; }

private:
    static std::string Hex(std::uint32_t v) {
        char text[16];
        std::snprintf(text, sizeof text, "%08X", v);
        return text;
    }
    void Report() {
        if (!FWrong) return;
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        testing_support::WritePpm(name + "-actual.ppm", FPicture.Width, FPicture.Height,
                                  FPicture.Pixels);
        testing_support::WritePpm(name + "-diff.ppm", FPicture.Width, FPicture.Height, FDiff);
        ADD_FAILURE() << FWrong << " of " << FChecked << " pixels differ, first at " << FFirst
                      << "; see " << name << "-actual.ppm and -diff.ppm";
    }
    const WindowPicture& FPicture;
    std::vector<std::uint32_t> FDiff;
    int FChecked = 0, FWrong = 0;
    std::string FFirst;
};

class MainWindowSkin : public ::testing::Test {
protected:
    void SetUp() override {
        FreeSkinResManager();
        FreeZuSkinResDM();
        platform::headless::Install();
        ForcePortableBindings(true); // the reference blending
        AppPath = CachePath = Utf8ToString(Dir.Path() + "/");
        OpenWindow();
        platform::headless::AdvanceClock(30); // past the start-up hiding
        Pump();
        Background = SkinResManager()->GetImageByName(u"背景");
        ASSERT_NE(Background, nullptr);
    }
    void TearDown() override {
        ForcePortableBindings(false);
        DestroyApplication();
        FreeSkinResManager();
        FreeZuSkinResDM();
        AppPath.clear();
        CachePath.clear();
    }
    static void Pump() { platform::headless::PumpMessages(); }
    // The program's window, shown (no boxes: the first view has no data).
    static void OpenWindow() {
        CreateApplication();
        Application()->MessageBoxHook = [](StringView, StringView, UINT) { return IDOK; };
        Application()->OnException = [](TPersistent*, const std::exception&) {};
        Application()->CreateForm(MainFrm);
        MainFrm->ShowForm();
        Pump();
    }
    HWND Window() const { return MainFrm->Handle(); }
    RECT WindowRect() const {
        RECT rc{};
        GetWindowRect(MainFrm->Handle(), &rc);
        return rc;
    }
    // The tile of "背景" that shows at window pixel (x, y).
    TColor32 Tile(int x, int y) const {
        return Background->GetPixel(x % Background->Width(), y % Background->Height());
    }
    LRESULT HitTest(int windowX, int windowY) const {
        const RECT rc = WindowRect();
        return SendMessageW(MainFrm->Handle(), WM_NCHITTEST, 0,
                            PointToLParam(rc.left + windowX, rc.top + windowY));
    }
    // Every client pixel outside the visible controls is the tile behind it;
    // over a button, its strip's opaque pixels replace the tile and its
    // clear ones show it.
    void ExpectClientGolden(Golden& golden, int buttonFrame) const {
        std::vector<std::vector<bool>> covered(kH, std::vector<bool>(kW, false));
        for (int i = 0; i < MainFrm->ControlCount(); ++i) {
            TControl* c = MainFrm->Controls(i);
            if (!c->GetVisible() || c->GetWidth() == 0) continue;
            for (int y = c->GetTop(); y < c->GetTop() + c->GetHeight(); ++y)
                for (int x = c->GetLeft(); x < c->GetLeft() + c->GetWidth(); ++x)
                    covered[static_cast<std::size_t>(y + kTitle)]
                           [static_cast<std::size_t>(x + kFrame)] = true;
        }
        for (int y = kTitle; y < kH - kFrame; ++y)
            for (int x = kFrame; x < kW - kFrame; ++x)
                if (!covered[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)])
                    golden.Expect(x, y, Tile(x, y));
        EXPECT_GT(golden.Checked(), 645 * 349 / 2);
        for (TZuSkinImageButton* b : {MainFrm->ZuSkinImageButton1, MainFrm->btnReset,
                                      MainFrm->btnPrev, MainFrm->btnNext, MainFrm->btnAbout}) {
            const TBitmap32& strip = *b->Pictures().SourceImage();
            // A held button shows its pressed frame one pixel to the right.
            const int frame = b == Pressed ? buttonFrame : 0;
            const int shift = b == Pressed ? 1 : 0;
            for (int y = 0; y < 84; ++y)
                for (int x = shift; x < 88; ++x) {
                    const TColor32 s = strip.GetPixel(frame * 88 + x - shift, y);
                    const int wx = b->GetLeft() + kFrame + x, wy = b->GetTop() + kTitle + y;
                    if (s >> 24 == 255)
                        golden.Expect(wx, wy, s);
                    else if (s >> 24 == 0)
                        golden.Expect(wx, wy, Tile(wx, wy));
                }
        }
    }
    // The visible panel has no fill: its top and bottom rows (no label
    // reaches them) are the tile.
    void ExpectPanelClear(Golden& golden, TZuSkinPanel* panel) const {
        for (int x = 0; x < panel->GetWidth(); ++x)
            for (int y : {0, panel->GetHeight() - 1}) {
                const int wx = panel->GetLeft() + kFrame + x, wy = panel->GetTop() + kTitle + y;
                golden.Expect(wx, wy, Tile(wx, wy));
            }
    }

    testing_support::TempDir Dir;
    TBitmap32* Background = nullptr;
    TZuSkinImageButton* Pressed = nullptr;
};

// One pixel of `under` with `line` blended over it as the frame lines are.
TColor32 Blended(TColor32 under, TColor32 line) {
    TBitmap32 one;
    one.SetSize(1, 1);
    one.SetPixel(0, 0, under);
    one.SetPixelTS(0, 0, line);
    return one.GetPixel(0, 0);
}

TEST_F(MainWindowSkin, WindowMeasures649By378CentredWithTheSkinsFrame) {
    const RECT rc = WindowRect();
    EXPECT_EQ(rc.right - rc.left, kW);
    EXPECT_EQ(rc.bottom - rc.top, kH);
    EXPECT_EQ(rc.left, (1280 - kW) / 2);
    EXPECT_EQ(rc.top, (1024 - kH) / 2);
    RECT client{};
    GetClientRect(Window(), &client);
    EXPECT_EQ(client.right, 645);
    EXPECT_EQ(client.bottom, 349);
    POINT origin{0, 0};
    ClientToScreen(Window(), &origin);
    EXPECT_EQ(origin.x - rc.left, kFrame);
    EXPECT_EQ(origin.y - rc.top, kTitle);
    // No platform caption, frame or system menu.
    const LONG style = GetWindowLongW(Window(), GWL_STYLE);
    EXPECT_EQ(style & (WS_BORDER | WS_DLGFRAME | WS_SYSMENU), 0);
    EXPECT_EQ(GetWindowLongW(Window(), GWL_EXSTYLE) & WS_EX_LAYERED, 0);
    EXPECT_EQ(MainFrm->ZuSkinForm1->FormState(), 0u);
}

// Until its first skinned paint is through, the window is fully transparent.
TEST_F(MainWindowSkin, FirstShowingStaysTransparentUntilPainted) {
    DestroyApplication();
    OpenWindow();
    BYTE alpha = 255;
    DWORD flags = 0;
    ASSERT_TRUE(GetWindowLongW(Window(), GWL_EXSTYLE) & WS_EX_LAYERED);
    GetLayeredWindowAttributes(Window(), nullptr, &alpha, &flags);
    EXPECT_EQ(alpha, 0);
    platform::headless::AdvanceClock(30);
    Pump();
    EXPECT_EQ(GetWindowLongW(Window(), GWL_EXSTYLE) & WS_EX_LAYERED, 0);
}

TEST_F(MainWindowSkin, WeatherViewGolden) {
    const WindowPicture window = platform::win::CaptureWindow(Window());
    ASSERT_EQ(window.Width, kW);
    ASSERT_EQ(window.Height, kH);
    Golden golden(window);
    ExpectClientGolden(golden, 0);
    ExpectPanelClear(golden, MainFrm->ZuSkinPanel1);
}

TEST_F(MainWindowSkin, StatisticsViewAndPressedButtonGolden) {
    // The statistics view as the controller leaves it (its data is the
    // dashboard tests' business).
    MainFrm->ZuSkinPanel1->SetVisible(false);
    MainFrm->ZuSkinPanel2->SetVisible(true);
    // A press shows the pressed frame of the strip over the same tile.
    Pressed = MainFrm->btnNext;
    RECT rc{};
    GetWindowRect(Pressed->Handle(), &rc);
    platform::headless::MouseMove((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
    platform::headless::MouseDown();
    Pump();
    const WindowPicture window = platform::win::CaptureWindow(Window());
    {
        Golden golden(window);
        ExpectClientGolden(golden, 1);
        ExpectPanelClear(golden, MainFrm->ZuSkinPanel2);
    }
    platform::headless::MouseUp();
    Pump();
}

TEST_F(MainWindowSkin, TitleBandAndFrameShowThePictureUnderTheirLines) {
    const WindowPicture window = platform::win::CaptureWindow(Window());
    constexpr TColor32 outer = 0x80000000, inner = 0xB0FFFFFF;
    {
        Golden golden(window);
        // Inside the lines the title band is picture rows 0 to 26.
        for (int y = 2; y < kTitle; ++y)
            for (int x = 3; x < kW - 3; ++x)
                golden.Expect(x, y, Tile(x, y));
        for (int x = 2; x < kW - 2; ++x) {
            golden.Expect(x, 0, Blended(Tile(x, 0), outer));
            if (x > 2 && x < kW - 3) golden.Expect(x, 1, Blended(Tile(x, 1), inner));
        }
        // Left and right frames: outer line, then the inner one.
        for (int y = kTitle; y < kH - kFrame; ++y) {
            golden.Expect(0, y, Blended(Tile(0, y), outer));
            golden.Expect(1, y, Blended(Tile(1, y), inner));
            golden.Expect(kW - 1, y, Blended(Tile(kW - 1, y), outer));
            golden.Expect(kW - 2, y, Blended(Tile(kW - 2, y), inner));
        }
        // Bottom: the outer line along the last row.
        for (int x = 2; x < kW - 2; ++x)
            golden.Expect(x, kH - 1, Blended(Tile(x, kH - 1), outer));
    }
    // The rounded corners are cut away.
    EXPECT_EQ(window.At(0, 0) >> 24, 0u);
    EXPECT_EQ(window.At(kW - 1, 0) >> 24, 0u);
    EXPECT_EQ(window.At(0, kH - 1) >> 24, 0u);
}

TEST_F(MainWindowSkin, RegionIsTheRoundedRectangle) {
    HRGN actual = CreateRectRgn(0, 0, 0, 0);
    ASSERT_EQ(GetWindowRgn(Window(), actual), COMPLEXREGION);
    HRGN expected = CreateRoundRectRgn(0, 0, kW + 1, kH + 1, 4, 4);
    EXPECT_TRUE(EqualRgn(actual, expected));
    DeleteObject(actual);
    DeleteObject(expected);
}

TEST_F(MainWindowSkin, HitTestAnswersByTheSkinsGeometry) {
    EXPECT_EQ(HitTest(100, 5), HTCAPTION);
    EXPECT_EQ(HitTest(kW - 3, 10), HTCAPTION); // a dialog border: no sizing zones
    EXPECT_EQ(HitTest(kFrame, kTitle), HTCLIENT);
    // The client's last row and column are client too (window coordinates).
    EXPECT_EQ(HitTest(kFrame + 644, kTitle + 348), HTCLIENT);
    EXPECT_EQ(HitTest(kFrame + 644, kTitle + 200), HTCLIENT);
    // The frame itself is nowhere.
    EXPECT_EQ(HitTest(0, 200), HTNOWHERE);
    EXPECT_EQ(HitTest(kW - 1, 200), HTNOWHERE);
    EXPECT_EQ(HitTest(300, kH - 1), HTNOWHERE);
}

TEST_F(MainWindowSkin, DraggingTheTitleBandMovesTheWindowByTheDragDistance) {
    const RECT before = WindowRect();
    platform::headless::MouseMove(before.left + 300, before.top + 12);
    platform::headless::MouseDown();
    platform::headless::MouseMove(before.left + 340, before.top + 37);
    platform::headless::MouseMove(before.left + 263, before.top - 18);
    platform::headless::MouseUp();
    Pump();
    const RECT after = WindowRect();
    EXPECT_EQ(after.left - before.left, -37);
    EXPECT_EQ(after.top - before.top, -30);
    EXPECT_EQ(after.right - after.left, kW);
    // A double click in the title band of a dialog does nothing.
    SendMessageW(Window(), WM_NCLBUTTONDBLCLK, HTCAPTION,
                 PointToLParam(after.left + 300, after.top + 12));
    EXPECT_FALSE(IsZoomed(Window()));
}

TEST_F(MainWindowSkin, ClicksReachTheButtonsAndCloseEndsTheProgram) {
    int prevClicks = 0;
    MainFrm->btnPrev->OnClick = [&](TPersistent*) { ++prevClicks; };
    RECT rc{};
    GetWindowRect(MainFrm->btnPrev->Handle(), &rc);
    platform::headless::Click((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
    Pump();
    EXPECT_EQ(prevClicks, 1);
    GetWindowRect(MainFrm->ZuSkinImageButton1->Handle(), &rc);
    platform::headless::Click((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
    Pump();
    EXPECT_TRUE(Application()->Terminating());
}

TEST_F(MainWindowSkin, MinimizeHidesTheWindowAndRestoreGivesItBack) {
    TZuSkinForm* skin = MainFrm->ZuSkinForm1;
    SendMessageW(Window(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
    Pump();
    EXPECT_EQ(skin->FormState(), kZuFormMinimized);
    BYTE alpha = 255;
    DWORD flags = 0;
    ASSERT_TRUE(GetWindowLongW(Window(), GWL_EXSTYLE) & WS_EX_LAYERED);
    GetLayeredWindowAttributes(Window(), nullptr, &alpha, &flags);
    EXPECT_EQ(alpha, 0);
    SendMessageW(Window(), WM_SYSCOMMAND, SC_RESTORE, 0);
    Pump();
    EXPECT_EQ(skin->FormState(), kZuFormRestored);
    EXPECT_EQ(GetWindowLongW(Window(), GWL_EXSTYLE) & WS_EX_LAYERED, 0);
    EXPECT_FALSE(IsIconic(Window()));
    EXPECT_EQ(skin->GetFramWidth(), kFrame); // a restore from minimized keeps the frame
}

} // namespace
