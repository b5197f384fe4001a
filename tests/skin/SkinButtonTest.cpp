// The image button driven through its states by headless input, its
// pixels checked against the strip and the background: the frame where
// the strip is opaque, the background where it is clear, the pressed frame
// one pixel further right.
#include "GR32_Bindings_zu.h"
#include "SkinTestSupport.h"
#include "uZuSkinButton.h"

#include <gtest/gtest.h>

#include <cstdlib>

using skintest::Pattern;
using skintest::SkinScene;

namespace {

// kSize is the height of the Close strip. kFrame is half its 176-pixel width, the width of one of
// its two frames. kLeft and kTop place the button on the form.
constexpr int kLeft = 34, kTop = 42, kSize = 84, kFrame = 88;

// Drawn with the portable blending, the reference arithmetic, opaque
// pixels of a frame replace the background exactly. (The vector blending
// may be one level off; SkinButtonVector checks that bound.)
class SkinButton : public SkinScene {
protected:
    // gtest constructs the fixture before calling SetUp, so the Portable value set by
    // SkinButtonVector's constructor is already in place here.
    void SetUp() override {
        SkinScene::SetUp();
        ForcePortableBindings(Portable);
    }
    void TearDown() override {
        // Turns the forced portable path off again, so it does not carry into later tests.
        ForcePortableBindings(false);
        SkinScene::TearDown();
    }
    // The buttons show the store's Close strip, split into 2 frames of 88 pixels. normal, hot,
    // pressed and disable each pick frame 0 or 1. Every OnClick records its sender, in order.
    TZuSkinImageButton* MakeButton(int left, int top, int normal, int hot, int pressed,
                                   int disable) {
        auto* b = new TZuSkinImageButton(Form);
        b->SetParent(Form);
        b->SetBounds(left, top, kFrame, kSize);
        b->SetCaption(u"never drawn");
        // Pictures() is taken by reference, so the setters below change the button's own settings.
        TPngPictures& p = b->Pictures();
        p.SetActive(true);
        p.SetImage(u"Close");
        p.SetCount(2);
        p.SetNormal(normal);
        p.SetHot(hot);
        p.SetPressed(pressed);
        p.SetDisable(disable);
        // The lambda captures the fixture, so each click appends to this test's Clicks list.
        b->OnClick = [this](TPersistent* sender) { Clicks.push_back(sender); };
        return b;
    }
    // The button shows `frame` of the strip moved right by `shift`.
    void ExpectFrame(TZuSkinImageButton* b, int frame, int shift, const char* state) {
        // The vector path may differ by one level per channel; the portable path must match
        // exactly.
        const int tolerance = Portable ? 0 : 1;
        const auto picture = Capture(b);
        ASSERT_EQ(picture.Width, kFrame);
        const TBitmap32& strip = *b->Pictures().SourceImage();
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kFrame; ++x) {
                // Start from the form background at this pixel's form position. Replace it with
                // the strip pixel only where that pixel is opaque.
                TColor32 want = Pattern(b->GetLeft() + x, b->GetTop() + y);
                // A pressed button draws its frame `shift` pixels to the right. With shift 1,
                // column x=0 gives fx=-1 and shows background, while x=5 shows strip column
                // frame*88+4.
                const int fx = x - shift;
                if (fx >= 0 && fx < kFrame) {
                    const TColor32 s = strip.GetPixel(frame * kFrame + fx, y);
                    ASSERT_TRUE(s >> 24 == 0 || s >> 24 == 255); // the strips are binary
                    if (s >> 24 == 255) want = s;
                }
                const TColor32 got = picture.At(x, y);
                // Compares each of the four bytes, alpha included, against the tolerance.
                for (int c = 0; c < 32; c += 8) {
                    const int d =
                        static_cast<int>((got >> c) & 0xFF) - static_cast<int>((want >> c) & 0xFF);
                    ASSERT_LE(std::abs(d), tolerance) << state << " at " << x << "," << y << ": "
                                                      << std::hex << got << " wanted " << want;
                }
            }
        }
    }
    std::vector<TPersistent*> Clicks;
    bool Portable = true;
};

class SkinButtonVector : public SkinButton {
protected:
    SkinButtonVector() { Portable = false; }
};

