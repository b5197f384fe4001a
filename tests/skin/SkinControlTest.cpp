// The skin control base: the background copy from the skinned form's
// picture, from a parent skin control's buffer, or from the parent's own
// painting; when the buffer renders again; the registries.
#include "SkinTestSupport.h"

using skintest::Pattern;
using skintest::SkinScene;

namespace {

// A transparent skin control that counts its renders.
class CountingControl : public TZuSkinCustomControl {
public:
    using TZuSkinCustomControl::TZuSkinCustomControl;
    int Renders = 0;

protected:
    void DrawBody(TBitmap32&) override { ++Renders; }
};

// Every pixel of `picture` equals the pattern from (sx, sy) on.
void ExpectPatternFrom(const TBitmap32& picture, int w, int h, int sx, int sy) {
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            ASSERT_EQ(picture.GetPixel(x, y), Pattern(sx + x, sy + y)) << x << "," << y;
}

} // namespace

TEST_F(SkinScene, ControlOnADialogFormCopiesPastTheFrameAndTitle) {
    // The main window: picture style, dialog border, frame 2, title 27. A
    // control at client (34, 242) copies the picture from (36, 269).
    Form->SetBorderStyle(bsDialog);
    skintest::FillPattern(*Skin->BackgroundPicture(), 700, 400);
    Skin->SetFramWidth(2);
    Skin->SetTitleHeight(27);
    auto* c = new CountingControl(Form);
    c->SetParent(Form);
    c->SetBounds(34, 242, 88, 84);
    TBitmap32 buffer;
    buffer.SetSize(88, 84);
    CopyParentBackground(c, &buffer, c->BoundsRect());
    ExpectPatternFrom(buffer, 88, 84, 36, 269);
    // A colour style moves past the frame only.
    Skin->SetStyle(ssColor);
    skintest::FillPattern(*Skin->BackgroundPicture(), 700, 400); // the colour style's picture
    CopyParentBackground(c, &buffer, c->BoundsRect());
    ExpectPatternFrom(buffer, 88, 84, 36, 242);
    // Without a border there is nothing to move past.
    Form->SetBorderStyle(bsNone);
    Skin->SetStyle(ssPicture);
    CopyParentBackground(c, &buffer, c->BoundsRect());
    ExpectPatternFrom(buffer, 88, 84, 34, 242);
}

TEST_F(SkinScene, NestedControlCopiesItsParentsBufferUnshifted) {
    auto* outer = new CountingControl(Form);
    outer->SetParent(Form);
    outer->SetBounds(20, 10, 200, 150);
    auto* inner = new CountingControl(Form);
    inner->SetParent(outer);
    inner->SetBounds(30, 40, 50, 20);
    Show();
    const auto picture = Capture(inner);
    ASSERT_EQ(picture.Width, 50);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 50; ++x)
            ASSERT_EQ(picture.At(x, y), Pattern(50 + x, 50 + y)) << x << "," << y;
}

TEST_F(SkinScene, ControlWithoutAParentShowsOpaqueWhite) {
    CountingControl c(nullptr);
    c.SetBounds(0, 0, 4, 3);
    TBitmap32 buffer;
    buffer.SetSize(4, 3);
    CopyParentBackground(&c, &buffer, c.BoundsRect());
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(buffer.GetPixel(x, y), 0xFFFFFFFFu);
}

TEST_F(SkinScene, ParentWithoutAPictureIsPaintedIntoTheBuffer) {
    delete Skin; // a plain form, filled with its colour
    Skin = nullptr;
    Form->SetColor(0x204080);
    auto* c = new CountingControl(Form);
    c->SetParent(Form);
    c->SetBounds(10, 10, 30, 20);
    Show();
    const auto picture = Capture(c);
    EXPECT_EQ(picture.At(0, 0) & 0xFFFFFF, 0x804020u);
    EXPECT_EQ(picture.At(29, 19) & 0xFFFFFF, 0x804020u);
}

