// The X11 back-end under a virtual display: what the display shows equals
// the model's picture, shapes follow regions, pointer and keys from the
// display reach the right window procedures (or pass a fully transparent
// window by), and a caption drag moves the window.
#include "PumpSupport.h"
#include "WinTestSupport.h"
#include "WinX11.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

using namespace wintest;

namespace {

using testing_support::PumpUntil;

// Each test drives the X11 back-end while holding its own Xlib connection, FDisplay, which it uses
// to read what the server shows and to send events. TearDown puts the headless back-end back.
class WinX11Test : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(platform::win::InstallX11Backend()) << "no X display";
        // The virtual server now and then refuses a connection it takes a moment later.
        for (int attempt = 0; attempt < 20 && !FDisplay; ++attempt) {
            FDisplay = XOpenDisplay(nullptr);
            if (!FDisplay) usleep(25000);
        }
        ASSERT_NE(FDisplay, nullptr);
        // Log and Handlers are shared by all tests, so they are emptied before the window classes
        // are registered again.
        Log().clear();
        Handlers().clear();
        RegisterClasses();
    }
    void TearDown() override {
        Handlers().clear();
        if (FDisplay) XCloseDisplay(FDisplay);
        platform::headless::Install();
    }

    // The predicate never holds, so messages are pumped for the whole ms. GdiFlush then sends
    // pending drawing, and XSync waits until the server has handled this connection's requests, so
    // a following query sees the result.
    void Settle(DWORD ms = 300) {
        PumpUntil([] { return false; }, ms);
        GdiFlush();
        XSync(FDisplay, False);
    }
    // system returns 0 only when the command ran and exited with status 0.
    static void Run(const std::string& command) {
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }

    Display* FDisplay = nullptr;
};

// Answers only WM_PAINT, returning nullopt for every other message. It draws a fill, centred text
// with a transparent background and a white ellipse, so the picture has edges, glyphs and curves
// to compare.
std::optional<LRESULT> PaintScene(HWND hwnd, UINT m, COLORREF fill, const char16_t* text) {
    if (m != WM_PAINT) return std::nullopt;
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    RECT rc;
    GetClientRect(hwnd, &rc);
    HBRUSH b = CreateSolidBrush(fill);
    FillRect(hdc, &rc, b);
    DeleteObject(b);
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, RGB(20, 20, 20));
    DrawTextW(hdc, text, -1, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    SelectObject(hdc, GetStockObject(WHITE_BRUSH));
    Ellipse(hdc, 4, 4, 20, 16);
    EndPaint(hwnd, &ps);
    return 0;
}

// A top-level window with two painted children; returns the top-level.
HWND BuildScene() {
    // Child b (x 90 to 210, y 40 to 120) overlaps child a (x 10 to 110, y 10 to 60), so the
    // picture also depends on stacking. WS_CLIPCHILDREN keeps the top window's fill out of both
    // children.
    HWND top = MakeTop(40, 50, 220, 130, WS_POPUP | WS_CLIPCHILDREN);
    HWND a = MakeChild(top, 10, 10, 100, 50);
    HWND b = MakeChild(top, 90, 40, 120, 80);
    Handlers()[top] = [](HWND h, UINT m, WPARAM, LPARAM) {
        return PaintScene(h, m, RGB(230, 230, 250), u"");
    };
    Handlers()[a] = [](HWND h, UINT m, WPARAM, LPARAM) {
        return PaintScene(h, m, RGB(0, 128, 255), u"Hello");
    };
    Handlers()[b] = [](HWND h, UINT m, WPARAM, LPARAM) {
        return PaintScene(h, m, RGB(250, 200, 0), u"你好 world");
    };
    ShowWindow(top, SW_SHOW);
    return top;
}

TEST_F(WinX11Test, DisplayShowsExactlyTheHeadlessPicture) {
    // The same scene is built first under the headless back-end to give a reference picture, then
    // again under X11.
    platform::headless::Install();
    RegisterClasses();
    HWND offscreen = BuildScene();
    platform::headless::PumpMessages();
    const auto headless = platform::win::CaptureWindow(offscreen);

    ASSERT_TRUE(platform::win::InstallX11Backend());
    Log().clear();
    // The handlers are keyed by the headless windows' handles, so they are cleared before the
    // scene is rebuilt.
    Handlers().clear();
    RegisterClasses();
    HWND top = BuildScene();
    Settle();
    const auto model = platform::win::CaptureWindow(top);
    ASSERT_EQ(model.Width, headless.Width);
    EXPECT_EQ(model.Pixels, headless.Pixels);

    const Window xid = platform::win::X11WindowOf(top);
    ASSERT_NE(xid, 0u);
    XImage* img = XGetImage(FDisplay, xid, 0, 0, 220, 130, AllPlanes, ZPixmap);
    ASSERT_NE(img, nullptr);
    int mismatches = 0;
    for (int y = 0; y < 130; ++y)
        for (int x = 0; x < 220; ++x)
            if ((XGetPixel(img, x, y) & 0xFFFFFF) != (model.At(x, y) & 0xFFFFFF)) ++mismatches;
    XDestroyImage(img);
    EXPECT_EQ(mismatches, 0);
    // The window stands where the model says, without decorations.
    int x = 0, y = 0;
    Window child;
    // Translating the window's origin to root coordinates gives its place on screen; getting
    // exactly 40,50 means no frame offset was added.
    XTranslateCoordinates(FDisplay, xid, DefaultRootWindow(FDisplay), 0, 0, &x, &y, &child);
    EXPECT_EQ(x, 40);
    EXPECT_EQ(y, 50);
}

