// The bitmap keeps two invariants: FBits always points at the backend's
// Width x Height pixels (or is null when there are none), and the clip
// rectangle always lies inside the bounds. Every size change goes through the
// backend, whose change notification re-establishes both.
#include "GR32_zu.h"

#include "GR32_zuRects.h"

#include "FrmControl.h"
#include "GR32_Backends_zu.h"
#include "GR32_Blend_zu.h"
#include "GR32_LowLevel_zu.h"
#include "GR32_Resamplers_zu.h"
#include "Windows.h"

#include <algorithm>
#include <limits>
namespace {

using gr32::IntersectRects;
using gr32::IsEmptyRect;

// Multiplies in 64 bits and saturates to the 32-bit range. For example, 40000 * 65536 =
// 2,621,440,000, which becomes 2,147,483,647 instead of wrapping negative.
std::int32_t ScaleClamped(std::int32_t v, std::int64_t factor) {
    const std::int64_t s = std::int64_t(v) * factor;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        s, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// Scales each edge on its own; SetClipRect uses this with factor 65536 (16.16 fixed point) and
// with factor 256.
TRect ScaleRect(const TRect& r, std::int64_t factor) {
    return TRect{ScaleClamped(r.left, factor), ScaleClamped(r.top, factor),
                 ScaleClamped(r.right, factor), ScaleClamped(r.bottom, factor)};
}

} // namespace

// A negative value names a system colour by its low byte, looked up through GetSysColor. The bytes
// are then swapped from 0x00BBGGRR into 0xAARRGGBB with alpha forced to 255, so 0x000000FF becomes
// 0xFFFF0000.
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
    // Only a reference-counted object deletes itself at zero. The count is kept in a local, so
    // nothing reads the object after delete.
    const int count = --FRefCount;
    if (count == 0 && FRefCounted) delete this;
    return count;
}

void TNotifiablePersistent::BeginUpdate() {
    ++FUpdateCount;
}

// Ending an update sends no notification; Assign and SetBackend call Changed themselves after
// EndUpdate.
void TNotifiablePersistent::EndUpdate() {
    if (FUpdateCount <= 0) throw EAssertionFailed(u"EndUpdate without BeginUpdate");
    --FUpdateCount;
}

void TNotifiablePersistent::Changed() {
    // While an update is pending, the notification is dropped, not queued.
    if (FUpdateCount == 0 && OnChange) OnChange(this);
}

void TThreadPersistent::Lock() {
    // The count rises before Enter, so LockCount also includes threads still waiting; Unlock
    // mirrors this by leaving first.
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
    // Negative sizes become 0 before the comparison, so SetSize(-5, 0) on an empty map returns
    // false and notifies nothing.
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
    } else if (const auto* control = dynamic_cast<const TControl*>(Source)) {
        SetSize(control->GetWidth(), control->GetHeight());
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

// The change handler is attached before FBits is read, so every later resize by the backend
// refreshes FBits and the clip rectangle. The bitmap holds one reference on the backend.
void TCustomBitmap32::Init(TCustomBackend* Backend) {
    FResampler = std::make_unique<TNearestResampler>();
    FResampler->FBitmap = this;
    BindBlendProc();
    FBackend = Backend;
    FBackend->SetOwner(this);
    FBackend->AddRef();
    FBackend->OnChange = [this](TPersistent*) { BackendChangedHandler(); };
    FBits = FBackend->Bits();
    ResetClipRect();
}

TCustomBitmap32::~TCustomBitmap32() {
    // BeginUpdate keeps OnChange quiet, and the events are cleared, so shrinking to 0 x 0 during
    // destruction reaches no listener.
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
        // The handler is detached before the reference is dropped, so a backend that lives on can
        // no longer call into this object.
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
        // The new backend is owned and referenced before the old one is let go.
        Backend->AddRef();
        TCustomBackend* old = FBackend;
        if (old) {
            // The new backend takes the pixels at the current size.
            const int w = FWidth, h = FHeight;
            Backend->ChangeSize(FWidth, FHeight, w, h, false);
            if (!Backend->Empty() && !old->Empty() && w > 0 && h > 0)
                CopyPixels(old->Bits(), Backend->Bits(), static_cast<int>(std::int64_t(w) * h));
            // The old backend is detached and released only after its pixels have been copied.
            old->OnChange = nullptr;
            old->SetOwner(nullptr);
            old->Release();
        }
        FBackend = Backend;
        FBackend->OnChange = [this](TPersistent*) { BackendChangedHandler(); };
        // Reads the new backend's pixels and resets the clip rectangle to the full bounds.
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
        // Refreshes FBits and shrinks the clip rectangle to the now-empty bounds before the
        // exception leaves.
        BackendChangedHandler();
        throw;
    }
    // Changed reports the whole new bounds before OnResize runs.
    Changed();
    Resized();
    return true;
}

bool TCustomBitmap32::Empty() const {
    // A backend without memory counts as empty even when the recorded size is not zero.
    return FBackend->Empty() || FWidth == 0 || FHeight == 0;
}

