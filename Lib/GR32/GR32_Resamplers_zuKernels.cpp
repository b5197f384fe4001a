// The kernel classes, the draft and kernel resamplers, and the registries
// of resampler and kernel classes by name. No picture of the system reaches
// them (every skin picture names TNearestResampler); they exist so that a
// stored ResamplerClassName of any registered class loads.
#include "GR32_Resamplers_zu.h"

#include "GR32_zuRects.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Single-precision pi, used by Sinc, the cosine kernel and every window.
constexpr float kPi = 3.14159265358979f;

// Widths and heights are taken in 64 bits, so right minus left cannot overflow int even for
// extreme rectangles.
std::int64_t W(const TRect& r) {
    return std::int64_t(r.right) - r.left;
}
std::int64_t H(const TRect& r) {
    return std::int64_t(r.bottom) - r.top;
}

// Normalised sinc, sin(pi x) / (pi x); zero is caught first because the quotient would be 0/0
// there, while its limit is 1.
float Sinc(float Value) {
    if (Value == 0) return 1;
    const float x = Value * kPi;
    return std::sin(x) / x;
}

// Kernel widths and table sizes stay where a footprint is a few thousand
// pixels at most.
float ClampWidth(float Value) {
    // NaN and infinities fall back to 3; finite widths are held to 0.01..64, so footprints and
    // weight tables stay bounded.
    return std::isfinite(Value) ? std::clamp(Value, 0.01f, 64.0f) : 3.0f;
}

// Weighted colour sums, normalised by the total weight and clamped to a
// byte per channel (kernels with negative lobes overshoot).
struct ColorSum {
    // Total collects the raw weights so Result can divide by them; the channel sums are weight
    // times 0..255.
    float A = 0, R = 0, G = 0, B = 0, Total = 0;
    void Add(TColor32 c, float w) {
        A += w * float(AlphaOf(c));
        R += w * float(RedOf(c));
        G += w * float(GreenOf(c));
        B += w * float(BlueOf(c));
        Total += w;
    }
    TColor32 Result(TColor32 Empty) const {
        // Written as a negated comparison so that a NaN total also returns Empty instead of
        // dividing by it.
        if (!(std::fabs(Total) > 1e-6f)) return Empty;
        auto channel = [&](float v) -> TColor32 {
            // nearbyint follows the current rounding mode, which by default sends ties to even.
            const float c = std::nearbyint(v / Total);
            if (!(c > 0)) return 0; // also NaN
            return c >= 255 ? 255 : TColor32(c);
        };
        return channel(A) << 24 | channel(R) << 16 | channel(G) << 8 | channel(B);
    }
};

} // namespace

// --- kernels -----------------------------------------------------------------

float TBoxKernel::Filter(float Value) const {
    // Both ends of [-0.5, 0.5] count, so a distance of exactly 0.5 weighs 1.
    return Value >= -0.5f && Value <= 0.5f ? 1.0f : 0.0f;
}
float TBoxKernel::GetWidth() const {
    return 1;
}

float TLinearKernel::Filter(float Value) const {
    // A triangle with its peak of 1 at 0, reaching 0 at plus and minus 1.
    if (Value >= -1 && Value < 0) return 1 + Value;
    if (Value >= 0 && Value < 1) return 1 - Value;
    return 0;
}
float TLinearKernel::GetWidth() const {
    return 1;
}

float TCosineKernel::Filter(float Value) const {
    // A raised cosine: 1 at 0 and 0 at plus and minus 1, with nothing beyond them.
    if (Value < -1 || Value > 1) return 0;
    return (std::cos(Value * kPi) + 1) * 0.5f;
}
float TCosineKernel::GetWidth() const {
    return 1;
}

float TSplineKernel::Filter(float Value) const {
    const float x = std::fabs(Value);
    // The inner piece gives 2/3 at 0, and at x = 1 it meets the outer piece, both giving 1/6.
    if (x < 1) return 0.5f * x * x * x - x * x + 2.0f / 3.0f;
    if (x < 2) {
        const float t = 2 - x;
        return t * t * t / 6.0f;
    }
    return 0;
}
float TSplineKernel::GetWidth() const {
    return 2;
}

