/*
 * Maps points between destination and source space with 3x3 row-vector matrices, and draws one
 * bitmap into another through such a mapping. By default the Int and Fixed mappings go through the
 * Float ones, which throw unless a subclass overrides them; T3x3Transformation maps with four
 * cached matrices. Changed marks that cache stale, and the public Transform and ReverseTransform
 * methods rebuild it through PrepareMatrices before mapping, while the virtual Forward and Reverse
 * methods use it as it stands. TAffineTransformation builds its matrix by post-multiplying
 * elementary steps. TransformBitmap samples the source through a TTransformer and rasterizes the
 * destination's visible area.
 */
#include "GR32_Transforms_zu.h"

#include "GR32_Blend_zu.h"
#include "GR32_Rasterizers_zu.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace {

TFixed IntToFixed(int V) {
    // The unsigned shift wraps values beyond ±32767 instead of shifting a negative int.
    return static_cast<TFixed>(static_cast<std::uint32_t>(V) << 16);
}

[[noreturn]] void NotImplemented(const char16_t* What, const TTransformation& T) {
    // Always throws; the message names the missing direction and the object's class.
    throw ETransformNotImplemented(String(What) + u" transformation is not implemented in " +
                                   T.ClassName() + u".");
}

} // namespace

TFixed ToFixed(float X) {
    // The product is taken in double before rounding: -1.0f gives -65536, and 1e6f saturates at
    // the top of the range.
    const double v = std::nearbyint(double(X) * 65536.0);
    if (std::isnan(v)) return 0;
    return static_cast<TFixed>(std::clamp(v, double(std::numeric_limits<TFixed>::min()),
                                          double(std::numeric_limits<TFixed>::max())));
}

TFloatMatrix Mult(const TFloatMatrix& A, const TFloatMatrix& B) {
    TFloatMatrix r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[i][j] = A[i][0] * B[0][j] + A[i][1] * B[1][j] + A[i][2] * B[2][j];
    return r;
}

TFloatMatrix Invert(const TFloatMatrix& M) {
    // Cofactors C[i][j]; the inverse is the transposed cofactor matrix over
    // the determinant.
    TFloatMatrix c{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // Cyclic indices give each cofactor its sign without a (-1)^(i+j) factor: i=0, j=1
            // yields M[1][2]M[2][0] - M[1][0]M[2][2].
            const int i1 = (i + 1) % 3, i2 = (i + 2) % 3, j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            c[i][j] = M[i1][j1] * M[i2][j2] - M[i1][j2] * M[i2][j1];
        }
    const float det = M[0][0] * c[0][0] + M[0][1] * c[0][1] + M[0][2] * c[0][2];
    // The negated comparison also sends a NaN determinant to the identity.
    if (!(std::fabs(det) >= 1e-5f)) return IdentityMatrix;
    const float inv = 1.0f / det;
    TFloatMatrix r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[i][j] = c[j][i] * inv;
    return r;
}

TFixedMatrix FixedMatrix(const TFloatMatrix& M) {
    TFixedMatrix r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[i][j] = ToFixed(M[i][j]);
    return r;
}

// TTransformation

void TTransformation::Changed() {
    // Marks the cache stale before listeners run, so a mapping they request rebuilds it.
    FTransformValid = false;
    TNotifiablePersistent::Changed();
}

void TTransformation::SetSrcRect(const TFloatRect& Value) {
    FSrcRect = Value;
    Changed();
}

void TTransformation::ReverseInt(int DstX, int DstY, int& SrcX, int& SrcY) {
    TFixed x, y;
    ReverseFixed(IntToFixed(DstX), IntToFixed(DstY), x, y);
    // RoundFixed rounds an exact half down.
    SrcX = RoundFixed(x);
    SrcY = RoundFixed(y);
}

void TTransformation::ReverseFixed(TFixed DstX, TFixed DstY, TFixed& SrcX, TFixed& SrcY) {
    float x, y;
    ReverseFloat(DstX / 65536.0f, DstY / 65536.0f, x, y);
    SrcX = ToFixed(x);
    SrcY = ToFixed(y);
}

void TTransformation::ReverseFloat(float, float, float&, float&) {
    NotImplemented(u"Reverse", *this);
}

void TTransformation::ForwardInt(int SrcX, int SrcY, int& DstX, int& DstY) {
    TFixed x, y;
    ForwardFixed(IntToFixed(SrcX), IntToFixed(SrcY), x, y);
    DstX = RoundFixed(x);
    DstY = RoundFixed(y);
}