void TCustomBitmap32::Clear(TColor32 FillColor) {
    if (Empty()) return;
    // In measuring mode nothing is written, but Changed still reports the area to the measuring
    // callback. With clipping in force, only the clip rectangle is filled.
    if (!FMeasuringMode) {
        if (FClipping)
            FillRect(FClipRect.left, FClipRect.top, FClipRect.right, FClipRect.bottom, FillColor);
        else
            FillPixels(FBits, FWidth * FHeight, FillColor);
    }
    Changed();
}

void TCustomBitmap32::Assign(const TPersistent* Source) {
    // The update bracket folds the notifications from SetSize into the single Changed at the end.
    BeginUpdate();
    try {
        if (!Source) {
            SetSize(0, 0);
        } else if (const auto* src = dynamic_cast<const TCustomBitmap32*>(Source)) {
            if (src != this) {
                SetSize(src->Width(), src->Height());
                // Pixels are copied only when the source has memory; the properties, including a
                // clone of the resampler, follow.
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
        // Alpha above 255 is taken as 255, so ResetAlpha(300) writes 0xFF into every alpha byte
        // and keeps the colour bytes.
        const TColor32 a = std::min<std::uint32_t>(Alpha, 255) << 24;
        TColor32* p = FBits;
        for (std::int64_t i = 0, n = std::int64_t(FWidth) * FHeight; i < n; ++i)
            p[i] = (p[i] & 0x00FFFFFF) | a;
    }
    Changed();
}

void TCustomBitmap32::SetClipRect(const TRect& Value) {
    // Intersecting with the bounds keeps the clip rectangle inside the bitmap. On a 100 x 50
    // bitmap, {-10, 0, 200, 50} becomes {0, 0, 100, 50} and FClipping is false, because only a
    // rectangle smaller than the bounds counts as clipping. No notification is sent.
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
    // BlendProc is rebound before Changed, so listeners already see the new operator.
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
    // A null resampler is ignored; the new one gets its back pointer before Changed runs.
    if (!Value) return;
    FResampler = std::move(Value);
    FResampler->FBitmap = this;
    Changed();
}

String TCustomBitmap32::ResamplerClassName() const {
    return FResampler ? FResampler->ClassName() : String();
}

void TCustomBitmap32::SetResamplerClassName(StringView Name) {
    // The current class name keeps the existing instance. An unknown name raises EClassNotFound
    // and leaves the resampler as it was.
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

// Folds v into [lo, hi); an empty range gives lo. Repeat corrects C++'s negative remainder: with
// lo 0, hi 4 and v -1, m is -1 and the result is 3. Mirror uses a period of 2n so the edge pixels
// repeat: v -1 gives 0, v 4 gives 3 and v 5 gives 2.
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
    // Blends with the combine mode's operator, with no bounds check, no clip and no notification.
    BlendProc(Value, FBits[PixelIndex(X, Y)]);
}

TColor32 TCustomBitmap32::GetPixelS(int X, int Y) const {
    return InClip(FClipRect, X, Y) ? GetPixel(X, Y) : FOuterColor;
}

void TCustomBitmap32::SetPixelS(int X, int Y, TColor32 Value) {
    // Measuring mode suppresses the write; these setters send no change notification.
    if (!FMeasuringMode && InClip(FClipRect, X, Y)) SetPixel(X, Y, Value);
}

void TCustomBitmap32::SetPixelTS(int X, int Y, TColor32 Value) {
    if (!FMeasuringMode && InClip(FClipRect, X, Y)) SetPixelT(X, Y, Value);
}

TColor32 TCustomBitmap32::GetPixelW(int X, int Y) const {
    // An empty clip rectangle gives OuterColor, so no pixel is read. Otherwise coordinates wrap
    // within the clip rectangle, not the bitmap bounds.
    if (IsEmptyRect(FClipRect)) return FOuterColor;
    return GetPixel(Wrap(X, FClipRect.left, FClipRect.right, FWrapMode),
                    Wrap(Y, FClipRect.top, FClipRect.bottom, FWrapMode));
}

// --- transfers -------------------------------------------------------------

void TCustomBitmap32::Draw(int DstX, int DstY, TCustomBitmap32* Src) {
    // A null Src is ignored; the DrawTo forms pass Dst on unchecked.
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

// --- change notification ---------------------------------------------------

void TCustomBitmap32::Changed() {
    Changed(BoundsRect(), AREAINFO_RECT);
}

void TCustomBitmap32::Changed(const TRect& Area, std::uint32_t Info) {
    // While measuring, the area event fires even inside an update; OnChange is skipped while
    // measuring and otherwise subject to the base's update count.
    if ((FUpdateCount == 0 || FMeasuringMode) && OnAreaChanged) OnAreaChanged(this, Area, Info);
    if (!FMeasuringMode) TNotifiablePersistent::Changed();
}

void TCustomBitmap32::BeginMeasuring(TAreaChangedEvent Callback) {
    // The current area handler is saved so that EndMeasuring can restore it; each BeginMeasuring
    // needs its matching EndMeasuring.
    FMeasuringMode = true;
    FOldOnAreaChanged = std::move(OnAreaChanged);
    OnAreaChanged = std::move(Callback);
}

void TCustomBitmap32::EndMeasuring() {
    FMeasuringMode = false;
    OnAreaChanged = std::move(FOldOnAreaChanged);
    FOldOnAreaChanged = nullptr;
}
