// The layered border on a real display under a compositing manager: the
// screen shows each border pixel composited over what lies below (within
// one step per channel), the border stands below its form, the transparent
// layout takes no pointer input, and a drag on the opaque layout moves the
// form with its border, and a button carried by the opaque top band takes
// real clicks. Leaves screenshots in the build folder.
#include "PumpSupport.h"
#include "SkinTestSupport.h"
#include "WinX11.h"
#include "X11Compositor.h"
#include "uZuFormBorder.h"
#include "uZuSkinNCButton.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using testing_support::PumpUntil;

constexpr int kBgX = 40, kBgY = 40, kBgW = 560, kBgH = 420;
constexpr int kX = 150, kY = 140, kW = 300, kH = 200;
const char16_t* const kPicture = u"BorderX11Picture";

class FormBorderX11 : public ::testing::Test {
protected:
    void SetUp() override {
        skintest::FreeStore();
        ASSERT_TRUE(platform::win::InstallX11Backend()) << "no X display";
        for (int attempt = 0; attempt < 20 && !FDisplay; ++attempt) {
            FDisplay = XOpenDisplay(nullptr);
            if (!FDisplay) std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        ASSERT_NE(FDisplay, nullptr);
        StartCompositor();
        CreateApplication();
        // Every pixel differs from its neighbours, alpha included.
        TBitmap32 picture;
        picture.SetSize(60, 60);
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 60; ++x)
                picture.SetPixel(x, y,
                                 static_cast<TColor32>(40 + 3 * x) << 24 | 0xC80000u |
                                     static_cast<TColor32>(x * 4) << 8 |
                                     static_cast<TColor32>(y * 4));
        picture.SetDrawMode(dmBlend);
        SkinResManager()->AddRes(&picture, kPicture, u"");
    }
    void TearDown() override {
        DestroyApplication();
        skintest::FreeStore();
        FCompositor.reset();
        if (FDisplay) XCloseDisplay(FDisplay);
        platform::headless::Install();
    }

    void StartCompositor() { testing_support::StartCompositor(FDisplay, FCompositor); }

    // A plain opaque window below everything, then the skinned form with its border.
    void Make(bool transparent, const char16_t* picture = kPicture,
              const TZuBorderSize& size = TZuBorderSize()) {
        Background = new TForm(Application());
        Background->SetBorderStyle(bsNone);
        Background->SetColor(static_cast<TColor>(0x50A028)); // RGB(40, 160, 80)
        Background->SetBounds(kBgX, kBgY, kBgW, kBgH);
        Background->ShowForm();
        Form = new TForm(Application());
        Form->SetBorderStyle(bsSizeable);
        Form->SetBounds(kX, kY, kW, kH);
        auto* skin = new TZuSkinForm(Form);
        Border = new TZuFormLayerBorder(Form);
        Border->SetImage(picture);
        Border->SetTransparent(transparent);
        Border->SetSize(size);
        skin->SetImageBorder(Border);
        Form->ShowForm();
        Settle(400);
    }
    void Settle(DWORD ms) {
        PumpUntil([] { return false; }, ms);
        GdiFlush();
        XSync(FDisplay, False);
    }

    // The screen as 0xRRGGBB, read from the root window (where the
    // compositing manager draws).
    struct Screen {
        XImage* Image = nullptr;
        ~Screen() {
            if (Image) XDestroyImage(Image);
        }
        std::uint32_t At(int x, int y) const {
            return static_cast<std::uint32_t>(XGetPixel(Image, x, y)) & 0xFFFFFF;
        }
    };
    std::unique_ptr<Screen> Grab() {
        XSync(FDisplay, False);
        auto s = std::make_unique<Screen>();
        s->Image = XGetImage(FDisplay, DefaultRootWindow(FDisplay), 0, 0, kBgX + kBgW, kBgY + kBgH,
                             AllPlanes, ZPixmap);
        return s;
    }

