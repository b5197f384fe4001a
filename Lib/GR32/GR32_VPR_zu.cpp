// Every edge is cut at the integer row lines into pieces whose y is relative
// to their row (0 at the top line, 1 at the bottom). Within a row, the signed
// area of a pixel is the sum of two terms:
//  - the integral of the relative y under each piece over the pixel's column
//    span (negative where x decreases), and
//  - for each piece that reaches the row's bottom line, the full-height band
//    from its crossing point to the right; these bands are recorded as
//    differences at the crossing and turned into values by a running sum.
// All positions are clipped to the clip rectangle before anything else, so
// the arithmetic only sees bounded, finite coordinates.
#include "GR32_VPR_zu.h"

#include "GR32_VectorUtils_zu.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

namespace {

struct TLineSegment {
    TFloatPoint P, Q; // absolute x, y relative to the row
};

// A piece with its row (relative to the first row), before sorting by row.
struct TRowPiece {
    long Row;
    TLineSegment Segment;
};

struct Extent {
    double MinX = HUGE_VAL, MinY = HUGE_VAL, MaxX = -HUGE_VAL, MaxY = -HUGE_VAL;
    void Add(const TFloatPoint& p) {
        MinX = std::min(MinX, double(p.X));
        MaxX = std::max(MaxX, double(p.X));
        MinY = std::min(MinY, double(p.Y));
        MaxY = std::max(MaxY, double(p.Y));
    }
};

bool Finite(const TFloatRect& r) {
    return std::isfinite(r.Left) && std::isfinite(r.Top) && std::isfinite(r.Right) &&
           std::isfinite(r.Bottom);
}

// Cuts the edge a -> b at the row lines; the pieces are filed by row later.
void AddEdge(const TFloatPoint& a, const TFloatPoint& b, long rowBase,
             std::vector<TRowPiece>& pieces) {
    const double ay = a.Y, by = b.Y;
    if (ay == by) {
        const long r = long(std::floor(ay));
        const float rel = float(ay - double(r));
        if (rel != 0) pieces.push_back({r - rowBase, {{a.X, rel}, {b.X, rel}}});
        return;
    }
    const double lo = std::min(ay, by), hi = std::max(ay, by);
    const double minX = std::min(a.X, b.X), maxX = std::max(a.X, b.X);
    const double slope = (double(b.X) - a.X) / (by - ay);
    auto xAt = [&](double y) {
        if (y == ay) return double(a.X);
        if (y == by) return double(b.X);
        return std::clamp(a.X + (y - ay) * slope, minX, maxX);
    };
    const bool down = ay < by;
    for (long r = long(std::floor(lo)); r <= long(std::floor(hi)); ++r) {
        const double y0 = std::max(lo, double(r)), y1 = std::min(hi, double(r) + 1);
        const double ys = down ? y0 : y1, ye = down ? y1 : y0;
        const float rs = float(ys - double(r)), re = float(ye - double(r));
        if (rs == 0 && re == 0) continue;
        pieces.push_back({r - rowBase, {{float(xAt(ys)), rs}, {float(xAt(ye)), re}}});
    }
}

// Adds the integral of y under p -> q to the columns it crosses; cov[0] is
// column `base`.
void AddPieceArea(const TFloatPoint& p, const TFloatPoint& q, long base, float* cov) {
    const double px = p.X, qx = q.X, py = p.Y, qy = q.Y;
    if (px == qx) return;
    const double dydx = (qy - py) / (qx - px);
    double x = px, y = py;
    auto add = [&](long column, double xe) {
        const double ye = xe == qx ? qy : py + (xe - px) * dydx;
        cov[column - base] += float((xe - x) * (y + ye) * 0.5);
        x = xe;
        y = ye;
    };
    if (qx > px) {
        long k = long(std::floor(px));
        for (; double(k + 1) < qx; ++k)
            add(k, double(k + 1));
        add(k, qx);
    } else {
        long k = long(std::ceil(px)) - 1;
        for (; double(k) > qx; --k)
            add(k, double(k));
        add(k, qx);
    }
}

// Replaces cov[first..last] by its running sum from `first`. The range holds
// zeros except at the sorted columns `marks` (the band differences), so the
// sum only changes there and the runs between them are filled; the values
// are added in column order, as a plain running sum would add them.
void RunningSum(float* cov, long first, long last, const std::vector<long>& marks) {
    float sum = 0;
    long from = first;
    for (const long m : marks) {
        if (m < from) continue; // a repeated column
        std::fill(cov + from, cov + m, sum);
        sum += cov[m];
        cov[m] = sum;
        from = m + 1;
    }
    std::fill(cov + from, cov + last + 1, sum);
}

} // namespace