float TMitchellKernel::Filter(float Value) const {
    const float x = std::fabs(Value), xx = x * x, xxx = xx * x;
    // At 0 this gives (16/3)/6 = 8/9; the outer piece runs down to 0 at x = 2.
    if (x < 1) return (7 * xxx - 12 * xx + 16.0f / 3.0f) / 6;
    if (x < 2) return (-7.0f / 3.0f * xxx + 12 * xx - 20 * x + 32.0f / 3.0f) / 6;
    return 0;
}
float TMitchellKernel::GetWidth() const {
    return 2;
}

float THermiteKernel::Filter(float Value) const {
    const float x = std::fabs(Value);
    // 2x^3 - 3x^2 + 1 goes from 1 at 0 to 0 at 1 with a flat slope at both ends.
    return x < 1 ? (2 * x - 3) * x * x + 1 : 0;
}
float THermiteKernel::GetWidth() const {
    return 1;
}

float TCubicKernel::Filter(float Value) const {
    const float x = std::fabs(Value), xx = x * x, xxx = xx * x;
    // For any FCoeff both pieces are 0 at x = 1: (a+2) - (a+3) + 1 = 0 and a(1 - 5 + 8 - 4) = 0.
    if (x < 1) return (FCoeff + 2) * xxx - (FCoeff + 3) * xx + 1;
    if (x < 2) return FCoeff * (xxx - 5 * xx + 8 * x - 4);
    return 0;
}
void TCubicKernel::SetCoeff(float Value) {
    // An unchanged value returns before Changed, so no change notice is raised.
    if (FCoeff == Value) return;
    FCoeff = Value;
    Changed();
}

float TWindowedSincKernel::Filter(float Value) const {
    const float x = std::fabs(Value);
    // The product of the window and sinc, cut to 0 from FWidth onwards.
    return x < FWidth ? Window(x) * Sinc(x) : 0;
}
void TWindowedSincKernel::SetWidth(float Value) {
    // The width is clamped before the comparison, so a value that clamps to the current width
    // raises no change notice.
    Value = ClampWidth(Value);
    if (FWidth == Value) return;
    FWidth = Value;
    Changed();
}

float TLanczosKernel::Window(float Value) const {
    // Sinc stretched to FWidth: 1 at 0 and sin(pi)/pi, zero in exact arithmetic, at x = FWidth.
    return Sinc(Value / FWidth);
}
float TBlackmanKernel::Window(float Value) const {
    const float t = kPi * Value / FWidth;
    // At 0 the terms sum to 0.42 + 0.5 + 0.08 = 1; at x = FWidth they give 0.42 - 0.5 + 0.08 = 0.
    return 0.42f + 0.5f * std::cos(t) + 0.08f * std::cos(2 * t);
}
float THannKernel::Window(float Value) const {
    // 1 at 0, falling to 0 at x = FWidth.
    return 0.5f + 0.5f * std::cos(kPi * Value / FWidth);
}
float THammingKernel::Window(float Value) const {
    // 1 at 0, falling to 0.54 - 0.46 = 0.08 at x = FWidth, not to 0.
    return 0.54f + 0.46f * std::cos(kPi * Value / FWidth);
}
float TAlbrechtKernel::Window(float Value) const {
    const float t = kPi * Value / FWidth;
    // The four coefficients sum to 1, so the window is 1 at 0.
    return 0.355768f + 0.487396f * std::cos(t) + 0.144232f * std::cos(2 * t) +
           0.012604f * std::cos(3 * t);
}

float TGaussianKernel::Window(float Value) const {
    // A Gaussian of standard deviation FSigma, 1 at 0; FSigma is never zero, because SetSigma
    // refuses it.
    return std::exp(-Value * Value / (2 * FSigma * FSigma));
}
void TGaussianKernel::SetSigma(float Value) {
    // Zero, negative, NaN and infinite sigmas are ignored, leaving the old value.
    if (!(Value > 0) || !std::isfinite(Value) || FSigma == Value) return;
    FSigma = Value;
    Changed();
}

float TSinshKernel::Filter(float Value) const {
    const float x = std::fabs(Value);
    if (x >= FWidth) return 0;
    // At 0 the quotient would be 0/0; its limit is c pi x / (pi c x) = 1.
    if (x == 0) return 1;
    return FCoeff * std::sin(kPi * x) / std::sinh(kPi * FCoeff * x);
}
void TSinshKernel::SetCoeff(float Value) {
    // Zero, negative, NaN and infinite coefficients are ignored, which keeps sinh's argument
    // nonzero for x > 0.
    if (!(Value > 0) || !std::isfinite(Value) || FCoeff == Value) return;
    FCoeff = Value;
    Changed();
}
void TSinshKernel::SetWidth(float Value) {
    Value = ClampWidth(Value);
    if (FWidth == Value) return;
    FWidth = Value;
    Changed();
}

