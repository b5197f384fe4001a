// The layered border under the headless window system: where the four
// windows stand for both layouts, how they follow the form through moves,
// sizes and window states, what pixels they were given, and which of them
// the mouse reaches.
#include "GR32_Bindings_zu.h"
#include "SkinTestSupport.h"
#include "uZuFormBorder.h"
#include "uZuSkinNCButton.h"

namespace {

constexpr int kX = 100, kY = 100, kW = 400, kH = 300;
// A 60 x 60 picture: half-transparent red with four distinct opaque corners.
constexpr TColor32 kFill = 0x80FF0000, kFillPremultiplied = 0x80800000;
constexpr TColor32 kTopLeft = 0xFF102030, kTopRight = 0xFF405060;
constexpr TColor32 kBottomLeft = 0xFF708090, kBottomRight = 0xFFA0B0C0;
const char16_t* const kPicture = u"BorderTestPicture";

// The portable blend keeps the target's alpha, the case the merge is for.
class FormBorder : public skintest::SkinHeadless {
protected:
    void SetUp() override {
        SkinHeadless::SetUp();
        TBitmap32 picture;
        picture.SetSize(60, 60);
        picture.Clear(kFill);
        picture.SetPixel(0, 0, kTopLeft);
        picture.SetPixel(59, 0, kTopRight);
        picture.SetPixel(0, 59, kBottomLeft);
        picture.SetPixel(59, 59, kBottomRight);
        picture.SetDrawMode(dmBlend);
        SkinResManager()->AddRes(&picture, kPicture, u"");
    }
    // A shown skinned form of kW x kH at (kX, kY) with a border set up by `setup`.
    void Make(const std::function<void(TZuFormLayerBorder&)>& setup = {}) {
        Form = new TForm(Application());
        Form->SetBorderStyle(bsSizeable);
        Form->SetBounds(kX, kY, kW, kH);
        Skin = new TZuSkinForm(Form);
        Border = new TZuFormLayerBorder(Form);
        Border->SetImage(kPicture);
        if (setup) setup(*Border);
        Skin->SetImageBorder(Border);
        Form->ShowForm();
        Settle(30); // past the skin's start-up hiding, which shows the border again
    }
    static void Settle(std::uint32_t ms = 0) {
        platform::headless::PumpMessages();
        if (!ms) return;
        platform::headless::AdvanceClock(ms);
        platform::headless::PumpMessages();
    }
    HWND Hwnd(TzuFormLayerBorderType type) const { return Border->Window(type)->Handle(); }
    RECT Rect(TzuFormLayerBorderType type) const {
        RECT rc{};
        GetWindowRect(Hwnd(type), &rc);
        return rc;
    }
    platform::win::WindowPicture Picture(TzuFormLayerBorderType type) const {
        return platform::win::CaptureWindow(Hwnd(type));
    }
    // Presses the top band outside the form, moves by (dx, dy) and lets go;
    // the form's rectangle afterwards.
    RECT DragTopBandBy(int dx, int dy) {
        platform::headless::MouseMove(kX + 100, kY - 3);
        Settle();
        platform::headless::MouseDown();
        platform::headless::MouseMove(kX + 100 + dx, kY - 3 + dy);
        platform::headless::MouseUp();
        Settle();
        RECT rc{};
        GetWindowRect(Form->Handle(), &rc);
        return rc;
    }
    // Every window shows alpha 0 everywhere (hidden) or not.
    bool AllTransparent() const {
        for (auto type : {mpflLeft, mpflTop, mpflRight, mpflBottom})
            for (std::uint32_t p : Picture(type).Pixels)
                if (p != 0) return false;
        return true;
    }
    bool AllShowing() const {
        for (auto type : {mpflLeft, mpflTop, mpflRight, mpflBottom})
            if (Picture(type).At(0, 0) == 0) return false;
        return true;
    }
    void ExpectRect(TzuFormLayerBorderType type, int x, int y, int w, int h) const {
        const RECT rc = Rect(type);
        EXPECT_EQ(rc.left, x) << "window " << type;
        EXPECT_EQ(rc.top, y) << "window " << type;
        EXPECT_EQ(rc.right - rc.left, w) << "window " << type;
        EXPECT_EQ(rc.bottom - rc.top, h) << "window " << type;
    }
    void ExpectTransparentLayout(int x, int y, int w, int h) const {
        ExpectRect(mpflTop, x - 8, y - 8, w + 16, 13);
        ExpectRect(mpflBottom, x - 8, y + h - 5, w + 16, 13);
        ExpectRect(mpflLeft, x - 8, y + 5, 13, h - 10);
        ExpectRect(mpflRight, x + w - 5, y + 5, 13, h - 10);
    }

