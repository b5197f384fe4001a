// The exact-area oracle of the polygon tests: each polygon clipped to a pixel
// square in double precision, its area by the shoelace formula. Clipping to a
// convex window keeps the integral of the winding number, so the sum over
// polygons is the winding-weighted area, self-intersections included.
#pragma once

#include "GR32_zu.h"

#include <vector>

namespace area_oracle {

struct P {
    double x, y;
};

inline std::vector<P> ClipHalf(const std::vector<P>& in, int axis, double v, bool keepGreater) {
    std::vector<P> out;
    auto coord = [axis](const P& p) { return axis == 0 ? p.x : p.y; };
    auto inside = [&](const P& p) { return keepGreater ? coord(p) >= v : coord(p) <= v; };
    for (std::size_t i = 0; i < in.size(); ++i) {
        const P& a = in[i];
        const P& b = in[(i + 1) % in.size()];
        if (inside(a)) out.push_back(a);
        if (inside(a) != inside(b)) {
            const double t = (v - coord(a)) / (coord(b) - coord(a));
            P c{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
            (axis == 0 ? c.x : c.y) = v;
            out.push_back(c);
        }
    }
    return out;
}

// Shoelace area with y pointing down: positive for clockwise on screen.
inline double Shoelace(const std::vector<P>& poly) {
    double s = 0;
    for (std::size_t i = 0; i < poly.size(); ++i) {
        const P& a = poly[i];
        const P& b = poly[(i + 1) % poly.size()];
        s += a.x * b.y - b.x * a.y;
    }
    return s / 2;
}

// The signed area of the polygons inside the square of pixel (x, y), in the
// rasterizer's sign (negative for clockwise outlines).
inline double PixelArea(const TArrayOfArrayOfFloatPoint& polygons, int x, int y) {
    double sum = 0;
    for (const TArrayOfFloatPoint& polygon : polygons) {
        std::vector<P> poly;
        for (const TFloatPoint& p : polygon)
            poly.push_back({p.X, p.Y});
        poly = ClipHalf(poly, 0, x, true);
        poly = ClipHalf(poly, 0, x + 1.0, false);
        poly = ClipHalf(poly, 1, y, true);
        poly = ClipHalf(poly, 1, y + 1.0, false);
        if (poly.size() >= 3) sum -= Shoelace(poly);
    }
    return sum;
}

} // namespace area_oracle
