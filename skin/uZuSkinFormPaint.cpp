// The skinned form's pictures and painting: the picture of the whole window
// built from the custom picture (or from colours), the window's rounded
// shape, the title band and frame strips, and the client background.
#include "GR32_Resamplers_zu.h"
#include "GR32_Transforms_zu.h"
#include "uZuFormBorder.h"
#include "uZuSkinFill.h"
#include "uZuSkinForm.h"
#include "uZuSkinResManager.h"

#include <algorithm>
#include <cmath>

namespace {

// The strip DrawFrameLines draws lines on; PaintNonClient passes each one as the int kind.
enum FrameKind { fkTop, fkLeft, fkRight, fkBottom };

// Width of the bands at the right and bottom edges that the blur style
// fades towards the picture's average colour.
constexpr int kBlurBand = 100;
// What the window picture has beyond the window, so that a little growth
// needs no rebuild.
constexpr int kSpare = 10;

constexpr TColor32 kOuterLine = 0x80000000; // black, alpha 128
constexpr TColor32 kInnerLine = 0xB0FFFFFF; // white, alpha 176

// Drops the alpha byte and gives the COLORREF that GDI brushes take.
COLORREF Color32ToColorRef(TColor32 c) {
    return RGB(RedOf(c), GreenOf(c), BlueOf(c));
}

// Plain mean of red, green and blue over every pixel; the sums are 64-bit so large pictures cannot
// overflow them, and an empty bitmap gives black instead of a division by zero.
TColor32 AverageColor(const TBitmap32& bitmap) {
    const std::size_t n = static_cast<std::size_t>(bitmap.Width()) * bitmap.Height();
    if (n == 0) return clBlack32;
    std::uint64_t r = 0, g = 0, b = 0;
    const TColor32* p = bitmap.Bits();
    for (std::size_t i = 0; i < n; ++i) {
        r += RedOf(p[i]);
        g += GreenOf(p[i]);
        b += BlueOf(p[i]);
    }
    return MakeColor32(static_cast<std::uint8_t>(r / n), static_cast<std::uint8_t>(g / n),
                       static_cast<std::uint8_t>(b / n));
}

// Mixes the pixel towards `to` by weight/256.
TColor32 Towards(TColor32 from, TColor32 to, int weight) {
    // Integer blend: weight 0 keeps `from` and 256 gives `to`; e.g. red 200 towards 0 at weight 64
    // gives (200*192)>>8 = 150. Alpha stays that of `from`.
    const auto mix = [weight](std::uint32_t a, std::uint32_t b) {
        return static_cast<std::uint8_t>((a * static_cast<std::uint32_t>(256 - weight) +
                                          b * static_cast<std::uint32_t>(weight)) >>
                                         8);
    };
    return MakeColor32(mix(RedOf(from), RedOf(to)), mix(GreenOf(from), GreenOf(to)),
                       mix(BlueOf(from), BlueOf(to)), static_cast<std::uint8_t>(AlphaOf(from)));
}

// The right and bottom bands fade linearly towards `to`, fully at the edge.
void FadeEdges(TBitmap32& bitmap, TColor32 to) {
    const int w = bitmap.Width(), h = bitmap.Height();
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Distance to the right or bottom edge, counted so that the last column or row is 1.
            const int dx = w - x, dy = h - y;
            const int nearest = std::min(dx, dy);
            if (nearest > kBlurBand) continue;
            // With kBlurBand 100: nearest 1 (the edge) gives weight 256, the full colour; nearest
            // 50 gives 51*256/100 = 130, about half; nearest 100 gives 2; pixels farther in are
            // untouched.
            const int weight = (kBlurBand - nearest + 1) * 256 / kBlurBand;
            bitmap.SetPixel(x, y, Towards(bitmap.GetPixel(x, y), to, weight));
        }
    }
}

// `to` is resized first so the raw copy of Width*Height pixels fits.
void CopyPixels(const TBitmap32& from, TBitmap32& to) {
    to.SetSize(from.Width(), from.Height());
    std::copy_n(from.Bits(), static_cast<std::size_t>(from.Width()) * from.Height(), to.Bits());
}

} // namespace

// --- the window picture ------------------------------------------------------

