// The menu skin: how it takes up its owner's menu items, the heights and
// widths it measures, and what a skinned pop-up menu shows on the headless
// window system (layered picture, visible text, highlight, greyed items).
#include "MenuScript.h"
#include "SkinTestSupport.h"
#include "uZuMenuHook.h"
#include "uZuPngPictures.h"
#include "uZuSkinMenu.h"

#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

using skintest::SkinScene;

class SkinMenu : public SkinScene {
protected:
    void SetUp() override {
        SkinScene::SetUp();
        Menu = new TZuSkinMenu(Form);
        Popup = new TPopupMenu(Form);
    }

    TMenuItem* Add(TMenuItem* parent, StringView caption) {
        auto* item = new TMenuItem(Form);
        item->SetCaption(caption);
        parent->Add(item);
        return item;
    }

    // What SkinMeasureItem answers for an item, starting from the platform's
    // proposal of 20 x 20.
    SIZE Measure(TMenuItem* item) {
        HDC dc = GetDC(nullptr);
        TCanvas canvas;
        canvas.SetHandle(dc);
        int width = 20, height = 20;
        item->MeasureItem(canvas, width, height);
        canvas.SetHandle(nullptr);
        ReleaseDC(nullptr, dc);
        return SIZE{width, height};
    }

    static int TextWidthAtSize9(StringView text) {
        HDC dc = GetDC(nullptr);
        TCanvas canvas;
        canvas.SetHandle(dc);
        canvas.Font().SetSize(9);
        const int width = canvas.TextWidth(text);
        canvas.SetHandle(nullptr);
        ReleaseDC(nullptr, dc);
        return width;
    }

    TZuSkinMenu* Menu = nullptr;
    TPopupMenu* Popup = nullptr;
};


// What a layered window must receive: each colour channel scaled by the
// alpha, rounded to nearest.
std::uint32_t Premultiplied(TColor32 c) {
    const std::uint32_t a = AlphaOf(c);
    const auto scale = [a](std::uint32_t v) {
        return static_cast<std::uint32_t>(std::lround(v * a / 255.0));
    };
    return a << 24 | scale(RedOf(c)) << 16 | scale(GreenOf(c)) << 8 | scale(BlueOf(c));
}

void PressKey(UINT vk) {
    platform::headless::KeyDown(vk);
    platform::headless::KeyUp(vk);
}

} // namespace

TEST_F(SkinMenu, TakesUpTheOwnersItemsAndLetsGoOfThem) {
    TMenuItem* before = Add(Popup->Items(), u"Before");
    EXPECT_TRUE(Menu->IsAttached(before));
    // Made after the skin: announced by the owner once it is whole.
    TMenuItem* after = Add(Popup->Items(), u"After");
    EXPECT_TRUE(Menu->IsAttached(after));
    EXPECT_TRUE(after->IsOwnerDrawn());
    // An item with a drawing handler of its own keeps it.
    auto* own = new TMenuItem(nullptr);
    own->OnAdvancedDrawItem = [](TPersistent*, TCanvas&, const RECT&, TOwnerDrawState) {};
    Menu->DrawMenuItem(own);
    EXPECT_FALSE(Menu->IsAttached(own));
    // An item of another owner is attached on request and forgotten when freed.
    auto stranger = std::make_unique<TMenuItem>(nullptr);
    Menu->DrawMenuItem(stranger.get());
    EXPECT_TRUE(Menu->IsAttached(stranger.get()));
    TMenuItem* raw = stranger.get();
    stranger.reset();
    EXPECT_FALSE(Menu->IsAttached(raw));
    delete own;
    delete Menu;
    EXPECT_FALSE(before->IsOwnerDrawn());
    EXPECT_FALSE(after->IsOwnerDrawn());
}

TEST_F(SkinMenu, MeasuresSeparatorsOnlyFirstLastAndMiddleItems) {
    ASSERT_EQ(SkinResManager()->GetImageByName(u"ZuSkinMenu_hilight")->Height(), 22);
    auto* other = new TPopupMenu(Form);
    TMenuItem* only = Add(Add(other->Items(), u"Parent"), u"Only");
    EXPECT_EQ(Measure(only).cy, 31);
    TMenuItem* first = Add(Popup->Items(), u"Open");
    first->SetShortCut(ShortCut('O', ssCtrl));
    TMenuItem* line = Add(Popup->Items(), u"-");
    TMenuItem* middle = Add(Popup->Items(), u"Middle");
    TMenuItem* last = Add(Popup->Items(), u"Last");
    Add(Popup->Items(), u"Hidden")->SetVisible(false); // not counted as a last item
    EXPECT_EQ(Measure(line).cy, 3);
    EXPECT_EQ(Measure(middle).cy, 25);
    EXPECT_EQ(Measure(last).cy, 28);
    const SIZE open = Measure(first);
    EXPECT_EQ(open.cy, 28);
    EXPECT_EQ(open.cx, TextWidthAtSize9(u"OpenCtrl+O") + 45);
    // Measuring hands frame and background over to the skin.
    EXPECT_FALSE(MenuPaintedByPlatform());
    SetMenuPaintedByPlatform(true);
    // Without a highlight picture the proposed height stays.
    Menu->SetMenu_hilight(u"NoSuchPicture");
    EXPECT_EQ(Measure(middle).cy, 20);
    // Items of a menu bar are neither measured nor drawn by the skin.
    auto* bar = new TMainMenu(Form);
    TMenuItem* top = Add(bar->Items(), u"File");
    EXPECT_EQ(Measure(top).cx, 20);
}