void TTransformation::ForwardFixed(TFixed SrcX, TFixed SrcY, TFixed& DstX, TFixed& DstY) {
    float x, y;
    ForwardFloat(SrcX / 65536.0f, SrcY / 65536.0f, x, y);
    DstX = ToFixed(x);
    DstY = ToFixed(y);
}

void TTransformation::ForwardFloat(float, float, float&, float&) {
    NotImplemented(u"Forward", *this);
}

TPoint TTransformation::ReverseTransform(const TPoint& P) {
    if (!FTransformValid) PrepareMatrices();
    int x, y;
    ReverseInt(P.x, P.y, x, y);
    return TPoint{x, y};
}

TFixedPoint TTransformation::ReverseTransform(const TFixedPoint& P) {
    if (!FTransformValid) PrepareMatrices();
    TFixedPoint r;
    ReverseFixed(P.X, P.Y, r.X, r.Y);
    return r;
}

TFloatPoint TTransformation::ReverseTransform(const TFloatPoint& P) {
    if (!FTransformValid) PrepareMatrices();
    TFloatPoint r;
    ReverseFloat(P.X, P.Y, r.X, r.Y);
    return r;
}

TPoint TTransformation::Transform(const TPoint& P) {
    if (!FTransformValid) PrepareMatrices();
    int x, y;
    ForwardInt(P.x, P.y, x, y);
    return TPoint{x, y};
}

TFixedPoint TTransformation::Transform(const TFixedPoint& P) {
    if (!FTransformValid) PrepareMatrices();
    TFixedPoint r;
    ForwardFixed(P.X, P.Y, r.X, r.Y);
    return r;
}

TFloatPoint TTransformation::Transform(const TFloatPoint& P) {
    if (!FTransformValid) PrepareMatrices();
    TFloatPoint r;
    ForwardFloat(P.X, P.Y, r.X, r.Y);
    return r;
}

// T3x3Transformation

void T3x3Transformation::SetMatrix(const TFloatMatrix& Value) {
    FMatrix = Value;
    Changed();
}

void T3x3Transformation::PrepareMatrices() {
    // The fixed inverse is derived from the float inverse, so the inversion has to come first; the
    // valid flag is set only after all four matrices exist.
    FInverseMatrix = Invert(FMatrix);
    FFixedMatrix = FixedMatrix(FMatrix);
    FInverseFixedMatrix = FixedMatrix(FInverseMatrix);
    FTransformValid = true;
}

// The translation entry is added exactly: only the products go through
// MulFixed.
void T3x3Transformation::ReverseFixed(TFixed DstX, TFixed DstY, TFixed& SrcX, TFixed& SrcY) {
    const TFixedMatrix& m = FInverseFixedMatrix;
    SrcX = TFixed(std::uint32_t(MulFixed(DstX, m[0][0])) + std::uint32_t(MulFixed(DstY, m[1][0])) +
                  std::uint32_t(m[2][0]));
    SrcY = TFixed(std::uint32_t(MulFixed(DstX, m[0][1])) + std::uint32_t(MulFixed(DstY, m[1][1])) +
                  std::uint32_t(m[2][1]));
}

void T3x3Transformation::ReverseFloat(float DstX, float DstY, float& SrcX, float& SrcY) {
    const TFloatMatrix& m = FInverseMatrix;
    // The third column is not used, so there is no perspective divide.
    SrcX = DstX * m[0][0] + DstY * m[1][0] + m[2][0];
    SrcY = DstX * m[0][1] + DstY * m[1][1] + m[2][1];
}

void T3x3Transformation::ForwardFixed(TFixed SrcX, TFixed SrcY, TFixed& DstX, TFixed& DstY) {
    const TFixedMatrix& m = FFixedMatrix;
    DstX = TFixed(std::uint32_t(MulFixed(SrcX, m[0][0])) + std::uint32_t(MulFixed(SrcY, m[1][0])) +
                  std::uint32_t(m[2][0]));
    DstY = TFixed(std::uint32_t(MulFixed(SrcX, m[0][1])) + std::uint32_t(MulFixed(SrcY, m[1][1])) +
                  std::uint32_t(m[2][1]));
}

