// The skin panel (fill, borders, background pictures) and the skin label
// (text flags, auto-size, glow, rounded background), rendered over the
// known background of the test scene.
#include "GR32_Bindings_zu.h"
#include "SkinTestSupport.h"
#include "uZuSkinLabel.h"

#include <cstdlib>

using skintest::Pattern;
using skintest::SkinScene;

namespace {

class SkinPanel : public SkinScene {
protected:
    void SetUp() override {
        SkinScene::SetUp();
        // Switched on after the scene is built and off again before it is torn down, so portable
        // blending covers every draw a test makes.
        ForcePortableBindings(true);
    }
    void TearDown() override {
        ForcePortableBindings(false);
        SkinScene::TearDown();
    }
    // Each control is owned and parented by the form, so tearing the scene down frees it and no
    // test deletes one; bounds are in form coordinates, which are also the coordinates of the
    // background pattern.
    template <class T> T* Make(int left, int top, int width, int height) {
        auto* c = new T(Form);
        c->SetParent(Form);
        c->SetBounds(left, top, width, height);
        return c;
    }
};

// Each channel within one level.
::testing::AssertionResult Near(TColor32 got, TColor32 want) {
    // Steps through all four bytes, alpha included, and allows a difference of one per channel to
    // absorb rounding in the blend.
    for (int c = 0; c < 32; c += 8) {
        const int d = static_cast<int>((got >> c) & 0xFF) - static_cast<int>((want >> c) & 0xFF);
        if (std::abs(d) > 1)
            return ::testing::AssertionFailure() << std::hex << got << " wanted " << want;
    }
    return ::testing::AssertionSuccess();
}

} // namespace

TEST_F(SkinPanel, PanelWithoutFillOrBordersIsExactlyTheBackground) {
    // The panel sits at (40, 30), so its pixel (x, y) must equal Pattern(40 + x, 30 + y) when
    // nothing is drawn over it.
    auto* p = Make<TZuSkinPanel>(40, 30, 120, 70);
    p->SetAlpha(0);
    p->SetBorderSides(0);
    Show();
    const auto picture = Capture(p);
    ASSERT_EQ(picture.Width, 120);
    for (int y = 0; y < 70; ++y)
        for (int x = 0; x < 120; ++x)
            ASSERT_EQ(picture.At(x, y), Pattern(40 + x, 30 + y)) << x << "," << y;
}

TEST_F(SkinPanel, OpaqueFillHidesTheBackgroundAndSkipsCustomDrawing) {
    auto* p = Make<TZuSkinPanel>(10, 10, 20, 20);
    p->SetBorderSides(0);
    p->SetColor(0x336699);
    int customDraws = 0;
    p->OnCustomDraw = [&](TPersistent*, TBitmap32&) { ++customDraws; };
    p->SetAlpha(255);
    Show();
    // The colour is given as 0x00BBGGRR, so 0x336699 captures as 0xFFRRGGBB with red 0x99, green
    // 0x66 and blue 0x33.
    EXPECT_EQ(Capture(p).At(7, 7), 0xFF996633u);
    EXPECT_EQ(customDraws, 0);
    // Half transparent: the colour blends over the background.
    p->SetAlpha(128);
    const auto picture = Capture(p);
    EXPECT_GE(customDraws, 1);
    for (int y = 0; y < 20; y += 5)
        for (int x = 0; x < 20; x += 5) {
            const TColor32 bg = Pattern(10 + x, 10 + y);
            TColor32 want = 0xFF000000u;
            const TColor32 fg = 0x996633;
            for (int c = 0; c < 24; c += 8) {
                const unsigned f = (fg >> c) & 0xFF, b = (bg >> c) & 0xFF;
                // Expected blend for alpha 128, rounded: for red 0x99 = 153 over a background red
                // of 0, (153·128 + 0·127 + 127) / 255 = 77.
                want |= ((f * 128 + b * 127 + 127) / 255) << c;
            }
            EXPECT_TRUE(Near(picture.At(x, y), want)) << x << "," << y;
        }
}

TEST_F(SkinPanel, BordersAreDrawnOnTheChosenSidesWithAWhiteInnerLine) {
    auto* p = Make<TZuSkinPanel>(10, 10, 8, 6);
    p->SetAlpha(0);
    p->SetBorderColor(0x0000FF); // red
    Show();
    const auto picture = Capture(p);
    // Captured pixels are 0xAARRGGBB, so this is the 0x0000FF border colour set below.
    const TColor32 red = 0xFFFF0000, white = 0xFFFFFFFF;
    for (int x = 0; x < 8; ++x) {
        EXPECT_EQ(picture.At(x, 0), red) << x;
        EXPECT_EQ(picture.At(x, 5), red) << x;
    }
    for (int y = 0; y < 6; ++y) {
        EXPECT_EQ(picture.At(0, y), red) << y;
        EXPECT_EQ(picture.At(7, y), red) << y;
    }
    // With the default border, a white line runs just inside the red one, in rows 1 and 4 and
    // columns 1 and 6 of this 8 x 6 panel.
    for (int x = 1; x < 7; ++x) {
        EXPECT_EQ(picture.At(x, 1), white) << x;
        EXPECT_EQ(picture.At(x, 4), white) << x;
    }
    EXPECT_EQ(picture.At(1, 2), white);
    EXPECT_EQ(picture.At(6, 2), white);
    EXPECT_EQ(picture.At(3, 2), Pattern(13, 12)); // the inside shows through

    p->SetDoubleBorder(false);
    // One side with a single line: only row 0 is red, and row 1 and column 0 show the background
    // again.
    p->SetBorderSides(sdTop);
    const auto top = Capture(p);
    EXPECT_EQ(top.At(3, 0), red);
    EXPECT_EQ(top.At(3, 1), Pattern(13, 11));
    EXPECT_EQ(top.At(0, 3), Pattern(10, 13));
}

