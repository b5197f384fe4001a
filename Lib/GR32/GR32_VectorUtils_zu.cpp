/*
 * Polygon outline geometry built on per-edge normals. EdgeNormals feeds OffsetOutline, which walks
 * the vertices. At each corner it pairs the normal of the edge before the corner with the normal
 * of the edge after it, and hands the pair to OutlineBuilder::Join, which appends that corner's
 * offset points to one growing result. RoundRectOutline is this same path applied to an inset
 * rectangle. ClipPolygon clips against the rectangle one side at a time through ClipSide, after a
 * first pass that rejects a polygon lying wholly beyond any one side.
 */
#include "GR32_VectorUtils_zu.h"

#include <algorithm>
#include <cmath>

// Edge j runs from P[j] to P[(j + 1) mod count]. An edge whose two points coincide keeps a (0, 0)
// normal, which OffsetOutline treats as no edge. For the clockwise square TL, TR, BR, BL, the
// first edge (1, 0) gives the normal (0, -1), which points up and out on a y-down screen.
TArrayOfFloatPoint EdgeNormals(const TArrayOfFloatPoint& Points) {
    const std::size_t count = Points.size();
    TArrayOfFloatPoint normals(count);
    for (std::size_t j = 0; j < count; ++j) {
        const std::size_t i = j + 1 == count ? 0 : j + 1;
        float dx = Points[i].X - Points[j].X;
        float dy = Points[i].Y - Points[j].Y;
        const float len = std::sqrt(dx * dx + dy * dy);
        if (len > 0.0001f) {
            dx /= len;
            dy /= len;
        }
        normals[j] = TFloatPoint{dy, -dx};
    }
    return normals;
}

namespace {

// The comparison is exact, so only coinciding points give zero; a short but distinct edge keeps
// its unnormalized non-zero normal.
bool IsZero(const TFloatPoint& p) {
    return p.X == 0 && p.Y == 0;
}

// Collects offset points corner by corner. Join is called once per vertex, in outline order, with
// a the normal of the incoming edge and b the normal of the outgoing one; Take hands over
// everything gathered.
class OutlineBuilder {
public:
    OutlineBuilder(float delta, TJoinStyle style, float miterLimit)
        : FDelta(delta), FStyle(style), FRMin(2 / (miterLimit * miterLimit)) {
        if (style == jsRound) {
            // The rotation by one step of the round join: small enough that
            // the chord strays about a tenth of a pixel from the arc.
            const float q = 1.414f / std::fabs(delta);
            // This is the small-angle cosine of a step of q radians, with q² capped at 3 so FDmX
            // never drops below -0.5. FDmY is the matching sine and FAngleInv the number of steps
            // per radian. For Delta 14.14, q is 0.1, FDmX is 0.995 and one step is about 0.1
            // radian.
            FDmX = 1 - 0.5f * std::min(3.0f, q * q);
            FDmY = std::sqrt(1 - FDmX * FDmX);
            FAngleInv = 1 / std::acos(FDmX);
        }
    }

    void Join(const TFloatPoint& at, const TFloatPoint& a, const TFloatPoint& b) {
        FAt = at;
        switch (FStyle) {
        case jsMiter:
            Miter(a, b);
            break;
        case jsBevel:
            // A non-positive product marks an inner corner, or a straight run; there the single
            // miter point is used. An outer corner gets the two plain offset points instead.
            if (Cross(a, b) * FDelta <= 0) {
                Miter(a, b);
            } else {
                Add(FDelta * a.X, FDelta * a.Y);
                Add(FDelta * b.X, FDelta * b.Y);
            }
            break;
        case jsRound:
            Round(a, b);
            break;
        }
    }

    TArrayOfFloatPoint Take() { return std::move(FResult); }

private:
    static float Cross(const TFloatPoint& a, const TFloatPoint& b) { return a.X * b.Y - b.X * a.Y; }

