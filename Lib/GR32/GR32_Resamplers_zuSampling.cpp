// Point sampling: the sampler base, the nearest and bilinear reads in each
// pixel access mode, and the nested samplers (the transformer).
#include "GR32_Blend_zu.h"
#include "GR32_Resamplers_zu.h"
#include "GR32_Transforms_zu.h"
#include "GR32_zuRects.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

namespace {

// Shifts as unsigned, so negative or oversized values wrap instead of shifting a negative int: 3
// gives 0x30000, -1 gives 0xFFFF0000 (-65536).
TFixed Shl16(int V) {
    return static_cast<TFixed>(static_cast<std::uint32_t>(V) << 16);
}
// Adds modulo 2^32, so a position stepped past the 16.16 range wraps around instead of overflowing
// a signed int.
TFixed AddWrapped(TFixed A, std::int32_t B) {
    return static_cast<TFixed>(static_cast<std::uint32_t>(A) + static_cast<std::uint32_t>(B));
}
// Round to nearest; NaN and values beyond the int range land far outside
// any bitmap.
int RoundToInt(float V) {
    if (std::isnan(V)) return INT_MIN;
    // Clamping in double before the cast keeps the conversion defined for huge inputs; with the
    // default rounding mode, ties go to even (2.5 gives 2).
    return static_cast<int>(
        std::clamp(std::nearbyint(double(V)), double(INT_MIN), double(INT_MAX)));
}
TFloatRect ToFloatRect(const TRect& r) {
    return TFloatRect{float(r.left), float(r.top), float(r.right), float(r.bottom)};
}
TFloatRect IntersectFloat(const TFloatRect& a, const TFloatRect& b) {
    TFloatRect r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
                 std::min(a.Bottom, b.Bottom)};
    // Disjoint rectangles give an empty default rectangle; rectangles that only touch keep a
    // zero-width result.
    if (r.Left > r.Right || r.Top > r.Bottom) r = TFloatRect{};
    return r;
}

} // namespace

// --- TCustomSampler -------------------------------------------------------

TColor32 TCustomSampler::GetSampleInt(int X, int Y) {
    // GetSampleInt, GetSampleFixed and GetSampleFloat pass work down to one another: Int shifts to
    // 16.16, and the base Fixed and Float versions call each other. A derived sampler must
    // override GetSampleFixed or GetSampleFloat, or the two base versions keep calling each other
    // without end.
    return GetSampleFixed(Shl16(X), Shl16(Y));
}
TColor32 TCustomSampler::GetSampleFixed(TFixed X, TFixed Y) {
    // Dividing by 65536 turns 16.16 into float: 0x18000 gives 1.5.
    return GetSampleFloat(X / 65536.0f, Y / 65536.0f);
}
TColor32 TCustomSampler::GetSampleFloat(float X, float Y) {
    return GetSampleFixed(ToFixed(X), ToFixed(Y));
}
void TCustomSampler::GetSampleRow(int X, int Y, int Count, TColor32* Out) {
    // Out must hold Count entries; each pixel goes through the virtual GetSampleInt, and a Count
    // of zero or less writes nothing.
    for (int i = 0; i < Count; ++i)
        Out[i] = GetSampleInt(X + i, Y);
}

TFloatRect TCustomSampler::GetSampleBounds() const {
    // A plain sampler is unbounded, so its bounds are the infinite rectangle.
    const float inf = std::numeric_limits<float>::infinity();
    return TFloatRect{-inf, -inf, inf, inf};
}

// --- TCustomResampler -----------------------------------------------------

void TCustomResampler::SetPixelAccessMode(TPixelAccessMode Value) {
    // Setting the current mode again returns early and sends no change notification.
    if (FPixelAccessMode == Value) return;
    FPixelAccessMode = Value;
    Changed();
}

void TCustomResampler::PrepareSampling() {
    // Keeps a copy of the clip rectangle that the mode functions read later, so a change to the
    // bitmap's clip only takes effect after another PrepareSampling. Without a bitmap the copy is
    // empty.
    FClipRect = FBitmap ? FBitmap->ClipRect() : TRect{};
}