void TZuSkinForm::BuildPicture() {
    // At design time or without a picture name, both pictures stay as they are.
    if (Designing() || FCustomPicture.empty()) return;
    // If the name finds no image, the source keeps its previous pixels and is rebuilt from them.
    if (TBitmap32* picture = SkinResManager()->GetImageByName(FCustomPicture))
        CopyPixels(*picture, FPictureBgBitmap);
    // With fillOnly false the blur style takes the average of the fresh copy and fades it.
    BuildPictureBackground(false);
}

void TZuSkinForm::BuildPictureBackground(bool fillOnly) {
    const int w = WindowWidth(), h = WindowHeight();
    TBitmap32& source = FPictureBgBitmap;
    TBitmap32& target = FPictureBkGraphic;
    // The nine-cell fill is exactly window-sized with no spare, so EnsurePictureCovers rebuilds it
    // on every call.
    if (FFillStyle == mfs9Block) {
        FPictureBgColor = clWhite32;
        target.SetSize(w, h);
        target.Clear(0);
        NineCellStretch(&source, &target, false);
        return;
    }
    // The other styles get kSpare extra pixels each way, so a window up to 10 pixels larger is
    // still covered.
    target.SetSize(w + kSpare, h + kSpare);
    if (FFillStyle == mfsBlur) {
        // FadeEdges changes the source in place, so the average and fade are done only on a fresh
        // copy; EnsurePictureCovers passes true to refill without fading a second time.
        if (!fillOnly) {
            FPictureBgColor = AverageColor(source);
            FadeEdges(source, FPictureBgColor);
        }
        // Beyond the picture the target shows the average colour its edges were faded into, so no
        // seam shows.
        target.Clear(FPictureBgColor);
        target.Draw(0, 0, &source);
        return;
    }
    FPictureBgColor = clWhite32;
    target.Clear(0);
    // Also keeps the stretch ratios below from dividing by zero.
    if (source.Empty()) return;
    if (FFillStyle == mfsTile) {
        if (FImageBorder && FImageBorder->GetStretchKind() == skTile) {
            // The tiling keeps step with the border's. Tiles are laid from
            // the offset on, so it is taken back by whole tiles to 0 or
            // less: the rows and columns before it are covered too.
            const auto phase = [](int offset, int size) { return (offset % size + size) % size; };
            const int tw = source.Width(), th = source.Height();
            // E.g. tiles 64 wide, FramWidth 2 and a border left size of 10: offset -8, phase 56,
            // so tiles are laid from 56 - 64 = -8. An offset that is a whole number of tiles gives
            // phase 0 and a start of 0.
            const int x = phase(FFramWidth - FImageBorder->Size().GetLeft(), tw);
            const int y = phase(FTitleHeight - FImageBorder->Size().GetTop(), th);
            TilePicture(&source, &target, x ? x - tw : 0, y ? y - th : 0);
        } else {
            TilePicture(&source, &target, 0, 0);
        }
        return;
    }
    // Stretch: scaled evenly until it covers the window, centred, the
    // overflow cut off.
    const float s =
        std::max(static_cast<float>(target.Width()) / static_cast<float>(source.Width()),
                 static_cast<float>(target.Height()) / static_cast<float>(source.Height()));
    // The resampler is replaced only when it is not already linear, so later rebuilds reuse the
    // one set here.
    if (!dynamic_cast<TLinearResampler*>(source.Resampler())) {
        auto resampler = std::make_unique<TLinearResampler>();
        resampler->SetPixelAccessMode(pamTransparentEdge);
        source.SetResampler(std::move(resampler));
    }
    TAffineTransformation transformation;
    transformation.SetSrcRect(
        TFloatRect{0, 0, static_cast<float>(source.Width()), static_cast<float>(source.Height())});
    transformation.Scale(s);
    const TFloatRect bounds = transformation.GetTransformedBounds();
    TBitmap32 scaled;
    scaled.SetSize(static_cast<int>(std::lround(bounds.Right - bounds.Left)),
                   static_cast<int>(std::lround(bounds.Bottom - bounds.Top)));
    scaled.Clear(0);
    // scaled was cleared to 0 first, so any pixel the transform does not write stays zero.
    TransformBitmap(scaled, source, transformation);
    target.Draw((target.Width() - scaled.Width()) / 2, (target.Height() - scaled.Height()) / 2,
                &scaled);
}

