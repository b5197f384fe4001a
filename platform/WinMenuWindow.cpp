// The pop-up menu window class "#32768": a thin frame, a background in the
// menu colour and the items, each measured and drawn by the window system
// unless it is owner-drawn (then its owner measures and draws it). Skins
// replace the class procedure per window and keep what they do not handle.
#include "WinMenuInternal.h"

#include "WinDraw.h"
#include "WinGdi.h"
#include "WinMessage.h"
#include "WinPaint.h"
#include "WinRect.h"
#include "WinSystem.h"
#include "WinText.h"
#include "WinWindow.h"

#include <algorithm>

namespace platform::win {
namespace {

// Class name that EnsureMenuWindowClass looks up before registering, so the class is registered
// only once.
constexpr const char16_t* kMenuClass = u"#32768";
// Plain layout: a column for the check mark, the text, a gap before the
// shortcut text and a column for the sub-menu arrow.
constexpr int kCheckColumn = 24;
constexpr int kShortCutGap = 24;
constexpr int kArrowColumn = 20;
// Height of a separator row; DrawPlainItem draws its one-pixel line across the middle.
constexpr int kSeparatorHeight = 7;
// Items are at least this tall; PlainItemSize uses the font height plus 6 when that is larger.
constexpr int kMinItemHeight = 20;

// The text before the first tab, or all of it when there is no tab, because find then returns npos
// and substr keeps everything; "Open\tCtrl+O" gives "Open".
std::u16string_view Label(const MenuItemData& item) {
    const std::u16string_view text = item.Text;
    return text.substr(0, text.find(u'\t'));
}

// The text after the first tab, empty when there is none; "Open\tCtrl+O" gives "Ctrl+O", while
// "Open\t" gives an empty view, so no shortcut gap is added.
std::u16string_view ShortCutText(const MenuItemData& item) {
    const std::size_t tab = item.Text.find(u'\t');
    return tab == std::u16string::npos ? std::u16string_view{}
                                       : std::u16string_view(item.Text).substr(tab + 1);
}

// DT_CALCRECT makes DrawTextW only measure, widening rc from zero, so the width is in whatever
// font is selected into dc; callers select the font first.
int TextWidth(HDC dc, std::u16string_view text) {
    RECT rc{0, 0, 0, 0};
    DrawTextW(dc, text.data(), static_cast<int>(text.size()), &rc, DT_CALCRECT | DT_SINGLELINE);
    return rc.right - rc.left;
}

// A label 40 wide with a shortcut 30 wide gives 24 + 40 + 20 + 24 + 30 = 138; a 13-pixel font
// gives height 20, a 16-pixel font 22. A separator is only as wide as the check column, so it
// never widens the menu.
SIZE PlainItemSize(HDC dc, const MenuItemData& item) {
    if (item.Separator()) return SIZE{kCheckColumn, kSeparatorHeight};
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    int width = kCheckColumn + TextWidth(dc, Label(item)) + kArrowColumn;
    const std::u16string_view shortcut = ShortCutText(item);
    if (!shortcut.empty()) width += kShortCutGap + TextWidth(dc, shortcut);
    return SIZE{width, std::max<int>(kMinItemHeight, tm.tmHeight + 6)};
}

// Brushes from GetSysColorBrush belong to the system, so nothing here deletes them.
void FillWith(HDC dc, const RECT& rc, int sysColor) {
    FillRect(dc, &rc, GetSysColorBrush(sysColor));
}

// The mark is centred in the check column at left + 12. A radio mark is a 7-pixel ellipse, since
// Ellipse excludes its right and bottom edges. The tick is a V drawn twice, one pixel apart. The
// old objects are selected back before the brush and pen are deleted, because GDI objects still
// selected into a DC must not be deleted.
void DrawCheck(HDC dc, const RECT& rc, bool radio, COLORREF colour) {
    const int cx = rc.left + kCheckColumn / 2, cy = (rc.top + rc.bottom) / 2;
    HBRUSH brush = CreateSolidBrush(colour);
    HPEN pen = CreatePen(PS_SOLID, 1, colour);
    HGDIOBJ oldBrush = SelectObject(dc, brush), oldPen = SelectObject(dc, pen);
    if (radio) {
        Ellipse(dc, cx - 3, cy - 3, cx + 4, cy + 4);
    } else {
        for (int dy = 0; dy < 2; ++dy) { // two pixels thick
            MoveToEx(dc, cx - 4, cy - 1 + dy, nullptr);
            LineTo(dc, cx - 1, cy + 2 + dy);
            LineTo(dc, cx + 5, cy - 4 + dy);
        }
    }
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(brush);
    DeleteObject(pen);
}

// A right-pointing triangle, 4 pixels wide and 8 tall, with its flat side 12 pixels in from the
// right edge.
void DrawArrow(HDC dc, const RECT& rc, COLORREF colour) {
    const int x = rc.right - kArrowColumn / 2 - 2, cy = (rc.top + rc.bottom) / 2;
    const POINT tip[3] = {{x, cy - 4}, {x + 4, cy}, {x, cy + 4}};
    HBRUSH brush = CreateSolidBrush(colour);
    HPEN pen = CreatePen(PS_SOLID, 1, colour);
    HGDIOBJ oldBrush = SelectObject(dc, brush), oldPen = SelectObject(dc, pen);
    Polygon(dc, tip, 3);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(brush);
    DeleteObject(pen);
}

// A disabled item never takes the highlight, even when selected. The label is drawn without
// DT_NOPREFIX, so an ampersand underlines the next character. The shortcut uses DT_NOPREFIX and is
// right-aligned in the same rectangle, between the check and arrow columns.
void DrawPlainItem(HDC dc, const MenuItemData& item, const RECT& rc, bool selected) {
    const bool hot = selected && !item.Disabled();
    FillWith(dc, rc, hot ? COLOR_HIGHLIGHT : COLOR_MENU);
    if (item.Separator()) {
        const int y = (rc.top + rc.bottom) / 2;
        const RECT line{rc.left + 4, y, rc.right - 4, y + 1};
        FillWith(dc, line, COLOR_BTNSHADOW);
        return;
    }
    const COLORREF colour = GetSysColor(item.Disabled() ? COLOR_GRAYTEXT
                                        : hot           ? COLOR_HIGHLIGHTTEXT
                                                        : COLOR_MENUTEXT);
    // Transparent mode keeps the text from painting its own background over the fill just drawn.
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, colour);
    if (item.State & MFS_CHECKED) DrawCheck(dc, rc, (item.Type & MFT_RADIOCHECK) != 0, colour);
    RECT text{rc.left + kCheckColumn, rc.top, rc.right - kArrowColumn, rc.bottom};
    const std::u16string_view label = Label(item);
    DrawTextW(dc, label.data(), static_cast<int>(label.size()), &text,
              DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    const std::u16string_view shortcut = ShortCutText(item);
    if (!shortcut.empty())
        DrawTextW(dc, shortcut.data(), static_cast<int>(shortcut.size()), &text,
                  DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    if (item.SubMenu) DrawArrow(dc, rc, colour);
}

// The window DC covers the non-client area. The window rectangle is moved to origin 0,0, and
// kMenuFrame one-pixel rings are drawn inward: the outermost in the shadow colour, the rest in the
// menu colour. This matches the inset made in WM_NCCALCSIZE.
void PaintFrame(HWND hwnd) {
    HDC dc = GetWindowDC(hwnd);
    RECT rc{};
    GetWindowRect(hwnd, &rc);
    OffsetRect(&rc, -rc.left, -rc.top);
    for (int i = 0; i < kMenuFrame; ++i) {
        FrameRect(dc, &rc, GetSysColorBrush(i == 0 ? COLOR_BTNSHADOW : COLOR_MENU));
        InflateRect(&rc, -1, -1);
    }
    ReleaseDC(hwnd, dc);
}

// Only items whose rectangles meet the invalid rectangle are redrawn. EndPaint runs even when no
// DC or level was found, so each BeginPaint is paired.
void PaintItems(HWND hwnd) {
    PAINTSTRUCT ps{};
    HDC dc = BeginPaint(hwnd, &ps);
    const MenuLevel* level = FindMenuLevel(hwnd);
    if (dc && level) {
        for (std::size_t i = 0; i < level->ItemRects.size(); ++i) {
            RECT common{};
            if (IntersectRect(&common, &level->ItemRects[i], &ps.rcPaint))
                DrawMenuItem(*level, static_cast<int>(i), dc, MenuLoopOwner(), ODA_DRAWENTIRE);
        }
    }
    EndPaint(hwnd, &ps);
}

LRESULT MenuWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_NCCALCSIZE: {
        // When wParam is nonzero, lParam points to NCCALCSIZE_PARAMS and the first rectangle is
        // the one to adjust; otherwise it points to a bare RECT.
        RECT* rc = wParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0]
                          : reinterpret_cast<RECT*>(lParam);
        InflateRect(rc, -kMenuFrame, -kMenuFrame);
        return 0;
    }
    case WM_NCPAINT:
        PaintFrame(hwnd);
        return 0;
    case WM_ERASEBKGND: {
        RECT rc{};
        GetClientRect(hwnd, &rc);
        FillWith(reinterpret_cast<HDC>(wParam), rc, COLOR_MENU);
        // Returning 1 tells the system the background is already erased.
        return 1;
    }
    case WM_PAINT:
        PaintItems(hwnd);
        return 0;
    case WM_MOUSEACTIVATE:
        // A click must not activate the pop-up, so the window that owns the menu keeps activation.
        return MA_NOACTIVATE;
    case WM_CANCELMODE:
        EndMenu();
        return 0;
    default:
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

} // namespace

// The class has no background brush; the background is filled in WM_ERASEBKGND. CS_SAVEBITS lets
// the system restore what the pop-up covered when it goes away.
void EnsureMenuWindowClass() {
    WNDCLASSW existing{};
    if (GetClassInfoW(nullptr, kMenuClass, &existing)) return;
    WNDCLASSW wc{};
    wc.style = CS_DROPSHADOW | CS_SAVEBITS;
    wc.lpfnWndProc = MenuWindowProc;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kMenuClass;
    RegisterClassW(&wc);
}

// Measures on a screen DC with DEFAULT_GUI_FONT, the same font DrawMenuItem selects, so measured
// and drawn text agree. Every row gets the widest item's width, and rows are stacked from y = 0.
// For example, heights 20, 7 and 20 give rows 0–20, 20–27 and 27–47, and a total height of 47. An
// unknown menu, or one with no items, yields {0, 0} and no rectangles.
SIZE LayoutMenuLevel(MenuLevel& level, HWND owner) {
    level.ItemRects.clear();
    MenuData* menu = FindMenu(level.Menu);
    if (!menu) return SIZE{0, 0};
    HDC dc = GetDC(nullptr);
    HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    std::vector<SIZE> sizes;
    int width = 0;
    for (const MenuItemData& item : menu->Items) {
        SIZE size = PlainItemSize(dc, item);
        if (item.OwnerDraw()) {
            MEASUREITEMSTRUCT mis;
            mis.itemID = item.Id;
            // The owner starts from the standard menu height and fills in itemWidth; whatever it
            // leaves in both fields becomes the item size.
            mis.itemHeight = static_cast<UINT>(GetSystemMetrics(SM_CYMENU));
            mis.itemData = item.Data;
            SendMessageW(owner, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&mis));
            size = SIZE{static_cast<LONG>(mis.itemWidth), static_cast<LONG>(mis.itemHeight)};
        }
        sizes.push_back(size);
        width = std::max<int>(width, size.cx);
    }
    SelectObject(dc, oldFont);
    ReleaseDC(nullptr, dc);
    int y = 0;
    for (const SIZE& size : sizes) {
        level.ItemRects.push_back(RECT{0, y, width, y + size.cy});
        y += size.cy;
    }
    return SIZE{width, y};
}