TFloatRect TCustomResampler::GetSampleBounds() const {
    if (!FBitmap) return TFloatRect{};
    TFloatRect r = ToFloatRect(FBitmap->ClipRect());
    // The fading band of TransparentEdge makes samples one pixel beyond the clip visible: clip
    // (0,0,10,10) gives bounds (-1,-1,11,11).
    if (FPixelAccessMode == pamTransparentEdge)
        r = {r.Left - 1, r.Top - 1, r.Right + 1, r.Bottom + 1};
    return r;
}

void TCustomResampler::GetSampleFixedRow(TFixed U, TFixed V, TFixed DU, TFixed DV, int Count,
                                         TColor32* Out) {
    for (int i = 0; i < Count; ++i) {
        Out[i] = GetSampleFixed(U, V);
        U = AddWrapped(U, DU);
        V = AddWrapped(V, DV);
    }
}

void TCustomResampler::Changed() {
    // Notifies this sampler's own listeners first, then marks the bitmap changed.
    TCustomSampler::Changed();
    if (FBitmap) FBitmap->Changed();
}

// --- TNearestResampler ----------------------------------------------------

void TNearestResampler::PrepareSampling() {
    // Refreshes FClipRect before choosing the per-pixel read for the mode. GetSampleInt and the
    // row method call this lazily while no function is set.
    TCustomResampler::PrepareSampling();
    switch (FPixelAccessMode) {
    case pamUnsafe:
        FGetSampleInt = &TNearestResampler::Unsafe;
        break;
    case pamSafe:
        FGetSampleInt = &TNearestResampler::Safe;
        break;
    case pamWrap:
        FGetSampleInt = &TNearestResampler::Wrap;
        break;
    case pamTransparentEdge:
        FGetSampleInt = &TNearestResampler::TransparentEdge;
        break;
    }
}

TColor32 TNearestResampler::Unsafe(int X, int Y) const {
    return FBitmap->GetPixel(X, Y);
}
TColor32 TNearestResampler::Safe(int X, int Y) const {
    return FBitmap->GetPixelS(X, Y);
}
TColor32 TNearestResampler::Wrap(int X, int Y) const {
    return FBitmap->GetPixelW(X, Y);
}

// The nearest edge pixel, made transparent when the position lies outside.
TColor32 TNearestResampler::TransparentEdge(int X, int Y) const {
    // An empty clip has no edge pixel to borrow, so the result is transparent black.
    const TRect& c = FClipRect;
    if (gr32::IsEmptyRect(c)) return 0;
    const int x = std::clamp(X, int(c.left), int(c.right) - 1);
    const int y = std::clamp(Y, int(c.top), int(c.bottom) - 1);
    const TColor32 pixel = FBitmap->GetPixel(x, y);
    // Only the alpha byte is cleared, so colour still reaches the blend: with clip (0,0,10,10),
    // X=-3 reads column 0 and 0xFF112233 becomes 0x00112233.
    return x == X && y == Y ? pixel : pixel & 0x00FFFFFF;
}

TColor32 TNearestResampler::GetSampleInt(int X, int Y) {
    if (!FGetSampleInt) PrepareSampling();
    return (this->*FGetSampleInt)(X, Y);
}
TColor32 TNearestResampler::GetSampleFixed(TFixed X, TFixed Y) {
    // RoundFixed rounds an exact half down: 0x18000 (1.5) gives 1, while 0x18001 gives 2.
    return GetSampleInt(RoundFixed(X), RoundFixed(Y));
}
TColor32 TNearestResampler::GetSampleFloat(float X, float Y) {
    // The float path rounds ties to even instead, so 1.5 gives 2 here but 1 through
    // GetSampleFixed.
    return GetSampleInt(RoundToInt(X), RoundToInt(Y));
}

