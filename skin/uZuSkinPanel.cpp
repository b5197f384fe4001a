/*
 * Implements the skinned panel. Each setter stores its value and repaints only when the value
 * changes. DrawBody paints, in order, a colour fill weighted by FAlpha, an optional skin picture
 * in one of four layouts, a centred caption, the OnCustomDraw hook and finally the border, so the
 * border lies on top of everything. The border takes one or two pixels per side, and
 * AdjustedClientRect removes exactly that inset.
 */
#include "uZuSkinPanel.h"

#include "uZuSkinFill.h"
#include "uZuSkinResManager.h"

// Takes the colour's low byte, then its second and third bytes, in that order, and attaches the
// alpha; any fourth byte is dropped. For 0x00336699 the bytes passed are 0x99, 0x66 and 0x33.
TColor32 ZuColorWithAlpha(TColor color, std::uint8_t alpha) {
    const auto c = static_cast<std::uint32_t>(color);
    return MakeColor32(static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8),
                       static_cast<std::uint8_t>(c >> 16), alpha);
}

TZuSkinCustomPanel::TZuSkinCustomPanel(TComponent* owner) : TZuSkinCustomControl(owner) {
    SetControlStyle(csAcceptsControls | csCaptureMouse | csClickEvents | csDoubleClicks);
    // The default size is 185 x 114, because 185 * 0.618 = 114.33 is truncated.
    SetBounds(GetLeft(), GetTop(), 185, static_cast<int>(185 * 0.618));
}

void TZuSkinCustomPanel::SetBorderSides(TSides value) {
    if (FBorderSides == value) return;
    FBorderSides = value;
    Invalidate();
}

void TZuSkinCustomPanel::SetAlpha(std::uint8_t value) {
    if (FAlpha == value) return;
    FAlpha = value;
    Invalidate();
}

void TZuSkinCustomPanel::SetBorderColor(TColor value) {
    if (FBorderColor == value) return;
    FBorderColor = value;
    Invalidate();
}

void TZuSkinCustomPanel::SetDoubleBorder(bool value) {
    if (FDoubleBorder == value) return;
    FDoubleBorder = value;
    Invalidate();
}

void TZuSkinCustomPanel::SetBorderAlpha(std::uint8_t value) {
    if (FBorderAlpha == value) return;
    FBorderAlpha = value;
    Invalidate();
}

void TZuSkinCustomPanel::SetBackgroundImage(StringView value) {
    if (FBackgroundImage == value) return;
    FBackgroundImage = String(value);
    Invalidate();
}

void TZuSkinCustomPanel::SetBackgroundFillType(TZuPngFillType value) {
    if (FBackgroundFillType == value) return;
    FBackgroundFillType = value;
    Invalidate();
}

void TZuSkinCustomPanel::SetCaptionVisible(bool value) {
    if (FCaptionVisible == value) return;
    FCaptionVisible = value;
    Invalidate();
}

RECT TZuSkinCustomPanel::AdjustedClientRect() const {
    RECT rc = ClientRect();
    // For example, a 100 x 50 client with a double border on the left and top only becomes left 2,
    // top 2, right 100, bottom 50.
    const int inset = FDoubleBorder ? 2 : 1;
    if (FBorderSides & sdLeft) rc.left += inset;
    if (FBorderSides & sdTop) rc.top += inset;
    if (FBorderSides & sdRight) rc.right -= inset;
    if (FBorderSides & sdBottom) rc.bottom -= inset;
    return rc;
}

void TZuSkinCustomPanel::DrawBody(TBitmap32& Buffer) {
    TZuSkinImage* picture = SkinResManager()->GetImageByName(FBackgroundImage);
    const RECT client = ClientRect();
    // An alpha of 255 fills opaquely through WinColorToColor32, an alpha of 0 skips the fill so
    // only the picture and caption show, and any value between blends the colour at that alpha.
    if (FAlpha == 255)
        Buffer.FillRectTS(client, WinColorToColor32(GetColor()));
    else if (FAlpha != 0)
        Buffer.FillRectTS(client, ZuColorWithAlpha(GetColor(), FAlpha));
    if (picture) {
        // Only ftNormal uses the background offsets; the other layouts place the picture
        // themselves.
        switch (FBackgroundFillType) {
        case ftNormal:
            Buffer.Draw(FBackgroundOffsetX, FBackgroundOffsetY, picture);
            break;
        case ftTile:
            TilePicture(picture, &Buffer, 0, 0);
            break;
        case ftAutoStretch:
            NineCellStretch(picture, &Buffer, false);
            break;
        case ftCenter:
            DrawCentered(picture, &Buffer);
            break;
        }
    }
    if (FCaptionVisible && Buffer.Font()) {
        Buffer.Font()->Assign(&Font());
        const SIZE text = Buffer.TextExtent(GetCaption());
        // The caption is centred on the whole control, not on the rectangle inside the border.
        // With a width of 185 and text 60 wide, x is 62.
        Buffer.Textout((GetWidth() - text.cx) / 2, (GetHeight() - text.cy) / 2, GetCaption());
    }
    // The hook runs only for a panel that is not fully opaque, and it runs before the border so
    // that the border still covers it.
    if (FAlpha < 255 && OnCustomDraw) OnCustomDraw(this, Buffer);
    DrawBorder(Buffer);
}

void TZuSkinCustomPanel::DrawBorder(TBitmap32& Buffer) {
    const TColor32 outer = ZuColorWithAlpha(FBorderColor, FBorderAlpha);
    // The inner line of a double border is white, at the same alpha as the outer line.
    const TColor32 inner = MakeColor32(255, 255, 255, FBorderAlpha);
    const int w = GetWidth(), h = GetHeight();
    Buffer.BeginUpdate();
    if (FBorderSides & sdLeft) {
        Buffer.LineAS(0, 0, 0, h, outer);
        if (FDoubleBorder) Buffer.LineAS(1, 1, 1, h, inner);
    }
    if (FBorderSides & sdTop) {
        Buffer.LineAS(0, 0, w, 0, outer);
        if (FDoubleBorder) Buffer.LineAS(1, 1, w, 1, inner);
    }
    // Each guard keeps a far-edge line from landing on row or column 0. Each inner line sits one
    // pixel inside its outer line: for w = 10 the outer right line is at x = 9 and the inner one
    // at x = 8.
    if ((FBorderSides & sdRight) && w > 1) {
        Buffer.LineAS(w - 1, 0, w - 1, h, outer);
        if (FDoubleBorder && w > 2 && h > 1) Buffer.LineAS(w - 2, 1, w - 2, h - 1, inner);
    }
    if ((FBorderSides & sdBottom) && w > 1 && h > 1) {
        Buffer.LineAS(0, h - 1, w, h - 1, outer);
        if (FDoubleBorder && w > 2 && h > 2) Buffer.LineAS(1, h - 2, w - 1, h - 2, inner);
    }
    Buffer.EndUpdate();
}
