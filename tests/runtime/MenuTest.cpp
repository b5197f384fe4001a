// The framework's menus: shortcut and accelerator texts, radio groups, a
// form's main-menu shortcuts, and the modal pop-up menu loop driven with the
// keyboard and the pointer on the headless window system.
#include "FrmApplication.h"
#include "FrmMenus.h"
#include "FrmPopupList.h"
#include "MenuScript.h"
#include "RtlException.h"
#include "WinCapture.h"
#include "WinHeadless.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Keeps the menu loop's notices to the owner window.
class RecordingList : public TPopupList {
public:
    std::vector<TMessage> Seen;
    // Only the three menu-loop notices are kept, but every message is passed on, so the pop-up
    // list still works.
    void WndProc(TMessage& message) override {
        if (message.Msg == WM_MENUSELECT || message.Msg == WM_ENTERMENULOOP ||
            message.Msg == WM_EXITMENULOOP)
            Seen.push_back(message);
        TPopupList::WndProc(message);
    }
    // The command (or sub-menu position) of the last selection notice.
    int LastSelected() const {
        // Searches from the newest notice back, skipping ones whose high word is 0xFFFF, which is
        // how the closing notice is reported; returns -1 when none is found.
        for (auto it = Seen.rbegin(); it != Seen.rend(); ++it)
            if (it->Msg == WM_MENUSELECT && HIWORD(it->WParam) != 0xFFFF) return LOWORD(it->WParam);
        return -1;
    }
};

// The same byte swap as for a TColor, here for a COLORREF: 0x00336699 becomes 0xFF996633.
std::uint32_t Shown(COLORREF c) {
    return 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

// A down and an up for one key; ch is the character the key types, 0 for keys such as the arrows.
void Press(UINT vk, char32_t ch = 0) {
    platform::headless::KeyDown(vk, ch);
    platform::headless::KeyUp(vk);
}

class Menus : public ::testing::Test {
protected:
    void SetUp() override {
        platform::headless::Install();
        CreateApplication();
        // The fixture's RecordingList becomes the pop-up list before any menu exists; it is
        // cleared only after the application is destroyed.
        SetPopupList(&List);
        Form = new TForm(Application());
        Form->SetBorderStyle(bsNone);
        Form->SetBounds(0, 0, 400, 300);
        Form->ShowForm();
        // The form gets focus so key presses reach it, as the Ctrl+O test needs.
        SetFocus(Form->Handle());
        platform::headless::PumpMessages();
    }
    void TearDown() override {
        DestroyApplication();
        SetPopupList(nullptr);
    }

    // Items are owned by Form; OnClick records the caption with its ampersand, so expected clicks
    // read "&Open", not "Open".
    TMenuItem* Add(TMenuItem* parent, StringView caption, std::vector<String>* clicks = nullptr) {
        auto* item = new TMenuItem(Form);
        item->SetCaption(caption);
        if (clicks)
            item->OnClick = [clicks, item](TPersistent*) { clicks->push_back(item->GetCaption()); };
        parent->Add(item);
        return item;
    }

    // Open (Ctrl+O), a line, a disabled item, More (Deep 1, Deep 2), Last.
    TPopupMenu* MakePopup() {
        auto* menu = new TPopupMenu(Form);
        TMenuItem* root = menu->Items();
        Open = Add(root, u"&Open", &Clicks);
        Open->SetShortCut(ShortCut('O', ssCtrl));
        Add(root, u"-");
        Add(root, u"Gone", &Clicks)->SetEnabled(false);
        More = Add(root, u"&More", &Clicks);
        Deep1 = Add(More, u"Deep &1", &Clicks);
        Deep2 = Add(More, u"Deep &2", &Clicks);
        Last = Add(root, u"&Last", &Clicks);
        return menu;
    }

    // Runs the steps inside Popup at (50, 40) and the click that follows.
    void Run(TPopupMenu* menu, std::deque<MenuScript::Step> steps) {
        // Made before Popup, which is modal: the steps run inside it, and ForcedClose reports that
        // the steps ran out with the menu still open.
        MenuScript script(std::move(steps));
        menu->Popup(50, 40);
        EXPECT_FALSE(script.ForcedClose()) << "the menu did not close by itself";
        // A chosen item's command is run by this pump, after Popup has returned.
        platform::headless::PumpMessages();
    }

    RecordingList List;
    TForm* Form = nullptr;
    TMenuItem *Open = nullptr, *More = nullptr, *Deep1 = nullptr, *Deep2 = nullptr, *Last = nullptr;
    std::vector<String> Clicks;
};

} // namespace