void TNearestResampler::GetSampleFixedRow(TFixed U, TFixed V, TFixed DU, TFixed DV, int Count,
                                          TColor32* Out) {
    if (!FGetSampleInt) PrepareSampling();
    // Every mode except Safe keeps the per-sample function. Safe is inlined below with the clip
    // test done here.
    if (FPixelAccessMode != pamSafe) {
        for (int i = 0; i < Count; ++i) {
            Out[i] = (this->*FGetSampleInt)(RoundFixed(U), RoundFixed(V));
            U = AddWrapped(U, DU);
            V = AddWrapped(V, DV);
        }
        return;
    }
    // Inside the clip rectangle when both offsets from its corner, taken
    // unsigned, are below its extents.
    const TRect& c = FClipRect;
    // Offsets are taken as unsigned, so a negative offset wraps to a huge value and one comparison
    // tests both sides: with left 0 and w 10, x=-1 gives 0xFFFFFFFF, which is not below 10, so the
    // sample takes the outer colour. An empty clip gives w or h of 0, and every sample is outer.
    const std::uint32_t w = c.right > c.left ? std::uint32_t(c.right) - std::uint32_t(c.left) : 0;
    const std::uint32_t h = c.bottom > c.top ? std::uint32_t(c.bottom) - std::uint32_t(c.top) : 0;
    const TColor32* bits = FBitmap->Bits();
    // Pixels are addressed from the bitmap origin with the bitmap width as the row stride.
    const std::size_t stride = std::size_t(FBitmap->Width());
    const TColor32 outer = FBitmap->OuterColor();
    for (int i = 0; i < Count; ++i) {
        const int x = RoundFixed(U), y = RoundFixed(V);
        Out[i] = std::uint32_t(x) - std::uint32_t(c.left) < w &&
                         std::uint32_t(y) - std::uint32_t(c.top) < h
                     ? bits[std::size_t(y) * stride + std::size_t(x)]
                     : outer;
        U = AddWrapped(U, DU);
        V = AddWrapped(V, DV);
    }
}

// --- TLinearResampler -----------------------------------------------------

void TLinearResampler::PrepareSampling() {
    TCustomResampler::PrepareSampling();
    switch (FPixelAccessMode) {
    case pamUnsafe:
        FGetSampleFixed = &TLinearResampler::Unsafe;
        break;
    case pamSafe:
        FGetSampleFixed = &TLinearResampler::Safe;
        break;
    case pamWrap:
        FGetSampleFixed = &TLinearResampler::Wrap;
        break;
    case pamTransparentEdge:
        FGetSampleFixed = &TLinearResampler::TransparentEdge;
        break;
    }
}

TColor32 TLinearResampler::GetSampleFixed(TFixed X, TFixed Y) {
    if (!FGetSampleFixed) PrepareSampling();
    return (this->*FGetSampleFixed)(X, Y);
}
// The same reads as Unsafe and Safe, with the interior case inline and one
// FinishBlending for the row.
void TLinearResampler::GetSampleFixedRow(TFixed U, TFixed V, TFixed DU, TFixed DV, int Count,
                                         TColor32* Out) {
    // Wrap and TransparentEdge use the generic per-sample row.
    if (!FGetSampleFixed) PrepareSampling();
    if (FPixelAccessMode != pamSafe && FPixelAccessMode != pamUnsafe) {
        TCustomResampler::GetSampleFixedRow(U, V, DU, DV, Count, Out);
        return;
    }
    // The weights come from the table, indexed by the complement of the 8-bit fraction: fraction
    // 0x40 gives index 0xBF.
    const std::uint8_t* gamma = GammaTable();
    const TColor32* bits = FBitmap->Bits();
    const std::int64_t width = FBitmap->Width();
    // Takes 24.8 positions and reads the 2x2 block whose top-left pixel is at the integer part;
    // the block's lower row is one bitmap width further on.
    auto pixel256 = [&](std::uint32_t x, std::uint32_t y) {
        const TColor32* row0 = bits + std::int64_t(y >> 8) * width + (x >> 8);
        return InterpolatePixels(gamma[(x & 0xFF) ^ 0xFF], gamma[(y & 0xFF) ^ 0xFF], row0,
                                 row0 + width);
    };
    if (FPixelAccessMode == pamUnsafe) {
        for (int i = 0; i < Count; ++i) {
            // Adding 127 before the shift rounds 16.16 to the nearest 1/256: a low byte of 0x80
            // rounds down and 0x81 rounds up (0x10081 becomes 0x101).
            Out[i] = pixel256((std::uint32_t(U) + 127) >> 8, (std::uint32_t(V) + 127) >> 8);
            U = AddWrapped(U, DU);
            V = AddWrapped(V, DV);
        }
    } else {
        const TRect& c = FClipRect;
        // The clip is scaled to 24.8 in 64-bit arithmetic. The strict comparisons with lastX and
        // lastY keep the right and lower neighbours inside; anything else goes to Pixel256S.
        const std::int64_t left = std::int64_t(c.left) * 256, top = std::int64_t(c.top) * 256;
        const std::int64_t lastX = (std::int64_t(c.right) - 1) * 256;
        const std::int64_t lastY = (std::int64_t(c.bottom) - 1) * 256;
        for (int i = 0; i < Count; ++i) {
            // 64-bit arithmetic keeps the +127 from overflowing near the top of the range, and the
            // shift floors negative positions.
            const int x = int((std::int64_t(U) + 127) >> 8), y = int((std::int64_t(V) + 127) >> 8);
            Out[i] = x >= left && y >= top && x < lastX && y < lastY
                         ? pixel256(std::uint32_t(x), std::uint32_t(y))
                         : Pixel256S(x, y);
            U = AddWrapped(U, DU);
            V = AddWrapped(V, DV);
        }
    }
    // The per-sample functions call FinishBlending after each read; this row calls it once at the
    // end.
    FinishBlending();
}