// Above and left of every button these tests place; the smallest left or top used is 10.
const POINT kOutside{5, 5};

} // namespace

// Normal, hot and disable all use frame 0; only the pressed state uses frame 1, shifted right by
// one.
TEST_F(SkinButton, MainWindowSettingsShowTheLeftHalfUnlessPressed) {
    auto* b = MakeButton(kLeft, kTop, 0, 0, 1, 0);
    Show();
    ExpectFrame(b, 0, 0, "idle");
    MoveTo(Centre(b));
    ExpectFrame(b, 0, 0, "hovered");
    Press();
    ExpectFrame(b, 1, 1, "pressed");
    Release();
    EXPECT_EQ(Clicks.size(), 1u);
    ExpectFrame(b, 0, 0, "released");
    MoveTo(kOutside);
    // The pointer is moved away first, so the disabled look is checked without hover.
    b->SetEnabled(false);
    ExpectFrame(b, 0, 0, "disabled");
}

TEST_F(SkinButtonVector, OpaquePixelsStayWithinOneLevelOfTheFrame) {
    auto* b = MakeButton(kLeft, kTop, 0, 0, 1, 0);
    Show();
    ExpectFrame(b, 0, 0, "idle");
    MoveTo(Centre(b));
    Press();
    ExpectFrame(b, 1, 1, "pressed");
}

TEST_F(SkinButton, DraggingOffKeepsThePressedLookAndReleasingThereFiresNoClick) {
    // Hot uses frame 1 here, so hovering changes the picture without the one-pixel shift.
    auto* b = MakeButton(kLeft, kTop, 0, 1, 1, 0);
    Show();
    ExpectFrame(b, 0, 0, "idle");
    MoveTo(Centre(b));
    ExpectFrame(b, 1, 0, "hot");
    Press();
    ExpectFrame(b, 1, 1, "pressed");
    MoveTo(kOutside);
    // The button stays down while the mouse is held outside.
    EXPECT_TRUE(b->GetDown());
    ExpectFrame(b, 1, 1, "dragged off");
    Release();
    EXPECT_TRUE(Clicks.empty());
    EXPECT_FALSE(b->GetDown());
    ExpectFrame(b, 0, 0, "released outside");

    // Dragging back in before the release clicks. (Later than a double-click.)
    platform::headless::AdvanceClock(1000);
    MoveTo(Centre(b));
    Press();
    MoveTo(kOutside);
    MoveTo(Centre(b));
    Release();
    EXPECT_EQ(Clicks.size(), 1u);
}

TEST_F(SkinButton, DisabledButtonShowsItsDisableFrameAndIgnoresClicks) {
    // Only the disable state uses frame 1.
    auto* b = MakeButton(kLeft, kTop, 0, 0, 0, 1);
    b->SetEnabled(false);
    Show();
    ExpectFrame(b, 1, 0, "disabled");
    platform::headless::Click(Centre(b).x, Centre(b).y);
    EXPECT_TRUE(Clicks.empty());
}

TEST_F(SkinButton, DoubleClickFiresOneClick) {
    auto* b = MakeButton(kLeft, kTop, 0, 0, 1, 0);
    Show();
    const POINT c = Centre(b);
    platform::headless::Click(c.x, c.y);
    // The second click arrives as a double-click, which adds no second OnClick and leaves the
    // button up.
    platform::headless::Click(c.x, c.y); // arrives as a double-click
    EXPECT_EQ(Clicks.size(), 1u);
    EXPECT_FALSE(b->GetDown());
}

TEST_F(SkinButton, SpaceHoldsTheButtonDownAndClicksOnRelease) {
    auto* b = MakeButton(kLeft, kTop, 0, 0, 1, 0);
    Show();
    SetFocus(b->Handle());
    // Space sends its character with the key, as a real keyboard does.
    platform::headless::KeyDown(VK_SPACE, U' ');
    platform::headless::PumpMessages();
    EXPECT_TRUE(b->GetDown());
    // Holding space shows the pressed frame with its one-pixel shift.
    ExpectFrame(b, 1, 1, "space held");
    platform::headless::KeyUp(VK_SPACE);
    platform::headless::PumpMessages();
    EXPECT_FALSE(b->GetDown());
    EXPECT_EQ(Clicks.size(), 1u);
    // Return also clicks, bringing the count to 2.
    platform::headless::KeyDown(VK_RETURN);
    platform::headless::KeyUp(VK_RETURN);
    platform::headless::PumpMessages();
    EXPECT_EQ(Clicks.size(), 2u);
    // A button that does not take part in the keyboard ignores it.
    b->SetCanFocused(false);
    platform::headless::KeyDown(VK_RETURN);
    platform::headless::PumpMessages();
    EXPECT_EQ(Clicks.size(), 2u);
}

