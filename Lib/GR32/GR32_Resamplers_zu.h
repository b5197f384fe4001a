// Block and stretch transfers between bitmaps, and the nearest-neighbour
// resampler that does the scaled ones.
#pragma once

#include "GR32_zu.h"

// A source of colours at integer, 16.16 fixed and float positions. Each
// concrete sampler overrides at least one of the three reads; the base forms
// convert and call each other.
class TCustomSampler : public TNotifiablePersistent {
public:
    String ClassName() const override { return u"TCustomSampler"; }
    virtual TColor32 GetSampleInt(int X, int Y);
    virtual TColor32 GetSampleFixed(TFixed X, TFixed Y);
    virtual TColor32 GetSampleFloat(float X, float Y);
    // Count samples GetSampleInt(X + i, Y); samplers that can step along a
    // row override it.
    virtual void GetSampleRow(int X, int Y, int Count, TColor32* Out);
    virtual void PrepareSampling() {}
    virtual void FinalizeSampling() {}
    virtual bool HasBounds() const { return false; }
    virtual TFloatRect GetSampleBounds() const;
};

enum TPixelAccessMode { pamUnsafe, pamSafe, pamWrap, pamTransparentEdge };

// Reads the bitmap that owns it. The read functions are chosen by
// PrepareSampling from the pixel access mode, so every sampling run starts
// with it. pamUnsafe leaves staying inside the bitmap to the caller.
class TCustomResampler : public TCustomSampler {
public:
    String ClassName() const override { return u"TCustomResampler"; }
    // Scaled transfer of SrcRect of Src onto DstRect of Dst, only inside
    // DstClip. SrcRect must lie inside Src ("Invalid SrcRect").
    virtual void Resample(TCustomBitmap32& Dst, const TRect& DstRect, TRect DstClip,
                          TCustomBitmap32& Src, const TRect& SrcRect, TDrawMode DrawMode,
                          const TPixelCombineEvent& Combine) = 0;
    virtual std::unique_ptr<TCustomResampler> Clone() const = 0;

    TCustomBitmap32* Bitmap() const { return FBitmap; }
    TPixelAccessMode PixelAccessMode() const { return FPixelAccessMode; }
    void SetPixelAccessMode(TPixelAccessMode Value);
    void PrepareSampling() override;
    bool HasBounds() const override { return FPixelAccessMode != pamWrap; }
    TFloatRect GetSampleBounds() const override;
    // Notifies the bitmap as well.
    void Changed() override;

protected:
    TCustomBitmap32* FBitmap = nullptr; // the owner
    TRect FClipRect{};
    TPixelAccessMode FPixelAccessMode = pamSafe;

private:
    friend class TCustomBitmap32; // sets FBitmap when it takes the resampler
};

class TNearestResampler : public TCustomResampler {
public:
    String ClassName() const override { return u"TNearestResampler"; }
    void Resample(TCustomBitmap32& Dst, const TRect& DstRect, TRect DstClip, TCustomBitmap32& Src,
                  const TRect& SrcRect, TDrawMode DrawMode,
                  const TPixelCombineEvent& Combine) override;
    std::unique_ptr<TCustomResampler> Clone() const override;
    void PrepareSampling() override;
    TColor32 GetSampleInt(int X, int Y) override;
    TColor32 GetSampleFixed(TFixed X, TFixed Y) override;
    TColor32 GetSampleFloat(float X, float Y) override;
    // GetSampleFixed at (U + i * DU, V + i * DV) for i below Count, with the
    // steps added in wrapping 32-bit arithmetic.
    void GetSampleFixedRow(TFixed U, TFixed V, TFixed DU, TFixed DV, int Count, TColor32* Out);

private:
    TColor32 TransparentEdge(int X, int Y) const;
    TColor32 (TNearestResampler::*FGetSampleInt)(int X, int Y) const = nullptr;
    TColor32 Unsafe(int X, int Y) const;
    TColor32 Safe(int X, int Y) const;
    TColor32 Wrap(int X, int Y) const;
};