TEST_F(SkinMenu, PopupShowsOneLayeredPictureWithVisibleTextAndTheHighlight) {
    Show();
    Menu->Font().SetColor(clWhite); // light text on the dark artwork
    TMenuItem* open = Add(Popup->Items(), u"Open");
    open->SetShortCut(ShortCut('O', ssCtrl));
    open->SetChecked(true);
    Add(Popup->Items(), u"-");
    TMenuItem* gone = Add(Popup->Items(), u"Gone");
    gone->SetEnabled(false);
    Add(gone, u"Inside");
    Add(Popup->Items(), u"Last");

    platform::win::WindowPicture initial, selected, away;
    HWND window = nullptr;
    bool layered = false;
    TBitmap32 picture, background;
    MenuScript script({[&] {
                           window = GetOpenMenuWindow();
                           layered = GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_LAYERED;
                           initial = platform::win::CaptureWindow(window);
                           picture.Assign(Menu->MenuWnds().GetHBITMAP(window));
                           background.Assign(Menu->MenuWnds().GetBgPng(window));
                           PressKey(VK_DOWN);
                       },
                       [&] {
                           selected = platform::win::CaptureWindow(window);
                           RECT rc{};
                           GetWindowRect(window, &rc);
                           // Onto the line: nothing is selected any more.
                           platform::headless::MouseMove(rc.left + 40, rc.top + 3 + 28 + 1);
                       },
                       [&] {
                           away = platform::win::CaptureWindow(window);
                           PressKey(VK_ESCAPE);
                       }});
    Popup->Popup(100, 50);
    ASSERT_FALSE(script.ForcedClose());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Menu->MenuWindowHandle(), window);
    EXPECT_TRUE(layered);

    // Rows in window coordinates: Open 3..31 (top offset 3 inside it), the
    // line 31..34, Gone 34..59, Last 59..84 (its last 3 pixels are border).
    const int w = picture.Width();
    ASSERT_EQ(picture.Height(), 90);
    // The window shows exactly the picture, with its alpha.
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < w; ++x)
            ASSERT_EQ(initial.At(x, y), Premultiplied(picture.GetPixel(x, y))) << x << "," << y;
    const auto changed = [&](const TBitmap32& a, int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                n += a.GetPixel(x, y) != background.GetPixel(x, y);
        return n;
    };
    // Text is drawn opaque: "Open" and "Ctrl+O" both leave ink.
    const int textLeft = 3 + 31 + 1;
    EXPECT_GT(changed(picture, textLeft, 6, textLeft + 25, 31), 20);
    EXPECT_GT(changed(picture, w - 3 - 12 - 4 - 30, 6, w - 3 - 12 - 4, 31), 20);
    int white = 0;
    for (int y = 6; y < 31; ++y)
        for (int x = textLeft; x < textLeft + 25; ++x)
            white += (picture.GetPixel(x, y) & 0xFFFFFF) >= 0xF0F0F0u;
    EXPECT_GT(white, 3);
    // The check mark sits at x 8.
    EXPECT_GT(changed(picture, 8, 6, 28, 31), 10);
    // The greyed item's text is in 13551034 (RGB BA C6 CE): the strokes'
    // cores come within a step of it.
    const auto near = [](std::uint32_t a, std::uint32_t b) {
        return std::abs(int(a) - int(b)) <= 2;
    };
    int grey = 0;
    for (int y = 34; y < 59; ++y)
        for (int x = textLeft; x < textLeft + 30; ++x) {
            const TColor32 p = picture.GetPixel(x, y);
            grey += near(RedOf(p), 0xBA) && near(GreenOf(p), 0xC6) && near(BlueOf(p), 0xCE);
        }
    EXPECT_GT(grey, 3);
    // Its sub-menu arrow is the disabled frame.
    TPngPictures arrows;
    arrows.SetCount(3);
    arrows.SetImage(u"ZuSkinMenu_sub_arrow");
    auto disabled = arrows.GetFrameImage(2);
    ASSERT_NE(disabled, nullptr);
    TBitmap32 expected;
    expected.Assign(&background);
    const int ax = (w - 3) - disabled->Width() - 6 - 4;
    const int ay = (59 - 34 - disabled->Height()) / 2 + 34;
    disabled->DrawTo(&expected, ax, ay);
    for (int y = ay; y < ay + disabled->Height(); ++y)
        for (int x = ax; x < ax + disabled->Width(); ++x)
            ASSERT_EQ(picture.GetPixel(x, y), expected.GetPixel(x, y)) << x << "," << y;

    // Down highlights Open; the other rows keep what they showed.
    int highlighted = 0;
    for (int y = 7; y < 30; ++y)
        for (int x = 7; x < w - 7; ++x)
            highlighted += selected.At(x, y) != initial.At(x, y);
    EXPECT_GT(highlighted, (w - 14) * 23 / 2);
    for (int y = 34; y < 84; ++y)
        for (int x = 0; x < w; ++x)
            ASSERT_EQ(selected.At(x, y), initial.At(x, y)) << x << "," << y;
    // Leaving it for the line takes the highlight off the screen at once.
    for (int y = 0; y < 34; ++y)
        for (int x = 0; x < w; ++x)
            ASSERT_EQ(away.At(x, y), initial.At(x, y)) << x << "," << y;
}
