// The skinned main-menu bar: records and pop-up copies built from a
// framework main menu, the row's x positions for both anchors, a first
// click that opens on release, switching menus by moving along the bar,
// the accelerator, and the hot and disabled looks.
#include "MenuScript.h"
#include "SkinTestSupport.h"
#include "uZuSkinMainMenu.h"

namespace {

using platform::headless::PumpMessages;

// The form's screen position; Middle adds it to an item's window-relative rectangle to get the
// screen point the simulated pointer needs.
constexpr int kLeft = 60, kTop = 50;

// Each test builds its form through Make, which sets the bar's anchor and offset; the recording
// items' handlers append to Clicks, so a test reads back which item's handler ran.
class MainMenuBar : public skintest::SkinHeadless {
protected:
    // Every item, top-level or nested, records into the same Clicks vector.
    TMenuItem* Add(TMenuItem* parent, StringView caption) {
        return AddRecordingItem(Form, parent, caption, Clicks);
    }

    // File (Open, a line, Quit), Hidden (not visible), Edit (Cut), Help (empty,
    // with its own OnClick), Off (disabled, Undo).
    void Make(int width, TNCCtrlAlign align, int x) {
        Form = new TForm(Application());
        Form->SetBorderStyle(bsSizeable);
        Form->SetBounds(kLeft, kTop, width, 200);
        Skin = new TZuSkinForm(Form);
        Menu = new TMainMenu(Form);
        File = Add(Menu->Items(), u"&File");
        Add(File, u"&Open");
        Add(File, u"-");
        Add(File, u"&Quit")->SetVisible(false);
        Add(Menu->Items(), u"Hidden")->SetVisible(false);
        Edit = Add(Menu->Items(), u"&Edit");
        Add(Edit, u"Cu&t");
        Add(Menu->Items(), u"&Help");
        Off = Add(Menu->Items(), u"&Off");
        Off->SetEnabled(false);
        Add(Off, u"Undo");
        // The anchor and offset fix the row's start: caLeft with 5 puts the first item at x 5, and
        // caRight with 200 on a 500-wide form puts it at 300.
        Skin->MainMenu().Pos().SetAlign(align);
        Skin->MainMenu().Pos().SetXValue(x);
        Skin->MainMenu().SetMainMenu(Menu);
        Form->ShowForm();
        // The clock advance between the two pumps lets anything due within 30 ms fire, and the
        // second pump handles what that posts.
        PumpMessages();
        platform::headless::AdvanceClock(30);
        PumpMessages();
    }
    // MenuList holds records for visible top-level items only, so index 2 is Help and 3 is Off,
    // with Hidden skipped; at() throws past the end.
    TZuSkinNCMenuItem* Item(int index) {
        return Skin->MainMenu().MenuList().at(static_cast<std::size_t>(index))->NCMenuItem;
    }
    // The screen point in the middle of a bar item.
    static POINT Middle(TZuSkinNCMenuItem* item) {
        const RECT r = item->ClientRect();
        // The rectangle's midpoint plus the form's origin: a rectangle from 5 to 45 at form left
        // 60 gives screen x 60 + 25 = 85.
        return POINT{kLeft + (r.left + r.right) / 2, kTop + (r.top + r.bottom) / 2};
    }
    static void MoveTo(POINT p) {
        platform::headless::MouseMove(p.x, p.y);
        PumpMessages();
    }

