/*
 * Draws the skin label. DrawBody paints either the panel's own body or a rounded rectangle in the
 * label's colour at its alpha, and then calls DrawText. TextFlags turns the alignment, word-wrap
 * and ellipsis settings into DT_* flags and a target rectangle. DrawText uses that pair for the
 * optional glow and then for the text. AdjustBounds sizes the label to the single-line extent of
 * its caption when AutoSize is on and the rounded background is off; it runs on caption changes
 * and when those settings switch.
 */
#include "uZuSkinLabel.h"

#include "GR32_Polygons_zu.h"
#include "GR32_VectorUtils_zu.h"
#include "RtlString.h"

#include <vector>

namespace {

// The glow's mask M: one channel value per pixel.
using TMask = std::vector<std::uint8_t>;

// One pass of the 3-pixel box mean along a line of `count` values `stride`
// apart, the edge values repeating beyond the ends.
void BoxPass(std::uint8_t* line, int count, int stride) {
    // A line of zero or one value has no neighbours to average with, so it is left unchanged.
    if (count < 2) return;
    // The line is copied first because each output must average the original neighbours, not ones
    // already averaged. For example, 0,255,0 becomes 85,85,85.
    std::vector<std::uint8_t> src(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        src[static_cast<std::size_t>(i)] = line[i * stride];
    for (int i = 0; i < count; ++i) {
        const int a = src[static_cast<std::size_t>(i > 0 ? i - 1 : 0)];
        const int b = src[static_cast<std::size_t>(i)];
        const int c = src[static_cast<std::size_t>(i + 1 < count ? i + 1 : i)];
        line[i * stride] = static_cast<std::uint8_t>((a + b + c) / 3);
    }
}

} // namespace

TZuSkinCustomLabel::TZuSkinCustomLabel(TComponent* owner) : TZuSkinCustomPanel(owner) {
    SetControlStyle(csCaptureMouse | csClickEvents | csSetCaption | csDoubleClicks);
    SetAutoInvalidate(true);
    SetBorderSides(0);
    SetAlpha(0);
    // Default size is 60 x 17 at the current position.
    SetBounds(GetLeft(), GetTop(), 60, 17);
    // Any change to the glow settings repaints the label.
    FLight.OnChanged = [this](TPersistent*) { Invalidate(); };
}

void TZuSkinCustomLabel::SetLight(const TZuLightClass* value) {
    if (value) FLight.Assign(value);
}

void TZuSkinCustomLabel::SetAutoSize(bool value) {
    if (FAutoSize == value) return;
    FAutoSize = value;
    // Switching AutoSize off keeps the current size.
    if (value) AdjustBounds();
}

void TZuSkinCustomLabel::SetAlignmentVertical(TVerticalAlignment value) {
    if (FAlignmentVertical == value) return;
    FAlignmentVertical = value;
    Invalidate();
}

void TZuSkinCustomLabel::SetAlignmentHorizontal(TAlignment value) {
    if (FAlignmentHorizontal == value) return;
    FAlignmentHorizontal = value;
    Invalidate();
}

void TZuSkinCustomLabel::SetEllipsisPosition(TEllipsisPosition value) {
    if (FEllipsisPosition == value) return;
    FEllipsisPosition = value;
    // AutoSize is cleared directly, without AdjustBounds, so the current size stays.
    FAutoSize = false;
    Invalidate();
}

void TZuSkinCustomLabel::SetRoundBackground(bool value) {
    if (FRoundBackground == value) return;
    FRoundBackground = value;
    if (value) {
        if (GetAlpha() == 0) SetAlpha(255);
        Invalidate();
    } else {
        // Switching the background off resizes the label to its text if AutoSize is on.
        AdjustBounds();
    }
}

void TZuSkinCustomLabel::AdjustBounds() {
    // With the rounded background on, the label keeps its size.
    if (!FAutoSize || FRoundBackground) return;
    TBitmap32& buffer = Buffer();
    if (!buffer.Font()) return;
    // The label's font is copied into the buffer before measuring, so the extent matches what will
    // be drawn.
    buffer.Font()->Assign(&Font());
    const SIZE text = MeasureTextRect(buffer, GetCaption(), DT_SINGLELINE);
    SetBounds(GetLeft(), GetTop(), text.cx, text.cy);
}

void TZuSkinCustomLabel::WndProc(TMessage& message) {
    if (message.Msg == CM_TEXTCHANGED) {
        // Bounds are adjusted before the base class handles the text change, and the label
        // repaints afterwards.
        AdjustBounds();
        TZuSkinCustomPanel::WndProc(message);
        Invalidate();
        return;
    }
    TZuSkinCustomPanel::WndProc(message);
}

void TZuSkinCustomLabel::DrawBody(TBitmap32& Buffer) {
    if (FRoundBackground) {
        const TFloatRect r{0, 0, static_cast<float>(Buffer.Width()),
                           static_cast<float>(Buffer.Height())};
        FillPolygon(Buffer, RoundRectOutline(r, static_cast<float>(FRoundSize)),
                    ZuColorWithAlpha(GetColor(), GetAlpha()), pfEvenOdd);
    } else {
        TZuSkinCustomPanel::DrawBody(Buffer);
    }
    DrawText(Buffer);
}

UINT TZuSkinCustomLabel::TextFlags(RECT& R) {
    R = RECT{0, 0, GetWidth(), GetHeight()};
    // taLeftJustify and any other value give DT_LEFT.
    UINT flags = FAlignmentHorizontal == taRightJustify ? DT_RIGHT
                 : FAlignmentHorizontal == taCenter     ? DT_CENTER
                                                        : DT_LEFT;
    // DT_BOTTOM and DT_VCENTER act only on single-line text, so DT_SINGLELINE is set with them.
    if (FAlignmentVertical == taAlignBottom) flags |= DT_BOTTOM | DT_SINGLELINE;
    if (FAlignmentVertical == taVerticalCenter) flags |= DT_VCENTER | DT_SINGLELINE;
    if (FWordWap) {
        TBitmap32& buffer = Buffer();
        if (buffer.Font()) buffer.Font()->Assign(&Font());
        const int h = MeasureTextRect(buffer, GetCaption(), DT_SINGLELINE).cy;
        if (FAlignmentVertical == taVerticalCenter) {
            flags &= ~static_cast<UINT>(DT_SINGLELINE);
            // The rectangle shrinks to one line's height, centred. For example, height 40 and h 16
            // give top 12 and bottom 28. DT_SINGLELINE is dropped so DT_WORDBREAK applies.
            R.top = (GetHeight() - h) / 2;
            R.bottom = R.top + h;
        } else if (FAlignmentVertical == taAlignBottom) {
            flags &= ~static_cast<UINT>(DT_SINGLELINE);
            R.top = R.bottom - h;
        }
        flags |= DT_WORDBREAK;
    }
    switch (FEllipsisPosition) {
    case epNone:
        break;
    case epPathEllipsis:
        flags |= DT_PATH_ELLIPSIS;
        break;
    case epEndEllipsis:
        flags |= DT_END_ELLIPSIS;
        break;
    case epWordEllipsis:
        flags |= DT_WORD_ELLIPSIS;
        break;
    }
    return flags;
}

void TZuSkinCustomLabel::DrawText(TBitmap32& Buffer) {
    // An empty caption or a buffer without a font draws no text.
    if (GetCaption().empty() || !Buffer.Font()) return;
    RECT r;
    const UINT flags = TextFlags(r);
    Buffer.Font()->Assign(&Font());
    // The glow is drawn first so the text lies on top of it.
    if (FLight.Active) DrawGlow(Buffer, r, flags);
    Buffer.Textout(r, flags, GetCaption());
}

// The glow: the text drawn into a white mask, blurred, and used to pull the
// pixels behind it towards the glow colour, the more the darker the mask.
void TZuSkinCustomLabel::DrawGlow(TBitmap32& Buffer, const RECT& R, UINT Flags) {
    // A caption of only whitespace gets no glow.
    if (Trim(GetCaption()).empty()) return;
    const int w = R.right - R.left, h = R.bottom - R.top;
    if (w <= 0 || h <= 0) return;
    TBitmap32 text;
    text.SetSize(w, h);
    text.Clear(clWhite32);
    text.Font()->Assign(&Font());
    text.Font()->SetColor(clRed);
    // The mask starts as red text on white. A text pixel has channels 0,0,255, with a mean of 85;
    // the background mean is 255.
    text.Textout(TRect{0, 0, w, h}, Flags, GetCaption());

    // Blur each channel of the mask: two passes along the rows, three down
    // the columns; then its grey level is the mask value.
    const std::size_t n = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    TMask channel[3];
    for (int c = 0; c < 3; ++c) {
        channel[c].resize(n);
        for (std::size_t i = 0; i < n; ++i)
            channel[c][i] = static_cast<std::uint8_t>(text.Bits()[i] >> (8 * c));
        for (int pass = 0; pass < 2; ++pass)
            for (int y = 0; y < h; ++y)
                BoxPass(&channel[c][static_cast<std::size_t>(y) * w], w, 1);
        for (int pass = 0; pass < 3; ++pass)
            for (int x = 0; x < w; ++x)
                BoxPass(&channel[c][static_cast<std::size_t>(x)], h, w);
    }
    TMask mask(n);
    for (std::size_t i = 0; i < n; ++i)
        mask[i] = static_cast<std::uint8_t>((channel[0][i] + channel[1][i] + channel[2][i]) / 3);

    const auto light = static_cast<std::uint32_t>(static_cast<TColor>(FLight.Color));
    // Glow colour channels in pixel order (blue, green, red).
    const int glow[3] = {static_cast<int>((light >> 16) & 0xFF),
                         static_cast<int>((light >> 8) & 0xFF), static_cast<int>(light & 0xFF)};
    // With the default BlurRadius of 1, each pixel gets two rounds.
    const int rounds = 2 * FLight.BlurRadius;
    for (int y = 0; y < h; ++y) {
        // Parts of R that lie outside the buffer are skipped.
        if (R.top + y < 0 || R.top + y >= Buffer.Height()) continue;
        for (int x = 0; x < w; ++x) {
            if (R.left + x < 0 || R.left + x >= Buffer.Width()) continue;
            TColor32& pixel = *Buffer.GetPixelPtr(R.left + x, R.top + y);
            const int m = mask[static_cast<std::size_t>(y) * w + x];
            // The pixel's alpha is kept.
            TColor32 out = pixel & 0xFF000000u;
            for (int c = 0; c < 3; ++c) {
                int b = static_cast<int>((pixel >> (8 * c)) & 0xFF);
                for (int k = 0; k < rounds; ++k)
                    b = (glow[c] + (((b - glow[c]) * m) >> 8)) & 0xFF;
                out |= static_cast<TColor32>(b) << (8 * c);
            }
            pixel = out;
        }
    }
}