TEST_F(SkinScene, OpaqueControlFillsWithItsColour) {
    auto* c = new CountingControl(Form);
    c->SetParent(Form);
    c->SetBounds(10, 10, 30, 20);
    c->SetTransparent(false);
    c->SetColor(0x0000FF);
    Show();
    EXPECT_EQ(Capture(c).At(5, 5), 0xFFFF0000u);
}

TEST_F(SkinScene, BufferRendersOnlyAfterAnInvalidateUnlessItSticksOut) {
    auto* c = new CountingControl(Form);
    c->SetParent(Form);
    c->SetBounds(10, 10, 30, 20);
    Show();
    const int first = c->Renders;
    EXPECT_GE(first, 1);
    EXPECT_TRUE(c->BufferValid());
    InvalidateRect(c->Handle(), nullptr, FALSE); // a paint without a change
    platform::headless::PumpMessages();
    EXPECT_EQ(c->Renders, first);
    c->Invalidate();
    platform::headless::PumpMessages();
    EXPECT_EQ(c->Renders, first + 1);
    // Partly outside the parent: every paint renders.
    c->SetBounds(kWidth - 10, 10, 30, 20);
    platform::headless::PumpMessages();
    EXPECT_FALSE(c->BufferValid());
    const int outside = c->Renders;
    InvalidateRect(c->Handle(), nullptr, FALSE);
    platform::headless::PumpMessages();
    EXPECT_EQ(c->Renders, outside + 1);
    // Back inside, it is valid again after the next render.
    c->SetBounds(10, 10, 30, 20);
    platform::headless::PumpMessages();
    EXPECT_TRUE(c->BufferValid());
}

TEST_F(SkinScene, BufferFollowsTheControlsSize) {
    auto* c = new CountingControl(Form);
    c->SetParent(Form);
    EXPECT_EQ(c->Buffer().Width(), 192); // the created size, no spare pixels
    c->SetBounds(0, 0, 17, 5);
    EXPECT_EQ(c->Buffer().Width(), 17);
    EXPECT_EQ(c->Buffer().Height(), 5);
    c->SetBounds(0, 0, 0, 0);
    EXPECT_EQ(c->Buffer().Width(), 1);
    EXPECT_EQ(c->Buffer().Height(), 1);
}

TEST_F(SkinScene, BackgroundEventsCanTakeOverTheCopy) {
    auto* c = new CountingControl(Form);
    c->SetParent(Form);
    c->SetBounds(10, 10, 8, 8);
    int changed = 0;
    c->OnBackgroundChanging = [](TPersistent*, TBitmap32& buffer, bool& handled) {
        buffer.Clear(0xFF00FF00);
        handled = true;
    };
    c->OnBackgroundChanged = [&](TPersistent*, TBitmap32&) { ++changed; };
    Show();
    EXPECT_EQ(Capture(c).At(3, 3), 0xFF00FF00u);
    EXPECT_GE(changed, 1);
}

TEST(SkinRegistries, ControlsAndSkinnedFormsAreRegistered) {
    platform::headless::Install();
    const std::size_t before = WinControlHelper()->Items().size();
    {
        TZuSkinCustomControl c(nullptr);
        EXPECT_EQ(WinControlHelper()->Items().size(), before + 1);
        EXPECT_EQ(WinControlHelper()->Items().back(), &c);
    }
    EXPECT_EQ(WinControlHelper()->Items().size(), before);

    TForm a(nullptr), b(nullptr);
    TZuSkinForm sa(nullptr), sb(nullptr);
    TZuFormSkinHelper helper;
    helper.Add(&a, &sa);
    helper.Add(&b, &sb);
    EXPECT_EQ(helper.Count(), 2);
    EXPECT_EQ(helper.IndexOf(&b), 1);
    ASSERT_NE(helper.Get(&b), nullptr);
    EXPECT_EQ(helper.Get(&b)->ZuSkinForm, &sb);
    helper.Remove(&a);
    EXPECT_EQ(helper.IndexOf(&a), -1);
    EXPECT_EQ(helper.Get(&a), nullptr);
    EXPECT_EQ(helper.Count(), 1);
}