    TForm* Form = nullptr;
    TZuSkinForm* Skin = nullptr;
    TMainMenu* Menu = nullptr;
    TMenuItem *File = nullptr, *Edit = nullptr, *Off = nullptr;
    std::vector<String> Clicks;
};

TEST_F(MainMenuBar, RecordsCopyTheVisibleTopLevelItemsAndAllTheirSubItems) {
    Make(500, caLeft, 5);
    const auto& list = Skin->MainMenu().MenuList();
    // Four records, File, Edit, Help and Off, out of the five top-level items: Hidden is not
    // listed.
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0]->Caption, u"&File");
    EXPECT_EQ(list[1]->Caption, u"&Edit");
    EXPECT_EQ(list[3]->Caption, u"&Off");
    EXPECT_FALSE(list[3]->Enabled);
    EXPECT_FALSE(Item(3)->GetEnabled());
    const TMenuItem* copies = list[0]->PopupMenu->Items();
    ASSERT_EQ(copies->Count(), 3); // the invisible Quit is copied too
    EXPECT_FALSE(copies->Items(2)->GetVisible());
    EXPECT_TRUE(copies->Items(1)->IsLine());
    // The pop-up holds separate copies, not the source items themselves.
    EXPECT_NE(copies->Items(0), File->Items(0));
    // A copy runs the source's handler.
    copies->Items(0)->OnClick(copies->Items(0));
    ASSERT_EQ(Clicks.size(), 1u);
    EXPECT_EQ(Clicks[0], u"&Open");
    EXPECT_TRUE(Skin->MainMenu().Done());
    // Every bar item carries group index 99.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Item(i)->GetGroupIndex(), 99);
}

TEST_F(MainMenuBar, LeftAnchoredRowStartsAtXValueWithEightPixelGaps) {
    Make(500, caLeft, 5);
    const int w0 = Item(0)->Pos().GetWidth();
    EXPECT_EQ(Item(0)->GetX(), 5);
    // Each item starts eight pixels after the previous one ends: with w0 = 30, Item(1) sits at 5 +
    // 30 + 8 = 43.
    EXPECT_EQ(Item(1)->GetX(), 5 + w0 + 8);
    EXPECT_EQ(Item(2)->GetX(), Item(1)->GetX() + Item(1)->Pos().GetWidth() + 8);
    // The size is the caption's extent plus 4 each way.
    TBitmap32 measure;
    measure.SetSize(1, 1);
    measure.Font()->Assign(&Skin->MainMenu().Font());
    EXPECT_EQ(w0, measure.TextWidth(u"&File") + 4);
    EXPECT_EQ(Item(0)->Pos().GetHeight(), measure.TextHeight(u"&File") + 4);
}

TEST_F(MainMenuBar, RightAnchoredRowStillRunsLeftToRight) {
    Make(500, caRight, 200);
    EXPECT_EQ(Item(0)->GetX(), 300);
    EXPECT_EQ(Item(1)->GetX(), 300 + Item(0)->Pos().GetWidth() + 8);
    // Anchored to the right edge: a wider form moves the row with it.
    Form->SetWidth(600);
    EXPECT_EQ(Item(0)->GetX(), 400);
}

TEST_F(MainMenuBar, RefreshRebuildsTheRowWithoutTheOldItems) {
    Make(500, caLeft, 5);
    TZuSkinNCMenuItem* old = Item(0);
    // The identity outlives the object, so FindByIdentity returning null below shows the old item
    // was freed, not reused.
    const auto oldIdentity = old->Identity();
    Edit->SetVisible(false);
    Skin->MainMenu().Refresh();
    PumpMessages();
    EXPECT_EQ(TZuSkinNCCtrlBase::FindByIdentity(oldIdentity), nullptr);
    // Hiding Edit leaves three records and three non-client controls after the rebuild.
    EXPECT_EQ(Skin->MainMenu().MenuList().size(), 3u);
    EXPECT_EQ(Skin->NCCtrlList().size(), 3u);
}