void TZuSkinForm::EnsurePictureCovers() {
    if (FCustomPicture.empty() || Designing()) return;
    // The window picture is rebuilt when it is smaller than the window in either direction.
    const bool small =
        FPictureBkGraphic.Width() < WindowWidth() || FPictureBkGraphic.Height() < WindowHeight();
    // Stretch and nine-cell fills depend on the exact window size, so they are rebuilt on every
    // call; blur refills without fading again, and tile relies on the spare.
    if (small || FFillStyle == mfsStretch || FFillStyle == mfs9Block)
        BuildPictureBackground(FFillStyle == mfsBlur);
}

void TZuSkinForm::BuildColorPicture() {
    // The colour style takes the title band colour and the client colour straight from the
    // settings.
    FNCBkColor = FTitlerColor;
    FClientBkColor = FColor;
    const TColor32 title = WinColorToColor32(FNCBkColor);
    const TColor32 client = WinColorToColor32(FClientBkColor);
    if (FActiveGradient) {
        MONITORINFO monitor{};
        monitor.cbSize = sizeof monitor;
        GetMonitorInfoW(MonitorFromWindow(FormHandle(), MONITOR_DEFAULTTONEAREST), &monitor);
        const int height = std::max(1, FGradientHeight);
        // As wide as the window's monitor plus spare, so any window width on that monitor is
        // covered; the height is at least 1, so the per-row division below never divides by zero.
        FColorBgBitmap.SetSize(monitor.rcMonitor.right - monitor.rcMonitor.left + kSpare, height);
        // Each row steps from the title colour towards the client colour; with height 168, row 84
        // gets weight 128, halfway.
        for (int y = 0; y < height; ++y)
            FColorBgBitmap.HorzLine(0, y, FColorBgBitmap.Width() - 1,
                                    Towards(title, client, y * 256 / height));
    }
    FColorBkGraphic.SetSize(WindowWidth() + kSpare, WindowHeight() + kSpare);
    FColorBkGraphic.Clear(client);
    // Drawn TitleHeight rows up: row 0 of this graphic stands for window row TitleHeight and
    // carries on the gradient the title band shows from FColorBgBitmap's row 0; PaintNonClient's
    // sourceTop of -TitleHeight depends on this.
    if (FActiveGradient) FColorBkGraphic.Draw(0, -FTitleHeight, &FColorBgBitmap);
}

// --- the window's shape ------------------------------------------------------

void TZuSkinForm::UpdateRegion() {
    HWND hwnd = FormHandle();
    // FRgnChanging keeps the calls below, which can send messages back to the window, from running
    // this again before it is done.
    if (!hwnd || FRgnChanging) return;
    FRgnChanging = true;
    FRgnChanged = false;
    const int w = WindowWidth(), h = WindowHeight();
    HRGN region = nullptr;
    // A maximized window stays rectangular whatever FRoundWindow says.
    if (!FRoundWindow || IsMaximized()) {
        region = CreateRectRgn(0, 0, w + 1, h + 1);
    } else {
        region = CreateRoundRectRgn(0, 0, w + 1, h + 1, 4, 4);
        // With a thin raised frame, the last 10 rows are added as a rectangle, so the bottom
        // corners are square.
        if (FFramWidth <= 1 && !FFlatFrame) {
            // Rounded at the top only.
            HRGN bottom = CreateRectRgn(0, h - 10, w + 1, h + 1);
            CombineRgn(region, region, bottom, RGN_OR);
            DeleteObject(bottom);
        }
    }
    // The region is not deleted afterwards, because the window took it over.
    SetWindowRgn(hwnd, region, TRUE); // the window owns the region now
    // The platform draws no caption or frame of its own.
    SetWindowLongW(hwnd, GWL_STYLE, GetWindowLongW(hwnd, GWL_STYLE) & ~(WS_BORDER | WS_DLGFRAME));
    // The class brush gets the skin's client colour, so whatever the platform erases shows the
    // skin's colour.
    const COLORREF back = FStyle == ssColor ? static_cast<COLORREF>(ColorToRGB(FClientBkColor))
                                            : Color32ToColorRef(FPictureBgColor);
    HBRUSH brush = CreateSolidBrush(back);
    const auto previous = reinterpret_cast<HBRUSH>(
        SetClassLongPtrW(hwnd, GCLP_HBRBACKGROUND, reinterpret_cast<LONG_PTR>(brush)));
    // The first brush replaced is the class's own and is kept in FOldClassBrush; every later one
    // is a brush made here before and is deleted, so one such brush exists at a time.
    if (FBgDefBrush) {
        DeleteObject(FBgDefBrush);
    } else {
        FOldClassBrush = previous;
    }
    FBgDefBrush = brush;
    // Without these redraw bits, a resize no longer invalidates the whole window.
    SetClassLongPtrW(hwnd, GCL_STYLE,
                     static_cast<LONG_PTR>(GetClassLongPtrW(hwnd, GCL_STYLE) &
                                           ~static_cast<ULONG_PTR>(CS_VREDRAW | CS_HREDRAW)));
    FRgnChanging = false;
}

