// The skinned form on forms other than the main window: sizing zones,
// borderless forms, the setting rules, the four fill styles and the colour
// style, the square region, and the pop-up menu hook with its settings.
#include "GR32_Bindings_zu.h"
#include "SkinTestSupport.h"
#include "uZuMenuHook.h"

#include <cstdlib>

namespace {

constexpr int kW = 300, kH = 200;

class SkinForm : public skintest::SkinHeadless {
protected:
    // A shown form of kW x kH with a skinned form of these settings.
    TZuSkinForm* Make(TFormBorderStyle border,
                      const std::function<void(TZuSkinForm&)>& setup = {}) {
        // The form is owned by the Application, and its border is set before the skin is made. The
        // setup callback runs before ShowForm, so its settings are already in place at the first
        // show.
        Form = new TForm(Application());
        Form->SetBorderStyle(border);
        Form->SetBounds(10, 10, kW, kH);
        Skin = new TZuSkinForm(Form);
        if (setup) setup(*Skin);
        Form->ShowForm();
        // Pumping once, advancing the headless clock 30 ms and pumping again lets one-shot timers
        // due within that time run before a test looks at the form.
        platform::headless::PumpMessages();
        platform::headless::AdvanceClock(30);
        platform::headless::PumpMessages();
        return Skin;
    }
    // WM_NCHITTEST takes a screen point, so the form-relative offsets are added to the window
    // rectangle: (kW - 3, 100) becomes (rc.left + 297, rc.top + 100).
    LRESULT HitTest(int x, int y) {
        RECT rc{};
        GetWindowRect(Form->Handle(), &rc);
        return SendMessageW(Form->Handle(), WM_NCHITTEST, 0,
                            PointToLParam(rc.left + x, rc.top + y));
    }
    // A picture of the store whose pixels are all known.
    static void AddPicture(StringView name, int w, int h) {
        // Tests rebuild the same pattern with skintest::FillPattern to compare pixels with what
        // the skin made of this picture.
        TBitmap32 picture;
        skintest::FillPattern(picture, w, h);
        SkinResManager()->AddRes(&picture, name, u"");
    }

    TForm* Form = nullptr;
    TZuSkinForm* Skin = nullptr;
};

TEST_F(SkinForm, SizeableFormHasSizingZonesUntilMaximized) {
    Make(bsSizeable);
    EXPECT_EQ(HitTest(kW - 3, 100), HTRIGHT); // 3 pixels inside, zone of 5
    EXPECT_EQ(HitTest(1, 1), HTTOPLEFT);
    EXPECT_EQ(HitTest(kW - 2, kH - 2), HTBOTTOMRIGHT);
    EXPECT_EQ(HitTest(100, kH - 4), HTBOTTOM);
    EXPECT_EQ(HitTest(100, 10), HTCAPTION);
    EXPECT_EQ(HitTest(100, 100), HTCLIENT);
    // Maximizing changes the window rectangle, so it is read again. Points 3 pixels from the new
    // right edge then report caption and client instead of sizing zones.
    ShowWindow(Form->Handle(), SW_MAXIMIZE);
    platform::headless::PumpMessages();
    RECT rc{};
    GetWindowRect(Form->Handle(), &rc);
    EXPECT_EQ(HitTest(rc.right - rc.left - 3, 10), HTCAPTION);
    EXPECT_EQ(HitTest(rc.right - rc.left - 3, 100), HTCLIENT);
}

TEST_F(SkinForm, BorderlessFormKeepsThePlatformsFrameHandling) {
    // With bsNone the whole 300 x 200 stays client area, even under the picture style, and a point
    // 5 pixels from the top is not a caption.
    Make(bsNone, [](TZuSkinForm& s) { s.SetStyle(ssPicture); });
    RECT client{};
    GetClientRect(Form->Handle(), &client);
    EXPECT_EQ(client.right, kW);
    EXPECT_EQ(client.bottom, kH);
    EXPECT_EQ(HitTest(100, 5), HTCLIENT);
}

TEST_F(SkinForm, FrameWidthRules) {
    TZuSkinForm skin(nullptr);
    // A negative width is replaced by 2 with a raised frame, while 0 is kept and makes the frame
    // flat.
    skin.SetFramWidth(-1);
    EXPECT_EQ(skin.GetFramWidth(), 2);
    EXPECT_FALSE(skin.GetFlatFrame());
    skin.SetFramWidth(0);
    EXPECT_EQ(skin.GetFramWidth(), 0);
    EXPECT_TRUE(skin.GetFlatFrame());
    // The title colour setter is what NCBkColor reports.
    skin.SetTitlerColor(0x123456);
    EXPECT_EQ(skin.NCBkColor(), 0x123456);
}

TEST_F(SkinForm, SquareWindowWithoutRounding) {
    Make(bsSingle, [](TZuSkinForm& s) { s.SetRoundWindow(false); });
    HRGN actual = CreateRectRgn(0, 0, 0, 0);
    GetWindowRgn(Form->Handle(), actual);
    // The expected region reaches one pixel past kW and kH.
    HRGN expected = CreateRectRgn(0, 0, kW + 1, kH + 1);
    EXPECT_TRUE(EqualRgn(actual, expected));
    DeleteObject(actual);
    DeleteObject(expected);
}

TEST_F(SkinForm, BlurLaysThePictureOverItsAverageColour) {
    AddPicture(u"pic", 120, 150);
    Make(bsSingle, [](TZuSkinForm& s) {
        s.SetStyle(ssPicture);
        s.SetCustomPicture(u"pic");
    });
    TBitmap32 source;
    skintest::FillPattern(source, 120, 150);
    // The sums are 64-bit so that 18000 pixels of up to 255 each cannot overflow. The 18000 below
    // is 120 * 150, and integer division rounds each average down.
    std::uint64_t r = 0, g = 0, b = 0;
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 120; ++x) {
            r += RedOf(source.GetPixel(x, y));
            g += GreenOf(source.GetPixel(x, y));
            b += BlueOf(source.GetPixel(x, y));
        }
    const TColor32 average =
        MakeColor32(static_cast<std::uint8_t>(r / 18000), static_cast<std::uint8_t>(g / 18000),
                    static_cast<std::uint8_t>(b / 18000));
    EXPECT_EQ(Skin->PictureBgColor(), average);
    TBitmap32& picture = *Skin->BackgroundPicture();
    // The background picture is 10 pixels larger than the form each way: 310 x 210.
    ASSERT_EQ(picture.Width(), kW + 10);
    ASSERT_EQ(picture.Height(), kH + 10);
    // (200, 180) lies outside the 120 x 150 source, and (119, 149) is its last pixel. Both equal
    // the average, while (5, 5) keeps the source colour.
    EXPECT_EQ(picture.GetPixel(200, 180), average);           // beyond the picture
    EXPECT_EQ(picture.GetPixel(119, 149), average);           // its faded corner
    EXPECT_EQ(picture.GetPixel(5, 5), source.GetPixel(5, 5)); // away from the bands
}

