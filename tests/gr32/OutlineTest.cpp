// Outline geometry and affine transformations.
#include "GR32_Transforms_zu.h"
#include "GR32_VectorUtils_zu.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Both coordinates must lie within tol of the expected values; the default 1e-4 leaves room for
// the rounding of trigonometric arc points.
void ExpectPoint(const TFloatPoint& p, float x, float y, float tol = 1e-4f) {
    EXPECT_NEAR(p.X, x, tol);
    EXPECT_NEAR(p.Y, y, tol);
}

TEST(Outline, RoundRectangleHasSevenPointsPerCornerStartingOnTheSides) {
    // For a 40 x 20 rectangle with radius 5, each corner gives 7 points, so 4 x 7 = 28. Corner k
    // owns indices 7k to 7k+6, in the order top-left, top-right, bottom-right, bottom-left. Each
    // arc runs from the side it leaves to the side it joins, so o[0] = (0,5) is on the left side
    // and o[6] = (5,0) is on the top side.
    const TArrayOfFloatPoint o = RoundRectOutline(TFloatRect{0, 0, 40, 20}, 5);
    ASSERT_EQ(o.size(), 28u);
    ExpectPoint(o[0], 0, 5);
    ExpectPoint(o[6], 5, 0);
    ExpectPoint(o[7], 35, 0);
    ExpectPoint(o[13], 40, 5);
    ExpectPoint(o[20], 35, 20);
    ExpectPoint(o[27], 0, 15);
    // Every arc point keeps the radius from its corner's centre.
    const float cx[4] = {5, 35, 35, 5}, cy[4] = {5, 5, 15, 15};
    // i / 7 picks the corner of point i. For example, i = 13 gives corner 1, centred at (35,5),
    // and o[13] = (40,5) lies 5 from it.
    for (int i = 0; i < 28; ++i)
        EXPECT_NEAR(std::hypot(o[i].X - cx[i / 7], o[i].Y - cy[i / 7]), 5, 1e-4) << i;
}

// The sizes include radii close to half the smallest height, where the arcs of opposite corners
// nearly meet.
TEST(Outline, RoundRectanglesStayInsideTheirRectangle) {
    // A label fills its rounded background over a buffer of exactly W x H:
    // no point may fall outside, or the clip would cut the edge.
    for (float w : {12.0f, 40.0f, 480.0f})
        for (float h : {10.0f, 20.0f, 100.0f})
            for (float r : {1.0f, 2.5f, 5.0f}) {
                const TArrayOfFloatPoint o = RoundRectOutline(TFloatRect{0, 0, w, h}, r);
                ASSERT_FALSE(o.empty());
                for (const TFloatPoint& p : o) {
                    // The bounds are inclusive, so points exactly on x = w or y = h still count as
                    // inside.
                    EXPECT_TRUE(p.X >= 0 && p.X <= w && p.Y >= 0 && p.Y <= h)
                        << w << "x" << h << " r" << r << ": " << p.X << "," << p.Y;
                }
            }
}

TEST(Outline, NormalsPointOutwardForClockwiseOutlines) {
    // Normal i belongs to the edge from point i to point i+1, and the last one to the closing
    // edge. With y pointing down, the top edge (4,0) gives (0,-1): each edge vector (dx,dy)
    // becomes (dy,-dx) and is then scaled to length 1.
    const TArrayOfFloatPoint n = EdgeNormals(RectangleOutline(TFloatRect{0, 0, 4, 2}));
    ASSERT_EQ(n.size(), 4u);
    ExpectPoint(n[0], 0, -1);
    ExpectPoint(n[1], 1, 0);
    ExpectPoint(n[2], 0, 1);
    ExpectPoint(n[3], -1, 0);
    // Edges shorter than 0.0001 are not normalised.
    const TArrayOfFloatPoint tiny = EdgeNormals({{0, 0}, {0.00005f, 0}});
    ExpectPoint(tiny[0], 0, -0.00005f, 1e-9f);
}

TEST(Outline, MiterJoinsMeetAtTheCornersAndInnerCornersStayMitered) {
    const TArrayOfFloatPoint grown =
        OffsetOutline(RectangleOutline(TFloatRect{0, 0, 4, 2}), 1, jsMiter, true, 4);
    ASSERT_EQ(grown.size(), 4u);
    ExpectPoint(grown[0], -1, -1);
    ExpectPoint(grown[1], 5, -1);
    ExpectPoint(grown[2], 5, 3);
    ExpectPoint(grown[3], -1, 3);
    // Shrinking turns every corner inward: round joins fall back to miters.
    const TArrayOfFloatPoint shrunk =
        OffsetOutline(RectangleOutline(TFloatRect{0, 0, 4, 2}), -0.5f, jsRound, true, 4);
    ASSERT_EQ(shrunk.size(), 4u);
    ExpectPoint(shrunk[0], 0.5f, 0.5f);
    ExpectPoint(shrunk[2], 3.5f, 1.5f);
}

TEST(Outline, DegenerateOutlinesAreEmpty) {
    // Fewer than two distinct points leave nothing to offset. This holds for no points, one point,
    // and three copies of the same point.
    EXPECT_TRUE(OffsetOutline({}, 1, jsRound, true, 4).empty());
    EXPECT_TRUE(OffsetOutline({{1, 1}}, 1, jsRound, true, 4).empty());
    EXPECT_TRUE(OffsetOutline({{1, 1}, {1, 1}, {1, 1}}, 1, jsRound, true, 4).empty());
    // Repeated points are skipped rather than joined.
    EXPECT_EQ(OffsetOutline({{0, 0}, {4, 0}, {4, 0}, {4, 2}, {0, 2}}, 1, jsMiter, true, 4).size(),
              4u);
}