TEST_F(SkinButton, GroupButtonsStayDownAndReleaseEachOther) {
    auto* a = MakeButton(10, 10, 0, 0, 1, 0);
    auto* b = MakeButton(110, 10, 0, 0, 1, 0);
    // Sharing group index 1 makes the two buttons exclusive.
    a->SetGroupIndex(1);
    b->SetGroupIndex(1);
    Show();
    platform::headless::Click(Centre(a).x, Centre(a).y);
    EXPECT_TRUE(a->GetDown());
    MoveTo(kOutside);
    // A group button stays down after the mouse leaves, so it keeps the pressed frame.
    ExpectFrame(a, 1, 1, "group button down");
    platform::headless::Click(Centre(b).x, Centre(b).y);
    EXPECT_TRUE(b->GetDown());
    EXPECT_FALSE(a->GetDown());
    // Each click that sets a button down fires OnClick.
    EXPECT_EQ(Clicks.size(), 2u);
    // A second click leaves it down, unless all may be up.
    platform::headless::Click(Centre(b).x, Centre(b).y);
    EXPECT_TRUE(b->GetDown());
    b->SetAllowAllUp(true);
    // With AllowAllUp the click raises the button and fires OnClick (count 4).
    platform::headless::Click(Centre(b).x, Centre(b).y);
    EXPECT_FALSE(b->GetDown());
    EXPECT_EQ(Clicks.size(), 4u);
}

TEST_F(SkinButton, PlainButtonThatMayBeAllUpNeverClicks) {
    auto* b = MakeButton(kLeft, kTop, 0, 0, 1, 0);
    // With group index 0, AllowAllUp makes the click fire no OnClick.
    b->SetAllowAllUp(true);
    Show();
    platform::headless::Click(Centre(b).x, Centre(b).y);
    EXPECT_TRUE(Clicks.empty());
}

TEST_F(SkinButton, GoingDownReleasesTheOtherPlainButtons) {
    auto* a = MakeButton(10, 10, 0, 0, 1, 0);
    auto* b = MakeButton(110, 10, 0, 0, 1, 0);
    auto* grouped = MakeButton(210, 10, 0, 0, 1, 0);
    grouped->SetGroupIndex(2);
    // Buttons in group 0 release each other when one goes down. grouped is in group 2, so b going
    // down leaves it down.
    grouped->SetDown(true);
    a->SetDown(true);
    b->SetDown(true);
    EXPECT_FALSE(a->GetDown());
    EXPECT_TRUE(b->GetDown());
    EXPECT_TRUE(grouped->GetDown());
}

TEST_F(SkinButton, HoldingRepeatsAfterTheDelayUntilReleased) {
    auto* b = MakeButton(kLeft, kTop, 0, 0, 1, 0);
    int repeats = 0;
    b->OnCycleDownClick = [&](TPersistent*) { ++repeats; };
    b->SetCycleDownClick(true);
    Show();
    MoveTo(Centre(b));
    Press();
    // No repeat within the first 250 ms of holding.
    platform::headless::AdvanceClock(250);
    platform::headless::PumpMessages();
    EXPECT_EQ(repeats, 0);
    // Six more 20 ms steps (370 ms in all) must give at least three repeats.
    for (int i = 0; i < 6; ++i) {
        platform::headless::AdvanceClock(20);
        platform::headless::PumpMessages();
    }
    EXPECT_GE(repeats, 3);
    Release();
    const int atRelease = repeats;
    // After release the clock advances 500 ms, and the count stays where it was.
    platform::headless::AdvanceClock(500);
    platform::headless::PumpMessages();
    EXPECT_EQ(repeats, atRelease);
}