    void Add(float dx, float dy) {
        if (FResult.size() == FResult.capacity()) FResult.reserve(FResult.size() + 128);
        FResult.push_back(TFloatPoint{FAt.X + dx, FAt.Y + dy});
    }

    void Miter(const TFloatPoint& a, const TFloatPoint& b) {
        const float cx = a.X + b.X, cy = a.Y + b.Y;
        // For unit normals q equals 1 + a·b, which is 0 for a full reversal, so the fallback also
        // keeps the division below away from zero. Equal normals give q = 2 and a single point at
        // a * FDelta; this is how the open ends in OffsetOutline come out.
        const float q = a.X * cx + a.Y * cy;
        if (q < FRMin) {
            Add(FDelta * a.X, FDelta * a.Y);
            Add(FDelta * b.X, FDelta * b.Y);
        } else {
            // Example: a = (1, 0), b = (0, 1) and Delta 2 give c = (1, 1) and q = 1, so the point
            // lies at offset (2, 2).
            Add(cx * FDelta / q, cy * FDelta / q);
        }
    }

    void Round(const TFloatPoint& a, const TFloatPoint& b) {
        const float z = Cross(a, b);
        if (z * FDelta <= 0) { // inner corner
            Miter(a, b);
            return;
        }
        // The sign of the rotation follows the turn, so the arc sweeps from a toward b.
        const float dmY = z < 0 ? -FDmY : FDmY;
        // A cheap estimate of the angle between the normals from their chord.
        const float t = 1 - 0.5f * ((b.X - a.X) * (b.X - a.X) + (b.Y - a.Y) * (b.Y - a.Y));
        // For unit normals t is a·b, the cosine of the turn, and da approximates acos(t) as pi/2
        // minus a short series for asin(t). A right angle gives t = 0 and da = 1.5708.
        const float da = 1.5707964f - t * (1 + t * t * 0.1667f);
        // With steps of 0.1 radian, a right angle gives n = 16: the point at a, 15 rotated points,
        // then the point at b.
        const long n = std::lrint(std::fabs(da * FAngleInv));
        float vx = a.X * FDelta, vy = a.Y * FDelta;
        Add(vx, vy);
        for (long k = 1; k < n; ++k) {
            const float x = vx * FDmX - vy * dmY;
            vy = vy * FDmX + vx * dmY;
            vx = x;
            Add(vx, vy);
        }
        Add(b.X * FDelta, b.Y * FDelta);
    }

    float FDelta;
    TJoinStyle FStyle;
    float FRMin;
    float FDmX = 0, FDmY = 0, FAngleInv = 0;
    TFloatPoint FAt;
    TArrayOfFloatPoint FResult;
};

} // namespace

TArrayOfFloatPoint OffsetOutline(const TArrayOfFloatPoint& Points, float Delta,
                                 TJoinStyle JoinStyle, bool Closed, float MiterLimit) {
    if (Points.size() < 2) return {};
    const TArrayOfFloatPoint normals = EdgeNormals(Points);
    // h is the last edge that counts. The wrap-around edge from the last point back to the first
    // counts only for a closed outline, and trailing zero edges are skipped. Once h >= 0, the scan
    // for l stops at or before h because normals[h] is non-zero.
    long h = static_cast<long>(Points.size()) - (Closed ? 1 : 2);
    while (h >= 0 && IsZero(normals[h]))
        --h;
    if (h < 0) return {};
    long l = 0;
    while (IsZero(normals[l]))
        ++l;
    // A closed outline's first corner joins the last edge to the first. An open one joins its
    // first normal to itself, which yields just the offset start point.
    TFloatPoint a = Closed ? normals[h] : normals[l];
    OutlineBuilder builder(Delta, JoinStyle, MiterLimit);
    for (long i = l; i <= h; ++i) {
        const TFloatPoint& b = normals[i];
        // Repeated points are skipped, so their corner is joined at the next vertex against the
        // last real edge, at the same position.
        if (IsZero(b)) continue;
        builder.Join(Points[i], a, b);
        a = b;
    }
    // The open end gets the plain offset point of its last edge.
    if (!Closed) builder.Join(Points.back(), a, a);
    return builder.Take();
}