TEST_F(WinX11Test, ShapeSpansMatchTheWindowRegion) {
    HWND w = MakeTop(300, 300, 120, 90);
    // The rounded rectangle covers 120 by 90 pixels, since its right and bottom edges are
    // exclusive. OR-ing the band from y 80 squares off the bottom corners, so only the top corners
    // stay round.
    HRGN shape = CreateRoundRectRgn(0, 0, 121, 91, 30, 30);
    HRGN band = CreateRectRgn(0, 80, 121, 91);
    CombineRgn(shape, shape, band, RGN_OR);
    DeleteObject(band);
    SetWindowRgn(w, shape, TRUE);
    Settle();
    const Window xid = platform::win::X11WindowOf(w);
    int count = 0, ordering = 0;
    // These are the rectangles the server holds as the window's bounding shape.
    XRectangle* rects = XShapeGetRectangles(FDisplay, xid, ShapeBounding, &count, &ordering);
    ASSERT_NE(rects, nullptr);
    HRGN expected = CreateRectRgn(0, 0, 0, 0);
    ASSERT_EQ(GetWindowRgn(w, expected), COMPLEXREGION);
    int mismatches = 0;
    for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 120; ++x) {
            bool inShape = false;
            for (int i = 0; i < count && !inShape; ++i)
                inShape = x >= rects[i].x && x < rects[i].x + rects[i].width && y >= rects[i].y &&
                          y < rects[i].y + rects[i].height;
            if (inShape != static_cast<bool>(PtInRegion(expected, x, y))) ++mismatches;
        }
    XFree(rects);
    EXPECT_EQ(mismatches, 0);
    // The top-left corner must be outside the region, so a plain rectangular shape cannot pass
    // this test.
    EXPECT_FALSE(PtInRegion(expected, 0, 0));
}

TEST_F(WinX11Test, PointerClickReachesTheWindowUnderIt) {
    HWND top = MakeTop(100, 100, 300, 200);
    HWND left = MakeChild(top, 0, 0, 150, 200);
    HWND right = MakeChild(top, 150, 0, 150, 200);
    Settle();
    // Screen point 330,200 is client point 230,100 of the top window, inside the right child (x
    // 150 to 300), which gives 80,100 in the child's own coordinates.
    Run("xdotool mousemove 330 200 click 1");
    EXPECT_TRUE(PumpUntil([&] { return CountOf(right, WM_LBUTTONUP) > 0; }));
    EXPECT_EQ(CountOf(right, WM_LBUTTONDOWN), 1);
    EXPECT_EQ(CountOf(left, WM_LBUTTONDOWN), 0);
    const auto down = SeenBy(right, WM_LBUTTONDOWN);
    ASSERT_FALSE(down.empty());
    EXPECT_EQ(GET_X_LPARAM(down[0].LParam), 80); // client coordinates of the child
    EXPECT_EQ(GET_Y_LPARAM(down[0].LParam), 100);
}

