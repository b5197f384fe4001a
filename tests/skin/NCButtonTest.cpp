// Non-client buttons in a skinned form's title band: placement, sizing from
// the picture and the caption, registration through the form's messages
// (also when the control dies before its message is handled), the pointer
// routing, group behaviour, the hint and the cursor.
#include "SkinTestSupport.h"
#include "uZuSkinNCButton.h"

namespace {

constexpr int kLeft = 100, kTop = 80, kW = 400, kH = 200;

using platform::headless::PumpMessages;

class NCButtons : public skintest::SkinHeadless {
protected:
    void SetUp() override {
        SkinHeadless::SetUp();
        Form = new TForm(Application());
        Form->SetBorderStyle(bsSizeable);
        Form->SetBounds(kLeft, kTop, kW, kH);
        Skin = new TZuSkinForm(Form);
        Form->ShowForm();
        PumpMessages();
        platform::headless::AdvanceClock(30);
        PumpMessages();
    }
    // A button with the flat-button strip (3 frames of 22 x 22), registered.
    TZuSkinNCButton* MakeButton(TNCCtrlAlign align, int x, int y = 3) {
        auto* button = new TZuSkinNCButton(Form);
        button->Picture().SetImage(u"ZuSkinFlatBtn");
        button->Pos().SetAlign(align);
        button->Pos().SetXValue(x);
        button->Pos().SetYValue(y);
        PumpMessages();
        return button;
    }
    // Screen point of window pixel (x, y).
    static POINT At(int x, int y) { return POINT{kLeft + x, kTop + y}; }
    static void ClickAt(POINT p) { platform::headless::Click(p.x, p.y); }
    static void Poll() {
        platform::headless::AdvanceClock(100);
        PumpMessages();
    }
    static void MoveTo(POINT p) {
        platform::headless::MouseMove(p.x, p.y);
        PumpMessages();
    }