TEST(ShortCutText, NamesModifiersAndKeysAndReadsThemBack) {
    // Modifiers are written before the key in the order Shift, Ctrl, Alt, and an empty shortcut
    // gives empty text.
    EXPECT_EQ(ShortCutToText(ShortCut('O', ssCtrl)), u"Ctrl+O");
    EXPECT_EQ(ShortCutToText(ShortCut(VK_F1 + 4, ssShift | ssCtrl)), u"Shift+Ctrl+F5");
    EXPECT_EQ(ShortCutToText(ShortCut(VK_DELETE, ssAlt)), u"Alt+Del");
    EXPECT_EQ(ShortCutToText(scNone), u"");
    // Each of these texts must parse back to the same shortcut.
    for (const TShortCut sc : {ShortCut('O', ssCtrl), ShortCut(VK_F12, ssAlt | ssShift),
                               ShortCut(VK_RETURN, 0), ShortCut('7', ssCtrl)})
        EXPECT_EQ(TextToShortCut(ShortCutToText(sc)), sc) << StringToUtf8(ShortCutToText(sc));
    // Parsing ignores case; a missing or unknown key name gives scNone.
    EXPECT_EQ(TextToShortCut(u"ctrl+o"), ShortCut('O', ssCtrl));
    EXPECT_EQ(TextToShortCut(u"Ctrl+"), scNone);
    EXPECT_EQ(TextToShortCut(u"Ctrl+Nothing"), scNone);
}

TEST(ShortCutText, AcceleratorIsTheLetterAfterASingleAmpersand) {
    // "&&" stands for a literal ampersand and is skipped; the letter after a single '&' is
    // returned in upper case, and a '&' with nothing after it gives 0.
    EXPECT_EQ(GetHotkey(u"&Open"), u'O');
    EXPECT_EQ(GetHotkey(u"Save &as"), u'A');
    EXPECT_EQ(GetHotkey(u"Fish && &Chips"), u'C');
    EXPECT_EQ(GetHotkey(u"A&&B"), 0);
    EXPECT_EQ(GetHotkey(u"Trailing&"), 0);
    // IsAccel ignores case, so 'a' matches the hotkey of "Save &as", while 's' does not.
    EXPECT_TRUE(IsAccel(u'a', u"Save &as"));
    EXPECT_FALSE(IsAccel(u's', u"Save &as"));
    EXPECT_EQ(StripHotkey(u"Fish && &Chips"), u"Fish & Chips");
}

TEST(MenuModel, CheckingARadioItemUnchecksOnlyItsOwnGroup) {
    TPopupMenu menu(nullptr);
    std::vector<TMenuItem*> items;
    // Each item is checked before it is added, and the earlier ones in group 1 must end unchecked.
    for (int group : {1, 1, 1, 2}) {
        auto* item = new TMenuItem(nullptr);
        item->SetRadioItem(true);
        item->SetGroupIndex(static_cast<std::uint8_t>(group));
        item->SetChecked(true);
        menu.Items()->Add(item);
        items.push_back(item);
    }
    // Each check in group 1 took the mark from the one before.
    EXPECT_FALSE(items[0]->GetChecked());
    EXPECT_FALSE(items[1]->GetChecked());
    EXPECT_TRUE(items[2]->GetChecked());
    EXPECT_TRUE(items[3]->GetChecked());
    items[0]->SetAutoCheck(true);
    // Clicking an AutoCheck radio item checks it and unchecks the others of group 1, leaving group
    // 2's item checked.
    items[0]->Click();
    EXPECT_TRUE(items[0]->GetChecked());
    EXPECT_FALSE(items[2]->GetChecked());
    EXPECT_TRUE(items[3]->GetChecked());
    // A plain AutoCheck item toggles.
    auto* plain = new TMenuItem(nullptr);
    plain->SetAutoCheck(true);
    menu.Items()->Add(plain);
    plain->Click();
    EXPECT_TRUE(plain->GetChecked());
    plain->Click();
    EXPECT_FALSE(plain->GetChecked());
}