// A window of another client below a fully transparent one of ours gets the
// click, as the model routes it; made opaque again, ours takes the clicks.
TEST_F(WinX11Test, FullyTransparentWindowLetsClicksThroughToTheWindowBelow) {
    // An input-only window of this separate connection, placed exactly under ours, that asks only
    // for button presses.
    XSetWindowAttributes attrs{};
    attrs.event_mask = ButtonPressMask;
    const Window below =
        XCreateWindow(FDisplay, DefaultRootWindow(FDisplay), 500, 100, 200, 150, 0, CopyFromParent,
                      InputOnly, CopyFromParent, CWEventMask, &attrs);
    XMapWindow(FDisplay, below);
    XSync(FDisplay, False);
    HWND w = MakeTop(500, 100, 200, 150, WS_POPUP | WS_VISIBLE, WS_EX_LAYERED);
    // Alpha 0 makes the window fully transparent.
    SetLayeredWindowAttributes(w, 0, 0, LWA_ALPHA);
    Settle();
    // Syncs first so the press has arrived, then takes a pending press for the window below
    // without blocking.
    auto pressedBelow = [&] {
        XEvent e;
        XSync(FDisplay, False);
        return XCheckWindowEvent(FDisplay, below, ButtonPressMask, &e) == True;
    };

    Run("xdotool mousemove 600 175 click 1");
    EXPECT_TRUE(PumpUntil(pressedBelow));
    Settle();
    EXPECT_EQ(CountOf(w, WM_LBUTTONDOWN), 0);

    // With alpha 255 the window is opaque again; the click comes at the pointer's current place,
    // over both windows.
    SetLayeredWindowAttributes(w, 0, 255, LWA_ALPHA);
    Settle();
    Run("xdotool click 1");
    EXPECT_TRUE(PumpUntil([&] { return CountOf(w, WM_LBUTTONUP) > 0; }));
    EXPECT_FALSE(pressedBelow());
    XDestroyWindow(FDisplay, below);
}

// Globals, since the timer callback receives no test state.
HWND gBoxOwner = nullptr;
Display* gProbeDisplay = nullptr;
bool gBoxViewable = false;
// Runs every 100 ms from the loop MessageBoxW runs. It returns early until the box exists and the
// server reports it viewable, then stops its own timer and presses Return through the display.
void WatchForBox(HWND, UINT, UINT_PTR id, DWORD) {
    HWND box = FindWindowW(kMessageBoxClass, nullptr);
    const Window xid = platform::win::X11WindowOf(box);
    if (!xid) return;
    XWindowAttributes attrs;
    XSync(gProbeDisplay, False);
    if (!XGetWindowAttributes(gProbeDisplay, xid, &attrs) || attrs.map_state != IsViewable) return;
    gBoxViewable = true;
    KillTimer(nullptr, id);
    // The key comes through the display like a user's.
    std::system("xdotool key Return");
}

TEST_F(WinX11Test, MessageBoxAppearsAndAKeyDismissesIt) {
    gBoxOwner = MakeTop(200, 200, 300, 200);
    Settle();
    gProbeDisplay = FDisplay;
    gBoxViewable = false;
    SetTimer(nullptr, 0, 100, WatchForBox);
    const int r = MessageBoxW(gBoxOwner, u"The box text", u"Box", MB_ICONINFORMATION);
    EXPECT_TRUE(gBoxViewable);
    EXPECT_EQ(r, IDOK);
    // The owner, disabled while the box was up, is enabled again once the box closes.
    EXPECT_TRUE(IsWindowEnabled(gBoxOwner));
}

TEST_F(WinX11Test, CloseRequestFromTheDisplayBecomesWmClose) {
    HWND w = MakeTop(10, 10, 100, 100);
    Settle();
    // The ClientMessage a window manager sends to ask a window to close: WM_PROTOCOLS carrying
    // WM_DELETE_WINDOW in its first 32-bit word.
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = platform::win::X11WindowOf(w);
    e.xclient.message_type = XInternAtom(FDisplay, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(FDisplay, "WM_DELETE_WINDOW", False));
    XSendEvent(FDisplay, e.xclient.window, False, NoEventMask, &e);
    XFlush(FDisplay);
    EXPECT_TRUE(PumpUntil([&] { return !IsWindow(w); }));
    // The window is gone and WM_CLOSE was seen exactly once, so the request became one close and
    // no more.
    EXPECT_EQ(CountOf(w, WM_CLOSE), 1);
}

TEST_F(WinX11Test, CaptionDragMovesTheXWindow) {
    HWND w = MakeTop(400, 400, 200, 100);
    Handlers()[w] = CaptionBand(20);
    Settle();
    // The press at 450,405 is 5 pixels into the window. The drag ends 50 right and 45 down, so the
    // window moves from 400,400 to 450,440.
    Run("xdotool mousemove 450 405 mousedown 1 mousemove 480 430 mousemove 500 445 mouseup 1");
    EXPECT_TRUE(PumpUntil([&] { return CountOf(w, WM_EXITSIZEMOVE) > 0; }));
    RECT rc;
    GetWindowRect(w, &rc);
    EXPECT_EQ(rc.left, 450);
    EXPECT_EQ(rc.top, 440);
    // After the model's rectangle is right, the X window's place on screen must match it.
    Settle();
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates(FDisplay, platform::win::X11WindowOf(w), DefaultRootWindow(FDisplay), 0,
                          0, &x, &y, &child);
    EXPECT_EQ(x, 450);
    EXPECT_EQ(y, 440);
}

} // namespace