TEST_F(SkinPanel, NarrowPanelsLeaveOutTheBordersThatDoNotFit) {
    const TColor32 red = 0xFFFF0000;
    // One pixel wide: the left line, and the top line over that pixel.
    auto* thin = Make<TZuSkinPanel>(10, 10, 1, 6);
    thin->SetAlpha(0);
    thin->SetBorderColor(0x0000FF);
    // Two pixels high: outer lines only, no inner bottom line.
    auto* flat = Make<TZuSkinPanel>(30, 10, 8, 2);
    flat->SetAlpha(0);
    flat->SetBorderColor(0x0000FF);
    Show();
    const auto a = Capture(thin);
    // At one pixel wide the left line fills the whole column, so every pixel in it is red.
    for (int y = 0; y < 6; ++y)
        EXPECT_EQ(a.At(0, y), red) << y;
    const auto b = Capture(flat);
    // At two pixels high the top and bottom outer lines take both rows; the inner lines have no
    // room.
    for (int x = 0; x < 8; ++x) {
        EXPECT_EQ(b.At(x, 0), red) << x;
        EXPECT_EQ(b.At(x, 1), red) << x;
    }
}

TEST_F(SkinPanel, BackgroundPictureIsLaidAsItsFillTypeSays) {
    TBitmap32 cells;
    cells.SetSize(3, 2);
    // Six distinct greys, (i + 1) · 0x10 per channel, so each source cell can be identified: i = 5
    // at (2, 1) gives 0xFF606060.
    for (int i = 0; i < 6; ++i)
        cells.SetPixel(i % 3, i / 3, 0xFF000000u | static_cast<TColor32>(i + 1) * 0x101010u);
    // Registered under a name the panel looks up; the checks below are EXPECTs, so the Delete at
    // the end still runs when one fails.
    SkinResManager()->AddRes(&cells, u"test-cells", u"");
    auto* p = Make<TZuSkinPanel>(10, 10, 8, 5);
    p->SetAlpha(0);
    p->SetBorderSides(0);
    p->SetBackgroundImage(u"test-cells");
    p->SetBackgroundFillType(ftTile);
    Show();
    auto picture = Capture(p);
    // Tiling starts at the panel's corner, so the cell repeats every 3 columns and 2 rows.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(picture.At(x, y), cells.GetPixel(x % 3, y % 2)) << x << "," << y;
    p->SetBackgroundFillType(ftCenter); // at ((8 - 3) / 2, (5 - 2) / 2)
    picture = Capture(p);
    EXPECT_EQ(picture.At(2, 1), cells.GetPixel(0, 0));
    // Left of the centred picture the background shows, at form point (11, 11).
    EXPECT_EQ(picture.At(1, 1), Pattern(11, 11));
    p->SetBackgroundOffsetX(4);
    p->SetBackgroundOffsetY(3);
    // With ftNormal the picture is drawn once, at the offset, so (4, 3) holds its first cell.
    p->SetBackgroundFillType(ftNormal);
    picture = Capture(p);
    EXPECT_EQ(picture.At(4, 3), cells.GetPixel(0, 0));
    EXPECT_EQ(picture.At(3, 3), Pattern(13, 13));
    p->SetBackgroundImage(u"no such picture"); // draws nothing
    picture = Capture(p);
    // An unknown name leaves the background, form point (14, 13), where the picture used to be.
    EXPECT_EQ(picture.At(4, 3), Pattern(14, 13));
    SkinResManager()->Delete(u"test-cells");
}