    // What the screen should show at (x, y) outside the form: the border
    // windows' premultiplied pixels over the background's, lowest first.
    std::uint32_t Expected(int x, int y, const platform::win::WindowPicture& bg) const {
        std::vector<HWND> below; // the border windows, from just below the form down
        for (HWND h = GetWindow(Form->Handle(), GW_HWNDNEXT); h; h = GetWindow(h, GW_HWNDNEXT))
            if (dynamic_cast<TzuFormLayerWindow*>(TWinControl::FindControl(h))) below.push_back(h);
        std::uint32_t out = bg.At(x - kBgX, y - kBgY) & 0xFFFFFF;
        for (auto it = below.rbegin(); it != below.rend(); ++it) {
            RECT rc{};
            GetWindowRect(*it, &rc);
            if (x < rc.left || x >= rc.right || y < rc.top || y >= rc.bottom) continue;
            const std::uint32_t over =
                platform::win::CaptureWindow(*it).At(x - rc.left, y - rc.top);
            const std::uint32_t a = over >> 24;
            std::uint32_t mixed = 0;
            for (int shift : {0, 8, 16}) {
                const std::uint32_t c =
                    ((over >> shift) & 0xFF) + (((out >> shift) & 0xFF) * (255 - a) + 127) / 255;
                mixed |= std::min<std::uint32_t>(c, 255) << shift;
            }
            out = mixed;
        }
        return out;
    }
    static bool Near(std::uint32_t a, std::uint32_t b) {
        for (int shift : {0, 8, 16})
            if (std::abs(static_cast<int>((a >> shift) & 0xFF) -
                         static_cast<int>((b >> shift) & 0xFF)) > 1)
                return false;
        return true;
    }

    // Every pixel of the ring the border covers shows the border composited
    // over the background, within one step per channel; the form shows
    // where the bands reach under it. Saves the screen as `shotName`.
    void ExpectComposited(const std::string& shotName) {
        const auto bg = platform::win::CaptureWindow(Background->Handle());
        const auto form = platform::win::CaptureWindow(Form->Handle());
        // The bands reach 5 pixels into the form but stand below it: the form's
        // own pixels show there.
        const POINT inside[] = {{kX + kW / 2, kY + 2},
                                {kX + 2, kY + kH / 2},
                                {kX + kW - 3, kY + kH / 2},
                                {kX + kW / 2, kY + kH - 3}};
        const auto formShows = [&](const Screen& screen) {
            for (POINT p : inside)
                if (!Near(screen.At(p.x, p.y), form.At(p.x - kX, p.y - kY) & 0xFFFFFF))
                    return false;
            return true;
        };
        // A pixel of the top band, to know when the compositing manager is done.
        const int probeX = kX + kW / 2, probeY = kY - 4;
        const std::uint32_t probe = Expected(probeX, probeY, bg);
        ASSERT_NE(probe, bg.At(probeX - kBgX, probeY - kBgY) & 0xFFFFFF);
        EXPECT_TRUE(PumpUntil(
            [&] {
                const auto screen = Grab();
                return Near(screen->At(probeX, probeY), probe) && formShows(*screen);
            },
            5000));
        const auto screen = Grab();
        ASSERT_NE(screen->Image, nullptr);
        EXPECT_TRUE(formShows(*screen));

        // Every pixel of the ring around the form that the border covers.
        int checked = 0, mismatches = 0;
        std::string first;
        for (int y = kY - 8; y < kY + kH + 8; ++y)
            for (int x = kX - 8; x < kX + kW + 8; ++x) {
                if (x >= kX && x < kX + kW && y >= kY && y < kY + kH) continue;
                ++checked;
                const std::uint32_t want = Expected(x, y, bg), got = screen->At(x, y);
                if (Near(want, got)) continue;
                if (!mismatches++) {
                    char text[96];
                    std::snprintf(text, sizeof text, "(%d, %d): screen %06x, expected %06x", x, y,
                                  got, want);
                    first = text;
                }
            }
        EXPECT_EQ(checked, (kW + 16) * (kH + 16) - kW * kH);
        EXPECT_EQ(mismatches, 0) << "first at " << first;

        SaveScreenshot(shotName);
    }
    // The background's part of the screen, into the build folder.
    static void SaveScreenshot(const std::string& name) {
        const std::string shot = std::string(IP_SCREENSHOT_DIR) + "/" + name;
        std::system(("import -window root -crop " + std::to_string(kBgW) + "x" +
                     std::to_string(kBgH) + "+" + std::to_string(kBgX) + "+" +
                     std::to_string(kBgY) + " '" + shot + "'")
                        .c_str());
    }