void T3x3Transformation::ForwardFloat(float SrcX, float SrcY, float& DstX, float& DstY) {
    const TFloatMatrix& m = FMatrix;
    DstX = SrcX * m[0][0] + SrcY * m[1][0] + m[2][0];
    DstY = SrcX * m[0][1] + SrcY * m[1][1] + m[2][1];
}

// TAffineTransformation

void TAffineTransformation::Apply(const TFloatMatrix& N) {
    // Post-multiplying applies the new step after the earlier ones: Translate(10, 0) then Scale(2)
    // maps x=0 to 20.
    FMatrix = Mult(FMatrix, N);
    Changed();
}

void TAffineTransformation::Clear() {
    FMatrix = IdentityMatrix;
    Changed();
}

void TAffineTransformation::Translate(float Dx, float Dy) {
    TFloatMatrix n = IdentityMatrix;
    n[2][0] = Dx;
    n[2][1] = Dy;
    Apply(n);
}

void TAffineTransformation::Scale(float Sx, float Sy) {
    TFloatMatrix n = IdentityMatrix;
    n[0][0] = Sx;
    n[1][1] = Sy;
    Apply(n);
}

void TAffineTransformation::Rotate(float Alpha) {
    const float a = static_cast<float>(double(Alpha) * std::numbers::pi / 180.0);
    const float s = std::sin(a), c = std::cos(a);
    TFloatMatrix n = IdentityMatrix;
    n[0][0] = c;
    n[0][1] = -s;
    n[1][0] = s;
    // Rotate(90) maps (1,0) to about (0,-1), since float cosine leaves a tiny residue.
    n[1][1] = c;
    Apply(n);
}

void TAffineTransformation::Rotate(float Cx, float Cy, float Alpha) {
    // Moves the centre to the origin, rotates, then moves it back; each step is applied after the
    // previous one. A centre of (0,0) skips both translations.
    const bool centred = Cx != 0 || Cy != 0;
    if (centred) Translate(-Cx, -Cy);
    Rotate(Alpha);
    if (centred) Translate(Cx, Cy);
}

void TAffineTransformation::Skew(float Fx, float Fy) {
    TFloatMatrix n = IdentityMatrix;
    n[1][0] = Fx;
    // Maps to x' = x + y*Fx and y' = x*Fy + y.
    n[0][1] = Fy;
    Apply(n);
}

TFloatRect TAffineTransformation::GetTransformedBounds(const TFloatRect& R) const {
    const float xs[4] = {R.Left, R.Right, R.Left, R.Right};
    const float ys[4] = {R.Top, R.Top, R.Bottom, R.Bottom};
    TFloatRect b{};
    const TFloatMatrix& m = FMatrix;
    // Maps the four corners and keeps their axis-aligned bounding box; the first corner seeds it.
    for (int k = 0; k < 4; ++k) {
        const float x = xs[k] * m[0][0] + ys[k] * m[1][0] + m[2][0];
        const float y = xs[k] * m[0][1] + ys[k] * m[1][1] + m[2][1];
        if (k == 0) b = TFloatRect{x, y, x, y};
        b = TFloatRect{std::min(b.Left, x), std::min(b.Top, y), std::max(b.Right, x),
                       std::max(b.Bottom, y)};
    }
    return b;
}

// TransformBitmap

void TransformBitmap(TCustomBitmap32& Dst, TCustomBitmap32& Src, TTransformation& Transformation) {
    TRegularRasterizer rasterizer;
    const TRect clip = Dst.ClipRect(), bounds = Dst.BoundsRect();
    const TRect dstRect{std::max(clip.left, bounds.left), std::max(clip.top, bounds.top),
                        std::min(clip.right, bounds.right), std::min(clip.bottom, bounds.bottom)};
    // Only an inverted rectangle returns here, without any change report; a zero-width one still
    // goes on.
    if (dstRect.right < dstRect.left || dstRect.bottom < dstRect.top) return;
    // In measuring mode, or without a source resampler, nothing is drawn, but the area is still
    // reported changed.
    if (!Dst.MeasuringMode() && Src.Resampler()) {
        TTransformer transformer(Src.Resampler(), &Transformation);
        struct Finish {
            // The destructor runs FinishBlending even when Rasterize throws.
            ~Finish() { FinishBlending(); }
        } finish;
        rasterizer.SetSampler(&transformer);
        rasterizer.Rasterize(Dst, dstRect, Src);
    }
    Dst.Changed(dstRect);
}