TEST_F(SkinForm, StretchCoversTheWindowAndNineBlockFitsIt) {
    AddPicture(u"pic", 40, 30);
    Make(bsSingle, [](TZuSkinForm& s) {
        s.SetStyle(ssPicture);
        s.SetCustomPicture(u"pic");
        s.SetFillStyle(mfsStretch);
    });
    // Scaled evenly by 310 / 40 (the wider ratio): the picture's height
    // overflows and is cut, its middle lands in the middle.
    const TBitmap32& stretched = *Skin->BackgroundPicture();
    // The loop skips an 8-pixel margin on each side and requires full alpha everywhere inside it,
    // so the scaled picture leaves no transparent hole.
    ASSERT_EQ(stretched.Width(), kW + 10);
    for (int y = 8; y < stretched.Height() - 8; ++y)
        for (int x = 8; x < stretched.Width() - 8; ++x)
            ASSERT_EQ(AlphaOf(stretched.GetPixel(x, y)), 255u) << x << "," << y;
    // Changing the fill style alone does not rebuild the picture; RefreshSkin does. The nine-block
    // result is exactly the form's size, with the source's top-left pixel in its corner.
    Skin->SetFillStyle(mfs9Block);
    Skin->RefreshSkin();
    EXPECT_EQ(Skin->BackgroundPicture()->Width(), kW);
    EXPECT_EQ(Skin->BackgroundPicture()->Height(), kH);
    EXPECT_EQ(Skin->BackgroundPicture()->GetPixel(0, 0), skintest::Pattern(0, 0));
}

TEST_F(SkinForm, MissingPictureLeavesTheWindowBlack) {
    Make(bsSingle, [](TZuSkinForm& s) {
        s.SetStyle(ssPicture);
        // The name is not in the store, so with tiling the window shows opaque black at (100,
        // 100).
        s.SetCustomPicture(u"no such picture");
        s.SetFillStyle(mfsTile);
    });
    const auto window = platform::win::CaptureWindow(Form->Handle());
    EXPECT_EQ(window.At(100, 100), 0xFF000000u);
}