    TForm* Form = nullptr;
    TZuSkinForm* Skin = nullptr;
    TZuFormLayerBorder* Border = nullptr;
};

TEST_F(FormBorder, TransparentLayoutWindowRectangles) {
    Make();
    ASSERT_TRUE(Border->Visible());
    // 416 x 13 at (92, 92) and (92, 395); 13 x 290 at (92, 105) and (495, 105).
    ExpectTransparentLayout(kX, kY, kW, kH);
    for (auto type : {mpflLeft, mpflTop, mpflRight, mpflBottom}) {
        const LONG ex = GetWindowLongW(Hwnd(type), GWL_EXSTYLE);
        EXPECT_EQ(ex & (WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_TOOLWINDOW),
                  WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_TOOLWINDOW);
        EXPECT_EQ(GetWindowLongW(Hwnd(type), GWL_STYLE) & ~WS_VISIBLE, WS_POPUP);
        EXPECT_TRUE(IsWindowVisible(Hwnd(type)));
    }
}

TEST_F(FormBorder, OpaqueLayoutSidesTakeTheWholeHeight) {
    Make([](TZuFormLayerBorder& b) { b.SetTransparent(false); });
    ExpectRect(mpflLeft, 92, 92, 13, 316);
    ExpectRect(mpflRight, 495, 92, 13, 316);
    ExpectRect(mpflTop, 92, 92, 416, 13);
    ExpectRect(mpflBottom, 92, 395, 416, 13);
    const LONG ex = GetWindowLongW(Hwnd(mpflTop), GWL_EXSTYLE);
    EXPECT_TRUE(ex & WS_EX_NOACTIVATE);
    EXPECT_FALSE(ex & WS_EX_TRANSPARENT);
}

TEST_F(FormBorder, OtherSizesAndInflation) {
    Make([](TZuFormLayerBorder& b) {
        b.SetSize(TZuBorderSize(3, 10, 6, 0));
        b.SetInflateSize(TZuBorderSize(-2, 4, 1, -7));
    });
    // Signs of the inflation do not matter; a band may reach nothing outside.
    ExpectRect(mpflTop, kX - 3, kY - 10, kW + 9, 14);
    ExpectRect(mpflBottom, kX - 3, kY + kH - 7, kW + 9, 7);
    ExpectRect(mpflLeft, kX - 3, kY + 4, 5, kH + 10 - 14 - 7);
    ExpectRect(mpflRight, kX + kW - 1, kY + 4, 7, kH + 10 - 14 - 7);
}

TEST_F(FormBorder, WindowsGetPremultipliedBandsOfThePicture) {
    Make([](TZuFormLayerBorder& b) { b.SetTransparent(false); });
    const auto top = Picture(mpflTop), bottom = Picture(mpflBottom);
    const auto left = Picture(mpflLeft), right = Picture(mpflRight);
    // The picture's corners land on the corners of the whole frame.
    EXPECT_EQ(top.At(0, 0), kTopLeft);
    EXPECT_EQ(top.At(415, 0), kTopRight);
    EXPECT_EQ(bottom.At(0, 12), kBottomLeft);
    EXPECT_EQ(bottom.At(415, 12), kBottomRight);
    EXPECT_EQ(left.At(0, 0), kTopLeft);
    EXPECT_EQ(left.At(0, 315), kBottomLeft);
    EXPECT_EQ(right.At(12, 0), kTopRight);
    EXPECT_EQ(right.At(12, 315), kBottomRight);
    // Everything else is the half-transparent fill, premultiplied.
    EXPECT_EQ(top.At(200, 6), kFillPremultiplied);
    EXPECT_EQ(left.At(6, 150), kFillPremultiplied);
    EXPECT_EQ(right.At(0, 315), kFillPremultiplied);
}

TEST_F(FormBorder, TransparentSideBandsStartBelowTheTopBand) {
    Make();
    const auto left = Picture(mpflLeft);
    // The side bands come from below the corners: no corner pixel in them.
    EXPECT_EQ(left.At(0, 0), kFillPremultiplied);
    EXPECT_EQ(left.At(0, 289), kFillPremultiplied);
    EXPECT_EQ(Picture(mpflTop).At(0, 0), kTopLeft);
}

TEST_F(FormBorder, SoftShadowKeepsItsAlpha) {
    Make([](TZuFormLayerBorder& b) { b.SetImage(u"ZuSkinSlider_Aio_light_bkg"); });
    const auto top = Picture(mpflTop);
    // The shadow fades out to nothing at the outer edge and is darkest
    // where the form begins.
    const std::uint32_t outer = top.At(200, 0) >> 24, inner = top.At(200, 9) >> 24;
    EXPECT_EQ(outer, 0u);
    EXPECT_GT(inner, 60u);
    EXPECT_LT(inner, 120u);
    // Premultiplied: no channel exceeds the alpha.
    for (std::uint32_t p : top.Pixels)
        ASSERT_LE(p >> 16 & 0xFF, p >> 24);
}

TEST_F(FormBorder, UnknownPictureShowsNothingButKeepsTheGeometry) {
    Make([](TZuFormLayerBorder& b) { b.SetImage(u"NoSuchPicture"); });
    ExpectTransparentLayout(kX, kY, kW, kH);
    EXPECT_TRUE(AllTransparent());
}

TEST_F(FormBorder, FollowsMovesAndSizes) {
    Make();
    SetWindowPos(Form->Handle(), nullptr, 250, 180, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    Settle();
    ExpectTransparentLayout(250, 180, kW, kH);
    SetWindowPos(Form->Handle(), nullptr, 50, 60, 500, 200, SWP_NOZORDER);
    Settle();
    ExpectTransparentLayout(50, 60, 500, 200);
    EXPECT_EQ(Picture(mpflTop).At(0, 0), kTopLeft);
    EXPECT_EQ(Picture(mpflBottom).At(515, 12), kBottomRight);
}

TEST_F(FormBorder, BorderStandsDirectlyBelowTheForm) {
    Make();
    HWND below = GetWindow(Form->Handle(), GW_HWNDNEXT);
    int borders = 0;
    for (; below && borders < 4; below = GetWindow(below, GW_HWNDNEXT), ++borders) {
        auto* control = TWinControl::FindControl(below);
        ASSERT_NE(dynamic_cast<TzuFormLayerWindow*>(control), nullptr) << borders;
    }
    EXPECT_EQ(borders, 4);
    // None of them took the activation.
    EXPECT_EQ(GetActiveWindow(), Form->Handle());
}

TEST_F(FormBorder, StayOnTopFormKeepsItsBorderBelowIt) {
    Make();
    SetWindowPos(Form->Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    Settle();
    EXPECT_EQ(GetWindow(Form->Handle(), GW_HWNDFIRST), Form->Handle());
    SetWindowPos(Form->Handle(), nullptr, 200, 150, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    Settle();
    ExpectTransparentLayout(200, 150, kW, kH);
    HWND below = GetWindow(Form->Handle(), GW_HWNDNEXT);
    EXPECT_NE(dynamic_cast<TzuFormLayerWindow*>(TWinControl::FindControl(below)), nullptr);
    // Windows made anew follow the form among the topmost ones.
    Border->ShowWithForm(nullptr);
    EXPECT_TRUE(GetWindowLongW(Hwnd(mpflTop), GWL_EXSTYLE) & WS_EX_TOPMOST);
}

TEST_F(FormBorder, MaximizeHidesAndRestoreShowsAtTheNewPlace) {
    Make();
    SendMessageW(Form->Handle(), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    Settle();
    EXPECT_TRUE(Border->Minimized());
    EXPECT_TRUE(AllTransparent());
    SendMessageW(Form->Handle(), WM_SYSCOMMAND, SC_RESTORE, 0);
    Settle();
    EXPECT_FALSE(Border->Minimized());
    EXPECT_TRUE(AllShowing());
    RECT rc{};
    GetWindowRect(Form->Handle(), &rc);
    ExpectTransparentLayout(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
}

TEST_F(FormBorder, MinimizedFormLosesItsBorderWithinHalfASecond) {
    Make();
    SendMessageW(Form->Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
    Settle(500);
    EXPECT_TRUE(IsIconic(Form->Handle()));
    EXPECT_TRUE(AllTransparent());
    SendMessageW(Form->Handle(), WM_SYSCOMMAND, SC_RESTORE, 0);
    Settle();
    EXPECT_TRUE(AllShowing());
    ExpectTransparentLayout(kX, kY, kW, kH);
}

TEST_F(FormBorder, HidingClosingAndShowingAgain) {
    Make();
    Form->Hide();
    Settle();
    EXPECT_TRUE(AllTransparent());
    // A size change of the hidden form does not bring the border back.
    SetWindowPos(Form->Handle(), nullptr, 0, 0, 300, 250, SWP_NOMOVE | SWP_NOZORDER);
    Settle();
    EXPECT_TRUE(AllTransparent());
    Form->ShowForm();
    Settle(30);
    EXPECT_TRUE(AllShowing());
    ExpectTransparentLayout(kX, kY, 300, 250);

    Form->Close();
    Settle();
    EXPECT_TRUE(Border->FormClosed());
    EXPECT_TRUE(AllTransparent());
    SetWindowPos(Form->Handle(), nullptr, 30, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    Settle();
    Form->ShowForm();
    Settle(30);
    EXPECT_FALSE(Border->FormClosed());
    EXPECT_TRUE(AllShowing());
    ExpectTransparentLayout(30, 40, 300, 250);
}

TEST_F(FormBorder, RefusedCloseKeepsTheBorder) {
    Make();
    Form->OnClose = [old = Form->OnClose](TPersistent* sender, TCloseAction& action) {
        action = caNone;
        if (old) old(sender, action);
    };
    // The refusal comes first, then the border's handler sees it.
    Form->Close();
    Settle();
    EXPECT_FALSE(Border->FormClosed());
    EXPECT_TRUE(AllShowing());
}

TEST_F(FormBorder, TiledTransparentBorderReachesNothingIntoTheForm) {
    Make([](TZuFormLayerBorder& b) { b.SetStretchKind(skTile); });
    EXPECT_EQ(Border->InflateSize().GetLeft(), 0);
    EXPECT_EQ(Border->InflateSize().GetTop(), 0);
    EXPECT_EQ(Border->InflateSize().GetRight(), 0);
    EXPECT_EQ(Border->InflateSize().GetBottom(), 0);
    ExpectRect(mpflTop, kX - 8, kY - 8, kW + 16, 8);
    ExpectRect(mpflLeft, kX - 8, kY, 8, kH);
    ExpectRect(mpflRight, kX + kW, kY, 8, kH);
    // Tiles start at the frame's top-left corner.
    EXPECT_EQ(Picture(mpflTop).At(0, 0), kTopLeft);
    EXPECT_EQ(Picture(mpflTop).At(60, 0), kTopLeft);
}

TEST_F(FormBorder, TiledWindowPictureKeepsStepWithATiledBorder) {
    Make([this](TZuFormLayerBorder& b) {
        b.SetStretchKind(skTile);
        Skin->SetStyle(ssPicture);
        Skin->SetFillStyle(mfsTile);
        Skin->SetCustomPicture(kPicture);
    });
    // Tiles start at (FramWidth - 8, TitleHeight - 8) = (-6, 19), whole
    // tiles earlier included: the picture's corner lands at (54, 19).
    const TBitmap32& window = *Skin->BackgroundPicture();
    EXPECT_EQ(window.GetPixel(54, 19), kTopLeft);
    EXPECT_EQ(window.GetPixel(114, 79), kTopLeft);
    EXPECT_EQ(window.GetPixel(53, 18), kBottomRight);
    EXPECT_NE(window.GetPixel(10, 0), 0u); // nothing left empty above the first row of tiles
}

TEST_F(FormBorder, RecreationMakesNewWindowsAndFreesTheOld) {
    Make();
    HWND oldTop = Hwnd(mpflTop);
    Border->FreeLayerWindow();
    EXPECT_FALSE(IsWindow(oldTop));
    EXPECT_EQ(Border->Window(mpflTop), nullptr);
    Border->ShowWithForm(nullptr);
    ASSERT_NE(Border->Window(mpflTop), nullptr);
    EXPECT_NE(Hwnd(mpflTop), oldTop);
    ExpectTransparentLayout(kX, kY, kW, kH);
    // Changing the layout takes effect at the next showing.
    Border->SetTransparent(false);
    Border->ShowWithForm(nullptr);
    ExpectRect(mpflLeft, 92, 92, 13, 316);
}

TEST_F(FormBorder, MouseGoesThroughOnlyTheTransparentLayout) {
    Make();
    const POINT onTop{kX + 100, kY - 3};
    EXPECT_NE(WindowFromPoint(onTop), Hwnd(mpflTop));
    Border->SetTransparent(false);
    Border->ShowWithForm(nullptr);
    EXPECT_EQ(WindowFromPoint(onTop), Hwnd(mpflTop));
    EXPECT_EQ(SendMessageW(Hwnd(mpflTop), WM_NCHITTEST, 0, PointToLParam(onTop.x, onTop.y)),
              HTOBJECT);
    EXPECT_EQ(
        SendMessageW(Hwnd(mpflTop), WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(Form->Handle()), 0),
        MA_NOACTIVATE);
}

TEST_F(FormBorder, DraggingTheOpaqueBorderMovesTheFormAndItsBorder) {
    Make([](TZuFormLayerBorder& b) { b.SetTransparent(false); });
    const RECT rc = DragTopBandBy(40, 20);
    EXPECT_EQ(rc.left, kX + 40);
    EXPECT_EQ(rc.top, kY + 20);
    ExpectRect(mpflTop, kX + 40 - 8, kY + 20 - 8, 416, 13);
    ExpectRect(mpflRight, kX + 40 + kW - 5, kY + 20 - 8, 13, 316);
}

TEST_F(FormBorder, WithoutDragThePressDoesNotMoveTheForm) {
    Make([](TZuFormLayerBorder& b) {
        b.SetTransparent(false);
        b.SetDragEnabled(false);
    });
    const RECT rc = DragTopBandBy(40, 20);
    EXPECT_EQ(rc.left, kX);
    EXPECT_EQ(rc.top, kY);
}

TEST_F(FormBorder, FreedFormOrBorderLeavesNothingDangling) {
    Make();
    HWND top = Hwnd(mpflTop);
    delete Border; // the skinned form forgets it, the form gets its handlers back
    EXPECT_EQ(Skin->GetImageBorder(), nullptr);
    EXPECT_FALSE(IsWindow(top));
    SetWindowPos(Form->Handle(), nullptr, 10, 10, 200, 200, SWP_NOZORDER);
    Form->Close();
    Settle();

    // A border that outlives its form drops its windows with the form.
    auto* other = new TZuFormLayerBorder(nullptr);
    auto* form = new TForm(Application());
    form->SetBounds(10, 10, 200, 150);
    form->ShowForm();
    other->InitFrame(form);
    other->ShowWithForm(nullptr);
    ASSERT_NE(other->Window(mpflTop), nullptr);
    delete form;
    EXPECT_EQ(other->Form(), nullptr);
    EXPECT_EQ(other->Window(mpflTop), nullptr);
    other->MoveWithForm(0, 0);
    other->SetBoundsWithForm();
    delete other;
}

// The opaque layout's top window as an outer title bar carrying the form's
// non-client buttons: a 35-pixel band (30 outside the form, 5 inside).
class BorderTitleBar : public FormBorder {
protected:
    void SetUp() override {
        FormBorder::SetUp();
        Make([](TZuFormLayerBorder& b) {
            b.SetTransparent(false);
            b.SetSize(TZuBorderSize(8, 30, 8, 8));
        });
        Close = MakeButton(caRight, 30);
        Pin = MakeButton(caLeft, 10);
    }
    // A close button (28 x 22) at YValue 3, registered with the skinned form.
    TZuSkinNCButton* MakeButton(TNCCtrlAlign align, int x) {
        auto* button = new TZuSkinNCButton(Form);
        button->Picture().SetImage(u"ZuSkinBtn_close");
        button->Pos().SetAlign(align);
        button->Pos().SetXValue(x);
        button->Pos().SetYValue(3);
        Settle();
        return button;
    }
    TzuFormLayerWindow* Top() const { return Border->Window(mpflTop); }
    // Screen point of pixel (x, y) of the top window.
    POINT OnTop(int x, int y) const {
        const RECT rc = Rect(mpflTop);
        return POINT{rc.left + x, rc.top + y};
    }
    // Pixels of the 22 x 22 square at (x, y) that differ between two pictures.
    static int Differing(const platform::win::WindowPicture& a,
                         const platform::win::WindowPicture& b, int x, int y) {
        int n = 0;
        for (int j = y; j < y + 22; ++j)
            for (int i = x; i < x + 22; ++i)
                n += a.At(i, j) != b.At(i, j);
        return n;
    }
    bool OnTheForm(const TZuSkinNCButton* b) const { return b->Form() == Form && !b->Carried(); }

    TZuSkinNCButton* Close = nullptr;
    TZuSkinNCButton* Pin = nullptr;
};

TEST_F(BorderTitleBar, ButtonsMoveOntoTheTopWindowAndKeepTheirDistanceFromItsEdges) {
    ExpectRect(mpflTop, kX - 8, kY - 30, kW + 16, 35);
    for (TZuSkinNCButton* b : {Close, Pin}) {
        EXPECT_EQ(b->Form(), Top());
        EXPECT_EQ(b->HomeForm(), Form);
    }
    // Right-anchored: 30 from the top window's right edge, as it was from
    // the form's; the anchor value took the border's width off once.
    EXPECT_EQ(Close->Pos().GetXValue(), 30 - 16);
    EXPECT_EQ(Close->GetX(), kW + 16 - 30);
    EXPECT_EQ(Pin->GetX(), 10);
    // Further paints and a new window size do not shift it again.
    Skin->InvalidateNC();
    SetWindowPos(Form->Handle(), nullptr, 0, 0, kW + 40, kH, SWP_NOMOVE | SWP_NOZORDER);
    Settle();
    EXPECT_EQ(Close->Pos().GetXValue(), 30 - 16);
    EXPECT_EQ(Close->GetX(), kW + 40 + 16 - 30);
}

TEST_F(BorderTitleBar, TopWindowShowsTheButtonsAndTheFormsTitleBandDoesNot) {
    const int x = Close->GetX();
    const auto withButtons = Picture(mpflTop);
    const auto formWith = platform::win::CaptureWindow(Form->Handle());
    Close->SetVisible(false);
    Pin->SetVisible(false);
    Settle();
    const auto without = Picture(mpflTop);
    const auto formWithout = platform::win::CaptureWindow(Form->Handle());
    EXPECT_GT(Differing(withButtons, without, x, 3), 40); // the glyph of a cross
    EXPECT_GT(Differing(withButtons, without, 10, 3), 40);
    // Nothing of them in the form's own band, neither where they stood
    // nor where the top window's coordinates would put them.
    EXPECT_EQ(Differing(formWith, formWithout, kW - 30, 3), 0);
    EXPECT_EQ(Differing(formWith, formWithout, x, 3), 0);
    EXPECT_EQ(Differing(formWith, formWithout, 10, 3), 0);
}

TEST_F(BorderTitleBar, PressAndReleaseOnAButtonClickItWithoutMovingTheForm) {
    int clicks = 0;
    Close->OnClick = [&](TPersistent*) { ++clicks; };
    const POINT p = OnTop(Close->GetX() + 10, 3 + 10);
    platform::headless::MouseMove(p.x, p.y);
    Settle();
    EXPECT_TRUE(Close->CursorEnter());
    EXPECT_EQ(Close->State(), bsHot);
    platform::headless::MouseDown();
    Settle();
    EXPECT_EQ(Close->State(), bsPressed);
    platform::headless::MouseMove(p.x + 30, p.y + 20); // a drag would follow this
    platform::headless::MouseMove(p.x, p.y);
    platform::headless::MouseUp();
    Settle();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(Close->State(), bsHot);
    RECT rc{};
    GetWindowRect(Form->Handle(), &rc);
    EXPECT_EQ(rc.left, kX);
    EXPECT_EQ(rc.top, kY);
    // Beside the buttons the band still moves the form.
    const RECT moved = DragTopBandBy(25, 15);
    EXPECT_EQ(moved.left, kX + 25);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(Close->Form(), Top());
}

TEST_F(BorderTitleBar, ButtonsGoBackToTheFormWhileTheBorderIsHiddenOrGone) {
    SendMessageW(Form->Handle(), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    Settle();
    // A maximized form keeps its buttons in its own title band.
    EXPECT_TRUE(OnTheForm(Close));
    EXPECT_TRUE(OnTheForm(Pin));
    EXPECT_EQ(Close->Pos().GetXValue(), 30 - 1); // a maximized form's paint shows it a pixel off
    SendMessageW(Form->Handle(), WM_SYSCOMMAND, SC_RESTORE, 0);
    Settle();
    EXPECT_EQ(Close->Form(), Top());
    EXPECT_EQ(Close->Pos().GetXValue(), 30 - 16);

    // New windows take them over from the old ones; the transparent
    // layout leaves them on the form.
    Border->FreeLayerWindow();
    EXPECT_TRUE(OnTheForm(Close));
    Border->ShowWithForm(&Skin->NCCtrlList());
    EXPECT_EQ(Close->Form(), Top());
    Border->SetTransparent(true);
    Border->FreeLayerWindow();
    Border->ShowWithForm(&Skin->NCCtrlList());
    Settle();
    EXPECT_TRUE(OnTheForm(Close));
    EXPECT_EQ(Close->Pos().GetXValue(), 30);

    Border->SetTransparent(false);
    Border->FreeLayerWindow();
    Border->ShowWithForm(&Skin->NCCtrlList());
    EXPECT_EQ(Close->Form(), Top());
    delete Border;
    Border = nullptr;
    EXPECT_TRUE(OnTheForm(Close));
    EXPECT_EQ(Close->GetX(), kW - 30);
}

TEST_F(BorderTitleBar, CarriedButtonsStillBelongToTheirForm) {
    // Removal reaches the form's list, not the window that carries it.
    Pin->RemoveSelf();
    ASSERT_EQ(Skin->NCCtrlList().size(), 1u);
    // A button made now registers with the form and is carried at once.
    TZuSkinNCButton* late = MakeButton(caRight, 60);
    EXPECT_EQ(Skin->NCCtrlList().size(), 2u);
    EXPECT_EQ(late->Form(), Top());
    delete late;
    EXPECT_EQ(Skin->NCCtrlList().size(), 1u);
    Border->SetAlphaBlend(); // walks the list without the dead button
    // A border that is replaced gives the buttons back at once.
    Skin->SetImageBorder(nullptr);
    EXPECT_EQ(Border->NCCtrlList(), nullptr);
    EXPECT_TRUE(OnTheForm(Close));
    Skin->SetImageBorder(Border); // shows it again, with the list
    EXPECT_EQ(Close->Form(), Top());
    // A skinned form that goes first takes its list from the border.
    delete Skin;
    Skin = nullptr;
    EXPECT_EQ(Border->NCCtrlList(), nullptr);
    EXPECT_TRUE(OnTheForm(Close));
    Border->SetAlphaBlend();
}

TEST_F(BorderTitleBar, DrawingRunsNoQueuedMessage) {
    // A message handled while the top window draws could free that window
    // under it: drawing leaves the queue alone.
    PostMessageW(Form->Handle(), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    Top()->DrawSelf(0);
    EXPECT_FALSE(Border->Minimized());
    MSG msg{};
    EXPECT_TRUE(PeekMessageW(&msg, Form->Handle(), WM_SYSCOMMAND, WM_SYSCOMMAND, PM_NOREMOVE));
}

} // namespace