TEST_F(MainMenuBar, FirstClickOpensOnReleaseAndEscapeCloses) {
    Make(500, caLeft, 5);
    const POINT p = Middle(Item(0));
    MoveTo(p);
    platform::headless::MouseDown();
    PumpMessages();
    // The press alone opens nothing; the menu opens on the release.
    EXPECT_EQ(GetOpenMenuWindow(), nullptr);
    HWND opened = nullptr;
    bool down = false;
    RECT r{};
    {
        // The step reads the open menu's window, its rectangle and Item(0)'s down state, then
        // presses Escape to close the menu.
        MenuScript script({[&] {
            opened = GetOpenMenuWindow();
            GetWindowRect(opened, &r);
            down = Item(0)->GetDown();
            platform::headless::KeyDown(VK_ESCAPE);
            platform::headless::KeyUp(VK_ESCAPE);
        }});
        platform::headless::MouseUp();
        PumpMessages();
        // ForcedClose stays false when the step's own Escape ended the menu.
        EXPECT_FALSE(script.ForcedClose());
    }
    ASSERT_NE(opened, nullptr);
    EXPECT_TRUE(down);
    // Below the item, one pixel lower without a menu skin.
    EXPECT_EQ(r.left, kLeft + Item(0)->GetX());
    EXPECT_EQ(r.top, kTop + Item(0)->GetY() + Item(0)->Pos().GetHeight() + 1);
    // Closed: the item is up again.
    EXPECT_FALSE(Item(0)->GetDown());
    EXPECT_EQ(Skin->MainMenu().GetFocusMenu(), nullptr);
}

TEST_F(MainMenuBar, MovingAlongTheBarSwitchesToTheNextMenu) {
    Make(500, caLeft, 5);
    MoveTo(Middle(Item(0)));
    HWND first = nullptr, second = nullptr;
    TZuSkinNCMenuItem* focusInSecond = nullptr;
    {
        // Moving the pointer onto Item(1) while File's menu is open ends that menu's loop and
        // marks Edit as the next menu to open.
        MenuScript script({[&] {
            first = GetOpenMenuWindow();
            const POINT p = Middle(Item(1));
            platform::headless::MouseMove(p.x, p.y);
        }});
        platform::headless::MouseDown();
        PumpMessages();
        platform::headless::MouseUp();
        PumpMessages(); // the first menu's loop, ended by the move
        EXPECT_FALSE(script.ForcedClose());
    }
    // After the first loop Item(1) is queued as the next menu and File is up again.
    EXPECT_EQ(Skin->MainMenu().GetNextFocusMenu(), Item(1));
    EXPECT_FALSE(Item(0)->GetDown());
    {
        // Its first tick comes well after timer 3334 has opened the menu.
        MenuScript script({[&] {
                              second = GetOpenMenuWindow();
                              focusInSecond = Skin->MainMenu().GetFocusMenu();
                              platform::headless::KeyDown(VK_ESCAPE);
                              platform::headless::KeyUp(VK_ESCAPE);
                          }},
                          50);
        // Advancing the clock by 20 ms lets the pending timer fire and open Edit's menu, in whose
        // loop the delayed step then runs.
        platform::headless::AdvanceClock(20);
        PumpMessages();
        EXPECT_FALSE(script.ForcedClose());
    }
    EXPECT_NE(first, nullptr);
    EXPECT_NE(second, nullptr);
    EXPECT_EQ(focusInSecond, Item(1));
}

// Help has no sub-items, so a click runs its handler directly and opens no pop-up.
TEST_F(MainMenuBar, ItemWithoutEntriesRunsItsOwnHandler) {
    Make(500, caLeft, 5);
    const POINT p = Middle(Item(2)); // Help
    platform::headless::Click(p.x, p.y);
    ASSERT_EQ(Clicks.size(), 1u);
    EXPECT_EQ(Clicks[0], u"&Help");
    EXPECT_EQ(GetOpenMenuWindow(), nullptr);
    // Up again afterwards: no menu stays marked open.
    EXPECT_FALSE(Item(2)->GetDown());
    EXPECT_EQ(Skin->MainMenu().GetFocusMenu(), nullptr);
}

