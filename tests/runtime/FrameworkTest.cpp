// The window framework on the headless window system: the application's
// exception handling and message loop, timers, form closing, and how a
// window control paints and routes the pointer to its graphic children.
#include "FrmApplication.h"
#include "FrmLabel.h"
#include "FrmTimer.h"
#include "RtlConvert.h"
#include "RtlException.h"
#include "WinCapture.h"
#include "WinHeadless.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

// The screen colour a TColor shows as in a captured picture.
std::uint32_t Shown(TColor color) {
    // Moves the low byte up to bits 16 to 23 and bits 16 to 23 down to the low byte, keeps the
    // middle byte and sets the top byte to 0xFF, dropping whatever top byte the input had:
    // 0x00336699 becomes 0xFF996633.
    const auto c = static_cast<std::uint32_t>(color);
    return 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

// A graphic control that fills itself with one colour and records the
// pointer events it receives, in its own coordinates.
class TBlock : public TGraphicControl {
public:
    // Only the fill colour is set here; every caller gives the block its bounds and parent
    // afterwards through AddBlock.
    TBlock(TComponent* owner, TColor color) : TGraphicControl(owner), FFill(color) {}
    // Counts calls to Paint, so a test can snapshot it, invalidate the form and prove a hidden
    // block was not painted again.
    int Paints = 0;
    // Tests compare the whole vector against an expected one, so both the order and the number of
    // entries matter.
    std::vector<String> Events;

protected:
    // Fills exactly the client rectangle, so in a captured picture any pixel of this colour
    // outside the block's bounds would show a painting or clipping error.
    void Paint() override {
        ++Paints;
        Canvas().Brush().SetColor(FFill);
        Canvas().FillRect(ClientRect());
    }
    // Coordinates are recorded as received, so an expected "down 10,10" for a pointer at (20,20)
    // proves the framework translated them to the block at (10,10).
    void MouseDown(TMouseButton, TShiftState, int x, int y) override {
        Events.push_back(u"down " + IntToStr(x) + u"," + IntToStr(y));
    }
    void MouseUp(TMouseButton, TShiftState, int x, int y) override {
        Events.push_back(u"up " + IntToStr(x) + u"," + IntToStr(y));
    }
    // Enter and leave carry no position; only their order relative to down and up is checked.
    void MouseEnter() override { Events.push_back(u"enter"); }
    void MouseLeave() override { Events.push_back(u"leave"); }
    // Recorded apart from "up", so a release outside the block can be shown to end in "up" without
    // "click".
    void Click() override { Events.push_back(u"click"); }

private:
    TColor FFill;
};

// Each test starts on a freshly installed headless window system with a new application, and
// message boxes are recorded instead of shown.
class Framework : public ::testing::Test {
protected:
    void SetUp() override {
        // Installing comes before CreateApplication; the centring test repeats this same order
        // when it switches to a smaller screen.
        platform::headless::Install();
        CreateApplication();
        // Answers IDOK at once, so no box ever waits; Boxes and Captions grow together, so index i
        // of each belongs to the same box.
        Application()->MessageBoxHook = [this](StringView text, StringView caption, UINT) {
            Boxes.push_back(String(text));
            Captions.push_back(String(caption));
            return IDOK;
        };
    }
    // Forms made with Application() as owner are never deleted by the tests; this is the only
    // teardown they get.
    void TearDown() override { DestroyApplication(); }

    // A borderless form at the screen's origin, so screen and client
    // coordinates agree.
    TForm* MakeForm(int width = 200, int height = 100) {
        auto* form = new TForm(Application());
        // Without a frame, the window's origin is also the client origin, so picture pixels and
        // client coordinates match.
        form->SetBorderStyle(bsNone);
        // A known background colour lets the painting tests expect white wherever no block is
        // drawn.
        form->SetColor(clWhite);
        form->SetBounds(0, 0, width, height);
        return form;
    }
    static TBlock* AddBlock(TForm* form, TColor color, int left, int top, int width, int height) {
        // The form is passed as owner here and set as parent below, after the bounds.
        auto* block = new TBlock(form, color);
        block->SetBounds(left, top, width, height);
        block->SetParent(form);
        return block;
    }
    // Paints and pointer events are only delivered by this pump, so every check on painting or
    // Events follows a Pump.
    static void Pump() { platform::headless::PumpMessages(); }
    // Two blocks side by side on a shown form: a at (10,10), b at (100,10),
    // both 40 pixels square.
    void ShowTwoBlocks(TBlock*& a, TBlock*& b) {
        // Between a's right edge at x 50 and b's left edge at x 100 lies bare form, which the
        // pointer tests cross.
        TForm* form = MakeForm();
        a = AddBlock(form, clRed, 10, 10, 40, 40);
        b = AddBlock(form, clBlue, 100, 10, 40, 40);
        form->ShowForm();
        Pump();
    }
    static void Move(int x, int y) {
        // Pumping after each move delivers enter and leave before the next move, keeping Events in
        // pointer order.
        platform::headless::MouseMove(x, y);
        Pump();
    }
    static platform::win::WindowPicture Picture(TForm* form) {
        // The picture is of the form's window, so At(x, y) takes window coordinates, which for
        // MakeForm's forms are client coordinates too.
        return platform::win::CaptureWindow(form->Handle());
    }

    std::vector<String> Boxes, Captions;
};

// --- the default exception handler ---------------------------------------------

TEST_F(Framework, ErrorBoxEndsWithAFullStopOnlyWhenTheLastCharacterSortsAfterIt) {
    // 'l' sorts after '.', so the stop is added; "Done." already ends in '.', which does not sort
    // after itself, so nothing is added.
    EXPECT_EQ(u"Disk full.", TApplication::ExceptionBoxText(Exception(u"Disk full")));
    EXPECT_EQ(u"Done.", TApplication::ExceptionBoxText(Exception(u"Done.")));
    // "!" and "-" sort before ".", so nothing is added.
    EXPECT_EQ(u"Stop!", TApplication::ExceptionBoxText(Exception(u"Stop!")));
    EXPECT_EQ(u"a-", TApplication::ExceptionBoxText(Exception(u"a-")));
    // '7' (0x37) sorts after '.' (0x2E), so a digit ending gets the stop just as a letter does.
    EXPECT_EQ(u"Code 7.", TApplication::ExceptionBoxText(Exception(u"Code 7")));
    // An empty message has no last character and stays empty.
    EXPECT_EQ(u"", TApplication::ExceptionBoxText(Exception(u"")));
    // A non-framework exception shows its UTF-8 text.
    EXPECT_EQ(u"bad ü.", TApplication::ExceptionBoxText(std::runtime_error("bad \xC3\xBC")));
}

TEST_F(Framework, HandlerShowsOneBoxTitledWithTheApplicationAndIgnoresAborts) {
    // Set first because the box caption is taken from the application's title.
    Application()->SetTitle(u"Panel");
    try {
        throw EConvertError(u"'x' is not a number");
    } catch (...) {
        Application()->HandleException();
    }
    try {
        // EAbort produces no box, which is why three handled exceptions leave only two boxes.
        throw EAbort(u"cancelled");
    } catch (...) {
        Application()->HandleException();
    }
    try {
        // A thrown int is no std::exception and gets the fixed text "Unknown exception.".
        throw 42;
    } catch (...) {
        Application()->HandleException();
    }
    ASSERT_EQ(2u, Boxes.size());
    EXPECT_EQ(u"'x' is not a number.", Boxes[0]);
    EXPECT_EQ(u"Unknown exception.", Boxes[1]);
    EXPECT_EQ(u"Panel", Captions[0]);
}

TEST_F(Framework, HandlerIsSilentOnceTheProgramIsTerminating) {
    // Terminating first makes the later exception reach the handler with the program already
    // ending, when no box must appear.
    Application()->Terminate();
    try {
        throw Exception(u"late failure");
    } catch (...) {
        Application()->HandleException();
    }
    EXPECT_TRUE(Boxes.empty());
    Application()->Run(); // takes the pending quit request and returns
    EXPECT_TRUE(Application()->Terminated());
}

TEST_F(Framework, OnExceptionReplacesTheBox) {
    std::vector<String> seen;
    // With OnException set, the handler passes the exception here and shows no box; the
    // runtime_error's text arrives as UTF-8 via what().
    Application()->OnException = [&](TPersistent*, const std::exception& e) {
        seen.push_back(Utf8ToString(e.what()));
    };
    try {
        throw std::runtime_error("boom");
    } catch (...) {
        Application()->HandleException();
    }
    EXPECT_EQ(std::vector<String>{u"boom"}, seen);
    EXPECT_TRUE(Boxes.empty());
}

// --- failures at dispatch boundaries never unwind through the loop ---------------

TEST_F(Framework, FailingOnCreateIsReportedAndTheFormStillBecomesTheMainForm) {
    struct TFailingForm : TForm {
        // OnCreate is assigned in the constructor, so it is in place when CreateForm creates the
        // form and it throws from inside that call.
        explicit TFailingForm(TComponent* owner) : TForm(owner) {
            OnCreate = [](TPersistent*) { throw EInvalidOperation(u"no data"); };
        }
    };
    TFailingForm* form = nullptr;
    // The failure is caught and boxed within CreateForm, which still stores the form in its
    // argument and makes it the main form.
    EXPECT_NO_THROW(Application()->CreateForm(form));
    ASSERT_NE(nullptr, form);
    EXPECT_EQ(form, Application()->MainForm());
    EXPECT_EQ(std::vector<String>{u"no data."}, Boxes);
}

TEST_F(Framework, FailingClickHandlerIsReportedAndMessagesKeepFlowing) {
    // No mouse overrides, so clicks go through the default path to OnClick.
    struct TPlain : TGraphicControl {
        using TGraphicControl::TGraphicControl;
    };
    TForm* form = MakeForm();
    auto* plain = new TPlain(form);
    // Bounds 100..149 by 10..59, so the clicks at (120,30) land inside it.
    plain->SetBounds(100, 10, 50, 50);
    plain->SetParent(form);
    int clicks = 0;
    plain->OnClick = [&](TPersistent*) {
        ++clicks;
        throw Exception(u"click failed");
    };
    form->ShowForm();
    Pump();
    EXPECT_NO_THROW(platform::headless::Click(120, 30));
    // A second click that still reaches OnClick shows the first failure did not stop message
    // dispatch.
    EXPECT_NO_THROW(platform::headless::Click(120, 30));
    EXPECT_EQ(2, clicks);
    EXPECT_EQ((std::vector<String>{u"click failed.", u"click failed."}), Boxes);
}

TEST_F(Framework, FailingTimerTickIsReportedAndTheTimerKeepsTicking) {
    TTimer timer(nullptr);
    timer.SetInterval(100);
    int ticks = 0;
    timer.SetOnTimer([&](TPersistent*) {
        ++ticks;
        throw Exception(u"tick failed");
    });
    for (int i = 0; i < 3; ++i) {
        // Each 100 ms advance equals one interval, so each pump expects exactly one tick despite
        // the previous tick having thrown.
        platform::headless::AdvanceClock(100);
        EXPECT_NO_THROW(Pump());
    }
    EXPECT_EQ(3, ticks);
    EXPECT_EQ(3u, Boxes.size());
}

// --- timers ----------------------------------------------------------------------

TEST_F(Framework, TimerTicksAtItsIntervalUntilDisabled) {
    TTimer timer(nullptr);
    timer.SetInterval(250);
    int ticks = 0;
    timer.SetOnTimer([&](TPersistent*) { ++ticks; });
    // 249 ms is one short of the interval: no tick; the next 1 ms reaches 250 and brings the first
    // tick.
    platform::headless::AdvanceClock(249);
    Pump();
    EXPECT_EQ(0, ticks);
    platform::headless::AdvanceClock(1);
    Pump();
    EXPECT_EQ(1, ticks);
    platform::headless::AdvanceClock(250);
    Pump();
    EXPECT_EQ(2, ticks);

    timer.SetEnabled(false);
    // A full second passes while disabled with no tick; after re-enabling, a full 250 ms is needed
    // again for the third tick.
    platform::headless::AdvanceClock(1000);
    Pump();
    EXPECT_EQ(2, ticks);
    timer.SetEnabled(true);
    platform::headless::AdvanceClock(250);
    Pump();
    EXPECT_EQ(3, ticks);
}

TEST_F(Framework, ChangingTheIntervalRestartsTheCount) {
    TTimer timer(nullptr);
    timer.SetInterval(100);
    int ticks = 0;
    timer.SetOnTimer([&](TPersistent*) { ++ticks; });
    platform::headless::AdvanceClock(90);
    // 90 of the old 100 ms had passed; after the change 400 ms gives no tick, though 490 ms since
    // the start would have been well past the old interval, and the next 100 ms completes 500
    // since the change.
    timer.SetInterval(500);
    platform::headless::AdvanceClock(400);
    Pump();
    EXPECT_EQ(0, ticks);
    platform::headless::AdvanceClock(100);
    Pump();
    EXPECT_EQ(1, ticks);
}

TEST_F(Framework, NoTickReachesADestroyedTimer) {
    int ticks = 0;
    {
        // Destroyed at the block's end while a tick is due but not yet dispatched; the later pump
        // must deliver nothing to it.
        auto timer = std::make_unique<TTimer>(nullptr);
        timer->SetInterval(50);
        timer->SetOnTimer([&](TPersistent*) { ++ticks; });
        platform::headless::AdvanceClock(60); // due, not yet dispatched
    }
    platform::headless::AdvanceClock(200);
    Pump();
    EXPECT_EQ(0, ticks);
}

TEST_F(Framework, TimerDestroyedFromItsOwnTickIsSafe) {
    int ticks = 0;
    // Raw pointer, because the handler itself deletes the timer.
    TTimer* timer = new TTimer(nullptr);
    timer->SetInterval(50);
    timer->SetOnTimer([&](TPersistent*) {
        ++ticks;
        delete timer;
    });
    // 200 ms covers four 50 ms intervals, yet ticks must end at 1: the first tick deletes the
    // timer and neither pump may run the handler again.
    platform::headless::AdvanceClock(200);
    Pump();
    platform::headless::AdvanceClock(200);
    Pump();
    EXPECT_EQ(1, ticks);
}

// --- forms -----------------------------------------------------------------------

TEST_F(Framework, ClientSizeExcludesTheFrame) {
    auto* form = new TForm(Application());
    form->SetBorderStyle(bsSingle);
    // With a single frame, the requested client size must come out as 300 by 120 while the window
    // width is larger to hold the frame.
    form->SetClientSize(300, 120);
    form->ShowForm();
    RECT rc{};
    GetClientRect(form->Handle(), &rc);
    EXPECT_EQ(300, rc.right - rc.left);
    EXPECT_EQ(120, rc.bottom - rc.top);
    EXPECT_GT(form->GetWidth(), 300);
}

TEST_F(Framework, CentredFormKeepsItsCornerOnAScreenSmallerThanItself) {
    platform::headless::Options small;
    small.ScreenWidth = 640;
    small.ScreenHeight = 480;
    // On 640 by 480: 650 wide gives left 0 instead of -5, top (480-378)/2 = 51; 500 high gives top
    // 0 instead of -10, left (640-400)/2 = 120; 300 by 200 fits and gives 170, 140.
    for (auto [width, height, left, top] :
         {std::array{650, 378, 0, 51}, std::array{400, 500, 120, 0},
          std::array{300, 200, 170, 140}}) {
        // The screen size is set by Install, so each case rebuilds the application on a newly
        // installed headless system.
        DestroyApplication();
        platform::headless::Install(small);
        CreateApplication();
        auto* form = new TForm(Application());
        form->SetPosition(poScreenCenter);
        form->SetBounds(0, 0, width, height);
        form->ShowForm();
        EXPECT_EQ(left, form->GetLeft()) << width << "x" << height;
        EXPECT_EQ(top, form->GetTop()) << width << "x" << height;
    }
}

TEST_F(Framework, ClosingTheMainFormEndsTheProgramAndOtherFormsOnlyHide) {
    TForm* main = nullptr;
    // The first form created through CreateForm becomes the main form; `other` is made directly
    // and is not.
    Application()->CreateForm(main);
    TForm* other = MakeForm();
    main->ShowForm();
    other->ShowForm();
    Pump();

    // Closing a form that is not the main form only hides it: the handle stays a valid window.
    PostMessageW(other->Handle(), WM_CLOSE, 0, 0);
    Pump();
    EXPECT_FALSE(IsWindowVisible(other->Handle()));
    EXPECT_FALSE(other->GetVisible());
    EXPECT_TRUE(IsWindow(other->Handle()));
    EXPECT_FALSE(Application()->Terminating());

    // Closing the main form marks the program as terminating at once and hides the window; Run
    // then only consumes the quit and returns.
    main->Close();
    EXPECT_TRUE(Application()->Terminating());
    EXPECT_FALSE(IsWindowVisible(main->Handle()));
    Application()->Run();
    EXPECT_TRUE(Application()->Terminated());
}

TEST_F(Framework, CloseQueryAndCaNoneKeepTheFormOpen) {
    TForm* form = nullptr;
    Application()->CreateForm(form);
    form->ShowForm();
    bool allow = false;
    TCloseAction answer = caNone;
    form->OnCloseQuery = [&](TPersistent*, bool& canClose) { canClose = allow; };
    form->OnClose = [&](TPersistent*, TCloseAction& action) { action = answer; };
    // First close: OnCloseQuery refuses; second close: allowed, but OnClose answers caNone, so the
    // form stays visible both times.
    form->Close();
    allow = true;
    form->Close();
    EXPECT_TRUE(IsWindowVisible(form->Handle()));
    EXPECT_FALSE(Application()->Terminating());
    answer = caHide;
    // caHide on the main form ends the program just as a plain close does.
    form->Close();
    EXPECT_TRUE(Application()->Terminating());
}

// --- painting graphic children ----------------------------------------------------

TEST_F(Framework, GraphicChildIsPaintedAtItsPlaceAndClippedToItsBounds) {
    TForm* form = MakeForm();
    // Covers x 20 to 49 and y 10 to 49, so (20,10) and (49,49) are its corners and (19,10),
    // (50,30), (30,50) lie just outside.
    AddBlock(form, clRed, 20, 10, 30, 40);
    form->ShowForm();
    Pump();
    const auto pic = Picture(form);
    ASSERT_EQ(200, pic.Width);
    EXPECT_EQ(Shown(clRed), pic.At(20, 10));
    EXPECT_EQ(Shown(clRed), pic.At(49, 49));
    EXPECT_EQ(Shown(clWhite), pic.At(19, 10));
    EXPECT_EQ(Shown(clWhite), pic.At(50, 30));
    EXPECT_EQ(Shown(clWhite), pic.At(30, 50));
}

TEST_F(Framework, HiddenOrMovedChildrenAreRepaintedCorrectly) {
    TForm* form = MakeForm();
    auto* block = AddBlock(form, clBlue, 0, 0, 20, 20);
    form->ShowForm();
    Pump();
    EXPECT_EQ(Shown(clBlue), Picture(form).At(5, 5));

    // After the move the old place at (5,5) must be repainted white and the new one at (105,55)
    // blue.
    block->SetBounds(100, 50, 20, 20);
    Pump();
    auto pic = Picture(form);
    EXPECT_EQ(Shown(clWhite), pic.At(5, 5));
    EXPECT_EQ(Shown(clBlue), pic.At(105, 55));

    block->Hide();
    Pump();
    EXPECT_EQ(Shown(clWhite), Picture(form).At(105, 55));
    // Invalidating the whole form must not call Paint on the hidden block, so its paint count
    // stays the same.
    const int paints = block->Paints;
    form->Invalidate();
    Pump();
    EXPECT_EQ(paints, block->Paints);
}

TEST_F(Framework, LabelSizesToItsCaptionAndFont) {
    TForm* form = MakeForm(400, 100);
    auto* label = new TLabel(form);
    label->SetParent(form);
    label->SetCaption(u"Hi");
    // The label sizes itself without SetAutoSize(true), so the width follows the caption.
    const int shortWidth = label->GetWidth();
    label->SetCaption(u"Hello, world");
    EXPECT_GT(label->GetWidth(), shortWidth);
    const int height = label->GetHeight();
    // Doubling the font size must make the label taller.
    label->Font().SetSize(label->Font().GetSize() * 2);
    EXPECT_GT(label->GetHeight(), height);

    // Right-justified, the label grows to the left.
    label->SetAlignment(taRightJustify);
    // Right-justified, the right edge stays fixed while a longer caption moves the left edge.
    const int right = label->GetLeft() + label->GetWidth();
    label->SetCaption(u"Hello, wide world");
    EXPECT_EQ(right, label->GetLeft() + label->GetWidth());

    // With autosize off, the bounds set next stay at 10 pixels wide whatever the caption.
    label->SetAutoSize(false);
    label->SetBounds(0, 0, 10, 10);
    label->SetCaption(u"no longer sized by its text");
    EXPECT_EQ(10, label->GetWidth());
}

TEST_F(Framework, LabelFollowsItsParentsFontUntilGivenItsOwn) {
    TForm* form = MakeForm(400, 100);
    auto* label = new TLabel(form);
    label->SetParent(form);
    label->SetCaption(u"Text");
    // While following its parent, the label's font size changes with the form's.
    form->Font().SetSize(20);
    EXPECT_EQ(20, label->Font().GetSize());
    label->Font().SetSize(9);
    // Setting the label's own font size turns ParentFont off, so the form's later size 30 no
    // longer reaches it.
    EXPECT_FALSE(label->GetParentFont());
    form->Font().SetSize(30);
    EXPECT_EQ(9, label->Font().GetSize());
}

// --- the pointer -----------------------------------------------------------------

TEST_F(Framework, PressCapturesTheGraphicControlUntilRelease) {
    TBlock *a = nullptr, *b = nullptr;
    ShowTwoBlocks(a, b);

    // (20,20) is (10,10) inside a, giving "enter" then "down 10,10".
    Move(20, 20);
    platform::headless::MouseDown();
    Pump();
    // At (110,20) the pointer is over b, yet a keeps the capture: a gets "leave" and the release
    // as "up 100,10", 100 being 110 minus a's left of 10.
    Move(110, 20); // dragged over b
    platform::headless::MouseUp();
    Pump();
    // While captured, b sees nothing; the release reaches a in a's own
    // coordinates and, outside a, is no click.
    EXPECT_TRUE(b->Events.empty());
    EXPECT_EQ((std::vector<String>{u"enter", u"down 10,10", u"leave", u"up 100,10"}), a->Events);

    a->Events.clear();
    // A fresh click inside a, at (20,20) in a's coordinates, now yields a click.
    platform::headless::Click(30, 30);
    EXPECT_NE(std::find(a->Events.begin(), a->Events.end(), u"click"), a->Events.end());
}

TEST_F(Framework, EnterAndLeaveFollowThePointerAcrossGraphicControls) {
    TBlock *a = nullptr, *b = nullptr;
    ShowTwoBlocks(a, b);
    // Enter a; a second move inside a adds nothing; (110,20) leaves a and enters b; (80,80) is
    // bare form and leaves b.
    Move(20, 20);
    Move(25, 25);
    Move(110, 20);
    Move(80, 80); // the form itself
    EXPECT_EQ((std::vector<String>{u"enter", u"leave"}), a->Events);
    EXPECT_EQ((std::vector<String>{u"enter", u"leave"}), b->Events);
}

} // namespace

