// Block and stretch transfers between bitmaps; the samplers and resamplers
// (nearest, bilinear, draft, kernel) with the kernels and the registries of
// both by class name; the resampler bindings (InterpolatePixels,
// BlockAverage); and the transformer that samples through a transformation.
// Pieces: GR32_Resamplers_zu.cpp (transfers), ...zuSampling.cpp (point
// sampling), ...zuBindings.cpp (the binding registry), ...zuKernels.cpp
// (kernels, draft and kernel resamplers, class registries).
#pragma once

#include "GR32_Bindings_zu.h"
#include "GR32_zu.h"

#include <memory>
#include <vector>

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
    // GetSampleFixed at (U + i * DU, V + i * DV) for i below Count, with the
    // steps added in wrapping 32-bit arithmetic: one row of an affine
    // transformation. Resamplers that can read a row faster override it.
    virtual void GetSampleFixedRow(TFixed U, TFixed V, TFixed DU, TFixed DV, int Count,
                                   TColor32* Out);

    TCustomBitmap32* Bitmap() const { return FBitmap; }
    TPixelAccessMode PixelAccessMode() const { return FPixelAccessMode; }
    void SetPixelAccessMode(TPixelAccessMode Value);
    void PrepareSampling() override;
    bool HasBounds() const override { return FPixelAccessMode != pamWrap; }
    TFloatRect GetSampleBounds() const override;
    // Notifies the bitmap as well.
    void Changed() override;

protected:
    // The start of every Resample: cuts DstClip to Dst and DstRect and says
    // whether anything is left to draw; raises "Invalid SrcRect" when SrcRect
    // is empty or not inside Src.
    static bool ClipResample(const TCustomBitmap32& Dst, const TRect& DstRect, TRect& DstClip,
                             const TCustomBitmap32& Src, const TRect& SrcRect);
    // A new T with this resampler's pixel access mode (the start of Clone).
    template <typename T> std::unique_ptr<T> CloneAs() const {
        auto r = std::make_unique<T>();
        r->FPixelAccessMode = FPixelAccessMode;
        return r;
    }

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
    void GetSampleFixedRow(TFixed U, TFixed V, TFixed DU, TFixed DV, int Count,
                           TColor32* Out) override;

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
    // The safe and unsafe reads step inline; the other modes per pixel.
    void GetSampleFixedRow(TFixed U, TFixed V, TFixed DU, TFixed DV, int Count,
                           TColor32* Out) override;

private:
    TColor32 (TLinearResampler::*FGetSampleFixed)(TFixed X, TFixed Y) const = nullptr;
    TColor32 Unsafe(TFixed X, TFixed Y) const;
    TColor32 Safe(TFixed X, TFixed Y) const;
    TColor32 Wrap(TFixed X, TFixed Y) const;
    TColor32 TransparentEdge(TFixed X, TFixed Y) const;
    TColor32 Pixel256(std::uint32_t X, std::uint32_t Y) const;
    TColor32 Pixel256S(int X, int Y) const;
};

// --- kernels --------------------------------------------------------------

// A filter function over the distance from the sampled position, zero at
// and beyond GetWidth (in source pixels).
class TCustomKernel : public TNotifiablePersistent {
public:
    String ClassName() const override { return u"TCustomKernel"; }
    virtual float Filter(float Value) const = 0;
    virtual float GetWidth() const = 0;
    virtual std::unique_ptr<TCustomKernel> Clone() const = 0;

protected:
    TCustomKernel() = default;
    // Clone copies the parameters, not the notification state.
    TCustomKernel(const TCustomKernel&) : TNotifiablePersistent() {}
};