// The index is checked against the menu's items, but the rectangle comes from ItemRects, so
// LayoutMenuLevel must have run for the current items. SaveDC and RestoreDC undo the font, colours
// and background mode set for plain items.
void DrawMenuItem(const MenuLevel& level, int index, HDC dc, HWND owner, UINT action) {
    MenuData* menu = FindMenu(level.Menu);
    if (!menu || index < 0 || static_cast<std::size_t>(index) >= menu->Items.size()) return;
    const MenuItemData& item = menu->Items[static_cast<std::size_t>(index)];
    const RECT rc = level.ItemRects[static_cast<std::size_t>(index)];
    const bool selected = index == level.Selected;
    if (!item.OwnerDraw()) {
        const int saved = SaveDC(dc);
        SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
        DrawPlainItem(dc, item, rc, selected);
        RestoreDC(dc, saved);
        return;
    }
    DRAWITEMSTRUCT dis;
    dis.itemID = item.Id;
    dis.itemAction = action;
    dis.itemState = (selected ? ODS_SELECTED : 0u) |
                    (item.Disabled() ? ODS_GRAYED | ODS_DISABLED : 0u) |
                    ((item.State & MFS_CHECKED) ? ODS_CHECKED : 0u) |
                    ((item.State & MFS_DEFAULT) ? ODS_DEFAULT : 0u);
    // hwndItem carries the menu handle, not a window, as owners of menu items expect.
    dis.hwndItem = reinterpret_cast<HWND>(level.Menu);
    dis.hDC = dc;
    dis.rcItem = rc;
    dis.itemData = item.Data;
    SendMessageW(owner, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&dis));
}

} // namespace platform::win