TEST_F(SkinForm, ColourStyleGradesTheTitleIntoTheClientColour) {
    Make(bsSingle, [](TZuSkinForm& s) { s.SetGradientHeight(60); });
    // These colours come from the default colour style, since the setup only sets the gradient
    // height.
    EXPECT_EQ(Skin->ClientBkColor(), 15920353);
    EXPECT_EQ(Skin->NCBkColor(), 16761926);
    const auto window = platform::win::CaptureWindow(Form->Handle());
    // Below the gradient the client is the plain colour.
    EXPECT_EQ(window.At(150, 150), 0xFF000000u | WinColorToColor32(15920353));
    // The title band starts near the title colour and grades away from it.
    const auto distance = [](TColor32 a, TColor32 b) {
        // The distance is the sum of absolute channel differences, from 0 to 765. Row 3 must be
        // within 16 of the title colour, and row 40 must be farther from it than row 3.
        return std::abs(static_cast<int>(RedOf(a)) - static_cast<int>(RedOf(b))) +
               std::abs(static_cast<int>(GreenOf(a)) - static_cast<int>(GreenOf(b))) +
               std::abs(static_cast<int>(BlueOf(a)) - static_cast<int>(BlueOf(b)));
    };
    const TColor32 title = WinColorToColor32(16761926);
    EXPECT_LT(distance(window.At(150, 3), title), 16);
    EXPECT_GT(distance(window.At(150, 40), title), distance(window.At(150, 3), title));
}

// The hook and its setting live only while a skinned form does; the
// setting is the process's own copy (the window layer keeps it there).
TEST_F(SkinForm, MenuHookSwitchesSelectionFadeOffWhileASkinnedFormLives) {
    BOOL fade = FALSE;
    // A pvParam of 1 switches selection fade on first, so that the later reads can show the skin
    // turning it off and back on.
    SystemParametersInfoW(SPI_SETSELECTIONFADE, 0, reinterpret_cast<LPVOID>(1), 0);
    {
        TZuSkinForm skin(nullptr);
        EXPECT_TRUE(MenuHookInstalled());
        SystemParametersInfoW(SPI_GETSELECTIONFADE, 0, &fade, 0);
        EXPECT_FALSE(fade);
        // A second skin in the same scope checks that, once both are destroyed, the hook is
        // removed and fade is back on.
        TZuSkinForm second(nullptr);
    }
    EXPECT_FALSE(MenuHookInstalled());
    SystemParametersInfoW(SPI_GETSELECTIONFADE, 0, &fade, 0);
    EXPECT_TRUE(fade);
}

// Counts calls that reach the class's own procedure, showing whether the skin passed a message on.
int gMenuCalls = 0;
LRESULT CountingMenuProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    ++gMenuCalls;
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

TEST_F(SkinForm, PopupMenuWindowsGetTheSkinsProcedureAndLoseTheirShadow) {
    TZuSkinForm skin(nullptr);
    WNDCLASSW wc{};
    wc.style = CS_DROPSHADOW;
    wc.lpfnWndProc = CountingMenuProc;
    // "#32768" is the platform's pop-up menu class name. The class is registered with
    // CS_DROPSHADOW so that the test can see the skin clear that bit.
    wc.lpszClassName = u"#32768";
    RegisterClassW(&wc);
    HWND menu = CreateWindowExW(0, u"#32768", u"", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr,
                                nullptr, nullptr);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(LongToWndProc(GetWindowLongPtrW(menu, GWLP_WNDPROC)), SkinMenuWindowProc);
    EXPECT_EQ(GetClassLongPtrW(menu, GCL_STYLE) & CS_DROPSHADOW, 0u);
    // While a skinned menu draws, frame and background are left to it.
    SetMenuPaintedByPlatform(false);
    gMenuCalls = 0;
    EXPECT_EQ(SendMessageW(menu, WM_ERASEBKGND, 0, 0), 1);
    EXPECT_EQ(SendMessageW(menu, WM_NCPAINT, 1, 0), 0);
    EXPECT_EQ(gMenuCalls, 0);
    SetMenuPaintedByPlatform(true);
    SendMessageW(menu, WM_NCPAINT, 1, 0);
    EXPECT_EQ(gMenuCalls, 1);
    DestroyWindow(menu);
}

TEST_F(SkinForm, ForcedDragSettingIsGivenBackAfterThePress) {
    // The skin forces full-window dragging off for a caption press. The system setting is switched
    // on first, so that reading it afterwards shows the press restored it.
    Make(bsSingle, [](TZuSkinForm& s) { s.Options().DragFullWindows = wkDisable; });
    SystemParametersInfoW(SPI_SETDRAGFULLWINDOWS, TRUE, nullptr, 0);
    RECT rc{};
    GetWindowRect(Form->Handle(), &rc);
    // The press lands 50 pixels in and 5 down from the window's top-left corner, reported as
    // HTCAPTION.
    SendMessageW(Form->Handle(), WM_NCLBUTTONDOWN, HTCAPTION,
                 PointToLParam(rc.left + 50, rc.top + 5));
    BOOL full = FALSE;
    SystemParametersInfoW(SPI_GETDRAGFULLWINDOWS, 0, &full, 0);
    EXPECT_TRUE(full);
}

} // namespace