TEST_F(SkinButton, DialogKeysAndAcceleratorsClick) {
    auto* b = MakeButton(kLeft, kTop, 0, 0, 1, 0);
    b->SetCaption(u"&Go");
    Show();
    // Return is not handled until the button is the default.
    EXPECT_EQ(b->Perform(CM_DIALOGKEY, VK_RETURN), 0); // not the default
    b->SetDefault(true);
    EXPECT_TRUE(b->Active());
    EXPECT_EQ(b->Perform(CM_DIALOGKEY, VK_RETURN), 1);
    EXPECT_EQ(b->Perform(CM_DIALOGKEY, VK_ESCAPE), 0);
    b->SetCancel(true);
    EXPECT_EQ(b->Perform(CM_DIALOGKEY, VK_ESCAPE), 1);
    EXPECT_EQ(Clicks.size(), 2u);
    // Moves the clock on so the accelerator's click is not swallowed by the 100 ms window.
    platform::headless::AdvanceClock(500);
    // The accelerator from &Go matches a lower-case g.
    EXPECT_EQ(b->Perform(CM_DIALOGCHAR, u'g'), 1);
    EXPECT_EQ(Clicks.size(), 3u);
    EXPECT_EQ(b->Perform(CM_DIALOGCHAR, u'g'), 1); // within 100 ms: handled, no click
    EXPECT_EQ(Clicks.size(), 3u);
    EXPECT_EQ(b->Perform(CM_DIALOGCHAR, u'x'), 0);
}

TEST_F(SkinButton, FocusMakesTheFocusedButtonTheActiveOne) {
    auto* a = MakeButton(10, 10, 0, 0, 1, 0);
    auto* b = MakeButton(110, 10, 0, 0, 1, 0);
    a->SetDefault(true);
    Show();
    EXPECT_TRUE(a->Active());
    // A focused button becomes the active one, so a is no longer active.
    SetFocus(b->Handle());
    platform::headless::PumpMessages();
    EXPECT_TRUE(b->Active());
    EXPECT_FALSE(a->Active());
    // Focus back on the form restores the default button as the active one.
    SetFocus(Form->Handle());
    platform::headless::PumpMessages();
    EXPECT_TRUE(a->Active());
    EXPECT_FALSE(b->Active());
}

TEST_F(SkinButton, CaptionDrawsOnlyWhenVisibleAndGreyWhenDisabled) {
    // A button with no pictures set, so only the background and the caption can draw.
    auto* b = new TZuSkinImageButton(Form);
    b->SetParent(Form);
    b->SetBounds(kLeft, kTop, 60, 30);
    b->SetCaption(u"WWW");
    b->Font().SetColor(clBlack);
    // A negative font height sets the character height in pixels.
    b->Font().SetHeight(-20);
    Show();
    // Counts pixels of exactly one colour in a fresh capture of the button.
    auto count = [&](TColor32 colour) {
        const auto picture = Capture(b);
        int n = 0;
        for (std::uint32_t p : picture.Pixels)
            n += p == colour;
        return n;
    };
    EXPECT_EQ(count(0xFF000000), 0); // no pictures, caption hidden: background only
    b->SetCaptionVisible(true);
    EXPECT_GT(count(0xFF000000), 10);
    b->SetEnabled(false);
    EXPECT_EQ(count(0xFF000000), 0);
    // A disabled caption draws grey instead of black.
    EXPECT_GT(count(0xFFB2B2B2), 10);
}