// --- TDraftResampler -----------------------------------------------------------

std::unique_ptr<TCustomResampler> TDraftResampler::Clone() const {
    return CloneAs<TDraftResampler>();
}

// Shrinking: destination pixel k of an axis covers source pixels
// [lo + k * n / m, lo + (k + 1) * n / m) (at least one), averaged.
void TDraftResampler::Resample(TCustomBitmap32& Dst, const TRect& DstRect, TRect DstClip,
                               TCustomBitmap32& Src, const TRect& SrcRect, TDrawMode DrawMode,
                               const TPixelCombineEvent& Combine) {
    // Only when neither axis shrinks is the bilinear path used; one shrinking axis is enough to
    // average blocks.
    if (W(DstRect) >= W(SrcRect) && H(DstRect) >= H(SrcRect)) {
        TLinearResampler::Resample(Dst, DstRect, DstClip, Src, SrcRect, DrawMode, Combine);
        return;
    }
    // Nothing is drawn when ClipResample returns false; from here on DstClip is whatever it left.
    if (!ClipResample(Dst, DstRect, DstClip, Src, SrcRect)) return;
    // Example with n = 10 source pixels and m = 4 destination pixels: k = 0..3 give first/count
    // 0/2, 2/3, 5/2 and 7/3. On a growing axis, n = 2 and m = 4, each k gets one pixel. The min
    // calls keep first and its count inside the source span.
    auto block = [](std::int64_t k, std::int64_t m, int lo, std::int64_t n, int& first,
                    int& count) {
        const std::int64_t a = lo + k * n / m;
        const std::int64_t b = std::max(a + 1, lo + (k + 1) * n / m);
        first = int(std::min<std::int64_t>(a, lo + n - 1));
        count = int(std::min<std::int64_t>(b, lo + n) - first);
    };
    const int width = int(W(DstClip));
    // Each column takes two slots, the first source column and the column count, worked out once
    // for all rows.
    std::vector<int> cols(std::size_t(width) * 2);
    for (int i = 0; i < width; ++i)
        block(std::int64_t(DstClip.left) + i - DstRect.left, W(DstRect), SrcRect.left, W(SrcRect),
              cols[2 * i], cols[2 * i + 1]);
    std::vector<TColor32> buffer(std::size_t(width), 0);
    // BlockAverage steps rows in bytes, so the stride is one source row of 4-byte pixels.
    const std::uint32_t stride = std::uint32_t(Src.Width()) * 4;
    for (int y = DstClip.top; y < DstClip.bottom; ++y) {
        int row, rows;
        block(std::int64_t(y) - DstRect.top, H(DstRect), SrcRect.top, H(SrcRect), row, rows);
        for (int i = 0; i < width; ++i)
            buffer[i] = BlockAverage(std::uint32_t(cols[2 * i + 1]), std::uint32_t(rows),
                                     Src.GetPixelPtr(cols[2 * i], row), stride);
        // TransferRow puts the averaged row into the destination with the draw mode and the
        // combine event.
        TransferRow(Src, buffer.data(), Dst.GetPixelPtr(DstClip.left, y), width, DrawMode, Combine);
    }
}

// --- TKernelResampler ----------------------------------------------------------

TKernelResampler::TKernelResampler() : FKernel(std::make_unique<TBoxKernel>()) {}

std::unique_ptr<TCustomResampler> TKernelResampler::Clone() const {
    auto r = CloneAs<TKernelResampler>();
    // FKernel is a unique_ptr, so the copy gets its own cloned kernel rather than sharing one.
    r->FKernel = FKernel->Clone();
    r->FKernelMode = FKernelMode;
    r->FTableSize = FTableSize;
    r->FOuterColor = FOuterColor;
    return r;
}

void TKernelResampler::SetKernel(std::unique_ptr<TCustomKernel> Value) {
    // A null kernel is ignored, so FKernel is never null after construction.
    if (!Value) return;
    FKernel = std::move(Value);
    Changed();
}