// A stand-in handler sees the window system's messages and Perform's alike;
// it can take over the frame, and the client size follows its answer.
TEST_F(Framework, WindowProcStandInTakesOverTheFrameAndGivesItBack) {
    auto* form = new TForm(Application());
    form->SetBorderStyle(bsSingle);
    form->SetClientSize(300, 120);
    std::vector<UINT> seen;
    // Kept so every other message still gets default handling and the original can be put back.
    TWndMethod old = form->WindowProc;
    form->WindowProc = [&](TMessage& message) {
        seen.push_back(message.Msg);
        // With WParam set, LParam points to NCCALCSIZE_PARAMS whose rgrc[0] is adjusted; otherwise
        // to a single RECT.
        if (message.Msg == WM_NCCALCSIZE && message.LParam) {
            RECT& r = message.WParam
                          ? reinterpret_cast<NCCALCSIZE_PARAMS*>(message.LParam)->rgrc[0]
                          : *reinterpret_cast<RECT*>(message.LParam);
            // The frame becomes 3 + 3 = 6 wide and 20 + 3 = 23 high, so a 300 by 120 client gives
            // a window of 306 by 143.
            r.left += 3, r.top += 20, r.right -= 3, r.bottom -= 3;
            // Returning without calling old keeps the default frame calculation from overwriting
            // this answer.
            return;
        }
        old(message);
    };
    form->ShowForm();
    EXPECT_EQ(form->GetWidth(), 306);
    EXPECT_EQ(form->GetHeight(), 143);
    EXPECT_NE(std::find(seen.begin(), seen.end(), WM_NCCALCSIZE), seen.end());
    // Perform goes through WindowProc too, so the handler records the message exactly once.
    form->Perform(CM_TEXTCHANGED);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), CM_TEXTCHANGED), 1);
    // Once restored, Perform no longer reaches the handler and `seen` stops growing.
    form->WindowProc = old;
    const std::size_t count = seen.size();
    form->Perform(CM_TEXTCHANGED);
    EXPECT_EQ(seen.size(), count);
}