    TForm* Form = nullptr;
    TZuSkinForm* Skin = nullptr;
};

TEST(NCCtrlPos, SignalsOnlyRealChangesWhileUnlocked) {
    TNCCtrlPos pos;
    int changes = 0;
    pos.OnChanged = [&](TPersistent*) { ++changes; };
    pos.SetXValue(5);
    pos.SetXValue(5);
    pos.SetAlign(caRight);
    pos.SetWidth(30); // size and UseDefault only store
    pos.SetUseDefault(true);
    EXPECT_EQ(changes, 2);
    pos.Lock();
    pos.SetYValue(9);
    pos.UnLock();
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(pos.GetYValue(), 9);
}

TEST(NCHint, RectangleSitsBelowRightOfThePointer) {
    const RECT r = NCHintRect(POINT{100, 200}, SIZE{50, 13});
    EXPECT_EQ(r.left, 116);
    EXPECT_EQ(r.top, 216);
    EXPECT_EQ(r.right, 174);
    EXPECT_EQ(r.bottom, 231);
}

TEST_F(NCButtons, AnchoredLeftOrRightInWindowCoordinates) {
    TZuSkinNCButton* left = MakeButton(caLeft, 5, 4);
    TZuSkinNCButton* right = MakeButton(caRight, 30, 3);
    EXPECT_EQ(left->GetX(), 5);
    EXPECT_EQ(right->GetX(), kW - 30);
    right->SetClientRectOffset(POINT{-2, 1});
    const RECT r = right->ClientRect();
    EXPECT_EQ(r.left, kW - 32);
    EXPECT_EQ(r.top, 4);
    EXPECT_EQ(r.right, kW - 32 + 22);
    EXPECT_EQ(r.bottom, 4 + 22);
    // Widening the form keeps the right-anchored button at its distance.
    Form->SetWidth(kW + 50);
    EXPECT_EQ(right->GetX(), kW + 50 - 30);
}

TEST_F(NCButtons, SizeComesFromOneFrameOrGrowsWithTheCaption) {
    auto* plain = new TZuSkinNCButton(Form);
    EXPECT_EQ(plain->Pos().GetWidth(), 0);
    EXPECT_EQ(plain->Pos().GetHeight(), 0);
    TZuSkinNCButton* pictured = MakeButton(caLeft, 5);
    EXPECT_EQ(pictured->Pos().GetWidth(), 22);
    EXPECT_EQ(pictured->Pos().GetHeight(), 22);
    // The caption grows a button when it is painted; it never shrinks it.
    plain->SetCaption(u"Settings");
    PumpMessages();
    Skin->InvalidateNC();
    EXPECT_GT(plain->Pos().GetWidth(), 20);
    EXPECT_GT(plain->Pos().GetHeight(), 5);
    pictured->SetCaption(u"i");
    Skin->InvalidateNC();
    EXPECT_EQ(pictured->Pos().GetWidth(), 22);
}

TEST_F(NCButtons, RegistrationListsTheControlOnceAndHooksIt) {
    TZuSkinNCButton* button = MakeButton(caRight, 30);
    ASSERT_EQ(Skin->NCCtrlList().size(), 1u);
    EXPECT_EQ(Skin->NCCtrlList()[0], button);
    EXPECT_TRUE(button->GetHooked());
    EXPECT_EQ(button->GetParentObject(), Skin);
    // The poll does not post again once hooked; a stray repeat is not listed twice.
    PostMessageW(Form->Handle(), ZU_SKIN_ADDNCCTRL, button->Identity(), 0);
    PumpMessages();
    EXPECT_EQ(Skin->NCCtrlList().size(), 1u);
}

TEST_F(NCButtons, ControlThatDiesBeforeItsRegistrationIsIgnored) {
    auto* doomed = new TZuSkinNCButton(Form); // its 3030 is queued now
    const std::uint32_t identity = doomed->Identity();
    delete doomed;
    PumpMessages();
    EXPECT_TRUE(Skin->NCCtrlList().empty());
    // Nor does a removal request for it free anything.
    SendMessageW(Form->Handle(), ZU_SKIN_REMOVENCCTRL, identity, 0);
    // A later control is a different identity, even at the same address.
    auto* next = new TZuSkinNCButton(Form);
    EXPECT_NE(next->Identity(), identity);
    PostMessageW(Form->Handle(), ZU_SKIN_ADDNCCTRL, identity, 0);
    PumpMessages();
    ASSERT_EQ(Skin->NCCtrlList().size(), 1u);
    EXPECT_EQ(Skin->NCCtrlList()[0], next);
}

TEST_F(NCButtons, DestroyedControlLeavesTheListAndIsNotPaintedOrHit) {
    const auto bare = platform::win::CaptureWindow(Form->Handle());
    TZuSkinNCButton* button = MakeButton(caRight, 30);
    TZuSkinNCButton* other = MakeButton(caRight, 60);
    delete button;
    ASSERT_EQ(Skin->NCCtrlList().size(), 1u);
    EXPECT_EQ(Skin->NCCtrlList()[0], other);
    // The band shows what lay under the dead button again.
    const auto after = platform::win::CaptureWindow(Form->Handle());
    for (int y = 3; y < 25; ++y)
        for (int x = kW - 30; x < kW - 30 + 22; ++x)
            ASSERT_EQ(after.At(x, y), bare.At(x, y)) << x << "," << y;
    MoveTo(At(kW - 30 + 5, 8)); // where the dead button was
    MoveTo(At(kW - 60 + 5, 8));
    EXPECT_TRUE(other->CursorEnter());
}

TEST_F(NCButtons, HandlerMayFreeAnotherControlWhileTheFormWalksItsList) {
    TZuSkinNCButton* a = MakeButton(caLeft, 5);
    TZuSkinNCButton* b = MakeButton(caLeft, 40);
    a->OnMouseEnter = [&](TPersistent*) {
        delete b; // next in the list the pointer move is walking
        b = nullptr;
    };
    MoveTo(At(10, 10));
    EXPECT_EQ(b, nullptr);
    ASSERT_EQ(Skin->NCCtrlList().size(), 1u);
    // Group release walks the list too.
    TZuSkinNCButton* c = MakeButton(caLeft, 80);
    a->SetGroupIndex(1);
    c->SetGroupIndex(1);
    c->SetDown(true);
    a->OnMouseEnter = nullptr;
    a->OnClick = [&](TPersistent*) { delete c; };
    ClickAt(At(10, 10));
    EXPECT_TRUE(a->GetDown());
    EXPECT_EQ(Skin->NCCtrlList().size(), 1u);
}

TEST_F(NCButtons, RemoveSelfFreesTheControlThroughTheForm) {
    TZuSkinNCButton* button = MakeButton(caLeft, 5);
    const std::uint32_t identity = button->Identity();
    button->RemoveSelf();
    EXPECT_TRUE(Skin->NCCtrlList().empty());
    EXPECT_EQ(TZuSkinNCCtrlBase::FindByIdentity(identity), nullptr);
}

TEST_F(NCButtons, ControlsOutliveTheirSkinnedForm) {
    TZuSkinNCButton* button = MakeButton(caLeft, 5);
    delete Skin;
    Skin = nullptr;
    EXPECT_EQ(button->GetParentObject(), nullptr);
    EXPECT_FALSE(button->GetHooked());
    delete button; // reports to nobody
}

TEST_F(NCButtons, ClickInTheTitleBandPressesTheButtonNotTheWindowMove) {
    TZuSkinNCButton* button = MakeButton(caRight, 30);
    int clicks = 0;
    button->OnClick = [&](TPersistent*) { ++clicks; };
    const POINT p = At(kW - 30 + 10, 10);
    MoveTo(p);
    EXPECT_TRUE(button->CursorEnter());
    EXPECT_EQ(button->State(), bsHot);
    platform::headless::MouseDown();
    PumpMessages();
    EXPECT_EQ(button->State(), bsPressed);
    platform::headless::MouseUp();
    PumpMessages();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(button->State(), bsHot);
    RECT window{};
    GetWindowRect(Form->Handle(), &window);
    EXPECT_EQ(window.left, kLeft);
    EXPECT_EQ(window.top, kTop);
    // Leaving into the client area returns it to normal at the next poll.
    MoveTo(At(150, 100));
    Poll();
    EXPECT_FALSE(button->CursorEnter());
    EXPECT_EQ(button->State(), bsNormal);
}

TEST_F(NCButtons, ButtonFrameIsDrawnIntoTheTitleBand) {
    TZuSkinNCButton* button = MakeButton(caRight, 30);
    TZuSkinImage* strip = SkinResManager()->GetImageByName(u"ZuSkinFlatBtn");
    ASSERT_NE(strip, nullptr);
    Skin->InvalidateNC();
    const auto before = platform::win::CaptureWindow(Form->Handle());
    // Hot: the window shows a different frame where the button sits.
    MoveTo(At(button->GetX() + 11, 3 + 11));
    const auto hot = platform::win::CaptureWindow(Form->Handle());
    int differing = 0;
    for (int y = 3; y < 3 + 22; ++y)
        for (int x = button->GetX(); x < button->GetX() + 22; ++x)
            differing += before.At(x, y) != hot.At(x, y);
    EXPECT_GT(differing, 22 * 22 / 4);
    // Outside the button nothing changed.
    EXPECT_EQ(before.At(button->GetX() - 3, 10), hot.At(button->GetX() - 3, 10));
}

TEST_F(NCButtons, GroupButtonsStayDownAndReleaseEachOther) {
    TZuSkinNCButton* a = MakeButton(caLeft, 5);
    TZuSkinNCButton* b = MakeButton(caLeft, 40);
    TZuSkinNCButton* lone = MakeButton(caLeft, 80);
    a->SetGroupIndex(2);
    b->SetGroupIndex(2);
    lone->SetGroupIndex(3);
    lone->SetDown(true);
    ClickAt(At(10, 10));
    EXPECT_TRUE(a->GetDown());
    EXPECT_EQ(a->State(), bsPressed);
    ClickAt(At(45, 10));
    EXPECT_TRUE(b->GetDown());
    EXPECT_FALSE(a->GetDown());
    EXPECT_EQ(a->State(), bsNormal);
    EXPECT_TRUE(lone->GetDown());
    // AllowAllUp: every release toggles.
    b->SetAllowAllUp(true);
    ClickAt(At(45, 10));
    EXPECT_FALSE(b->GetDown());
    ClickAt(At(45, 10));
    EXPECT_TRUE(b->GetDown());
}

TEST_F(NCButtons, DisabledButtonDoesNotClick) {
    TZuSkinNCButton* button = MakeButton(caLeft, 5);
    int clicks = 0;
    button->OnClick = [&](TPersistent*) { ++clicks; };
    button->SetEnabled(false);
    ClickAt(At(10, 10));
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(button->State(), bsNormal);
}

TEST_F(NCButtons, HintShowsBesideThePointerAndGoesOnLeaving) {
    TZuSkinNCButton* button = MakeButton(caLeft, 5);
    button->SetHint(u"Settings");
    const POINT p = At(12, 12);
    MoveTo(p);
    // The hint window lies over the form below and right of the pointer.
    HWND hint = WindowFromPoint(POINT{p.x + 18, p.y + 18});
    ASSERT_NE(hint, Form->Handle());
    ASSERT_NE(hint, nullptr);
    RECT r{};
    GetWindowRect(hint, &r);
    EXPECT_EQ(r.left, p.x + 16);
    EXPECT_EQ(r.top, p.y + 16);
    EXPECT_GT(r.right - r.left, 8);
    MoveTo(At(150, 100));
    Poll();
    EXPECT_FALSE(IsWindow(hint) && IsWindowVisible(hint));
}

TEST_F(NCButtons, OwnCursorStopsTheFormFromSettingItsCursor) {
    TZuSkinNCButton* button = MakeButton(caLeft, 5);
    button->SetCursor(crHandPoint);
    MoveTo(At(12, 12));
    EXPECT_TRUE(NCCursorActive());
    EXPECT_EQ(CursorShapeId(GetCursor()), 32649);
    EXPECT_EQ(SendMessageW(Form->Handle(), WM_SETCURSOR, reinterpret_cast<WPARAM>(Form->Handle()),
                           HTCAPTION),
              1);
    EXPECT_EQ(CursorShapeId(GetCursor()), 32649);
    MoveTo(At(150, 100));
    Poll();
    EXPECT_FALSE(NCCursorActive());
}

TEST_F(NCButtons, PollingLeavesWhenThePointerIsOverAnotherWindow) {
    TZuSkinNCButton* button = MakeButton(caLeft, 5);
    MoveTo(At(12, 12));
    ASSERT_TRUE(button->CursorEnter());
    // Off the form without a non-client move reaching it.
    platform::headless::MouseMove(5, 5);
    platform::headless::AdvanceClock(100);
    PumpMessages();
    EXPECT_FALSE(button->CursorEnter());
}

} // namespace