// --- painting ------------------------------------------------------------------

void TZuSkinForm::DrawFrameLines(TBitmap32& T, int kind) {
    // No lines are drawn for a flat frame, a zero or negative frame width, or a maximized window.
    if (FFlatFrame || FFramWidth <= 0 || IsMaximized()) return;
    const TColor32 outer = FKeepFrameColor ? WinColorToColor32(FFrameColor) : kOuterLine;
    const TColor32 inner = kInnerLine;
    const int w = T.Width(), h = T.Height();
    switch (kind) {
    case fkTop:
        // A colour style with a kept title colour leaves the title band without lines.
        if (FStyle == ssColor && FKeepTitlerColor) return;
        T.LineAS(0, 0, w - 1, 0, outer);
        T.LineAS(0, 0, 0, h, outer);
        T.LineAS(w - 1, 0, w - 1, h, outer);
        if (FDoubleFrame) {
            T.LineAS(1, 1, w - 2, 1, inner);
            T.LineAS(1, 1, 1, h, inner);
            T.LineAS(w - 2, 1, w - 2, h, inner);
        }
        // A rounded window also gets the pixels at (1,1) and (w-2,1) in the outer colour, plus
        // those at (2,2) and (w-3,2) in the inner colour when the frame is wider and doubled.
        if (FRoundWindow) {
            T.SetPixelTS(1, 1, outer);
            T.SetPixelTS(w - 2, 1, outer);
            if (FFramWidth > 1 && FDoubleFrame) {
                T.SetPixelTS(2, 2, inner);
                T.SetPixelTS(w - 3, 2, inner);
            }
        }
        break;
    case fkLeft:
        T.LineAS(0, 0, 0, h - 1, outer);
        if (FDoubleFrame) T.LineAS(1, 0, 1, h - 1, inner);
        break;
    case fkRight:
        T.LineAS(w - 1, 0, w - 1, h - 1, outer);
        if (FDoubleFrame) T.LineAS(w - 2, 0, w - 2, h - 1, inner);
        break;
    case fkBottom:
        T.LineAS(0, h - 1, w - 1, h - 1, outer);
        // The bottom strip's side lines run up from row h-2 to row 2.
        T.LineAS(0, h - 2, 0, 2, outer);
        T.LineAS(w - 1, h - 2, w - 1, 2, outer);
        if (FDoubleFrame) T.LineAS(1, h - 2, w - 2, h - 2, inner);
        if (FRoundWindow) {
            T.SetPixelTS(1, h - 2, outer);
            T.SetPixelTS(w - 2, h - 2, outer);
        }
        break;
    default:
        break;
    }
}