void TKernelResampler::SetKernelClassName(StringView Value) {
    if (Value == KernelClassName()) return;
    std::unique_ptr<TCustomKernel> kernel = CreateKernel(Value);
    // An unknown name throws before the current kernel is touched.
    if (!kernel) throw EClassNotFound(u"Class " + String(Value) + u" not found");
    SetKernel(std::move(kernel));
}

void TKernelResampler::SetKernelMode(TKernelMode Value) {
    if (FKernelMode == Value) return;
    FKernelMode = Value;
    Changed();
}

void TKernelResampler::SetTableSize(int Value) {
    // Table sizes are held to 2..4096 entries per unit of distance.
    Value = std::clamp(Value, 2, 4096);
    if (FTableSize == Value) return;
    FTableSize = Value;
    Changed();
}

void TKernelResampler::SetOuterColor(TColor32 Value) {
    if (FOuterColor == Value) return;
    FOuterColor = Value;
    Changed();
}

void TKernelResampler::PrepareSampling() {
    TCustomResampler::PrepareSampling();
    FWeightTable.clear();
    if (FKernelMode == kmDynamic) return;
    // One entry per 1/FTableSize of distance, plus 2: width 2 at 32 entries gives ceil(64) + 2 =
    // 66 entries, covering distances 0 to 65/32.
    const std::size_t n = std::size_t(std::ceil(ClampWidth(FKernel->GetWidth()) * FTableSize)) + 2;
    FWeightTable.resize(n);
    for (std::size_t k = 0; k < n; ++k)
        FWeightTable[k] = FKernel->Filter(float(k) / float(FTableSize));
}

float TKernelResampler::Weight(float Distance) const {
    // Dynamic mode, or a table not yet built by PrepareSampling, calls the kernel directly.
    if (FKernelMode == kmDynamic || FWeightTable.empty()) return FKernel->Filter(Distance);
    const float t = std::fabs(Distance) * float(FTableSize);
    const float last = float(FWeightTable.size() - 1);
    // Past the last entry the weight is 0; this also keeps k + 1 within the table when
    // interpolating.
    if (!(t < last)) return 0;
    // Example: distance 0.5 at 32 entries gives t = 16, entry 16.
    if (FKernelMode == kmTableNearest) return FWeightTable[std::size_t(std::nearbyint(t))];
    const std::size_t k = std::size_t(t);
    const float f = t - float(k);
    return FWeightTable[k] + (FWeightTable[k + 1] - FWeightTable[k]) * f;
}

TColor32 TKernelResampler::Pixel(int X, int Y) const {
    // In wrap mode every position reads through GetPixelW; otherwise only positions inside
    // FClipRect read the bitmap.
    if (FPixelAccessMode == pamWrap) return FBitmap->GetPixelW(X, Y);
    const TRect& c = FClipRect;
    if (X < c.left || X >= c.right || Y < c.top || Y >= c.bottom) return FOuterColor;
    return FBitmap->GetPixel(X, Y);
}

// Pixel (i, j) has its centre at the whole position (i, j), as for the
// nearest reads.
TColor32 TKernelResampler::GetSampleFloat(float X, float Y) {
    // An empty bitmap or non-finite coordinates give the outer colour at once.
    if (!FBitmap || FBitmap->Empty() || !std::isfinite(X) || !std::isfinite(Y)) return FOuterColor;
    const float w = ClampWidth(FKernel->GetWidth());
    // Far outside, every pixel of the footprint is the outer colour.
    const float limit = float(std::max(FBitmap->Width(), FBitmap->Height())) + w + 2;
    if (FPixelAccessMode != pamWrap && (std::fabs(X) > 2 * limit || std::fabs(Y) > 2 * limit))
        return FOuterColor;
    // In wrap mode far positions are not rejected, so the clamp keeps the int conversions below in
    // range.
    X = std::clamp(X, -4 * limit, 4 * limit);
    Y = std::clamp(Y, -4 * limit, 4 * limit);
    // The footprint is every whole position within w: X = 3.4 with w = 2 gives x0 = ceil(1.4) = 2
    // and x1 = floor(5.4) = 5.
    const int x0 = int(std::ceil(X - w)), x1 = int(std::floor(X + w));
    const int y0 = int(std::ceil(Y - w)), y1 = int(std::floor(Y + w));
    ColorSum sum;
    for (int j = y0; j <= y1; ++j) {
        const float wy = Weight(float(j) - Y);
        // A zero row weight skips the whole row, saving its pixel reads.
        if (wy == 0) continue;
        for (int i = x0; i <= x1; ++i) {
            const float wx = Weight(float(i) - X);
            if (wx != 0) sum.Add(Pixel(i, j), wx * wy);
        }
    }
    // Weights are not normalised beforehand; Result divides by their total.
    return sum.Result(FOuterColor);
}