TEST(MenuModel, ItemsKnowTheirMenuAndFreeingOneLeavesItsParent) {
    TMainMenu menu(nullptr);
    auto* file = new TMenuItem(nullptr);
    auto* open = new TMenuItem(nullptr);
    menu.Items()->Add(file);
    file->Add(open);
    // The root's direct children report the menu as parent component, deeper items their parent
    // item, and every item reports the menu through GetParentMenu.
    EXPECT_EQ(file->GetParentComponent(), &menu);
    EXPECT_EQ(open->GetParentComponent(), file);
    EXPECT_EQ(open->GetParentMenu(), &menu);
    EXPECT_EQ(menu.FindItem(open->Command()), open);
    // Deleting an item removes it from its parent, so the count is 0 and index 0 raises
    // EListError.
    delete open;
    EXPECT_EQ(file->Count(), 0);
    EXPECT_THROW(file->Items(0), EListError);
}

TEST_F(Menus, FormRunsTheMainMenuShortcutWithoutOpeningTheMenu) {
    auto* menu = new TMainMenu(Form);
    TMenuItem* file = Add(menu->Items(), u"&File");
    TMenuItem* open = Add(file, u"&Open", &Clicks);
    open->SetShortCut(ShortCut('O', ssCtrl));
    Form->SetMenu(menu);
    const auto ctrlO = [] {
        // Ctrl is held down across the O key so the form sees Ctrl+O.
        platform::headless::KeyDown(VK_CONTROL);
        Press('O', U'o');
        platform::headless::KeyUp(VK_CONTROL);
        platform::headless::PumpMessages();
    };
    ctrlO();
    EXPECT_EQ(Clicks, std::vector<String>{u"&Open"});
    Press('O', U'o'); // without Ctrl nothing runs
    platform::headless::PumpMessages();
    EXPECT_EQ(Clicks.size(), 1u);
    // While the parent item is disabled, its children's shortcuts do nothing.
    file->SetEnabled(false); // a disabled parent hides its shortcuts
    ctrlO();
    EXPECT_EQ(Clicks.size(), 1u);
    file->SetEnabled(true);
    // After deleting the menu, the form reports no menu and Ctrl+O runs nothing.
    delete menu; // the form forgets a freed menu
    EXPECT_EQ(Form->GetMenu(), nullptr);
    ctrlO();
    EXPECT_EQ(Clicks.size(), 1u);
}

TEST_F(Menus, ArrowsSkipLinesAndDisabledItemsAndRightOpensTheSubMenu) {
    TPopupMenu* menu = MakePopup();
    std::vector<int> selected;
    std::vector<std::size_t> levels;
    const auto note = [&] {
        // Records the notice at each point so the whole path of selections is compared at the end.
        selected.push_back(List.LastSelected());
        levels.push_back(GetOpenMenuWindow() ? 1u : 0u);
    };
    HWND top = nullptr;
    Run(menu, {
                  [&] {
                      // The top menu window, kept to check that Right opens a different window and
                      // Escape returns to this one.
                      top = GetOpenMenuWindow();
                      Press(VK_DOWN);
                  },
                  note, // Open
                  [] { Press(VK_DOWN); },
                  note, // over the line and Gone to More
                  [] { Press(VK_UP); },
                  note, // back to Open
                  [] { Press(VK_UP); },
                  note, // wraps to Last
                  [] { Press(VK_UP); },
                  note, // More
                  [] { Press(VK_RIGHT); },
                  note, // Deep 1 in the sub-menu
                  [&] {
                      EXPECT_NE(GetOpenMenuWindow(), top);
                      Press(VK_DOWN);
                  },
                  note,                     // Deep 2
                  [] { Press(VK_ESCAPE); }, // closes the sub-menu only
                  [&] {
                      EXPECT_EQ(GetOpenMenuWindow(), top);
                      Press(VK_ESCAPE);
                  },
              });
    const int more = 3; // a sub-menu is reported by its position
    EXPECT_EQ(selected, (std::vector<int>{static_cast<int>(Open->Command()), more,
                                          static_cast<int>(Open->Command()),
                                          static_cast<int>(Last->Command()), more,
                                          static_cast<int>(Deep1->Command()),
                                          static_cast<int>(Deep2->Command())}));
    EXPECT_TRUE(Clicks.empty());
    // After the loop no menu window is open and the top window is destroyed.
    EXPECT_EQ(GetOpenMenuWindow(), nullptr);
    EXPECT_FALSE(IsWindow(top));
    // The owner heard of the loop and, last, of the menu closing.
    ASSERT_GE(List.Seen.size(), 3u);
    EXPECT_EQ(List.Seen.front().Msg, WM_ENTERMENULOOP);
    // Just before the final WM_EXITMENULOOP comes the closing notice: high word 0xFFFF and LParam
    // 0.
    const TMessage& closed = List.Seen[List.Seen.size() - 2];
    EXPECT_EQ(closed.Msg, WM_MENUSELECT);
    EXPECT_EQ(HIWORD(closed.WParam), 0xFFFF);
    EXPECT_EQ(closed.LParam, 0);
    EXPECT_EQ(List.Seen.back().Msg, WM_EXITMENULOOP);
}

