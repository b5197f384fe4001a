// The skinned main window on a virtual display: its X window has the
// designed size, sits in the middle of the screen and is shaped like the
// rounded region; a drag in the title band moves it by the drag distance,
// a click on btnPrev shows the statistics and the close button ends the
// program.
#include <gtest/gtest.h>

#include "FrmApplication.h"
#include "PumpSupport.h"
#include "TestSupport.h"
#include "WinHeadless.h"
#include "WinX11.h"
#include "uZuSkinButton.h"
#include "uZuSkinPanel.h"
#include "uZuSkinResDM.h"
#include "uZuSkinResManager.h"
#include "unitMain.h"

#include <X11/Xlib.h>
#include <X11/extensions/shape.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <unistd.h>

namespace {

using testing_support::PumpUntil;

constexpr int kW = 649, kH = 378;

// The local time now in a strftime format (the date unit's names clash
// with the X headers here).
std::string LocalNow(const char* format) {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    char text[64];
    std::strftime(text, sizeof text, format, &local);
    return text;
}

class MainWindowX11 : public ::testing::Test {
protected:
    void SetUp() override {
        FreeSkinResManager();
        FreeZuSkinResDM();
        ASSERT_TRUE(platform::win::InstallX11Backend()) << "no X display";
        // Xlib's default display may not accept connections at once, so the fixture retries up to
        // 20 times, 25 ms apart: about half a second in all.
        for (int attempt = 0; attempt < 20 && !FDisplay; ++attempt) {
            FDisplay = XOpenDisplay(nullptr);
            if (!FDisplay) usleep(25000);
        }
        ASSERT_NE(FDisplay, nullptr);
        CreateApplication();
        Application()->MessageBoxHook = [](StringView, StringView, UINT) { return IDOK; };
        // The program's paths point into the temporary directory, with a trailing slash, so the
        // two cache files written below are the ones it finds.
        AppPath = CachePath = Utf8ToString(Dir.Path() + "/");
        // Fresh caches: no view needs the network.
        const std::string now = LocalNow("%Y-%m-%d %H:%M:%S");
        // The statistics cache starts with a UTF-8 byte order mark and is stamped with the current
        // local time; its counts 1 to 4 only need to be present.
        testing_support::WriteFileBytes(
            Dir.File("V.Json"),
            "\xEF\xBB\xBF{\"data\":{\"statistics\":{\"confirmedCount\":1,\"suspectedCount\":2,"
            "\"curedCount\":3,\"deadCount\":4}},\"updateTime\":\"" +
                now + "\"}");
        // The weather cache carries today's date, so both views have data as soon as the form is
        // shown.
        testing_support::WriteFileBytes(
            Dir.File("W.Json"),
            "{\"date\":\"" + LocalNow("%Y-%m-%d") +
                "\",\"city\":\"北京\",\"wea\":\"晴\",\"win\":\"北风\",\"win_speed\":\"3级\","
                "\"tem1\":12,\"tem2\":\"-3\",\"air_pm25\":\"35\"}");
        Application()->CreateForm(MainFrm);
        MainFrm->ShowForm();
        // The window is mapped before its X id is looked up.
        Settle();
        // Zero here means the handle has no X window behind it.
        Xid = platform::win::X11WindowOf(MainFrm->Handle());
        ASSERT_NE(Xid, 0u);
    }
    void TearDown() override {
        DestroyApplication();
        FreeSkinResManager();
        FreeZuSkinResDM();
        AppPath.clear();
        CachePath.clear();
        if (FDisplay) XCloseDisplay(FDisplay);
        // Reinstalling the headless backend lets tests that run later in the same program work
        // without a display.
        platform::headless::Install();
    }
    // The condition is never true, so messages are pumped for the full time (300 ms by default);
    // GdiFlush and XSync then push pending drawing and X requests to the server before any query.
    void Settle(DWORD ms = 300) {
        PumpUntil([] { return false; }, ms);
        GdiFlush();
        XSync(FDisplay, False);
    }
    // The window's top-left corner in root coordinates, as the X server places it, independent of
    // GetWindowRect.
    POINT XOrigin() {
        int x = 0, y = 0;
        Window child;
        XTranslateCoordinates(FDisplay, Xid, DefaultRootWindow(FDisplay), 0, 0, &x, &y, &child);
        return POINT{x, y};
    }
    // xdotool sends real pointer events through the X server; a nonzero exit status, including a
    // missing tool, fails the test.
    void ClickCentreOf(TWinControl* control) {
        RECT rc{};
        GetWindowRect(control->Handle(), &rc);
        const std::string command = "xdotool mousemove " +
                                    std::to_string((rc.left + rc.right) / 2) + " " +
                                    std::to_string((rc.top + rc.bottom) / 2) + " click 1";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }

