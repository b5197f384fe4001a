/*
 * Owns the pixel memory behind a bitmap through interchangeable backends. The base class runs the
 * resize protocol around the subclass's InitializeSurface and FinalizeSurface. The heap backend
 * allocates a TColor32 array. The GDI backend makes a DIB section selected into its own memory DC,
 * so text and canvas drawing land in the same pixels. ChangeSize finalises before it initialises,
 * and each subclass sets FBits on success and clears it on release.
 */
#include "GR32_Backends_zu.h"

#include "FrmGraphics.h"
#include "GR32_LowLevel_zu.h"
#include "Windows.h"

#include <new>

TCustomBackend::TCustomBackend() {
    FRefCounted = true;
}

TCustomBackend::TCustomBackend(TCustomBitmap32* Owner) : TCustomBackend() {
    FOwner = Owner;
}

TCustomBackend::~TCustomBackend() = default;

// The product is formed in 64 bits, so 100000 x 100000 = 10^10 is compared against the limit
// instead of wrapping in int.
std::size_t TCustomBackend::PixelCount(int NewWidth, int NewHeight) {
    const std::int64_t count = std::int64_t(NewWidth) * std::int64_t(NewHeight);
    if (count > kMaxBitmapPixels) throw EBitmapException(u"Bitmap size too large");
    return static_cast<std::size_t>(count);
}

void TCustomBackend::ChangeSize(int& Width, int& Height, int NewWidth, int NewHeight,
                                bool ClearBuffer) {
    if (OnChanging) OnChanging(this);
    FinalizeSurface();
    // The sizes are zeroed before the new surface is made, so if InitializeSurface throws, the
    // caller's width and height are left at 0 x 0 to match the empty backend.
    Width = 0;
    Height = 0;
    try {
        if (NewWidth > 0 && NewHeight > 0) InitializeSurface(NewWidth, NewHeight, ClearBuffer);
        Width = NewWidth;
        Height = NewHeight;
    } catch (...) {
        FinalizeSurface();
        Changed();
        throw;
    }
    Changed();
}

void TCustomBackend::Clear() {
    // ChangeSize writes the sizes through references; locals are used because the owner may be
    // null, and the owner's own fields are zeroed separately below.
    int w = 0, h = 0;
    ChangeSize(w, h, 0, 0, false);
    if (FOwner) {
        FOwner->FWidth = 0;
        FOwner->FHeight = 0;
    }
}

void TCustomBackend::Assign(const TPersistent* Source) {
    const auto* other = dynamic_cast<const TCustomBackend*>(Source);
    // Falls back to the base assignment when the source is not a backend or either side has no
    // owning bitmap, since the sizes are read from and written to the owners.
    if (!other || !FOwner || !other->FOwner) {
        TPersistent::Assign(Source);
        return;
    }
    const TCustomBitmap32& src = *other->FOwner;
    ChangeSize(FOwner->FWidth, FOwner->FHeight, src.Width(), src.Height(), false);
    if (!Empty() && !other->Empty())
        CopyPixels(other->FBits, FBits, static_cast<int>(PixelCount(src.Width(), src.Height())));
}

TMemoryBackend::~TMemoryBackend() = default;

void TMemoryBackend::InitializeSurface(int NewWidth, int NewHeight, bool ClearBuffer) {
    const std::size_t count = PixelCount(NewWidth, NewHeight);
    try {
        FMemory.reset(new TColor32[count]);
    } catch (const std::bad_alloc&) {
        throw EBitmapException(u"Can't allocate the bitmap memory");
    }
    FBits = FMemory.get();
    if (ClearBuffer) FillPixels(FBits, static_cast<int>(count), clBlack32);
}

void TMemoryBackend::FinalizeSurface() {
    FMemory.reset();
    FBits = nullptr;
}

TGDIBackend::TGDIBackend(TCustomBitmap32* Owner)
    : TCustomBackend(Owner), FFont(std::make_unique<TFont>()) {
    FFont->OnChange = [this](TGraphicsObject*) {
        FFontHandle = nullptr; // reselect on next use
        if (OnFontChange) OnFontChange(this);
    };
}

TGDIBackend::~TGDIBackend() {
    FinalizeSurface();
}

void TGDIBackend::InitializeSurface(int NewWidth, int NewHeight, bool) {
    const std::size_t count = PixelCount(NewWidth, NewHeight);
    BITMAPINFOHEADER& h = FBitmapInfo.bmiHeader;
    h.biSize = 40;
    h.biWidth = NewWidth;
    // A negative height makes the DIB top-down, so FBits[0] is the top-left pixel.
    h.biHeight = -NewHeight;
    h.biPlanes = 1;
    h.biBitCount = 32;
    h.biCompression = BI_RGB;
    h.biSizeImage = static_cast<DWORD>(count * 4);
    void* bits = nullptr;
    FBitmapHandle = CreateDIBSection(nullptr, &FBitmapInfo, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!FBitmapHandle || !bits) {
        FBitmapHandle = nullptr;
        throw EBitmapException(u"Can't allocate the DIB handle");
    }
    FHDC = CreateCompatibleDC(nullptr);
    if (!FHDC) {
        DeleteObject(FBitmapHandle);
        FBitmapHandle = nullptr;
        throw EBitmapException(u"Can't create compatible DC");
    }
    if (!SelectObject(FHDC, FBitmapHandle)) {
        DeleteDC(FHDC);
        DeleteObject(FBitmapHandle);
        FHDC = nullptr;
        FBitmapHandle = nullptr;
        throw EBitmapException(u"Can't select an object into DC");
    }
    FBits = static_cast<PColor32Array>(bits);
    // A freshly created DC carries its default font, so the cached handle is cleared to make the
    // next UpdateFont select the font again.
    FFontHandle = nullptr;
    if (FCanvas) FCanvas->SetHandle(FHDC);
}

void TGDIBackend::FinalizeSurface() {
    // The canvas is detached before the DC is deleted so it does not keep a dead handle.
    if (FCanvas) FCanvas->SetHandle(nullptr);
    if (FHDC) DeleteDC(FHDC);
    if (FBitmapHandle) DeleteObject(FBitmapHandle);
    FHDC = nullptr;
    FBitmapHandle = nullptr;
    FFontHandle = nullptr;
    FBits = nullptr;
}

void TGDIBackend::UpdateFont() {
    if (!FHDC) return;
    const HFONT font = FFont->Handle();
    // Comparing with the cached handle skips redundant SelectObject calls; the font's OnChange
    // handler clears the cache so a changed font is reselected.
    if (font != FFontHandle) {
        SelectObject(FHDC, font);
        FFontHandle = font;
    }
    SetTextColor(FHDC, ColorToRGB(FFont->GetColor()));
    SetBkMode(FHDC, TRANSPARENT);
}

TCanvas& TGDIBackend::Canvas() {
    // Created lazily; with no surface yet it gets a null handle, and a later InitializeSurface
    // hands it the new DC.
    if (!FCanvas) {
        FCanvas = std::make_unique<TCanvas>();
        FCanvas->SetHandle(FHDC);
        if (OnCanvasChange) OnCanvasChange(this);
    }
    return *FCanvas;
}
