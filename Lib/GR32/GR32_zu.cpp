// The bitmap keeps two invariants: FBits always points at the backend's
// Width x Height pixels (or is null when there are none), and the clip
// rectangle always lies inside the bounds. Every size change goes through the
// backend, whose change notification re-establishes both.
#include "GR32_zu.h"

#include "FrmGraphics.h"
#include "GR32_Backends_zu.h"
#include "GR32_Blend_zu.h"
#include "GR32_LowLevel_zu.h"
#include "GR32_Resamplers_zu.h"
#include "RtlFileStream.h"
#include "Windows.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

bool IsEmptyRect(const TRect& r) {
    return r.right <= r.left || r.bottom <= r.top;
}

TRect IntersectRects(const TRect& a, const TRect& b) {
    TRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
    if (IsEmptyRect(r)) r = TRect{};
    return r;
}

std::int32_t ScaleClamped(std::int32_t v, std::int64_t factor) {
    const std::int64_t s = std::int64_t(v) * factor;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        s, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

TRect ScaleRect(const TRect& r, std::int64_t factor) {
    return TRect{ScaleClamped(r.left, factor), ScaleClamped(r.top, factor),
                 ScaleClamped(r.right, factor), ScaleClamped(r.bottom, factor)};
}

void PutLE32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void PutLE16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
std::uint32_t GetLE32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}
std::uint16_t GetLE16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

// The pixels of the "Data" block and of BMP files are the in-memory bytes
// B, G, R, A; the conversion is a copy on little-endian machines.
static_assert(std::endian::native == std::endian::little, "pixel bytes are stored little-endian");

constexpr int kBmpHeaderSize = 54;

// Pixel data is only allocated once the stream is known to hold all of it, so
// a few header bytes can never demand gigabytes.
void RequireRemaining(TStream& stream, std::int64_t count) {
    if (stream.GetSize() - stream.GetPosition() < count) throw EReadError(u"Stream read error");
}

} // namespace

TColor32 WinColorToColor32(std::int32_t winColor) {
    std::uint32_t rgb = static_cast<std::uint32_t>(winColor);
    if (winColor < 0) rgb = GetSysColor(static_cast<int>(rgb & 0xFF));
    return 0xFF000000u | (rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16 & 0xFF);
}

// --- reference-counted, notifiable and lockable bases -----------------------

int TPlainInterfacedPersistent::AddRef() {
    return ++FRefCount;
}

int TPlainInterfacedPersistent::Release() {
    const int count = --FRefCount;
    if (count == 0 && FRefCounted) delete this;
    return count;
}

void TNotifiablePersistent::BeginUpdate() {
    ++FUpdateCount;
}

void TNotifiablePersistent::EndUpdate() {
    if (FUpdateCount <= 0) throw EAssertionFailed(u"EndUpdate without BeginUpdate");
    --FUpdateCount;
}

void TNotifiablePersistent::Changed() {
    if (FUpdateCount == 0 && OnChange) OnChange(this);
}

void TThreadPersistent::Lock() {
    ++FLockCount;
    FLock.Enter();
}

void TThreadPersistent::Unlock() {
    FLock.Leave();
    --FLockCount;
}

bool TCustomMap::SetSize(int NewWidth, int NewHeight) {
    NewWidth = std::max(NewWidth, 0);
    NewHeight = std::max(NewHeight, 0);
    if (NewWidth == FWidth && NewHeight == FHeight) return false;
    FWidth = NewWidth;
    FHeight = NewHeight;
    Changed();
    Resized();
    return true;
}

void TCustomMap::Resized() {
    if (OnResize) OnResize(this);
}

void TCustomMap::SetSizeFrom(const TPersistent* Source) {
    if (!Source) {
        SetSize(0, 0);
    } else if (const auto* map = dynamic_cast<const TCustomMap*>(Source)) {
        SetSize(map->Width(), map->Height());
    } else {
        throw Exception(u"Can't set size from '" + Source->ClassName() + u"'");
    }
}

// --- the bitmap ----------------------------------------------------------

TCustomBitmap32::TCustomBitmap32() {
    Init(new TMemoryBackend());
}

TCustomBitmap32::TCustomBitmap32(TCustomBackend* Backend) {
    Init(Backend ? Backend : new TMemoryBackend());
}

void TCustomBitmap32::Init(TCustomBackend* Backend) {
    FResampler = std::make_unique<TNearestResampler>();
    BindBlendProc();
    FBackend = Backend;
    FBackend->SetOwner(this);
    FBackend->AddRef();
    FBackend->OnChange = [this](TPersistent*) { BackendChangedHandler(); };
    FBits = FBackend->Bits();
    ResetClipRect();
}