TColor32 TLinearResampler::GetSampleFloat(float X, float Y) {
    return GetSampleFixed(ToFixed(X), ToFixed(Y));
}

// 24.8 position, no checks: the block's right and lower neighbours must exist.
TColor32 TLinearResampler::Pixel256(std::uint32_t X, std::uint32_t Y) const {
    const std::uint8_t* gamma = GammaTable();
    // X=0x280 reads column 2 with fraction 0x80, together with column 3 and the row below.
    const TColor32* row0 = FBitmap->GetPixelPtr(int(X >> 8), int(Y >> 8));
    return InterpolatePixels(gamma[(X & 0xFF) ^ 0xFF], gamma[(Y & 0xFF) ^ 0xFF], row0,
                             row0 + FBitmap->Width());
}

// Inside the clip rectangle; the last column and row only at whole pixels.
TColor32 TLinearResampler::Pixel256S(int X, int Y) const {
    const TRect& c = FClipRect;
    const std::int64_t left = std::int64_t(c.left) * 256, top = std::int64_t(c.top) * 256;
    const std::int64_t lastX = (std::int64_t(c.right) - 1) * 256;
    const std::int64_t lastY = (std::int64_t(c.bottom) - 1) * 256;
    // With clip (0,0,10,10), lastX is 2304 (9 x 256); positions left of or above the clip give the
    // outer colour.
    if (X < left || Y < top) return FBitmap->OuterColor();
    if (X < lastX && Y < lastY) return Pixel256(std::uint32_t(X), std::uint32_t(Y));
    // On exactly the last column there is no right neighbour, so a single pixel is read and the
    // row fraction is dropped: X=2304, Y=0x180 reads pixel (9, 1).
    if (X == lastX && Y <= lastY) return FBitmap->GetPixel(c.right - 1, Y >> 8);
    if (X <= lastX && Y == lastY) return FBitmap->GetPixel(X >> 8, c.bottom - 1);
    // Past the last column or row, or on it with a fraction, the sample takes the outer colour.
    return FBitmap->OuterColor();
}

TColor32 TLinearResampler::Unsafe(TFixed X, TFixed Y) const {
    // Negative positions wrap to huge unsigned values, so the position must lie inside the bitmap
    // with its neighbours.
    const TColor32 c = Pixel256((std::uint32_t(X) + 127) >> 8, (std::uint32_t(Y) + 127) >> 8);
    FinishBlending();
    return c;
}

TColor32 TLinearResampler::Safe(TFixed X, TFixed Y) const {
    const TColor32 c =
        Pixel256S(int((std::int64_t(X) + 127) >> 8), int((std::int64_t(Y) + 127) >> 8));
    FinishBlending();
    return c;
}

