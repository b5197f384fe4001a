// Owners of a bitmap's pixel memory. A backend is reference counted; the
// bitmap holds one reference and releases it when it goes or is replaced.
#pragma once

#include "GR32_zu.h"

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