TCustomBitmap32::~TCustomBitmap32() {
    BeginUpdate();
    Lock();
    OnAreaChanged = nullptr;
    OnChange = nullptr;
    OnResize = nullptr;
    try {
        SetSize(0, 0);
    } catch (...) {
        // Releasing memory does not fail; nothing to report from a destructor.
    }
    FResampler.reset();
    if (FBackend) {
        FBackend->OnChange = nullptr;
        FBackend->SetOwner(nullptr);
        FBackend->Release();
        FBackend = nullptr;
    }
    Unlock();
}

void TCustomBitmap32::BackendChangedHandler() {
    FBits = FBackend->Bits();
    ResetClipRect();
}

void TCustomBitmap32::SetBackend(TCustomBackend* Backend) {
    if (!Backend || Backend == FBackend) return;
    BeginUpdate();
    try {
        Backend->SetOwner(this);
        Backend->AddRef();
        TCustomBackend* old = FBackend;
        if (old) {
            // The new backend takes the pixels at the current size.
            const int w = FWidth, h = FHeight;
            Backend->ChangeSize(FWidth, FHeight, w, h, false);
            if (!Backend->Empty() && !old->Empty() && w > 0 && h > 0)
                CopyPixels(old->Bits(), Backend->Bits(), static_cast<int>(std::int64_t(w) * h));
            old->OnChange = nullptr;
            old->SetOwner(nullptr);
            old->Release();
        }
        FBackend = Backend;
        FBackend->OnChange = [this](TPersistent*) { BackendChangedHandler(); };
        BackendChangedHandler();
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
    Changed();
}

bool TCustomBitmap32::SetSize(int NewWidth, int NewHeight) {
    NewWidth = std::max(NewWidth, 0);
    NewHeight = std::max(NewHeight, 0);
    if (NewWidth == FWidth && NewHeight == FHeight) return false;
    try {
        FBackend->ChangeSize(FWidth, FHeight, NewWidth, NewHeight, true);
    } catch (...) {
        // Whatever failed, the bitmap is left empty rather than half-sized.
        FWidth = 0;
        FHeight = 0;
        BackendChangedHandler();
        throw;
    }
    Changed();
    Resized();
    return true;
}

bool TCustomBitmap32::Empty() const {
    return FBackend->Empty() || FWidth == 0 || FHeight == 0;
}

void TCustomBitmap32::Clear(TColor32 FillColor) {
    if (Empty()) return;
    if (!FMeasuringMode) {
        if (FClipping)
            FillRect(FClipRect.left, FClipRect.top, FClipRect.right, FClipRect.bottom, FillColor);
        else
            FillPixels(FBits, FWidth * FHeight, FillColor);
    }
    Changed();
}

void TCustomBitmap32::Assign(const TPersistent* Source) {
    BeginUpdate();
    try {
        if (!Source) {
            SetSize(0, 0);
        } else if (const auto* src = dynamic_cast<const TCustomBitmap32*>(Source)) {
            if (src != this) {
                SetSize(src->Width(), src->Height());
                if (!Empty() && src->FBits) CopyPixels(src->FBits, FBits, FWidth * FHeight);
                src->CopyPropertiesTo(*this);
            }
        } else {
            TPersistent::Assign(Source);
        }
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
    Changed();
}

void TCustomBitmap32::CopyPropertiesTo(TCustomBitmap32& Dst) const {
    Dst.SetDrawMode(FDrawMode);
    Dst.SetCombineMode(FCombineMode);
    Dst.SetWrapMode(FWrapMode);
    Dst.SetMasterAlpha(FMasterAlpha);
    Dst.SetOuterColor(FOuterColor);
    if (FResampler) Dst.SetResampler(FResampler->Clone());
}

void TCustomBitmap32::ResetAlpha(std::uint32_t Alpha) {
    if (!FMeasuringMode && FBits) {
        const TColor32 a = std::min<std::uint32_t>(Alpha, 255) << 24;
        TColor32* p = FBits;
        for (std::int64_t i = 0, n = std::int64_t(FWidth) * FHeight; i < n; ++i)
            p[i] = (p[i] & 0x00FFFFFF) | a;
    }
    Changed();
}

void TCustomBitmap32::SetClipRect(const TRect& Value) {
    FClipRect = IntersectRects(Value, BoundsRect());
    FFixedClipRect = ScaleRect(FClipRect, 65536);
    F256ClipRect = ScaleRect(FClipRect, 256);
    const TRect bounds = BoundsRect();
    FClipping = !(FClipRect.left == bounds.left && FClipRect.top == bounds.top &&
                  FClipRect.right == bounds.right && FClipRect.bottom == bounds.bottom);
}

void TCustomBitmap32::SetDrawMode(TDrawMode Value) {
    if (FDrawMode == Value) return;
    FDrawMode = Value;
    Changed();
}

void TCustomBitmap32::SetCombineMode(TCombineMode Value) {
    if (FCombineMode == Value) return;
    FCombineMode = Value;
    BindBlendProc();
    Changed();
}

void TCustomBitmap32::BindBlendProc() {
    BlendProc = FCombineMode == cmBlend ? BlendColorInto : MergeColorInto;
}

void TCustomBitmap32::SetWrapMode(TWrapMode Value) {
    if (FWrapMode == Value) return;
    FWrapMode = Value;
    Changed();
}

void TCustomBitmap32::SetMasterAlpha(std::uint32_t Value) {
    if (FMasterAlpha == Value) return;
    FMasterAlpha = Value;
    Changed();
}

void TCustomBitmap32::SetResampler(std::unique_ptr<TCustomResampler> Value) {
    if (!Value) return;
    FResampler = std::move(Value);
    Changed();
}

String TCustomBitmap32::ResamplerClassName() const {
    return FResampler ? FResampler->ClassName() : String();
}

void TCustomBitmap32::SetResamplerClassName(StringView Name) {
    if (Name == ResamplerClassName()) return;
    std::unique_ptr<TCustomResampler> resampler = CreateResampler(Name);
    if (!resampler) throw EClassNotFound(u"Class " + String(Name) + u" not found");
    SetResampler(std::move(resampler));
}

// --- pixels --------------------------------------------------------------

namespace {
bool InClip(const TRect& clip, int X, int Y) {
    return X >= clip.left && X < clip.right && Y >= clip.top && Y < clip.bottom;
}

int Wrap(int v, int lo, int hi, TWrapMode mode) {
    const int n = hi - lo;
    if (n <= 0) return lo;
    switch (mode) {
    case wmClamp:
        return std::clamp(v, lo, hi - 1);
    case wmRepeat: {
        int m = (v - lo) % n;
        return lo + (m < 0 ? m + n : m);
    }
    case wmMirror: {
        int m = (v - lo) % (2 * n);
        if (m < 0) m += 2 * n;
        return lo + (m < n ? m : 2 * n - 1 - m);
    }
    }
    return lo;
}
} // namespace

void TCustomBitmap32::SetPixelT(int X, int Y, TColor32 Value) {
    BlendProc(Value, FBits[PixelIndex(X, Y)]);
}

TColor32 TCustomBitmap32::GetPixelS(int X, int Y) const {
    return InClip(FClipRect, X, Y) ? GetPixel(X, Y) : FOuterColor;
}

void TCustomBitmap32::SetPixelS(int X, int Y, TColor32 Value) {
    if (!FMeasuringMode && InClip(FClipRect, X, Y)) SetPixel(X, Y, Value);
}

void TCustomBitmap32::SetPixelTS(int X, int Y, TColor32 Value) {
    if (!FMeasuringMode && InClip(FClipRect, X, Y)) SetPixelT(X, Y, Value);
}

TColor32 TCustomBitmap32::GetPixelW(int X, int Y) const {
    if (IsEmptyRect(FClipRect)) return FOuterColor;
    return GetPixel(Wrap(X, FClipRect.left, FClipRect.right, FWrapMode),
                    Wrap(Y, FClipRect.top, FClipRect.bottom, FWrapMode));
}

// --- transfers -------------------------------------------------------------

void TCustomBitmap32::Draw(int DstX, int DstY, TCustomBitmap32* Src) {
    if (Src) CopyBlock(this, DstX, DstY, Src, Src->BoundsRect());
}
void TCustomBitmap32::Draw(int DstX, int DstY, const TRect& SrcRect, TCustomBitmap32* Src) {
    if (Src) CopyBlock(this, DstX, DstY, Src, SrcRect);
}
void TCustomBitmap32::Draw(const TRect& DstRect, const TRect& SrcRect, TCustomBitmap32* Src) {
    if (Src) StretchBlock(this, DstRect, Src, SrcRect);
}
void TCustomBitmap32::DrawTo(TCustomBitmap32* Dst) {
    CopyBlock(Dst, 0, 0, this, BoundsRect());
}
void TCustomBitmap32::DrawTo(TCustomBitmap32* Dst, int DstX, int DstY) {
    CopyBlock(Dst, DstX, DstY, this, BoundsRect());
}
void TCustomBitmap32::DrawTo(TCustomBitmap32* Dst, int DstX, int DstY, const TRect& SrcRect) {
    CopyBlock(Dst, DstX, DstY, this, SrcRect);
}
void TCustomBitmap32::DrawTo(TCustomBitmap32* Dst, const TRect& DstRect) {
    StretchBlock(Dst, DstRect, this, BoundsRect());
}
void TCustomBitmap32::DrawTo(TCustomBitmap32* Dst, const TRect& DstRect, const TRect& SrcRect) {
    StretchBlock(Dst, DstRect, this, SrcRect);
}

// --- fills, frames and lines ---------------------------------------------

void TCustomBitmap32::FillRect(int X1, int Y1, int X2, int Y2, TColor32 Value) {
    if (!FMeasuringMode)
        for (int y = Y1; y < Y2; ++y)
            FillPixels(GetPixelPtr(X1, y), X2 - X1, Value);
    Changed(TRect{X1, Y1, X2, Y2});
}

void TCustomBitmap32::FillRectS(int X1, int Y1, int X2, int Y2, TColor32 Value) {
    FillRectS(TRect{X1, Y1, X2, Y2}, Value);
}

void TCustomBitmap32::FillRectS(const TRect& ARect, TColor32 Value) {
    const TRect r = IntersectRects(ARect, FClipRect);
    if (!IsEmptyRect(r)) FillRect(r.left, r.top, r.right, r.bottom, Value);
}

void TCustomBitmap32::FillRectT(int X1, int Y1, int X2, int Y2, TColor32 Value) {
    const std::uint32_t a = AlphaOf(Value);
    if (a == 255) {
        FillRect(X1, Y1, X2, Y2, Value);
        return;
    }
    if (a == 0) return;
    if (!FMeasuringMode) {
        for (int y = Y1; y < Y2; ++y) {
            TColor32* p = GetPixelPtr(X1, y);
            if (FCombineMode == cmBlend)
                for (int x = X1; x < X2; ++x, ++p)
                    CombineColorInto(Value, *p, a);
            else
                for (int x = X1; x < X2; ++x, ++p)
                    MergeColorInto(Value, *p);
        }
        FinishBlending();
    }
    Changed(TRect{X1, Y1, X2, Y2});
}

void TCustomBitmap32::FillRectTS(int X1, int Y1, int X2, int Y2, TColor32 Value) {
    FillRectTS(TRect{X1, Y1, X2, Y2}, Value);
}

void TCustomBitmap32::FillRectTS(const TRect& ARect, TColor32 Value) {
    const TRect r = IntersectRects(ARect, FClipRect);
    if (!IsEmptyRect(r)) FillRectT(r.left, r.top, r.right, r.bottom, Value);
}

void TCustomBitmap32::FrameRectS(int X1, int Y1, int X2, int Y2, TColor32 Value) {
    const TRect r{X1, Y1, X2, Y2};
    if (IsEmptyRect(r) || IsEmptyRect(IntersectRects(r, FClipRect))) return;
    BeginUpdate();
    HorzLineS(X1, Y1, X2 - 1, Value);
    if (std::int64_t(Y2) - Y1 > 1) HorzLineS(X1, Y2 - 1, X2 - 1, Value);
    if (std::int64_t(Y2) - Y1 > 2) {
        VertLineS(X1, Y1 + 1, Y2 - 2, Value);
        if (std::int64_t(X2) - X1 > 1) VertLineS(X2 - 1, Y1 + 1, Y2 - 2, Value);
    }
    EndUpdate();
    Changed(r);
}

void TCustomBitmap32::FrameRectS(const TRect& ARect, TColor32 Value) {
    FrameRectS(ARect.left, ARect.top, ARect.right, ARect.bottom, Value);
}

// Orders and cuts [X1, X2] (inclusive) to [Lo, Hi); X1 > X2 afterwards when
// nothing is left.
void TCustomBitmap32::ClipLine(int& X1, int& X2, int Lo, int Hi) const {
    if (X1 > X2) std::swap(X1, X2);
    X1 = std::max(X1, Lo);
    X2 = std::min(X2, Hi - 1);
}

void TCustomBitmap32::HorzLine(int X1, int Y, int X2, TColor32 Value) {
    if (!FMeasuringMode) FillPixels(GetPixelPtr(X1, Y), X2 - X1 + 1, Value);
    Changed(TRect{X1, Y, X2 + 1, Y + 1});
}

void TCustomBitmap32::HorzLineS(int X1, int Y, int X2, TColor32 Value) {
    if (Y < FClipRect.top || Y >= FClipRect.bottom) return;
    ClipLine(X1, X2, FClipRect.left, FClipRect.right);
    if (X1 <= X2) HorzLine(X1, Y, X2, Value);
}

void TCustomBitmap32::HorzLineT(int X1, int Y, int X2, TColor32 Value) {
    if (X1 > X2) return;
    if (!FMeasuringMode) {
        TColor32* p = GetPixelPtr(X1, Y);
        for (int x = X1; x <= X2; ++x, ++p)
            BlendProc(Value, *p);
        FinishBlending();
    }
    Changed(TRect{X1, Y, X2 + 1, Y + 1});
}

void TCustomBitmap32::HorzLineTS(int X1, int Y, int X2, TColor32 Value) {
    if (Y < FClipRect.top || Y >= FClipRect.bottom) return;
    ClipLine(X1, X2, FClipRect.left, FClipRect.right);
    if (X1 <= X2) HorzLineT(X1, Y, X2, Value);
}

void TCustomBitmap32::VertLine(int X, int Y1, int Y2, TColor32 Value) {
    if (!FMeasuringMode)
        for (int y = Y1; y <= Y2; ++y)
            SetPixel(X, y, Value);
    Changed(TRect{X, Y1, X + 1, Y2 + 1});
}

void TCustomBitmap32::VertLineS(int X, int Y1, int Y2, TColor32 Value) {
    if (X < FClipRect.left || X >= FClipRect.right) return;
    ClipLine(Y1, Y2, FClipRect.top, FClipRect.bottom);
    if (Y1 <= Y2) VertLine(X, Y1, Y2, Value);
}

void TCustomBitmap32::VertLineT(int X, int Y1, int Y2, TColor32 Value) {
    if (Y1 > Y2) return;
    if (!FMeasuringMode) {
        for (int y = Y1; y <= Y2; ++y)
            BlendProc(Value, FBits[PixelIndex(X, y)]);
        FinishBlending();
    }
    Changed(TRect{X, Y1, X + 1, Y2 + 1});
}

void TCustomBitmap32::VertLineTS(int X, int Y1, int Y2, TColor32 Value) {
    if (X < FClipRect.left || X >= FClipRect.right) return;
    ClipLine(Y1, Y2, FClipRect.top, FClipRect.bottom);
    if (Y1 <= Y2) VertLineT(X, Y1, Y2, Value);
}

namespace {
// The steps k in [0, count) at which a + k * step (step +1 or -1) lies in
// [lo, hi): lines skip the part outside the clip arithmetically instead of
// walking it, so far-away end points cost nothing.
struct StepRange {
    std::int64_t First, Last; // Last exclusive; empty when First >= Last
};
StepRange StepsInside(std::int64_t a, int step, std::int64_t lo, std::int64_t hi,
                      std::int64_t count) {
    if (step > 0) return {std::max<std::int64_t>(0, lo - a), std::min(count, hi - a)};
    return {std::max<std::int64_t>(0, a - hi + 1), std::min(count, a - lo + 1)};
}
} // namespace

void TCustomBitmap32::LineTS(int X1, int Y1, int X2, int Y2, TColor32 Value, bool L) {
    if (!FMeasuringMode) {
        const std::int64_t n = std::abs(std::int64_t(X2) - X1) + (L ? 1 : 0);
        const int sx = X2 > X1 ? 1 : -1, sy = Y2 > Y1 ? 1 : -1;
        const StepRange rx = StepsInside(X1, sx, FClipRect.left, FClipRect.right, n);
        const StepRange ry = StepsInside(Y1, sy, FClipRect.top, FClipRect.bottom, n);
        for (std::int64_t k = std::max(rx.First, ry.First), last = std::min(rx.Last, ry.Last);
             k < last; ++k)
            SetPixelT(static_cast<int>(X1 + k * sx), static_cast<int>(Y1 + k * sy), Value);
        FinishBlending();
    }
    Changed(TRect{X1, Y1, X2, Y2}, AREAINFO_LINE + 2);
}

const std::uint8_t* GammaTable() {
    static const auto table = [] {
        std::array<std::uint8_t, 256> g{};
        for (int i = 0; i < 256; ++i)
            g[i] = static_cast<std::uint8_t>(std::nearbyint(255.0 * std::pow(i / 255.0, 1.6)));
        return g;
    }();
    return table.data();
}

// Wu's line: along the major axis each step paints the pixel on the line and
// its neighbour towards the minor direction, weighted by the upper 8 bits of
// a 16-bit error accumulator through the gamma table.
void TCustomBitmap32::LineAS(int X1, int Y1, int X2, int Y2, TColor32 Value, bool L) {
    const TRect area{X1, Y1, X2, Y2};
    if (IsEmptyRect(FClipRect)) return;
    const std::int64_t dx = std::int64_t(X2) - X1, dy = std::int64_t(Y2) - Y1;
    if (std::abs(dx) == std::abs(dy)) {
        LineTS(X1, Y1, X2, Y2, Value, L);
        return;
    }
    if (!FMeasuringMode) {
        BeginUpdate();
        if (dx == 0) {
            if (dy > 0)
                VertLineTS(X1, Y1, Y2 - 1, Value);
            else
                VertLineTS(X1, Y2 + 1, Y1, Value);
            if (L) SetPixelTS(X2, Y2, Value);
        } else if (dy == 0) {
            if (dx > 0)
                HorzLineTS(X1, Y1, X2 - 1, Value);
            else
                HorzLineTS(X2 + 1, Y1, X1, Value);
            if (L) SetPixelTS(X2, Y2, Value);
        } else {
            const bool steep = std::abs(dy) > std::abs(dx);
            const std::int64_t major = steep ? std::abs(dy) : std::abs(dx);
            const std::int64_t minor = steep ? std::abs(dx) : std::abs(dy);
            const int majorStep = (steep ? dy : dx) > 0 ? 1 : -1;
            const int minorStep = (steep ? dx : dy) > 0 ? 1 : -1;
            const std::int64_t step = (minor << 16) / major;
            const std::int64_t a0 = steep ? Y1 : X1, b0 = steep ? X1 : Y1;
            const StepRange range =
                steep ? StepsInside(a0, majorStep, FClipRect.top, FClipRect.bottom, major + L)
                      : StepsInside(a0, majorStep, FClipRect.left, FClipRect.right, major + L);
            const std::uint8_t* gamma = GammaTable();
            const auto blend =
                FCombineMode == cmBlend ? BlendColorScaledInto : MergeColorScaledInto;
            auto plot = [&](std::int64_t a, std::int64_t b, std::uint32_t w) {
                const std::int64_t x = steep ? b : a, y = steep ? a : b;
                if (w != 0 && x >= FClipRect.left && x < FClipRect.right && y >= FClipRect.top &&
                    y < FClipRect.bottom)
                    blend(Value, FBits[PixelIndex(static_cast<int>(x), static_cast<int>(y))], w);
            };
            // The 16-bit error accumulator after k steps is the low half of
            // k * step; each carry out of it has moved the minor coordinate.
            for (std::int64_t k = range.First; k < range.Last; ++k) {
                const std::int64_t acc = k * step;
                const std::int64_t b = b0 + minorStep * (acc >> 16);
                const std::uint32_t e = static_cast<std::uint32_t>(acc >> 8) & 0xFF;
                const std::int64_t a = a0 + majorStep * k;
                plot(a, b, gamma[255 - e]);
                plot(a, b + minorStep, gamma[e]);
            }
            FinishBlending();
        }
        EndUpdate();
    }
    Changed(area, AREAINFO_LINE + 2);
}

bool TryFixed(double Value, TFixed& Out) {
    // Out of range includes NaN: every comparison with it is false.
    if (!(Value >= -32768.0 && Value < 32768.0)) return false;
    Out = static_cast<TFixed>(std::nearbyint(Value * 65536.0));
    return true;
}

bool FinitePoints(const TArrayOfFloatPoint& Points) {
    TFixed unused = 0;
    return std::all_of(Points.begin(), Points.end(), [&](const TFloatPoint& p) {
        return TryFixed(p.X, unused) && TryFixed(p.Y, unused);
    });
}

void TCustomBitmap32::PolylineFS(const TArrayOfFloatPoint& Points, TColor32 Value, bool Closed) {
    if (Points.size() < 2 || !FinitePoints(Points)) return;
    auto px = [](float v) { return static_cast<int>(std::nearbyint(v)); };
    BeginUpdate();
    const std::size_t segments = Closed ? Points.size() : Points.size() - 1;
    for (std::size_t i = 0; i < segments; ++i) {
        const TFloatPoint& a = Points[i];
        const TFloatPoint& b = Points[(i + 1) % Points.size()];
        LineAS(px(a.X), px(a.Y), px(b.X), px(b.Y), Value, !Closed && i + 1 == segments);
    }
    EndUpdate();
    Changed();
}

// --- change notification ---------------------------------------------------

void TCustomBitmap32::Changed() {
    Changed(BoundsRect(), AREAINFO_RECT);
}

void TCustomBitmap32::Changed(const TRect& Area, std::uint32_t Info) {
    if ((FUpdateCount == 0 || FMeasuringMode) && OnAreaChanged) OnAreaChanged(this, Area, Info);
    if (!FMeasuringMode) TNotifiablePersistent::Changed();
}

void TCustomBitmap32::BeginMeasuring(TAreaChangedEvent Callback) {
    FMeasuringMode = true;
    FOldOnAreaChanged = std::move(OnAreaChanged);
    OnAreaChanged = std::move(Callback);
}

void TCustomBitmap32::EndMeasuring() {
    FMeasuringMode = false;
    OnAreaChanged = std::move(FOldOnAreaChanged);
    FOldOnAreaChanged = nullptr;
}

// --- the "Data" block --------------------------------------------------------

TBytes TCustomBitmap32::SaveDataBlock() const {
    const std::size_t pixels = FBits ? std::size_t(FWidth) * std::size_t(FHeight) : 0;
    TBytes out(8 + pixels * 4);
    PutLE32(out.data(), static_cast<std::uint32_t>(FWidth));
    PutLE32(out.data() + 4, static_cast<std::uint32_t>(FHeight));
    if (pixels) std::memcpy(out.data() + 8, FBits, pixels * 4);
    return out;
}

namespace {
// The size a "Data" block of these dimensions must have, or -1 when the
// dimensions are negative or too large for a bitmap.
std::int64_t DataBlockLength(std::int32_t width, std::int32_t height) {
    if (width < 0 || height < 0) return -1;
    const std::int64_t pixels = std::int64_t(width) * std::int64_t(height);
    if (pixels > kMaxBitmapPixels) return -1;
    return 8 + 4 * pixels;
}
} // namespace

void TCustomBitmap32::LoadDataBlock(const std::uint8_t* Data, std::int64_t Length) {
    if (Length < 8) throw EBitmapException(u"Invalid bitmap data");
    const auto width = static_cast<std::int32_t>(GetLE32(Data));
    const auto height = static_cast<std::int32_t>(GetLE32(Data + 4));
    if (DataBlockLength(width, height) != Length) throw EBitmapException(u"Invalid bitmap data");
    SetSize(width, height);
    if (FBits && Length > 8) std::memcpy(FBits, Data + 8, static_cast<std::size_t>(Length - 8));
    Changed();
}

void TCustomBitmap32::WriteData(TStream& Stream) const {
    const TBytes block = SaveDataBlock();
    Stream.WriteBuffer(block.data(), static_cast<std::int64_t>(block.size()));
}

void TCustomBitmap32::ReadData(TStream& Stream, std::int64_t Length) {
    if (Length < 8) throw EBitmapException(u"Invalid bitmap data");
    std::uint8_t head[8];
    Stream.ReadBuffer(head, 8);
    const auto width = static_cast<std::int32_t>(GetLE32(head));
    const auto height = static_cast<std::int32_t>(GetLE32(head + 4));
    if (DataBlockLength(width, height) != Length) throw EBitmapException(u"Invalid bitmap data");
    RequireRemaining(Stream, Length - 8);
    SetSize(width, height);
    try {
        if (FBits && Length > 8) Stream.ReadBuffer(FBits, Length - 8);
    } catch (...) {
        Delete(); // no half-read picture survives
        throw;
    }
    Changed();
}

// --- BMP files ---------------------------------------------------------------

void TCustomBitmap32::SaveToStream(TStream& Stream, bool SaveTopDown) const {
    const std::uint32_t pixelBytes = static_cast<std::uint32_t>(std::int64_t(FWidth) * FHeight * 4);
    std::uint8_t h[kBmpHeaderSize] = {};
    h[0] = 'B';
    h[1] = 'M';
    PutLE32(h + 2, pixelBytes + kBmpHeaderSize);
    PutLE32(h + 10, kBmpHeaderSize);
    PutLE32(h + 14, 40);
    PutLE32(h + 18, static_cast<std::uint32_t>(FWidth));
    PutLE32(h + 22, static_cast<std::uint32_t>(SaveTopDown ? FHeight : -FHeight));
    PutLE16(h + 26, 1);
    PutLE16(h + 28, 32);
    PutLE32(h + 34, pixelBytes);
    Stream.WriteBuffer(h, kBmpHeaderSize);
    if (!FBits) return;
    const std::int64_t rowBytes = std::int64_t(FWidth) * 4;
    if (SaveTopDown) {
        // A positive height means the rows are stored bottom row first.
        for (int y = FHeight - 1; y >= 0; --y)
            Stream.WriteBuffer(GetScanLine(y), rowBytes);
    } else {
        Stream.WriteBuffer(FBits, rowBytes * FHeight);
    }
}

void TCustomBitmap32::LoadFromStream(TStream& Stream) {
    std::uint8_t h[kBmpHeaderSize];
    Stream.ReadBuffer(h, kBmpHeaderSize);
    const bool plain32 = h[0] == 'B' && h[1] == 'M' && GetLE32(h + 10) == kBmpHeaderSize &&
                         GetLE32(h + 14) == 40 && GetLE16(h + 26) == 1 && GetLE16(h + 28) == 32 &&
                         GetLE32(h + 30) == 0;
    if (!plain32) throw EBitmapException(u"Unsupported bitmap format");
    const auto width = static_cast<std::int32_t>(GetLE32(h + 18));
    const auto height = static_cast<std::int32_t>(GetLE32(h + 22));
    const std::int64_t rows = height < 0 ? -std::int64_t(height) : height;
    if (width < 0 || rows > std::numeric_limits<std::int32_t>::max() ||
        std::int64_t(width) * rows > kMaxBitmapPixels)
        throw EBitmapException(u"Invalid bitmap dimensions");
    RequireRemaining(Stream, std::int64_t(width) * rows * 4);
    BeginUpdate();
    try {
        SetSize(width, static_cast<int>(rows));
        if (FBits) {
            const std::int64_t rowBytes = std::int64_t(width) * 4;
            if (height > 0)
                for (int y = FHeight - 1; y >= 0; --y)
                    Stream.ReadBuffer(GetScanLine(y), rowBytes);
            else
                Stream.ReadBuffer(FBits, rowBytes * FHeight);
        }
    } catch (...) {
        try {
            Delete();
        } catch (...) {
        }
        EndUpdate();
        throw;
    }
    EndUpdate();
    Changed();
}

void TCustomBitmap32::SaveToFile(StringView FileName, bool SaveTopDown) const {
    TFileStream stream(FileName, fmCreate);
    SaveToStream(stream, SaveTopDown);
}

void TCustomBitmap32::LoadFromFile(StringView FileName) {
    TFileStream stream(FileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(stream);
}

// --- TBitmap32 ------------------------------------------------------------

TBitmap32::TBitmap32() : TCustomBitmap32(new TGDIBackend()) {}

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
    if (dst && Font() && dst->Font()) dst->Font()->Assign(Font());
}

SIZE TBitmap32::TextExtent(StringView Text) const {
    SIZE size{};
    TGDIBackend* b = GDIBackend();
    if (!b) return size;
    if (b->Handle()) {
        b->UpdateFont();
        GetTextExtentPoint32W(b->Handle(), Text.data(), static_cast<int>(Text.size()), &size);
        return size;
    }
    // Measuring needs a device context even before the bitmap has one; a
    // small scratch picture lends its own, so no platform handle outlives
    // the call.
    TBitmap32 scratch;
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
    const SIZE extent = TextExtent(Text);
    if (!FMeasuringMode) {
        b->UpdateFont();
        const RECT clip = FClipRect;
        ExtTextOutW(b->Handle(), X, Y, FClipping ? ETO_CLIPPED : 0, FClipping ? &clip : nullptr,
                    Text.data(), static_cast<UINT>(Text.size()), nullptr);
    }
    Changed(TRect{X, Y, X + extent.cx + 1, Y + extent.cy + 1});
}

void TBitmap32::Textout(int X, int Y, const TRect& ClipRect, StringView Text) {
    TGDIBackend* b = GDIBackend();
    if (!b || !b->Handle()) return;
    const SIZE extent = TextExtent(Text);
    if (!FMeasuringMode) {
        b->UpdateFont();
        const RECT clip = ClipRect;
        ExtTextOutW(b->Handle(), X, Y, ETO_CLIPPED, &clip, Text.data(),
                    static_cast<UINT>(Text.size()), nullptr);
    }
    Changed(TRect{X, Y, X + extent.cx + 1, Y + extent.cy + 1});
}

void TBitmap32::Textout(TRect DstRect, UINT Flags, StringView Text) {
    TGDIBackend* b = GDIBackend();
    if (!b || !b->Handle()) return;
    if (!FMeasuringMode) {
        b->UpdateFont();
        DrawTextW(b->Handle(), Text.data(), static_cast<int>(Text.size()), &DstRect, Flags);
    }
    Changed(DstRect);
}

void TBitmap32::RenderText(TRect DstRect, UINT Flags, TColor32 Color, int AALevel,
                           StringView Text) {
    TFont* font = Font();
    if (Empty() || !font) return;
    font->SetQuality(static_cast<std::uint8_t>(AALevel));
    TBitmap32 mask;
    mask.SetSize(DstRect.right - DstRect.left, DstRect.bottom - DstRect.top);
    if (!mask.Empty()) {
        mask.Font()->Assign(font);
        mask.Font()->SetColor(clWhite);
        mask.Textout(mask.BoundsRect(), Flags, Text);
        const TColor32 rgb = Color & 0x00FFFFFF;
        TColor32* p = mask.Bits();
        for (std::int64_t i = 0, n = std::int64_t(mask.Width()) * mask.Height(); i < n; ++i)
            if (p[i] != 0) p[i] = BlueOf(p[i]) << 24 | rgb;
        mask.SetDrawMode(dmBlend);
        mask.SetMasterAlpha(AlphaOf(Color));
        mask.SetCombineMode(FCombineMode);
        mask.DrawTo(this, DstRect.left, DstRect.top);
    }
    font->SetQuality(0);
}

void TBitmap32::DrawTo(HDC hDst, int DstX, int DstY) const {
    if (Empty() || !hDst) return;
    const BITMAPINFO* info = BitmapInfo();
    BITMAPINFO local{};
    if (!info) { // another backend: describe the memory ourselves
        local.bmiHeader.biWidth = FWidth;
        local.bmiHeader.biHeight = -FHeight;
        local.bmiHeader.biPlanes = 1;
        local.bmiHeader.biBitCount = 32;
        info = &local;
    }
    StretchDIBits(hDst, DstX, DstY, FWidth, FHeight, 0, 0, FWidth, FHeight, FBits, info,
                  DIB_RGB_COLORS, SRCCOPY);
}

void TBitmap32::DrawTo(HDC hDst, const TRect& DstRect, const TRect& SrcRect) const {
    if (!Handle() || !hDst) return;
    StretchBlt(hDst, DstRect.left, DstRect.top, DstRect.right - DstRect.left,
               DstRect.bottom - DstRect.top, Handle(), SrcRect.left, SrcRect.top,
               SrcRect.right - SrcRect.left, SrcRect.bottom - SrcRect.top, SRCCOPY);
}

void TBitmap32::Draw(const TRect& DstRect, const TRect& SrcRect, HDC hSrc) {
    if (!Handle() || !hSrc) return;
    if (!FMeasuringMode)
        StretchBlt(Handle(), DstRect.left, DstRect.top, DstRect.right - DstRect.left,
                   DstRect.bottom - DstRect.top, hSrc, SrcRect.left, SrcRect.top,
                   SrcRect.right - SrcRect.left, SrcRect.bottom - SrcRect.top, SRCCOPY);
    Changed(DstRect);
}