TColor32 TLinearResampler::Wrap(TFixed X, TFixed Y) const {
    // The arithmetic shift floors, so -0x8000 (-0.5) gives pixel -1. The fraction comes from bits
    // 8..15 without the +127 rounding, and GetPixelW resolves the x+1 and y+1 neighbours.
    const int x = X >> 16, y = Y >> 16;
    const TColor32 row0[2] = {FBitmap->GetPixelW(x, y), FBitmap->GetPixelW(x + 1, y)};
    const TColor32 row1[2] = {FBitmap->GetPixelW(x, y + 1), FBitmap->GetPixelW(x + 1, y + 1)};
    const std::uint8_t* gamma = GammaTable();
    const TColor32 c = InterpolatePixels(gamma[((X >> 8) & 0xFF) ^ 0xFF],
                                         gamma[((Y >> 8) & 0xFF) ^ 0xFF], row0, row1);
    FinishBlending();
    return c;
}

// Inside, a plain bilinear read; in the one-pixel band around the clip
// rectangle the pixels beyond the border count as transparent, so the
// picture fades out across the band (with the vector CombineColor, which
// interpolates alpha); further out, transparent black.
TColor32 TLinearResampler::TransparentEdge(TFixed X, TFixed Y) const {
    const TRect& c = FClipRect;
    const int i = X >> 16, j = Y >> 16;
    // The interior needs i+1 and j+1 inside the clip too, so that the 2x2 block needs no edge
    // handling.
    if (c.left <= i && i < c.right - 1 && c.top <= j && j < c.bottom - 1) {
        const TColor32 r = Pixel256(std::uint32_t(X) >> 8, std::uint32_t(Y) >> 8);
        FinishBlending();
        return r;
    }
    // Only the band from left-1 to right-1 (and likewise vertically) is blended; farther out the
    // sample is fully transparent.
    if (i < c.left - 1 || j < c.top - 1 || i > c.right - 1 || j > c.bottom - 1 ||
        gr32::IsEmptyRect(c))
        return 0;
    const auto sign = [](TFixed v) { return v > 0 ? 1 : v < 0 ? -1 : 0; };
    const int maxX = c.right - 1, maxY = c.bottom - 1;
    // Both columns are clamped into 0..maxX, so at the right edge they coincide: with right 10 and
    // X=9.25, i is 9 and x0 = x1 = 9. A zero X has sign 0 and reads one column.
    const int x0 = std::clamp(i, 0, maxX), x1 = std::clamp(i + sign(X), 0, maxX);
    const int y0 = std::clamp(j, 0, maxY), y1 = std::clamp(j + sign(Y), 0, maxY);
    TColor32 c1 = FBitmap->GetPixel(x0, y0), c2 = FBitmap->GetPixel(x1, y0);
    TColor32 c3 = FBitmap->GetPixel(x0, y1), c4 = FBitmap->GetPixel(x1, y1);
    // At or left of the left edge the left pair lies outside; in the last column the right pair
    // does. Clearing their alpha blends from the opaque edge to transparent across the fraction.
    if (std::int64_t(X) <= std::int64_t(c.left) * 65536) {
        c1 &= 0x00FFFFFF;
        c3 &= 0x00FFFFFF;
    } else if (i == c.right - 1) {
        c2 &= 0x00FFFFFF;
        c4 &= 0x00FFFFFF;
    }
    if (std::int64_t(Y) <= std::int64_t(c.top) * 65536) {
        c1 &= 0x00FFFFFF;
        c2 &= 0x00FFFFFF;
    } else if (j == c.bottom - 1) {
        c3 &= 0x00FFFFFF;
        c4 &= 0x00FFFFFF;
    }
    const std::uint8_t* gamma = GammaTable();
    // For a negative X the fraction is measured from the floored pixel: -0x4000 (-0.25) gives
    // 0xC0, three quarters past pixel -1.
    const std::uint32_t wx = gamma[((X >> 8) & 0xFF) ^ 0xFF];
    const std::uint32_t wy = gamma[((Y >> 8) & 0xFF) ^ 0xFF];
    const TColor32 r = CombineColor(CombineColor(c1, c2, wx), CombineColor(c3, c4, wx), wy);
    FinishBlending();
    return r;
}