TEST(Outline, ClippingKeepsInsidePolygonsAndDropsOutsideOnes) {
    const TFloatRect r{0, 0, 10, 10};
    const TArrayOfFloatPoint inside{{1, 1}, {9, 1}, {5, 9}};
    EXPECT_EQ(ClipPolygon(inside, r).size(), 4u); // closed by repeating the first point
    // The triangle lies wholly left of x = 0, so nothing of it survives the clip.
    EXPECT_TRUE(ClipPolygon({{-5, 1}, {-1, 1}, {-3, 9}}, r).empty());
    // The square is larger than the clip on every side, so each resulting point must lie on or
    // inside the 10 x 10 rectangle.
    const TArrayOfFloatPoint cut = ClipPolygon({{-10, -10}, {20, -10}, {20, 20}, {-10, 20}}, r);
    for (const TFloatPoint& p : cut)
        EXPECT_TRUE(p.X >= 0 && p.X <= 10 && p.Y >= 0 && p.Y <= 10);
}

TEST(Affine, OperationsApplyInTheOrderAdded) {
    TAffineTransformation a;
    // Here the translation is applied first and the scale second: (1,1) becomes (11,1) and then
    // (22,2).
    a.Translate(10, 0);
    a.Scale(2);
    TFloatPoint p = a.Transform(TFloatPoint{1, 1});
    ExpectPoint(p, 22, 2);
    TAffineTransformation b;
    // In the other order (1,1) scales to (2,2) and then moves to (12,2). ReverseTransform takes
    // (12,2) back to (1,1).
    b.Scale(2);
    b.Translate(10, 0);
    p = b.Transform(TFloatPoint{1, 1});
    ExpectPoint(p, 12, 2);
    p = b.ReverseTransform(TFloatPoint{12, 2});
    ExpectPoint(p, 1, 1);

    TAffineTransformation s;
    s.Scale(1.5f);
    // Scaling by 1.5 maps the corner (4,3) to (6,4.5), and the origin stays where it is.
    const TFloatRect r = s.GetTransformedBounds(TFloatRect{0, 0, 4, 3});
    EXPECT_FLOAT_EQ(r.Left, 0);
    EXPECT_FLOAT_EQ(r.Top, 0);
    EXPECT_FLOAT_EQ(r.Right, 6);
    EXPECT_FLOAT_EQ(r.Bottom, 4.5f);
}

TEST(Affine, RotationAboutACentreKeepsTheCentre) {
    TAffineTransformation a;
    // The rotation is 90 degrees about (3,4). The centre maps to itself, and (4,4) stays at
    // distance 1 from it.
    a.Rotate(3, 4, 90);
    ExpectPoint(a.Transform(TFloatPoint{3, 4}), 3, 4);
    const TFloatPoint p = a.Transform(TFloatPoint{4, 4});
    ExpectPoint(a.ReverseTransform(p), 4, 4);
    EXPECT_NEAR(std::hypot(p.X - 3, p.Y - 4), 1, 1e-5);
}

TEST(Affine, IntegerTranslationsReverseExactlyInFixedPoint) {
    TAffineTransformation a;
    a.Translate(-20, 0);
    // The values are 16.16 fixed point. Reversing a translation of -20 adds 20 whole units to x,
    // giving 3 + 20 = 23, while the fraction 0x7FFF comes through bit for bit.
    const TFixedPoint p = a.ReverseTransform(TFixedPoint{3 * 65536 + 0x7FFF, 5 * 65536 + 0x7FFF});
    EXPECT_EQ(p.X, 23 * 65536 + 0x7FFF);
    EXPECT_EQ(p.Y, 5 * 65536 + 0x7FFF);
    const TPoint q = a.ReverseTransform(TPoint{3, 5});
    EXPECT_EQ(q.x, 23);
    EXPECT_EQ(q.y, 5);
}

TEST(Affine, SingularMatricesInvertToTheIdentity) {
    TAffineTransformation a;
    // The determinant 0.001 x 0.001 = 1e-6 counts as singular here, so the reverse uses the
    // identity and (7,8) comes back unchanged.
    a.Scale(0.001f, 0.001f); // determinant 1e-6
    ExpectPoint(a.ReverseTransform(TFloatPoint{7, 8}), 7, 8);
    // In 16.16 fixed point, -3.0 times 0.5 gives -1.5, which is -3 x 32768.
    EXPECT_EQ(MulFixed(-3 * 65536, 65536 / 2), -3 * 32768);
    // 0xFFFF is just under 1.0 and rounds to 1, while exactly 0.5 (0x8000) gives 0.
    EXPECT_EQ(RoundFixed(0x7FFF + 0x8000), 1);
    EXPECT_EQ(RoundFixed(0x8000), 0); // half a pixel rounds down
}

TEST(Affine, ChangesInvalidateTheMatricesAndBaseClassesRefuse) {
    TAffineTransformation a;
    // PrepareMatrices marks the transformation valid, and the following SetSrcRect clears that
    // mark again.
    a.PrepareMatrices();
    EXPECT_TRUE(a.TransformValid());
    a.SetSrcRect(TFloatRect{0, 0, 1, 1});
    EXPECT_FALSE(a.TransformValid());
    TTransformation base;
    // FAIL() is reached only if Transform returns instead of throwing ETransformNotImplemented.
    try {
        base.Transform(TFloatPoint{0, 0});
        FAIL();
    } catch (const ETransformNotImplemented& e) {
        EXPECT_EQ(e.Message(), u"Forward transformation is not implemented in TTransformation.");
    }
    EXPECT_THROW(base.ReverseTransform(TPoint{0, 0}), ETransformNotImplemented);
}

} // namespace