TArrayOfFloatPoint RectangleOutline(const TFloatRect& R) {
    return {{R.Left, R.Top}, {R.Right, R.Top}, {R.Right, R.Bottom}, {R.Left, R.Bottom}};
}

TArrayOfFloatPoint RoundRectOutline(const TFloatRect& R, float Radius) {
    const TFloatRect inner{R.Left + Radius, R.Top + Radius, R.Right - Radius, R.Bottom - Radius};
    return OffsetOutline(RectangleOutline(inner), Radius, jsRound, true, 4);
}

namespace {

// One side of the clip rectangle: a coordinate (x or y) and which way is in.
struct Side {
    bool vertical; // x = value
    bool keepGreater;
    double value;
    bool Inside(const TFloatPoint& p) const {
        const double c = vertical ? p.X : p.Y;
        return keepGreater ? value <= c : c <= value;
    }
    // The crossing of a -> b with the side line, placed exactly on it; the
    // other coordinate is kept between the ends against rounding.
    TFloatPoint Cross(const TFloatPoint& a, const TFloatPoint& b) const {
        const double a1 = vertical ? a.X : a.Y, b1 = vertical ? b.X : b.Y;
        const double a2 = vertical ? a.Y : a.X, b2 = vertical ? b.Y : b.X;
        // This is only called when a and b lie on different sides of the line, so a1 and b1 differ
        // and the divisor is non-zero.
        double o = a2 + (b2 - a2) * ((value - a1) / (b1 - a1));
        o = std::clamp(o, std::min(a2, b2), std::max(a2, b2));
        const float on = static_cast<float>(value), other = static_cast<float>(o);
        return vertical ? TFloatPoint{on, other} : TFloatPoint{other, on};
    }
};

// One Sutherland–Hodgman pass. Each edge a -> b contributes a when a is inside, plus the crossing
// point when the edge crosses the side. Points lying on the line count as inside.
TArrayOfFloatPoint ClipSide(const TArrayOfFloatPoint& in, const Side& side) {
    TArrayOfFloatPoint out;
    out.reserve(in.size() + 4);
    for (std::size_t i = 0; i < in.size(); ++i) {
        const TFloatPoint& a = in[i];
        const TFloatPoint& b = in[i + 1 == in.size() ? 0 : i + 1];
        const bool ia = side.Inside(a), ib = side.Inside(b);
        if (ia) out.push_back(a);
        if (ia != ib) out.push_back(side.Cross(a, b));
    }
    return out;
}

} // namespace

TArrayOfFloatPoint ClipPolygon(const TArrayOfFloatPoint& Points, const TFloatRect& R) {
    const Side sides[4] = {{true, true, R.Left},
                           {true, false, R.Right},
                           {false, true, R.Top},
                           {false, false, R.Bottom}};
    bool someOutside[4] = {};
    // An empty polygon returns empty here, since allOutside stays true for the first side. Sides
    // with no point outside are never clipped against.
    for (int s = 0; s < 4; ++s) {
        bool allOutside = true;
        for (const TFloatPoint& p : Points) {
            const bool in = sides[s].Inside(p);
            someOutside[s] |= !in;
            allOutside &= !in;
        }
        if (allOutside) return {};
    }
    TArrayOfFloatPoint result = Points;
    for (int s = 0; s < 4; ++s)
        if (someOutside[s]) result = ClipSide(result, sides[s]);
    // The result is closed by repeating the first point whenever the ends differ.
    if (!result.empty() &&
        (result.back().X != result.front().X || result.back().Y != result.front().Y))
        result.push_back(result.front());
    return result;
}

// An empty array gives true.
bool AllFinite(const TArrayOfFloatPoint& Points) {
    return std::all_of(Points.begin(), Points.end(), [](const TFloatPoint& p) {
        return std::isfinite(p.X) && std::isfinite(p.Y);
    });
}