// Declares a kernel class with its name, width and Clone.
#define GR32_KERNEL_CLASS(Name, Base)                                                              \
    class Name : public Base {                                                                     \
    public:                                                                                        \
        String ClassName() const override { return u"" #Name; }                                    \
        float Filter(float Value) const override;                                                  \
        float GetWidth() const override;                                                           \
        std::unique_ptr<TCustomKernel> Clone() const override {                                    \
            return std::make_unique<Name>(*this);                                                  \
        }                                                                                          \
    }

GR32_KERNEL_CLASS(TBoxKernel, TCustomKernel);      // 1 for |x| <= 0.5
GR32_KERNEL_CLASS(TLinearKernel, TCustomKernel);   // 1 - |x| for -1 <= x < 1
GR32_KERNEL_CLASS(TCosineKernel, TCustomKernel);   // (cos(pi x) + 1) / 2 for |x| <= 1
GR32_KERNEL_CLASS(TSplineKernel, TCustomKernel);   // the cubic B-spline, width 2
GR32_KERNEL_CLASS(TMitchellKernel, TCustomKernel); // Mitchell-Netravali, B = C = 1/3
GR32_KERNEL_CLASS(THermiteKernel, TCustomKernel);  // 2|x|^3 - 3|x|^2 + 1 for |x| < 1

// Keys' cubic convolution with the coefficient Coeff (default -0.5), width 2.
class TCubicKernel : public TCustomKernel {
public:
    String ClassName() const override { return u"TCubicKernel"; }
    float Filter(float Value) const override;
    float GetWidth() const override { return 2; }
    std::unique_ptr<TCustomKernel> Clone() const override {
        return std::make_unique<TCubicKernel>(*this);
    }
    float Coeff() const { return FCoeff; }
    void SetCoeff(float Value);

private:
    float FCoeff = -0.5f;
};

// sinc(x) times a window over |x| < Width (default 3).
class TWindowedSincKernel : public TCustomKernel {
public:
    String ClassName() const override { return u"TWindowedSincKernel"; }
    float Filter(float Value) const override;
    float GetWidth() const override { return FWidth; }
    void SetWidth(float Value);

protected:
    // The window at 0 <= Value < Width.
    virtual float Window(float Value) const = 0;
    float FWidth = 3;
};

#define GR32_WINDOW_CLASS(Name)                                                                    \
    class Name : public TWindowedSincKernel {                                                      \
    public:                                                                                        \
        String ClassName() const override { return u"" #Name; }                                    \
        std::unique_ptr<TCustomKernel> Clone() const override {                                    \
            return std::make_unique<Name>(*this);                                                  \
        }                                                                                          \
                                                                                                   \
    protected:                                                                                     \
        float Window(float Value) const override;                                                  \
    }

GR32_WINDOW_CLASS(TLanczosKernel);  // sinc(x / Width)
GR32_WINDOW_CLASS(TBlackmanKernel); // 0.42 + 0.5 cos(pi x / W) + 0.08 cos(2 pi x / W)
GR32_WINDOW_CLASS(THannKernel);     // 0.5 + 0.5 cos(pi x / W)
GR32_WINDOW_CLASS(THammingKernel);  // 0.54 + 0.46 cos(pi x / W)
GR32_WINDOW_CLASS(TAlbrechtKernel); // a four-term cosine-sum window (Nuttall's coefficients)

// A Gaussian window of deviation Sigma (default 1.5) over the sinc.
class TGaussianKernel : public TWindowedSincKernel {
public:
    String ClassName() const override { return u"TGaussianKernel"; }
    std::unique_ptr<TCustomKernel> Clone() const override {
        return std::make_unique<TGaussianKernel>(*this);
    }
    float Sigma() const { return FSigma; }
    void SetSigma(float Value);

protected:
    float Window(float Value) const override;

private:
    float FSigma = 1.5f;
};

// Coeff * sin(pi x) / sinh(pi Coeff x), 1 at 0, over |x| < Width (default 3).
class TSinshKernel : public TCustomKernel {
public:
    String ClassName() const override { return u"TSinshKernel"; }
    float Filter(float Value) const override;
    float GetWidth() const override { return FWidth; }
    std::unique_ptr<TCustomKernel> Clone() const override {
        return std::make_unique<TSinshKernel>(*this);
    }
    float Coeff() const { return FCoeff; }
    void SetCoeff(float Value);
    void SetWidth(float Value);

private:
    float FWidth = 3;
    float FCoeff = 0.5f;
};

#undef GR32_KERNEL_CLASS
#undef GR32_WINDOW_CLASS

// --- the resampler bindings -------------------------------------------------

// The resampler bindings, filled by the registry "GR32_Resamplers_zu
// bindings" (GR32_Resamplers_zuBindings.cpp) like the blending ones.
using TInterpolator = TColor32 (*)(std::uint32_t WX, std::uint32_t WY, const TColor32* Row0,
                                   const TColor32* Row1);
using TBlockAverage = TColor32 (*)(std::uint32_t Dlx, std::uint32_t Dly, const TColor32* RowSrc,
                                   std::uint32_t OffSrc);
enum TResamplerFunctionID : TFunctionID {
    FID_BLOCKAVERAGE = 0,
    FID_INTERPOLATOR = 1,
};
// Mixes a 2 x 2 block: WX and WY (0..255, larger values count as 255) are
// the weights of the left column and the top row. Portable: CombineColor of
// the two rows' CombineColor mixes; SSE2: the unbiased 16-bit form, which
// also interpolates alpha.
extern TInterpolator InterpolatePixels;
// The channel means of a Dlx x Dly block whose rows lie OffSrc bytes apart.
extern TBlockAverage BlockAverage;
TFunctionRegistry& ResamplersRegistry();

// Bilinear point sampling like its base; its scaled block transfer shrinks
// by averaging each destination pixel's block of source pixels
// (BlockAverage) and enlarges bilinearly.
class TDraftResampler : public TLinearResampler {
public:
    String ClassName() const override { return u"TDraftResampler"; }
    void Resample(TCustomBitmap32& Dst, const TRect& DstRect, TRect DstClip, TCustomBitmap32& Src,
                  const TRect& SrcRect, TDrawMode DrawMode,
                  const TPixelCombineEvent& Combine) override;
    std::unique_ptr<TCustomResampler> Clone() const override;
};

enum TKernelMode { kmDynamic, kmTableNearest, kmTableLinear };

// Convolution with a kernel (owned; TBoxKernel by default). Point samples
// weigh the source pixels within the kernel's width around the position;
// the scaled block transfer widens the kernel by the shrink factor when it
// shrinks. In the table modes the weights come from TableSize + 1 samples
// of the kernel per unit of distance, nearest or linearly interpolated.
// Pixels outside the clip rectangle count as OuterColor (pamWrap: folded).
class TKernelResampler : public TCustomResampler {
public:
    TKernelResampler();
    String ClassName() const override { return u"TKernelResampler"; }
    void Resample(TCustomBitmap32& Dst, const TRect& DstRect, TRect DstClip, TCustomBitmap32& Src,
                  const TRect& SrcRect, TDrawMode DrawMode,
                  const TPixelCombineEvent& Combine) override;
    std::unique_ptr<TCustomResampler> Clone() const override;
    void PrepareSampling() override;
    TColor32 GetSampleFloat(float X, float Y) override;
    TFloatRect GetSampleBounds() const override;

    TCustomKernel& Kernel() const { return *FKernel; }
    // Takes the kernel over; null is ignored.
    void SetKernel(std::unique_ptr<TCustomKernel> Value);
    String KernelClassName() const { return FKernel->ClassName(); }
    // A registered kernel class; an unknown name raises EClassNotFound.
    void SetKernelClassName(StringView Value);
    TKernelMode KernelMode() const { return FKernelMode; }
    void SetKernelMode(TKernelMode Value);
    int TableSize() const { return FTableSize; }
    // At least 2.
    void SetTableSize(int Value);
    TColor32 OuterColor() const { return FOuterColor; }
    void SetOuterColor(TColor32 Value);

private:
    float Weight(float Distance) const;
    TColor32 Pixel(int X, int Y) const;

    std::unique_ptr<TCustomKernel> FKernel;
    TKernelMode FKernelMode = kmDynamic;
    std::vector<float> FWeightTable; // |distance| in steps of 1 / FTableSize
    int FTableSize = 32;
    TColor32 FOuterColor = 0;
};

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

// The class registries by name. The resamplers "TNearestResampler",
// "TLinearResampler", "TDraftResampler" and "TKernelResampler" and the
// fourteen kernels are registered from the start; names compare exactly.
using TResamplerFactory = std::unique_ptr<TCustomResampler> (*)();
using TKernelFactory = std::unique_ptr<TCustomKernel> (*)();
// Adds a class, or replaces the factory of a name already registered.
void RegisterResampler(StringView ClassName, TResamplerFactory Factory);
void RegisterKernel(StringView ClassName, TKernelFactory Factory);
// The registered names in registration order.
std::vector<String> ResamplerList();
std::vector<String> KernelList();
// An object of a registered class name, or null for an unknown name.
std::unique_ptr<TCustomResampler> CreateResampler(StringView ClassName);
std::unique_ptr<TCustomKernel> CreateKernel(StringView ClassName);

// Unscaled transfer of SrcRect of Src to (DstX, DstY) of Dst.
void CopyBlock(TCustomBitmap32* Dst, int DstX, int DstY, TCustomBitmap32* Src, TRect SrcRect);
// Transfer of SrcRect of Src onto DstRect of Dst, scaling when sizes differ.
void StretchBlock(TCustomBitmap32* Dst, TRect DstRect, TCustomBitmap32* Src, TRect SrcRect);

// Copies row `count` pixels by the draw mode of `Src` (the transfer's inner
// step, shared by block and stretch transfers).
void TransferRow(TCustomBitmap32& Src, const TColor32* From, TColor32* To, int Count,
                 TDrawMode Mode, const TPixelCombineEvent& Combine);