    Display* FDisplay = nullptr;
    std::unique_ptr<PeerProcess> FCompositor;
    TForm* Background = nullptr;
    TForm* Form = nullptr;
    TZuFormLayerBorder* Border = nullptr;
};

TEST_F(FormBorderX11, BorderIsCompositedOverWhatLiesBelow) {
    Make(true);
    ExpectComposited("skin_border_x11.png");
    // The windows have the ARGB visual and let the pointer through.
    for (auto type : {mpflLeft, mpflTop, mpflRight, mpflBottom}) {
        const Window xid = platform::win::X11WindowOf(Border->Window(type)->Handle());
        ASSERT_NE(xid, 0u);
        XWindowAttributes attrs{};
        XGetWindowAttributes(FDisplay, xid, &attrs);
        EXPECT_EQ(attrs.depth, 32);
        int count = -1, ordering = 0;
        XRectangle* rects = XShapeGetRectangles(FDisplay, xid, ShapeInput, &count, &ordering);
        EXPECT_EQ(count, 0);
        if (rects) XFree(rects);
    }
}

TEST_F(FormBorderX11, SoftShadowInTheOpaqueLayout) {
    Make(false, u"ZuSkinSlider_Aio_light_bkg");
    ExpectComposited("skin_border_shadow_x11.png");
}

TEST_F(FormBorderX11, DraggingTheOpaqueBorderMovesFormAndBorder) {
    Make(false);
    const Window top = platform::win::X11WindowOf(Border->Window(mpflTop)->Handle());
    ASSERT_NE(top, 0u);
    int count = -1, ordering = 0;
    XRectangle* rects = XShapeGetRectangles(FDisplay, top, ShapeInput, &count, &ordering);
    EXPECT_GT(count, 0); // this layout takes the pointer
    if (rects) XFree(rects);

    const std::string drag =
        "xdotool mousemove " + std::to_string(kX + 100) + " " + std::to_string(kY - 4) +
        " mousedown 1 mousemove " + std::to_string(kX + 120) + " " + std::to_string(kY + 6) +
        " mousemove " + std::to_string(kX + 130) + " " + std::to_string(kY + 26) + " mouseup 1";
    ASSERT_EQ(std::system(drag.c_str()), 0);
    EXPECT_TRUE(PumpUntil(
        [&] {
            RECT rc{};
            GetWindowRect(Form->Handle(), &rc);
            return rc.left == kX + 30 && rc.top == kY + 30;
        },
        5000));
    Settle(200);
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates(FDisplay, top, DefaultRootWindow(FDisplay), 0, 0, &x, &y, &child);
    EXPECT_EQ(x, kX + 30 - 8);
    EXPECT_EQ(y, kY + 30 - 8);
}

TEST_F(FormBorderX11, ButtonOnTheOpaqueTopBandTakesRealClicks) {
    // A 35-pixel outer title bar with a close button 30 pixels from its right edge.
    Make(false, kPicture, TZuBorderSize(8, 30, 8, 8));
    auto* button = new TZuSkinNCButton(Form);
    button->Picture().SetImage(u"ZuSkinBtn_close");
    button->Pos().SetAlign(caRight);
    button->Pos().SetXValue(30);
    button->Pos().SetYValue(3);
    int clicks = 0;
    button->OnClick = [&](TPersistent*) { ++clicks; };
    Settle(300);
    TzuFormLayerWindow* top = Border->Window(mpflTop);
    ASSERT_EQ(button->Form(), top);
    RECT rc{};
    GetWindowRect(top->Handle(), &rc);
    const int x = rc.left + button->GetX() + 14, y = rc.top + 3 + 11;
    EXPECT_EQ(x, kX - 8 + kW + 16 - 30 + 14);
    const std::string click = "xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) +
                              " sleep 0.3 click 1";
    ASSERT_EQ(std::system(click.c_str()), 0);
    EXPECT_TRUE(PumpUntil([&] { return clicks == 1; }, 5000));
    EXPECT_EQ(button->State(), bsHot);
    Settle(200);
    GetWindowRect(Form->Handle(), &rc);
    EXPECT_EQ(rc.left, kX);
    EXPECT_EQ(rc.top, kY);
    SaveScreenshot("skin_border_titlebar_x11.png");
}

} // namespace
