// Affine transformations with row-vector matrices: a point (x, y) maps as
// (x, y, 1) * M, so each operation added later applies after the earlier
// ones. Float matrices are inverted in single precision; the 16.16 fixed
// forms serve per-pixel sampling.
#pragma once

#include "GR32_zu.h"

#include <array>

using TFloatMatrix = std::array<std::array<float, 3>, 3>;
using TFixedMatrix = std::array<std::array<TFixed, 3>, 3>;

inline constexpr TFloatMatrix IdentityMatrix{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};

// x * 65536 rounded to nearest (ties to even), saturated at the ends of the
// range; NaN gives 0.
TFixed ToFixed(float X);
// Rounds a 16.16 value to whole pixels (0.5 - 1/65536 and below round down).
constexpr int RoundFixed(TFixed A) {
    return static_cast<int>((std::int64_t(A) + 0x7FFF) >> 16);
}
// Bits 16..47 of the 64-bit product.
constexpr TFixed MulFixed(TFixed A, TFixed B) {
    return static_cast<TFixed>(static_cast<std::uint32_t>(
        static_cast<std::uint64_t>(std::int64_t(A) * std::int64_t(B)) >> 16));
}

TFloatMatrix Mult(const TFloatMatrix& A, const TFloatMatrix& B);
// The inverse, or the identity when |determinant| < 1e-5.
TFloatMatrix Invert(const TFloatMatrix& M);
TFixedMatrix FixedMatrix(const TFloatMatrix& M);

RTL_EXCEPTION(ETransformNotImplemented, Exception);

class TTransformation : public TNotifiablePersistent {
public:
    String ClassName() const override { return u"TTransformation"; }
    void Changed() override;

    const TFloatRect& SrcRect() const { return FSrcRect; }
    void SetSrcRect(const TFloatRect& Value);
    bool TransformValid() const { return FTransformValid; }

    virtual void PrepareMatrices() {}
    virtual void ReverseInt(int DstX, int DstY, int& SrcX, int& SrcY);
    virtual void ReverseFixed(TFixed DstX, TFixed DstY, TFixed& SrcX, TFixed& SrcY);
    virtual void ReverseFloat(float DstX, float DstY, float& SrcX, float& SrcY);
    virtual void ForwardInt(int SrcX, int SrcY, int& DstX, int& DstY);
    virtual void ForwardFixed(TFixed SrcX, TFixed SrcY, TFixed& DstX, TFixed& DstY);
    virtual void ForwardFloat(float SrcX, float SrcY, float& DstX, float& DstY);
    virtual bool HasTransformedBounds() const { return true; }
    virtual TFloatRect GetTransformedBounds(const TFloatRect& ASrcRect) const { return ASrcRect; }
    TFloatRect GetTransformedBounds() const { return GetTransformedBounds(FSrcRect); }

    // Public mappings prepare the matrices first when a change made them stale.
    TPoint ReverseTransform(const TPoint& P);
    TFixedPoint ReverseTransform(const TFixedPoint& P);
    TFloatPoint ReverseTransform(const TFloatPoint& P);
    TPoint Transform(const TPoint& P);
    TFixedPoint Transform(const TFixedPoint& P);
    TFloatPoint Transform(const TFloatPoint& P);

protected:
    TFloatRect FSrcRect{};
    bool FTransformValid = false;
};

class T3x3Transformation : public TTransformation {
public:
    String ClassName() const override { return u"T3x3Transformation"; }
    void PrepareMatrices() override;
    void ReverseFixed(TFixed DstX, TFixed DstY, TFixed& SrcX, TFixed& SrcY) override;
    void ReverseFloat(float DstX, float DstY, float& SrcX, float& SrcY) override;
    void ForwardFixed(TFixed SrcX, TFixed SrcY, TFixed& DstX, TFixed& DstY) override;
    void ForwardFloat(float SrcX, float SrcY, float& DstX, float& DstY) override;
    const TFloatMatrix& Matrix() const { return FMatrix; }
    // Valid after PrepareMatrices.
    const TFixedMatrix& InverseFixedMatrix() const { return FInverseFixedMatrix; }
    void SetMatrix(const TFloatMatrix& Value);

protected:
    TFloatMatrix FMatrix = IdentityMatrix;
    TFloatMatrix FInverseMatrix = IdentityMatrix;
    TFixedMatrix FFixedMatrix{};
    TFixedMatrix FInverseFixedMatrix{};
};

class TAffineTransformation : public T3x3Transformation {
public:
    String ClassName() const override { return u"TAffineTransformation"; }
    void Clear();
    void Translate(float Dx, float Dy);
    void Scale(float Sx, float Sy);
    void Scale(float Value) { Scale(Value, Value); }
    // Degrees, clockwise on screen for positive angles (y points down).
    void Rotate(float Alpha);
    void Rotate(float Cx, float Cy, float Alpha);
    void Skew(float Fx, float Fy);
    using TTransformation::GetTransformedBounds;
    TFloatRect GetTransformedBounds(const TFloatRect& ASrcRect) const override;

private:
    void Apply(const TFloatMatrix& N);
};

class TCustomBitmap32;

// Draws Src onto Dst through Transformation: Src is read through its own
// resampler at the reverse-mapped pixel centres of Dst and stored by Src's
// draw mode, only inside Dst's clip rectangle and the transformed SrcRect.
// Dst is reported changed over its clip rectangle.
void TransformBitmap(TCustomBitmap32& Dst, TCustomBitmap32& Src, TTransformation& Transformation);