void PolyPolygonFS_VPR(const TArrayOfArrayOfFloatPoint& Points, const TFloatRect& ClipRect,
                       const TRenderSpanEvent& RenderProc) {
    if (Points.empty() || !Finite(ClipRect)) return;
    if (ClipRect.Right < ClipRect.Left || ClipRect.Bottom < ClipRect.Top) return;
    for (const TArrayOfFloatPoint& polygon : Points)
        if (!AllFinite(polygon)) return;

    TArrayOfArrayOfFloatPoint clipped;
    Extent extent;
    for (const TArrayOfFloatPoint& polygon : Points) {
        TArrayOfFloatPoint c = ClipPolygon(polygon, ClipRect);
        if (c.size() < 3) continue;
        for (const TFloatPoint& p : c)
            extent.Add(p);
        clipped.push_back(std::move(c));
    }
    if (clipped.empty()) return;

    // Scan lines of all polygons, merged by row: the pieces are sorted by
    // row with a stable counting sort, so each row keeps them in edge order.
    // rows[r] .. rows[r + 1] are the pieces of row r.
    const long rowBase = long(std::floor(extent.MinY));
    const std::size_t rowCount = std::size_t(long(std::floor(extent.MaxY)) - rowBase + 1);
    std::vector<TRowPiece> unsorted;
    for (const TArrayOfFloatPoint& polygon : clipped)
        for (std::size_t i = 0; i + 1 < polygon.size(); ++i)
            AddEdge(polygon[i], polygon[i + 1], rowBase, unsorted);
    std::vector<std::size_t> rows(rowCount + 1, 0);
    for (const TRowPiece& p : unsorted)
        ++rows[std::size_t(p.Row) + 1];
    for (std::size_t r = 0; r < rowCount; ++r)
        rows[r + 1] += rows[r];
    std::vector<TLineSegment> sorted(unsorted.size());
    {
        std::vector<std::size_t> next(rows.begin(), rows.end() - 1);
        for (const TRowPiece& p : unsorted)
            sorted[next[std::size_t(p.Row)]++] = p.Segment;
    }

    // The coverage buffer spans the polygons' columns with one spare column
    // on each side for the band differences.
    const long base = long(std::floor(extent.MinX)) - 1;
    std::vector<float> buffer(std::size_t(long(std::ceil(extent.MaxX)) + 2 - base));
    float* cov = buffer.data();
    const long minX = long(std::floor(ClipRect.Left));
    const long maxX = long(std::ceil(ClipRect.Right)) - 1;

    std::vector<long> marks; // columns of this row's band differences
    for (std::size_t r = 0; r < rowCount; ++r) {
        const TLineSegment* const first = sorted.data() + rows[r];
        const TLineSegment* const last = sorted.data() + rows[r + 1];
        if (first == last) continue;
        long x1 = LONG_MAX, x2 = LONG_MIN;
        marks.clear();
        auto end = [&](const TFloatPoint& e, float sign) {
            const long x0 = long(std::floor(e.X));
            x1 = std::min(x1, x0);
            x2 = std::max(x2, x0);
            if (e.Y == 1) {
                const float f = e.X - float(x0);
                cov[x0 - base] += sign * (1 - f);
                cov[x0 + 1 - base] += sign * f;
                x2 = std::max(x2, x0 + 1);
                marks.push_back(x0 - base);
                marks.push_back(x0 + 1 - base);
            }
        };
        for (const TLineSegment* s = first; s != last; ++s) {
            end(s->P, -1);
            end(s->Q, 1);
        }
        std::sort(marks.begin(), marks.end());
        RunningSum(cov, x1 - base, x2 - base, marks);
        for (const TLineSegment* s = first; s != last; ++s)
            AddPieceArea(s->P, s->Q, base, cov);

        const long from = std::max(x1, minX), to = std::min(x2, maxX);
        if (from <= to)
            RenderProc(TValueSpan{int(from), int(to), cov + (from - base)}, int(rowBase + long(r)));
        std::fill(cov + (x1 - base), cov + (x2 - base) + 1, 0.0f);
    }
}
