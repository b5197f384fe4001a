// TBitmap32: the bitmap over a device-context backend, with the platform's
// text output, measuring and blits.
#include "GR32_zu.h"

#include "FrmGraphics.h"
#include "GR32_Backends_zu.h"
#include "Windows.h"

// Each bitmap is constructed on a new TGDIBackend, which is passed to the base class as its
// backend.
TBitmap32::TBitmap32() : TCustomBitmap32(new TGDIBackend()) {}

// The accessors below cast FBackend back to TGDIBackend and return nullptr when that cast fails,
// so callers must allow for a missing font, canvas, handle or bitmap info.
TGDIBackend* TBitmap32::GDIBackend() const {
    return dynamic_cast<TGDIBackend*>(FBackend);
}

TFont* TBitmap32::Font() const {
    TGDIBackend* b = GDIBackend();
    return b ? &b->Font() : nullptr;
}

TCanvas* TBitmap32::Canvas() const {
    TGDIBackend* b = GDIBackend();
    return b ? &b->Canvas() : nullptr;
}

HDC TBitmap32::Handle() const {
    TGDIBackend* b = GDIBackend();
    return b ? b->Handle() : nullptr;
}

HBITMAP TBitmap32::BitmapHandle() const {
    TGDIBackend* b = GDIBackend();
    return b ? b->BitmapHandle() : nullptr;
}

const BITMAPINFO* TBitmap32::BitmapInfo() const {
    TGDIBackend* b = GDIBackend();
    return b ? &b->BitmapInfo() : nullptr;
}

void TBitmap32::CopyPropertiesTo(TCustomBitmap32& Dst) const {
    TCustomBitmap32::CopyPropertiesTo(Dst);
    auto* dst = dynamic_cast<TBitmap32*>(&Dst);
    // Fonts are copied only when both bitmaps are GDI-backed and both have a font; otherwise only
    // the base properties are copied.
    if (dst && Font() && dst->Font()) dst->Font()->Assign(Font());
}

// Returns a zero size when there is no GDI backend.
SIZE TBitmap32::TextExtent(StringView Text) const {
    SIZE size{};
    TGDIBackend* b = GDIBackend();
    if (!b) return size;
    if (b->Handle()) {
        // UpdateFont is called before every GDI text call in this file, so the context measures
        // and draws with the backend's current font.
        b->UpdateFont();
        GetTextExtentPoint32W(b->Handle(), Text.data(), static_cast<int>(Text.size()), &size);
        return size;
    }
    // Measuring needs a device context even before the bitmap has one; a
    // small scratch picture lends its own, so no platform handle outlives
    // the call.
    TBitmap32 scratch;
    // An 8x8 size is enough because only the scratch context and its font are used, never its
    // pixels.
    scratch.SetSize(8, 8);
    TGDIBackend* sb = scratch.GDIBackend();
    sb->Font().Assign(&b->Font());
    sb->UpdateFont();
    GetTextExtentPoint32W(sb->Handle(), Text.data(), static_cast<int>(Text.size()), &size);
    return size;
}

void TBitmap32::Textout(int X, int Y, StringView Text) {
    TGDIBackend* b = GDIBackend();
    if (!b || !b->Handle()) return;
    // The extent is measured even in measuring mode, so the changed area is reported whether or
    // not text is drawn.
    const SIZE extent = TextExtent(Text);
    if (!FMeasuringMode) {
        b->UpdateFont();
        const RECT clip = FClipRect;
        // With FClipping off, no clip rectangle is passed and the text may reach past FClipRect.
        ExtTextOutW(b->Handle(), X, Y, FClipping ? ETO_CLIPPED : 0, FClipping ? &clip : nullptr,
                    Text.data(), static_cast<UINT>(Text.size()), nullptr);
    }
    // The change rectangle covers the measured text plus one pixel to the right and below; e.g. a
    // 40x16 extent at (10,5) reports (10,5)-(51,22).
    Changed(TRect{X, Y, X + extent.cx + 1, Y + extent.cy + 1});
}

void TBitmap32::Textout(int X, int Y, const TRect& ClipRect, StringView Text) {
    TGDIBackend* b = GDIBackend();
    if (!b || !b->Handle()) return;
    const SIZE extent = TextExtent(Text);
    if (!FMeasuringMode) {
        b->UpdateFont();
        // The caller's ClipRect replaces FClipRect and always clips, whatever FClipping says.
        const RECT clip = ClipRect;
        ExtTextOutW(b->Handle(), X, Y, ETO_CLIPPED, &clip, Text.data(),
                    static_cast<UINT>(Text.size()), nullptr);
    }
    Changed(TRect{X, Y, X + extent.cx + 1, Y + extent.cy + 1});
}