TEST_F(Menus, EnterRunsTheItemAfterTheMenuHasClosed) {
    TPopupMenu* menu = MakePopup();
    // Down, Down reaches More; Enter on it opens the sub-menu, Down moves to Deep 2 and Enter
    // chooses it.
    Run(menu, {[] { Press(VK_DOWN); }, [] { Press(VK_DOWN); }, [] { Press(VK_RETURN); },
               [] { Press(VK_DOWN); }, [] { Press(VK_RETURN); }});
    EXPECT_EQ(Clicks, std::vector<String>{u"Deep &2"});
    Clicks.clear();
    // An accelerator letter chooses at once; on a sub-menu it opens it.
    Run(menu, {[] { Press('L', U'l'); }});
    EXPECT_EQ(Clicks, std::vector<String>{u"&Last"});
    Clicks.clear();
    Run(menu, {[] { Press('M', U'm'); }, [] { Press('1', U'1'); }});
    EXPECT_EQ(Clicks, std::vector<String>{u"Deep &1"});
}

TEST_F(Menus, PointerHighlightsOpensAndChoosesAndAPressOutsideCloses) {
    TPopupMenu* menu = MakePopup();
    RECT rc{};
    // Row tops inside the frame: 0, 20 (the 7-high line), 27, 47, 67; plain rows are 20 high, so
    // Last's centre is rc.top + 3 + 67 + 10.
    const auto rowCentre = [&](int row) {
        // Plain items are 20 high after a 3-pixel frame; the line is 7.
        const int tops[] = {0, 20, 27, 47, 67};
        return POINT{rc.left + 30, rc.top + 3 + tops[row] + (row == 1 ? 3 : 10)};
    };
    Run(menu, {[&] {
                   // Taken inside the first step, since the menu window exists only while Popup
                   // runs.
                   GetWindowRect(GetOpenMenuWindow(), &rc);
                   const POINT p = rowCentre(4);
                   platform::headless::MouseMove(p.x, p.y);
               },
               [&] {
                   EXPECT_EQ(List.LastSelected(), static_cast<int>(Last->Command()));
                   const POINT p = rowCentre(2); // the disabled item takes no selection
                   platform::headless::MouseMove(p.x, p.y);
               },
               [&] {
                   // Hovering More opens its sub-menu, which the next step finds as the open menu
                   // window.
                   const POINT p = rowCentre(3);
                   platform::headless::MouseMove(p.x, p.y);
               },
               [&] {
                   HWND sub = GetOpenMenuWindow();
                   RECT sr{};
                   GetWindowRect(sub, &sr);
                   // The sub-menu must start no further left than 3 pixels inside the parent's
                   // right edge.
                   EXPECT_GE(sr.left, rc.right - 3); // opened beside the parent
                   // sr.top + 3 + 30 falls in the sub-menu's second row, 20 to 40 below its frame,
                   // so this press and release choose Deep 2.
                   platform::headless::MouseMove(sr.left + 20, sr.top + 3 + 30);
               },
               [] { platform::headless::MouseDown(); }, [] { platform::headless::MouseUp(); }});
    EXPECT_EQ(Clicks, std::vector<String>{u"Deep &2"});
    Clicks.clear();
    // (350,250) is on the form, outside the menu, so the press closes the menu with no choice
    // made.
    Run(menu, {[] { platform::headless::MouseMove(350, 250); },
               [] { platform::headless::MouseDown(); }, [] { platform::headless::MouseUp(); }});
    EXPECT_TRUE(Clicks.empty());
}