TFloatRect TKernelResampler::GetSampleBounds() const {
    TFloatRect r = TCustomResampler::GetSampleBounds();
    const float w = ClampWidth(FKernel->GetWidth());
    // Samples reach w past each edge, so the bounds grow by the same amount.
    return TFloatRect{r.Left - w, r.Top - w, r.Right + w, r.Bottom + w};
}

// Separable weights: each destination column and row gets the source
// indices under the kernel (widened by the shrink factor when shrinking),
// clamped to SrcRect and normalised to sum 1.
void TKernelResampler::Resample(TCustomBitmap32& Dst, const TRect& DstRect, TRect DstClip,
                                TCustomBitmap32& Src, const TRect& SrcRect, TDrawMode DrawMode,
                                const TPixelCombineEvent& Combine) {
    if (!ClipResample(Dst, DstRect, DstClip, Src, SrcRect)) return;
    // Called here so the weight table matches the current kernel, mode and size.
    PrepareSampling();
    struct Tap {
        int Index;
        float Weight;
    };
    const float w = ClampWidth(FKernel->GetWidth());
    auto taps = [&](int dstLo, std::int64_t dstLen, int srcLo, std::int64_t srcLen, int from,
                    int to) {
        std::vector<std::vector<Tap>> out(std::size_t(to - from));
        const double scale = double(srcLen) / double(dstLen);
        // When shrinking, the kernel is stretched by the scale so it covers every source pixel
        // under a destination pixel.
        const double factor = scale > 1 ? 1 / scale : 1;
        const double radius = w / factor;
        for (int d = from; d < to; ++d) {
            // Pixel centres are mapped: scale 2 puts destination pixel dstLo at source position
            // srcLo + 0.5. With the box kernel, radius 2 covers source pixels 0..2, weights at
            // distances -0.25, 0.25 and 0.75 are 1, 1 and 0, and the two taps each get 0.5.
            const double centre = srcLo + (double(d) - dstLo + 0.5) * scale - 0.5;
            const std::int64_t first =
                std::max<std::int64_t>(srcLo, std::int64_t(std::ceil(centre - radius)));
            const std::int64_t last = std::min<std::int64_t>(
                srcLo + srcLen - 1, std::int64_t(std::floor(centre + radius)));
            std::vector<Tap>& list = out[std::size_t(d - from)];
            float total = 0;
            for (std::int64_t i = first; i <= last; ++i) {
                const float weight = Weight(float((double(i) - centre) * factor));
                if (weight == 0) continue;
                list.push_back({int(i), weight});
                total += weight;
            }
            // When the weights cancel or vanish, the source pixel nearest the centre is copied
            // with weight 1.
            if (!(std::fabs(total) > 1e-6f)) {
                const std::int64_t nearest = std::clamp<std::int64_t>(
                    std::int64_t(std::nearbyint(centre)), srcLo, srcLo + srcLen - 1);
                list.assign(1, Tap{int(nearest), 1.0f});
                continue;
            }
            for (Tap& t : list)
                t.Weight /= total;
        }
        return out;
    };
    const auto cols =
        taps(DstRect.left, W(DstRect), SrcRect.left, W(SrcRect), DstClip.left, DstClip.right);
    const auto rows =
        taps(DstRect.top, H(DstRect), SrcRect.top, H(SrcRect), DstClip.top, DstClip.bottom);
    const int width = int(W(DstClip));
    std::vector<TColor32> buffer(std::size_t(width), 0);
    for (int y = DstClip.top; y < DstClip.bottom; ++y) {
        const std::vector<Tap>& rowTaps = rows[std::size_t(y - DstClip.top)];
        for (int i = 0; i < width; ++i) {
            ColorSum sum;
            for (const Tap& ty : rowTaps) {
                // Tap indices are clamped to SrcRect, so each scan line read lies in the source.
                const TColor32* line = Src.GetScanLine(ty.Index);
                for (const Tap& tx : cols[std::size_t(i)])
                    sum.Add(line[tx.Index], tx.Weight * ty.Weight);
            }
            // The weights already sum to 1, so the 0 fallback applies only when they come near 0
            // in float.
            buffer[std::size_t(i)] = sum.Result(0);
        }
        TransferRow(Src, buffer.data(), Dst.GetPixelPtr(DstClip.left, y), width, DrawMode, Combine);
    }
}

