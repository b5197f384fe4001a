// Owners of a bitmap's pixel memory. A backend is reference counted; the
// bitmap holds one reference and releases it when it goes or is replaced.
#pragma once

#include "GR32_zu.h"
#include "WinGdiConst.h"

#include <memory>

class TCustomBackend : public TThreadPersistent {
public:
    TCustomBackend();
    explicit TCustomBackend(TCustomBitmap32* Owner);
    ~TCustomBackend() override;
    String ClassName() const override { return u"TCustomBackend"; }

    // Fires OnChanging, finalises the old surface, sets the owner's size to
    // 0 x 0, makes a new surface when both sizes are positive and stores
    // them, then calls Changed (also when making the surface raised, in which
    // case the backend stays empty and the exception passes on).
    virtual void ChangeSize(int& Width, int& Height, int NewWidth, int NewHeight, bool ClearBuffer);
    virtual void Clear();
    virtual bool Empty() const { return FBits == nullptr; }
    void Assign(const TPersistent* Source) override;

    PColor32Array Bits() const { return FBits; }
    TCustomBitmap32* Owner() const { return FOwner; }
    void SetOwner(TCustomBitmap32* Owner) { FOwner = Owner; }
    TNotifyEvent OnChanging;

protected:
    virtual void InitializeSurface(int NewWidth, int NewHeight, bool ClearBuffer) = 0;
    virtual void FinalizeSurface() = 0;
    // Size checks shared by every backend: more than kMaxBitmapPixels raises.
    static std::size_t PixelCount(int NewWidth, int NewHeight);

    PColor32Array FBits = nullptr;
    TCustomBitmap32* FOwner = nullptr;
};

// Heap memory; a new surface is opaque black when ClearBuffer is set.
class TMemoryBackend : public TCustomBackend {
public:
    using TCustomBackend::TCustomBackend;
    ~TMemoryBackend() override;
    String ClassName() const override { return u"TMemoryBackend"; }
    bool Empty() const override { return false; }

protected:
    void InitializeSurface(int NewWidth, int NewHeight, bool ClearBuffer) override;
    void FinalizeSurface() override;

private:
    std::unique_ptr<TColor32[]> FMemory;
};

class TFont;
class TCanvas;

// A DIB section selected into its own memory device context, so that the
// platform's text and blits draw straight into the bitmap's pixels. A new
// surface is zero-filled (transparent black) by the platform.
class TGDIBackend : public TCustomBackend {
public:
    explicit TGDIBackend(TCustomBitmap32* Owner = nullptr);
    ~TGDIBackend() override;
    String ClassName() const override { return u"TGDIBackend"; }
    bool Empty() const override { return FBitmapHandle == nullptr; }

    HDC Handle() const { return FHDC; }
    HBITMAP BitmapHandle() const { return FBitmapHandle; }
    const BITMAPINFO& BitmapInfo() const { return FBitmapInfo; }
    TFont& Font() { return *FFont; }
    // Selects the font into the context (when it changed or was remade) and
    // sets the text colour and transparent background for text output.
    void UpdateFont();
    TCanvas& Canvas();

    TNotifyEvent OnFontChange;
    TNotifyEvent OnCanvasChange;

protected:
    void InitializeSurface(int NewWidth, int NewHeight, bool ClearBuffer) override;
    void FinalizeSurface() override;

private:
    BITMAPINFO FBitmapInfo{};
    HBITMAP FBitmapHandle = nullptr;
    HDC FHDC = nullptr;
    std::unique_ptr<TFont> FFont;
    std::unique_ptr<TCanvas> FCanvas;
    HFONT FFontHandle = nullptr;
};