namespace {

// A menu that records where it was asked to pop up.
class FakeMenu : public TPopupMenu {
public:
    using TPopupMenu::TPopupMenu;
    // Records the requested point instead of showing a menu.
    void Popup(int X, int Y) override { Points.push_back(POINT{X, Y}); }
    std::vector<POINT> Points;
};

// `plain` (a capture of the button without an arrow) with `frame` drawn
// over it at (x0, y0), the way the arrow is drawn.
std::unique_ptr<TBitmap32> WithArrow(const platform::win::WindowPicture& plain, TBitmap32& frame,
                                     int x0, int y0) {
    // Copies the plain capture pixel by pixel, then draws the arrow frame over it with the frame's
    // own DrawTo.
    auto holder = std::make_unique<TBitmap32>();
    TBitmap32& out = *holder;
    out.SetSize(plain.Width, plain.Height);
    for (int y = 0; y < plain.Height; ++y)
        for (int x = 0; x < plain.Width; ++x)
            out.SetPixel(x, y, plain.At(x, y));
    frame.DrawTo(&out, x0, y0);
    return holder;
}

// The expected alpha byte is forced to 255 before comparing, so only the colour channels can
// differ from the opaque capture.
void ExpectSame(const platform::win::WindowPicture& got, const std::unique_ptr<TBitmap32>& expected,
                const char* what) {
    const TBitmap32& want = *expected;
    for (int y = 0; y < want.Height(); ++y)
        for (int x = 0; x < want.Width(); ++x)
            ASSERT_EQ(got.At(x, y), want.GetPixel(x, y) | 0xFF000000u)
                << what << " " << x << "," << y;
}

} // namespace

TEST_F(SkinButton, ArrowOpensTheDropdownMenuBelowTheButton) {
    auto* b = MakeButton(kLeft, kTop, 0, 0, 1, 0);
    auto* menu = new FakeMenu(Form);
    b->SetDropdownMenu(menu);
    // The arrow area starts 17 pixels in from the button's right edge: 88-17 = 71.
    EXPECT_EQ(b->DropdownMenuRect().left, kFrame - 17);
    Show();
    // The arrow's whole 15 x 32 frame fits, centred vertically.
    auto normal = b->DropdownMenuPictures().GetNormalImage();
    auto hot = b->DropdownMenuPictures().GetHotImage();
    ASSERT_NE(normal, nullptr);
    ASSERT_EQ(normal->Height(), 32);
    const auto withMenu = Capture(b);
    b->SetDropdownMenu(nullptr);
    const auto plain = Capture(b);
    b->SetDropdownMenu(menu);
    // The arrow is drawn at x=71 and y=(84-32)/2 = 26, so it is centred vertically.
    ExpectSame(withMenu, WithArrow(plain, *normal, kFrame - 17, (kSize - 32) / 2), "normal arrow");

    // A press on the body clicks as usual.
    const POINT body = Centre(b);
    platform::headless::Click(body.x, body.y);
    EXPECT_EQ(Clicks.size(), 1u);
    EXPECT_TRUE(menu->Points.empty());

    // Over the arrow it looks hot; a press there opens the menu at the
    // button's lower left corner moved by (-4, -4), and clicks nothing.
    platform::headless::AdvanceClock(1000);
    // 80 pixels in from the button's left, inside the arrow area that starts at 71.
    MoveTo(POINT{kLeft + kFrame - 8, body.y});
    ExpectSame(Capture(b), WithArrow(plain, *hot, kFrame - 17, (kSize - 32) / 2), "hot arrow");
    Press();
    ASSERT_EQ(menu->Points.size(), 1u);
    // The expected point is kLeft-4 = 30 across and 42+84-4 = 122 down.
    EXPECT_EQ(menu->Points[0].x, kLeft - 4);
    EXPECT_EQ(menu->Points[0].y, kTop + kSize - 4);
    Release();
    EXPECT_EQ(Clicks.size(), 1u);
    EXPECT_FALSE(b->GetDown());

    // Freed, the menu is forgotten and the arrow goes.
    delete menu;
    // Deleting the menu clears the button's reference and collapses the arrow area to zero width.
    EXPECT_EQ(b->GetDropdownMenu(), nullptr);
    EXPECT_EQ(b->DropdownMenuRect().right, 0);
}

TEST_F(SkinButton, ButtonWithoutAClickHandlerOpensItsMenuAnywhere) {
    auto* b = MakeButton(kLeft, kTop, 0, 0, 1, 0);
    // With no OnClick, a press anywhere on the button opens the menu.
    b->OnClick = nullptr;
    FakeMenu menu(nullptr);
    b->SetDropdownMenu(&menu);
    Show();
    platform::headless::Click(Centre(b).x, Centre(b).y);
    EXPECT_EQ(menu.Points.size(), 1u);
    EXPECT_FALSE(b->GetDown());
    // Clears the reference before the local menu, which has no owner, goes out of scope.
    b->SetDropdownMenu(nullptr);
}