// --- nested samplers ------------------------------------------------------

TCustomSampler& TNestedSampler::Wrapped() const {
    // Every forwarding method reaches the wrapped sampler through here, so a missing one raises
    // ENestedException instead of being dereferenced.
    if (!FSampler) throw ENestedException(u"Nested sampler is nil");
    return *FSampler;
}
void TNestedSampler::PrepareSampling() {
    Wrapped().PrepareSampling();
}
void TNestedSampler::FinalizeSampling() {
    Wrapped().FinalizeSampling();
}
bool TNestedSampler::HasBounds() const {
    return Wrapped().HasBounds();
}
TFloatRect TNestedSampler::GetSampleBounds() const {
    return Wrapped().GetSampleBounds();
}

// Positions are pixel centres: 0x7FFF rather than 0x8000 keeps an exact
// integer translation landing just below the half, so nearest reads round
// to the intended pixel.
TColor32 TTransformer::GetSampleInt(int X, int Y) {
    return GetSampleFixed(Shl16(X), Shl16(Y));
}
TColor32 TTransformer::GetSampleFixed(TFixed X, TFixed Y) {
    TFixed u, v;
    // Under the identity, X=0x50000 moves to 0x57FFF, maps to itself and comes back as 0x50000; a
    // translation by 3 gives 0x30000, which rounds to pixel 3.
    FTransformation->ReverseFixed(AddWrapped(X, 0x7FFF), AddWrapped(Y, 0x7FFF), u, v);
    return Wrapped().GetSampleFixed(AddWrapped(u, -0x7FFF), AddWrapped(v, -0x7FFF));
}
// Along a row of an affine mapping the reverse-mapped position advances by
// the matrix's first row, exactly: MulFixed(a + 65536, m) = MulFixed(a, m) + m.
// Rows beyond the 16.16 range take the general path.
void TTransformer::GetSampleRow(int X, int Y, int Count, TColor32* Out) {
    auto* affine = dynamic_cast<T3x3Transformation*>(FTransformation);
    auto* resampler = dynamic_cast<TCustomResampler*>(FSampler);
    // The fast path needs a matrix transformation and a resampler, and X..X+Count within ±32767 so
    // that Shl16 cannot wrap: X=32760 with Count 10 reaches 32770 and takes the general path.
    if (!affine || !resampler || X < -32768 || std::int64_t(X) + Count > 32767) {
        TNestedSampler::GetSampleRow(X, Y, Count, Out);
        return;
    }
    TFixed u, v;
    // Only the first pixel is reverse-mapped. Each following pixel adds the inverse matrix's first
    // row, which PrepareSampling must have made current.
    affine->ReverseFixed(AddWrapped(Shl16(X), 0x7FFF), AddWrapped(Shl16(Y), 0x7FFF), u, v);
    const TFixedMatrix& m = affine->InverseFixedMatrix();
    resampler->GetSampleFixedRow(AddWrapped(u, -0x7FFF), AddWrapped(v, -0x7FFF), m[0][0], m[0][1],
                                 Count, Out);
}

TColor32 TTransformer::GetSampleFloat(float X, float Y) {
    float u, v;
    // Float positions use the same centre shift of half a pixel in and out.
    FTransformation->ReverseFloat(X + 0.5f, Y + 0.5f, u, v);
    return Wrapped().GetSampleFloat(u - 0.5f, v - 0.5f);
}
void TTransformer::PrepareSampling() {
    Wrapped().PrepareSampling();
    // The wrapped sampler is prepared first; the matrices are rebuilt only while stale.
    if (!FTransformation->TransformValid()) FTransformation->PrepareMatrices();
}
bool TTransformer::HasBounds() const {
    return FTransformation->HasTransformedBounds() && Wrapped().HasBounds();
}
TFloatRect TTransformer::GetSampleBounds() const {
    // The wrapped sampler's bounds are cut to SrcRect and then mapped forward; disjoint rectangles
    // map an empty rectangle.
    return FTransformation->GetTransformedBounds(
        IntersectFloat(Wrapped().GetSampleBounds(), FTransformation->SrcRect()));
}