// A handler that ends the program and then pumps messages itself (a window
// hiding itself may) must not swallow the quit request: a wait further out,
// such as a network wait inside an earlier handler, ends only on seeing it.
TEST_F(Framework, QuitTakenInsideAHandlerStaysVisibleToOuterLoops) {
    auto* form = MakeForm();
    form->ShowForm();
    // An application-range message only this handler acts on.
    constexpr UINT kEndHere = WM_APP + 7;
    bool handled = false;
    TWndMethod old = form->WindowProc;
    form->WindowProc = [&](TMessage& message) {
        // Every other message goes to the original handler, so the form works as usual.
        if (message.Msg != kEndHere) return old(message);
        handled = true;
        Application()->Terminate();
        // This inner pump runs with the program already ending and may meet the quit request
        // Terminate produced.
        Application()->ProcessMessages();
    };
    PostMessageW(form->Handle(), kEndHere, 0, 0);
    Application()->ProcessMessages();
    form->WindowProc = old;
    ASSERT_TRUE(handled);
    EXPECT_TRUE(Application()->Terminated());
    MSG msg{};
    // The quit request must still be there to remove after both the inner and outer pumps have
    // run.
    EXPECT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    // At the top level the request is taken for good.
    PostQuitMessage(0);
    // HandleMessage at the top level consumes the quit, so nothing is left for PeekMessageW to
    // find.
    Application()->HandleMessage();
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}