TEST_F(MainMenuBar, AltWithTheAcceleratorOpensThatMenu) {
    Make(500, caLeft, 5);
    // Focus on the form sends the Alt and E keystrokes to it.
    SetFocus(Form->Handle());
    HWND opened = nullptr;
    TZuSkinNCMenuItem* focus = nullptr;
    {
        MenuScript script({[&] {
            opened = GetOpenMenuWindow();
            focus = Skin->MainMenu().GetFocusMenu();
            platform::headless::KeyDown(VK_ESCAPE);
            platform::headless::KeyUp(VK_ESCAPE);
        }});
        platform::headless::KeyDown(VK_MENU);
        // The character u'e' matches the accelerator of "&Edit", so Item(1) becomes the focused
        // menu.
        platform::headless::KeyDown('E', u'e');
        PumpMessages();
        platform::headless::KeyUp('E');
        platform::headless::KeyUp(VK_MENU);
        PumpMessages();
        EXPECT_FALSE(script.ForcedClose());
    }
    EXPECT_NE(opened, nullptr);
    EXPECT_EQ(focus, Item(1));
}

TEST_F(MainMenuBar, HotItemIsFilledAndDisabledCaptionIsGrey) {
    Make(500, caLeft, 5);
    TZuSkinNCMenuItem* item = Item(0);
    // The point lies inside the hot fill but off the caption text, so only the fill changes it.
    const int x = item->GetX() + 1, y = item->GetY() - 1; // inside the fill, off the text
    const auto before = platform::win::CaptureWindow(Form->Handle());
    MoveTo(Middle(item));
    platform::headless::AdvanceClock(10);
    PumpMessages();
    ASSERT_EQ(item->State(), bsHot);
    const auto hot = platform::win::CaptureWindow(Form->Handle());
    const TColor32 fill = WinColorToColor32(Skin->MainMenu().GetHotColor());
    const std::uint32_t under = before.At(x, y);
    for (int shift : {0, 8, 16}) {
        const int b = static_cast<int>((under >> shift) & 0xFF);
        const int f = static_cast<int>((fill >> shift) & 0xFF);
        const int got = static_cast<int>((hot.At(x, y) >> shift) & 0xFF);
        // The hot colour is mixed at about half weight over what lay below: fill 255 over 0 gives
        // (255 * 128 + 0) / 255 = 128.
        EXPECT_NEAR(got, (f * 128 + b * 127) / 255, 1) << shift;
    }
    // The disabled item never lights up and writes its caption in 13092292.
    TZuSkinNCMenuItem* off = Item(3);
    MoveTo(Middle(off));
    platform::headless::AdvanceClock(10);
    PumpMessages();
    const auto now = platform::win::CaptureWindow(Form->Handle());
    const RECT r = off->ClientRect();
    int grey = 0;
    for (int yy = r.top; yy < r.bottom; ++yy)
        for (int xx = r.left; xx < r.right; ++xx)
            grey += (now.At(xx, yy) & 0xFFFFFF) == 0xC4C5C7; // 13092292 is 0xC7C5C4 in BGR
    // More than three pixels of the caption's colour must appear inside the disabled item.
    EXPECT_GT(grey, 3);
    // The pixel just above the disabled item is unchanged by hovering, so no hot fill was drawn
    // there.
    EXPECT_EQ(now.At(r.left + 1, r.top - 1), before.At(r.left + 1, r.top - 1));
}

TEST_F(MainMenuBar, DetachingTheMenuOrFreeingItEmptiesTheBar) {
    Make(500, caLeft, 5);
    // PopupListExInstalled is true while the skin exists and false once it is deleted.
    EXPECT_TRUE(PopupListExInstalled());
    delete Menu;
    // Deleting the framework menu clears the bar's link to it at once.
    EXPECT_EQ(Skin->MainMenu().GetMainMenu(), nullptr);
    // The records and controls are only emptied once the non-client area repaints and the messages
    // are pumped.
    Skin->InvalidateNC();
    PumpMessages();
    EXPECT_TRUE(Skin->MainMenu().MenuList().empty());
    EXPECT_TRUE(Skin->NCCtrlList().empty());
    delete Skin;
    EXPECT_FALSE(PopupListExInstalled());
}

} // namespace