// --- the class registries --------------------------------------------------------

namespace {

template <typename Factory> struct ClassEntry {
    String Name;
    Factory Create;
};

template <typename T> std::unique_ptr<TCustomResampler> MakeResampler() {
    return std::make_unique<T>();
}
template <typename T> std::unique_ptr<TCustomKernel> MakeKernel() {
    return std::make_unique<T>();
}

std::vector<ClassEntry<TResamplerFactory>>& Resamplers() {
    // A function-local static, filled on first use, so registering works even from other start-up
    // code.
    static std::vector<ClassEntry<TResamplerFactory>> list = {
        {u"TNearestResampler", &MakeResampler<TNearestResampler>},
        {u"TLinearResampler", &MakeResampler<TLinearResampler>},
        {u"TDraftResampler", &MakeResampler<TDraftResampler>},
        {u"TKernelResampler", &MakeResampler<TKernelResampler>},
    };
    return list;
}

std::vector<ClassEntry<TKernelFactory>>& Kernels() {
    static std::vector<ClassEntry<TKernelFactory>> list = {
        {u"TBoxKernel", &MakeKernel<TBoxKernel>},
        {u"TLinearKernel", &MakeKernel<TLinearKernel>},
        {u"TCosineKernel", &MakeKernel<TCosineKernel>},
        {u"TSplineKernel", &MakeKernel<TSplineKernel>},
        {u"TCubicKernel", &MakeKernel<TCubicKernel>},
        {u"TMitchellKernel", &MakeKernel<TMitchellKernel>},
        {u"TAlbrechtKernel", &MakeKernel<TAlbrechtKernel>},
        {u"TLanczosKernel", &MakeKernel<TLanczosKernel>},
        {u"TGaussianKernel", &MakeKernel<TGaussianKernel>},
        {u"TBlackmanKernel", &MakeKernel<TBlackmanKernel>},
        {u"THannKernel", &MakeKernel<THannKernel>},
        {u"THammingKernel", &MakeKernel<THammingKernel>},
        {u"TSinshKernel", &MakeKernel<TSinshKernel>},
        {u"THermiteKernel", &MakeKernel<THermiteKernel>},
    };
    return list;
}

template <typename Factory>
void Register(std::vector<ClassEntry<Factory>>& list, StringView name, Factory create) {
    // A null factory is ignored.
    if (!create) return;
    for (ClassEntry<Factory>& e : list)
        if (e.Name == name) {
            e.Create = create;
            return;
        }
    list.push_back({String(name), create});
}

template <typename Factory>
Factory Find(const std::vector<ClassEntry<Factory>>& list, StringView name) {
    for (const ClassEntry<Factory>& e : list)
        if (e.Name == name) return e.Create;
    // nullptr tells the callers that no class has that name.
    return nullptr;
}

template <typename Factory>
std::vector<String> Names(const std::vector<ClassEntry<Factory>>& list) {
    // Names come out in registration order, built-in classes first.
    std::vector<String> names;
    for (const ClassEntry<Factory>& e : list)
        names.push_back(e.Name);
    return names;
}

} // namespace

void RegisterResampler(StringView ClassName, TResamplerFactory Factory) {
    Register(Resamplers(), ClassName, Factory);
}
void RegisterKernel(StringView ClassName, TKernelFactory Factory) {
    Register(Kernels(), ClassName, Factory);
}
std::vector<String> ResamplerList() {
    return Names(Resamplers());
}
std::vector<String> KernelList() {
    return Names(Kernels());
}
std::unique_ptr<TCustomResampler> CreateResampler(StringView ClassName) {
    const TResamplerFactory create = Find(Resamplers(), ClassName);
    // An unknown name gives nullptr here instead of an exception; SetKernelClassName turns that
    // into EClassNotFound.
    return create ? create() : nullptr;
}
std::unique_ptr<TCustomKernel> CreateKernel(StringView ClassName) {
    const TKernelFactory create = Find(Kernels(), ClassName);
    return create ? create() : nullptr;
}