TEST_F(Menus, TimersKeepRunningAndMenuWindowsAreCreatedAsPopupMenus) {
    TPopupMenu* menu = MakePopup();
    // Static, because the hook and the timer callback are captureless lambdas turned into function
    // pointers and can reach no local.
    static std::vector<String> created;
    created.clear();
    List.Window(); // made before the hook watches
    HHOOK hook = SetWindowsHookExW(
        WH_CALLWNDPROC,
        [](int code, WPARAM sent, LPARAM lParam) -> LRESULT {
            const auto* cwp = reinterpret_cast<const CWPSTRUCT*>(lParam);
            // Records the class name of each window getting WM_CREATE, only when wParam is zero
            // and the code is HC_ACTION.
            if (code == HC_ACTION && !sent && cwp->message == WM_CREATE) {
                // Names longer than 31 characters would be cut short by the 32-character buffer.
                char16_t name[32]{};
                GetClassNameW(cwp->hwnd, name, 32);
                created.push_back(name);
            }
            return CallNextHookEx(nullptr, code, sent, lParam);
        },
        nullptr, GetCurrentThreadId());
    static int ticks = 0;
    ticks = 0;
    // At least five ticks of this 15 ms timer must arrive while the modal menu loop runs.
    const UINT_PTR timer = SetTimer(nullptr, 0, 15, [](HWND, UINT, UINT_PTR, DWORD) { ++ticks; });
    // Up from nothing wraps to Last, Up again reaches More, Right opens its sub-menu, and two
    // Escapes close both: two windows are created in all.
    Run(menu, {[] { Press(VK_UP); }, [] { Press(VK_UP); }, [] { Press(VK_RIGHT); }, [] {},
               [] { Press(VK_ESCAPE); }, [] { Press(VK_ESCAPE); }});
    KillTimer(nullptr, timer);
    UnhookWindowsHookEx(hook);
    EXPECT_GE(ticks, 5);
    EXPECT_EQ(created, (std::vector<String>{u"#32768", u"#32768"}));
}

TEST_F(Menus, PlainMenuDrawsTextShortcutSeparatorAndGreyedItems) {
    TPopupMenu* menu = MakePopup();
    platform::win::WindowPicture picture;
    Run(menu, {[&] {
            // Captured inside the loop, while the menu window still exists.
            picture = platform::win::CaptureWindow(GetOpenMenuWindow());
            Press(VK_ESCAPE);
        }});
    ASSERT_GT(picture.Width, 0);
    const std::uint32_t face = Shown(ColorToRGB(clMenu));
    // Counts pixels in [x0,x1) by [y0,y1); colour 0 counts any pixel differing from the menu face,
    // otherwise only exact matches; the top byte is forced to 0xFF before comparing.
    const auto inked = [&](int x0, int x1, int y0, int y1, std::uint32_t colour) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const std::uint32_t p = picture.At(x, y) | 0xFF000000u;
                n += colour ? (p == colour) : (p != face);
            }
        return n;
    };
    const int w = picture.Width;
    // "Open" on the left, "Ctrl+O" right-aligned on the first row.
    EXPECT_GT(inked(27, 60, 3, 23, 0), 10);
    EXPECT_GT(inked(w - 60, w - 23, 3, 23, 0), 10);
    // The line row has ink only on its middle line.
    EXPECT_GT(inked(10, w - 10, 26, 27, 0), w / 2);
    EXPECT_EQ(inked(10, w - 10, 24, 26, 0), 0);
    // The disabled item is written in the grey text colour.
    EXPECT_GT(inked(27, 60, 30, 50, Shown(GetSysColor(COLOR_GRAYTEXT))), 3);
}

TEST_F(Menus, CancelModeAndQuitCloseTheMenuAndAFreedItemIsNotRun) {
    TPopupMenu* menu = MakePopup();
    // What a menu bar does to switch menus: cancel the open one.
    Run(menu, {[] { SendMessageW(PopupList()->Window(), WM_CANCELMODE, 0, 0); }});
    EXPECT_EQ(GetOpenMenuWindow(), nullptr);
    // A quit request closes the menu and stays for the program's own loop.
    Run(menu, {[] { PostQuitMessage(3); }});
    MSG msg{};
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 3u);
    // An item freed between the choice and the queued command runs nothing.
    MenuScript script({[] { Press(VK_DOWN); }, [] { Press(VK_RETURN); }});
    menu->Popup(50, 40);
    delete Open;
    platform::headless::PumpMessages();
    EXPECT_TRUE(Clicks.empty());
}