// Bilinear reads at 1/256-pixel positions with gamma-shaped weights. Its
// scaled block transfer is plain bilinear resampling.
class TLinearResampler : public TCustomResampler {
public:
    String ClassName() const override { return u"TLinearResampler"; }
    void Resample(TCustomBitmap32& Dst, const TRect& DstRect, TRect DstClip, TCustomBitmap32& Src,
                  const TRect& SrcRect, TDrawMode DrawMode,
                  const TPixelCombineEvent& Combine) override;
    std::unique_ptr<TCustomResampler> Clone() const override;
    void PrepareSampling() override;
    TColor32 GetSampleFixed(TFixed X, TFixed Y) override;
    TColor32 GetSampleFloat(float X, float Y) override;

private:
    TColor32 (TLinearResampler::*FGetSampleFixed)(TFixed X, TFixed Y) const = nullptr;
    TColor32 Unsafe(TFixed X, TFixed Y) const;
    TColor32 Safe(TFixed X, TFixed Y) const;
    TColor32 Wrap(TFixed X, TFixed Y) const;
    TColor32 TransparentEdge(TFixed X, TFixed Y) const;
    TColor32 Pixel256(std::uint32_t X, std::uint32_t Y) const;
    TColor32 Pixel256S(int X, int Y) const;
};

// Mixes a 2 x 2 block: WX and WY (0..255) are the weights of the left
// column and the top row.
TColor32 InterpolatePixels(std::uint32_t WX, std::uint32_t WY, const TColor32* Row0,
                           const TColor32* Row1);

RTL_EXCEPTION(ENestedException, Exception);

// Wraps another sampler (not owned).
class TNestedSampler : public TCustomSampler {
public:
    explicit TNestedSampler(TCustomSampler* ASampler = nullptr) : FSampler(ASampler) {}
    String ClassName() const override { return u"TNestedSampler"; }
    TCustomSampler* Sampler() const { return FSampler; }
    void SetSampler(TCustomSampler* Value) { FSampler = Value; }
    void PrepareSampling() override;
    void FinalizeSampling() override;
    bool HasBounds() const override;
    TFloatRect GetSampleBounds() const override;

protected:
    TCustomSampler& Wrapped() const;
    TCustomSampler* FSampler;
};

class TTransformation;

// Samples the wrapped sampler through the reverse mapping of a
// transformation (not owned), at pixel centres.
class TTransformer : public TNestedSampler {
public:
    TTransformer(TCustomSampler* ASampler, TTransformation* ATransformation)
        : TNestedSampler(ASampler), FTransformation(ATransformation) {}
    String ClassName() const override { return u"TTransformer"; }
    TColor32 GetSampleInt(int X, int Y) override;
    TColor32 GetSampleFixed(TFixed X, TFixed Y) override;
    TColor32 GetSampleFloat(float X, float Y) override;
    void GetSampleRow(int X, int Y, int Count, TColor32* Out) override;
    void PrepareSampling() override;
    bool HasBounds() const override;
    TFloatRect GetSampleBounds() const override;

private:
    TTransformation* FTransformation;
};

// A resampler of a registered class name, or null for an unknown name.
std::unique_ptr<TCustomResampler> CreateResampler(StringView ClassName);

// Unscaled transfer of SrcRect of Src to (DstX, DstY) of Dst.
void CopyBlock(TCustomBitmap32* Dst, int DstX, int DstY, TCustomBitmap32* Src, TRect SrcRect);
// Transfer of SrcRect of Src onto DstRect of Dst, scaling when sizes differ.
void StretchBlock(TCustomBitmap32* Dst, TRect DstRect, TCustomBitmap32* Src, TRect SrcRect);

// Copies row `count` pixels by the draw mode of `Src` (the transfer's inner
// step, shared by block and stretch transfers).
void TransferRow(TCustomBitmap32& Src, const TColor32* From, TColor32* To, int Count,
                 TDrawMode Mode, const TPixelCombineEvent& Combine);