// DstRect is taken by value, so whatever DrawTextW writes back into it (as with DT_CALCRECT) is
// the rectangle Changed reports.
void TBitmap32::Textout(TRect DstRect, UINT Flags, StringView Text) {
    TGDIBackend* b = GDIBackend();
    if (!b || !b->Handle()) return;
    if (!FMeasuringMode) {
        b->UpdateFont();
        DrawTextW(b->Handle(), Text.data(), static_cast<int>(Text.size()), &DstRect, Flags);
    }
    Changed(DstRect);
}

// Draws the text in white into a mask the size of DstRect, turns the mask into Color with
// per-pixel alpha, and blends it onto this bitmap at DstRect's top-left corner.
void TBitmap32::RenderText(TRect DstRect, UINT Flags, TColor32 Color, int AALevel,
                           StringView Text) {
    TFont* font = Font();
    if (Empty() || !font) return;
    // AALevel is used as the font quality for the mask's text and is reset to 0 at the end; the
    // early return above leaves the quality untouched.
    font->SetQuality(static_cast<std::uint8_t>(AALevel));
    TBitmap32 mask;
    mask.SetSize(DstRect.right - DstRect.left, DstRect.bottom - DstRect.top);
    if (!mask.Empty()) {
        mask.Font()->Assign(font);
        mask.Font()->SetColor(clWhite);
        mask.Textout(mask.BoundsRect(), Flags, Text);
        // For each non-zero pixel, the blue channel of the white text becomes its alpha and Color
        // supplies its RGB; pixels equal to 0 are left as they are.
        const TColor32 rgb = Color & 0x00FFFFFF;
        TColor32* p = mask.Bits();
        for (std::int64_t i = 0, n = std::int64_t(mask.Width()) * mask.Height(); i < n; ++i)
            if (p[i] != 0) p[i] = BlueOf(p[i]) << 24 | rgb;
        mask.SetDrawMode(dmBlend);
        // Color's own alpha scales the whole mask through the master alpha, and the mask blends
        // using this bitmap's combine mode.
        mask.SetMasterAlpha(AlphaOf(Color));
        mask.SetCombineMode(FCombineMode);
        mask.DrawTo(this, DstRect.left, DstRect.top);
    }
    font->SetQuality(0);
}

// Copies the whole bitmap one to one at (DstX, DstY) straight from FBits, so it needs no device
// context of its own.
void TBitmap32::DrawTo(HDC hDst, int DstX, int DstY) const {
    if (Empty() || !hDst) return;
    const BITMAPINFO* info = BitmapInfo();
    BITMAPINFO local{};
    if (!info) { // another backend: describe the memory ourselves
        local.bmiHeader.biWidth = FWidth;
        // A negative height marks the rows as top-down, matching FBits, where row 0 is the top
        // line.
        local.bmiHeader.biHeight = -FHeight;
        local.bmiHeader.biPlanes = 1;
        local.bmiHeader.biBitCount = 32;
        info = &local;
    }
    StretchDIBits(hDst, DstX, DstY, FWidth, FHeight, 0, 0, FWidth, FHeight, FBits, info,
                  DIB_RGB_COLORS, SRCCOPY);
}

// Unlike the other DrawTo, this one needs this bitmap's own device context, and it can stretch
// SrcRect onto DstRect.
void TBitmap32::DrawTo(HDC hDst, const TRect& DstRect, const TRect& SrcRect) const {
    if (!Handle() || !hDst) return;
    StretchBlt(hDst, DstRect.left, DstRect.top, DstRect.right - DstRect.left,
               DstRect.bottom - DstRect.top, Handle(), SrcRect.left, SrcRect.top,
               SrcRect.right - SrcRect.left, SrcRect.bottom - SrcRect.top, SRCCOPY);
}

void TBitmap32::Draw(const TRect& DstRect, const TRect& SrcRect, HDC hSrc) {
    if (!Handle() || !hSrc) return;
    // In measuring mode nothing is copied, but the change over DstRect is still reported.
    if (!FMeasuringMode)
        StretchBlt(Handle(), DstRect.left, DstRect.top, DstRect.right - DstRect.left,
                   DstRect.bottom - DstRect.top, hSrc, SrcRect.left, SrcRect.top,
                   SrcRect.right - SrcRect.left, SrcRect.bottom - SrcRect.top, SRCCOPY);
    Changed(DstRect);
}