    testing_support::TempDir Dir;
    Display* FDisplay = nullptr;
    unsigned long Xid = 0;
};

TEST_F(MainWindowX11, MappedCentredAndShapedLikeTheRegion) {
    XWindowAttributes attrs{};
    ASSERT_TRUE(XGetWindowAttributes(FDisplay, Xid, &attrs));
    EXPECT_EQ(attrs.map_state, IsViewable);
    EXPECT_EQ(attrs.width, kW);
    EXPECT_EQ(attrs.height, kH);
    const POINT origin = XOrigin();
    // On a 1280 by 1024 screen the origin would be (315, 323).
    EXPECT_EQ(origin.x, (DisplayWidth(FDisplay, DefaultScreen(FDisplay)) - kW) / 2);
    EXPECT_EQ(origin.y, (DisplayHeight(FDisplay, DefaultScreen(FDisplay)) - kH) / 2);

    int count = 0, ordering = 0;
    XRectangle* rects = XShapeGetRectangles(FDisplay, Xid, ShapeBounding, &count, &ordering);
    ASSERT_NE(rects, nullptr);
    HRGN expected = CreateRoundRectRgn(0, 0, kW + 1, kH + 1, 4, 4);
    int mismatches = 0;
    // Each pixel is in the X shape when it falls inside any of its half-open rectangles; the two
    // sides must agree on all 649 × 378 pixels.
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            bool inShape = false;
            for (int i = 0; i < count && !inShape; ++i)
                inShape = x >= rects[i].x && x < rects[i].x + rects[i].width && y >= rects[i].y &&
                          y < rects[i].y + rects[i].height;
            if (inShape != static_cast<bool>(PtInRegion(expected, x, y))) ++mismatches;
        }
    XFree(rects);
    DeleteObject(expected);
    EXPECT_EQ(mismatches, 0);
}

TEST_F(MainWindowX11, TitleBandDragMovesTheWindowByTheDragDistance) {
    const POINT before = XOrigin();
    // The press at (300, 12) lies in the title band; the two moves add up to 60 right and 50 down
    // before release.
    const std::string command =
        "xdotool mousemove " + std::to_string(before.x + 300) + " " +
        std::to_string(before.y + 12) + " mousedown 1 mousemove " + std::to_string(before.x + 330) +
        " " + std::to_string(before.y + 40) + " mousemove " + std::to_string(before.x + 360) + " " +
        std::to_string(before.y + 62) + " mouseup 1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    // The move arrives through the message queue, so the window rectangle is polled until it shows
    // the full offset; the X origin is then checked separately.
    EXPECT_TRUE(PumpUntil([&] {
        RECT rc{};
        GetWindowRect(MainFrm->Handle(), &rc);
        return rc.left == before.x + 60 && rc.top == before.y + 50;
    }));
    Settle();
    const POINT after = XOrigin();
    EXPECT_EQ(after.x - before.x, 60);
    EXPECT_EQ(after.y - before.y, 50);
}

TEST_F(MainWindowX11, PrevShowsTheStatisticsAndCloseEndsTheProgram) {
    ASSERT_TRUE(MainFrm->ZuSkinPanel1->GetVisible());
    // The click on btnPrev swaps the weather panel for the statistics panel.
    ClickCentreOf(MainFrm->btnPrev);
    EXPECT_TRUE(PumpUntil([] { return MainFrm->ZuSkinPanel2->GetVisible(); }));
    EXPECT_FALSE(MainFrm->ZuSkinPanel1->GetVisible());
    ClickCentreOf(MainFrm->ZuSkinImageButton1);
    EXPECT_TRUE(PumpUntil([] { return Application()->Terminating(); }));
}

} // namespace