void TZuSkinForm::PaintNonClient() {
    HWND hwnd = FormHandle();
    // Nothing is painted without a handle or border, or while the window is hidden.
    if (!hwnd || !HasBorder() || !IsWindowVisible(hwnd)) return;
    const bool picture = FStyle == ssPicture;
    TBitmap32& source = picture ? FPictureBkGraphic : FColorBkGraphic;
    // Nothing is painted until the picture for the current style has been built.
    if (source.Empty()) return;
    const int w = WindowWidth(), h = WindowHeight(), f = FFramWidth, t = FTitleHeight;
    // The colour style's picture starts below the title band.
    const int sourceTop = picture ? 0 : -t;
    // The bar's items are made before the first paint that needs them.
    if (FMainMenu.GetMainMenu() && !FMainMenu.Done()) FMainMenu.CreateNCItems();
    // A window DC has its origin at the window's top-left corner, so the title band at (0,0)
    // covers the caption area; SaveDC and RestoreDC undo any state change before the DC is
    // released.
    HDC dc = GetWindowDC(hwnd);
    const int saved = SaveDC(dc);
    TBitmap32& T = FWork;

    // Title band.
    T.SetSize(w, t);
    if (FKeepTitlerColor) {
        T.Clear(WinColorToColor32(FTitlerColor));
    } else if (picture) {
        T.Draw(0, 0, TRect{0, 0, w, t}, &source);
    } else {
        T.Clear(WinColorToColor32(FNCBkColor));
        if (FActiveGradient) T.Draw(0, 0, &FColorBgBitmap);
    }
    // The title band's controls are painted before the frame lines, so the lines stay on top.
    PaintNCControls(T);
    DrawFrameLines(T, fkTop);
    T.DrawTo(dc, 0, 0);

    // E.g. w 400, h 300, f 2, t 27: title 400x27 at (0,0), sides 2x298 at (0,27) and (398,27), and
    // the bottom 400x2 at (0,298) over the sides' lower ends.
    if (f > 0) {
        // Left and right frames, then the bottom one over their ends.
        T.SetSize(f, h - f);
        // Through sourceTop the side strips read from row t of the picture style's graphic and
        // from row 0 of the colour style's graphic.
        T.Draw(0, 0, TRect{0, t + sourceTop, f, t + sourceTop + h - f}, &source);
        DrawFrameLines(T, fkLeft);
        T.DrawTo(dc, 0, t);
        T.Draw(0, 0, TRect{w - f, t + sourceTop, w, t + sourceTop + h - f}, &source);
        DrawFrameLines(T, fkRight);
        T.DrawTo(dc, w - f, t);
        T.SetSize(w, f);
        T.Draw(0, 0, TRect{0, h - f + sourceTop, w, h + sourceTop}, &source);
        DrawFrameLines(T, fkBottom);
        T.DrawTo(dc, 0, h - f);
    }
    RestoreDC(dc, saved);
    ReleaseDC(hwnd, dc);
}

// Each control is looked up again by identity before it paints, so one removed while an earlier
// control was painting is skipped instead of used.
void TZuSkinForm::PaintNCControls(TBitmap32& T) {
    // A control's paint may grow it, which repaints and may re-enter.
    for (std::uint32_t identity : TZuSkinNCCtrlBase::Identities(FNCCtrlList))
        if (TZuSkinNCCtrlBase* control = TZuSkinNCCtrlBase::FindByIdentity(identity);
            control && control->GetVisible() && control->Form() == DestForm())
            control->Paint(T);
}

void TZuSkinForm::PaintClient(HDC dc) {
    TBitmap32* source = &FColorBkGraphic;
    int dx = 0, dy = 0;
    if (FStyle == ssPicture) {
        // The picture may need rebuilding for the current size before the client area is drawn
        // from it.
        EnsurePictureCovers();
        source = &FPictureBkGraphic;
        // The same pixels the skin controls copy from behind them.
        if (HasBorder()) {
            dx = FFramWidth;
            dy = FTitleHeight;
        }
    }
    if (source->Empty()) return;
    RECT clip{};
    // An empty clip box means there is nothing to repaint.
    if (GetClipBox(dc, &clip) == NULLREGION) return;
    // Only what the picture has: the rest of the window keeps what it shows.
    const TRect src{std::max<int>(clip.left + dx, 0), std::max<int>(clip.top + dy, 0),
                    std::min<int>(clip.right + dx, source->Width()),
                    std::min<int>(clip.bottom + dy, source->Height())};
    if (src.right <= src.left || src.bottom <= src.top) return;
    source->DrawTo(dc, TRect{src.left - dx, src.top - dy, src.right - dx, src.bottom - dy}, src);
}