TEST_F(SkinPanel, LabelTextFlagsFollowItsAlignment) {
    auto* l = Make<TZuSkinLabel>(10, 10, 60, 40);
    l->SetCaption(u"x");
    l->SetAutoSize(false);
    // The caption was set while auto-size was still on and may have resized the label; this brings
    // back the 60 x 40 box the checks below rely on.
    l->SetBounds(10, 10, 60, 40);
    l->SetAlignmentHorizontal(taRightJustify);
    RECT r;
    EXPECT_EQ(l->TextFlags(r), UINT(DT_RIGHT));
    // With top alignment the rectangle keeps the label's full height of 40.
    EXPECT_EQ(r.bottom, 40);
    l->SetAlignmentVertical(taVerticalCenter);
    EXPECT_EQ(l->TextFlags(r), UINT(DT_RIGHT | DT_VCENTER | DT_SINGLELINE));
    l->SetWordWap(true); // wrapping: no single line, centred by the text's height
    EXPECT_EQ(l->TextFlags(r), UINT(DT_RIGHT | DT_VCENTER | DT_WORDBREAK));
    const int h = r.bottom - r.top;
    EXPECT_GT(h, 0);
    // Centred by the wrapped text's height h, so the rectangle starts half of the spare height
    // down.
    EXPECT_EQ(r.top, (40 - h) / 2);
    l->SetAlignmentVertical(taAlignBottom);
    l->SetAlignmentHorizontal(taCenter);
    EXPECT_EQ(l->TextFlags(r), UINT(DT_CENTER | DT_BOTTOM | DT_WORDBREAK));
    EXPECT_EQ(r.top, 40 - h);
    l->SetEllipsisPosition(epEndEllipsis);
    EXPECT_EQ(l->TextFlags(r) & DT_END_ELLIPSIS, UINT(DT_END_ELLIPSIS));
}

TEST_F(SkinPanel, LabelSizesItselfToItsText) {
    auto* l = Make<TZuSkinLabel>(10, 10, 60, 17);
    l->Font().SetHeight(-20);
    // A fresh label has no fill and no border, unlike the panel defaults used above.
    EXPECT_EQ(l->GetAlpha(), 0);
    EXPECT_EQ(l->GetBorderSides(), 0u);
    l->SetCaption(u"Wide text");
    TBitmap32 probe;
    probe.SetSize(1, 1);
    probe.Font()->Assign(&l->Font());
    // The expected size is measured with the label's own font on a separate bitmap.
    const SIZE extent = probe.TextExtent(u"Wide text");
    EXPECT_EQ(l->GetWidth(), extent.cx);
    EXPECT_EQ(l->GetHeight(), extent.cy);
    l->SetCaption(u"");
    EXPECT_EQ(l->GetWidth(), 0);
    EXPECT_EQ(l->GetHeight(), 0);
    // A rounded background keeps the size it has.
    l->SetBounds(10, 10, 50, 30);
    // A rounded background makes the label opaque and stops it from sizing itself to its text.
    l->SetRoundBackground(true);
    EXPECT_EQ(l->GetAlpha(), 255);
    l->SetCaption(u"Wide text");
    EXPECT_EQ(l->GetWidth(), 50);
    // An ellipsis switches auto-size off.
    l->SetRoundBackground(false);
    // Turning the rounded background off brings auto-size back, and the label shrinks to its text
    // again.
    EXPECT_EQ(l->GetWidth(), extent.cx);
    l->SetEllipsisPosition(epEndEllipsis);
    EXPECT_FALSE(l->GetAutoSize());
}

TEST_F(SkinPanel, GlowSpreadsTheLightColourAroundTheText) {
    // Red text on black: without the glow no pixel has any green; the
    // glow pulls the pixels around the glyphs towards white.
    auto* l = Make<TZuSkinLabel>(10, 10, 60, 17);
    l->SetTransparent(false);
    l->SetColor(clBlack);
    l->Font().SetColor(clRed);
    l->Font().SetHeight(-20);
    l->Light().Active = false;
    l->SetCaption(u"HI");
    Show();
    auto greenish = [&] {
        int n = 0;
        // Counts pixels whose green channel is above 8; red text on a black fill has no green
        // anywhere.
        for (std::uint32_t p : Capture(l).Pixels)
            n += ((p >> 8) & 0xFF) > 8;
        return n;
    };
    EXPECT_EQ(greenish(), 0);
    l->Light().Active = true; // repaints by itself
    EXPECT_GT(greenish(), 10);

    TZuLightClass other;
    other.Active = false;
    other.Color = 0x123456;
    other.BlurRadius = 4;
    // Active and Color are taken from the other object, while BlurRadius keeps the label's own
    // value.
    l->SetLight(&other);
    EXPECT_FALSE(l->Light().Active);
    EXPECT_EQ(l->Light().Color, 0x123456);
    EXPECT_EQ(l->Light().BlurRadius, 1); // not copied
    // A null light leaves the label's current light settings as they are.
    l->SetLight(nullptr);
    EXPECT_EQ(l->Light().Color, 0x123456);
}

TEST_F(SkinPanel, RoundBackgroundFillsInsideItsCorners) {
    auto* l = Make<TZuSkinLabel>(10, 10, 40, 20);
    l->SetRoundBackground(true);
    l->SetRoundSize(6);
    l->SetColor(0x00FF00);
    l->SetCaption(u"");
    l->Light().Active = false;
    Show();
    const auto picture = Capture(l);
    // The middle of the label shows the fill; 0x00FF00 is green in both colour orders.
    EXPECT_EQ(picture.At(20, 10), 0xFF00FF00u);
    EXPECT_EQ(picture.At(0, 0), Pattern(10, 10)); // the corner stays clear
    EXPECT_EQ(picture.At(39, 19), Pattern(49, 29));
}
