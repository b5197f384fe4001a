// Polygon coverage against cairo's anti-aliased fill: round rectangles,
// stars, self-overlapping shapes, in both fill rules.
#include "GR32_Polygons_zu.h"
#include "GR32_VectorUtils_zu.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

// Coverage 0..1 of each pixel of a w x h picture, by cairo.
std::vector<double> CairoCoverage(const TArrayOfFloatPoint& poly, int w, int h,
                                  TPolyFillMode mode) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
    cairo_t* cr = cairo_create(s);
    cairo_set_fill_rule(cr, mode == pfEvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    cairo_move_to(cr, poly[0].X, poly[0].Y);
    for (std::size_t i = 1; i < poly.size(); ++i)
        cairo_line_to(cr, poly[i].X, poly[i].Y);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_surface_flush(s);
    std::vector<double> out(std::size_t(w * h));
    const unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            out[y * w + x] = data[y * stride + x] / 255.0;
    cairo_destroy(cr);
    cairo_surface_destroy(s);
    return out;
}

// Our coverage folded by the fill rule, 0..1.
std::vector<double> OurCoverage(const TArrayOfFloatPoint& poly, int w, int h, TPolyFillMode mode) {
    std::vector<double> out(std::size_t(w * h), 0.0);
    PolyPolygonFS_VPR({poly}, TFloatRect{0, 0, float(w), float(h)},
                      [&](const TValueSpan& span, int y) {
                          for (int x = span.X1; x <= span.X2; ++x) {
                              double c = std::fabs(span.Values[x - span.X1]);
                              if (mode == pfEvenOdd) {
                                  c = std::fmod(c, 2.0);
                                  if (c > 1) c = 2 - c;
                              } else {
                                  c = std::min(c, 1.0);
                              }
                              out[y * w + x] = c;
                          }
                      });
    return out;
}

// Pixels holding a crossing of two edges. There the winding number changes
// by two inside one pixel, and folding the pixel's mean winding (our rule)
// and measuring the area of the odd or non-zero part (cairo's) differ by
// design; everywhere else both give the covered area.
std::vector<bool> CrossingPixels(const TArrayOfFloatPoint& p, int w, int h) {
    std::vector<bool> mark(std::size_t(w * h), false);
    const std::size_t n = p.size();
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 2; j < n; ++j) {
            if (i == 0 && j == n - 1) continue;
            const TFloatPoint a = p[i], b = p[(i + 1) % n], c = p[j], d = p[(j + 1) % n];
            const double den = double(b.X - a.X) * (d.Y - c.Y) - double(b.Y - a.Y) * (d.X - c.X);
            if (den == 0) continue;
            const double t =
                (double(c.X - a.X) * (d.Y - c.Y) - double(c.Y - a.Y) * (d.X - c.X)) / den;
            const double u =
                (double(c.X - a.X) * (b.Y - a.Y) - double(c.Y - a.Y) * (b.X - a.X)) / den;
            if (t < 0 || t > 1 || u < 0 || u > 1) continue;
            const int x = int(std::floor(a.X + t * (b.X - a.X)));
            const int y = int(std::floor(a.Y + t * (b.Y - a.Y)));
            for (int yy = y - 1; yy <= y + 1; ++yy)
                for (int xx = x - 1; xx <= x + 1; ++xx)
                    if (xx >= 0 && xx < w && yy >= 0 && yy < h) mark[yy * w + xx] = true;
        }
    return mark;
}

struct Agreement {
    double Worst = 0, Mean = 0;
};

Agreement Compare(const TArrayOfFloatPoint& poly, int w, int h, TPolyFillMode mode) {
    const std::vector<double> a = CairoCoverage(poly, w, h, mode),
                              b = OurCoverage(poly, w, h, mode);
    const std::vector<bool> skip = CrossingPixels(poly, w, h);
    Agreement r;
    int counted = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (skip[i]) continue;
        r.Worst = std::max(r.Worst, std::fabs(a[i] - b[i]));
        r.Mean += std::fabs(a[i] - b[i]);
        ++counted;
    }
    r.Mean /= std::max(counted, 1);
    return r;
}

// cairo samples coverage on 15 sub-rows per pixel (exact across x), so a
// pixel with an edge ending in it can be off by a fraction of a sub-row; the
// exact-area tests hold the tight bound, this one checks that both agree on
// what is inside, at every edge, in both fill rules.
void ExpectAgreement(const TArrayOfFloatPoint& poly, int w, int h) {
    for (TPolyFillMode mode : {pfEvenOdd, pfNonZero}) {
        const Agreement r = Compare(poly, w, h, mode);
        EXPECT_LE(r.Worst, 1.0 / 15 + 1.0 / 255) << "fill mode " << mode;
        EXPECT_LE(r.Mean, 1.0 / 255) << "fill mode " << mode;
    }
}

TArrayOfFloatPoint Star(float cx, float cy, float r, int points, int step) {
    TArrayOfFloatPoint p;
    for (int i = 0; i < points; ++i) {
        const double a = 2 * std::numbers::pi * (i * step % points) / points - std::numbers::pi / 2;
        p.push_back({float(cx + r * std::cos(a)), float(cy + r * std::sin(a))});
    }
    return p;
}

TEST(PolygonCairo, RoundRectanglesAgree) {
    ExpectAgreement(RoundRectOutline(TFloatRect{0, 0, 40, 20}, 5), 40, 20);
    ExpectAgreement(RoundRectOutline(TFloatRect{1.5f, 2.25f, 61, 30.5f}, 7.3f), 64, 32);
    ExpectAgreement(RoundRectOutline(TFloatRect{0, 0, 480, 100}, 5), 480, 100);
}

TEST(PolygonCairo, StarsAndSelfOverlapsAgreeInBothFillRules) {
    const TArrayOfFloatPoint star = Star(20.3f, 19.7f, 17, 5, 2); // pentagram: centre wound twice
    ExpectAgreement(star, 40, 40);
    ExpectAgreement(Star(24, 24, 21.5f, 7, 3), 48, 48);
    ExpectAgreement(
        {{2, 2}, {30, 2}, {30, 20}, {10, 20}, {10, 8.5f}, {22.5f, 8.5f}, {22.5f, 28}, {2, 28}}, 32,
        32);
    // The rules differ where the star's centre is wound twice.
    const std::vector<double> eo = OurCoverage(star, 40, 40, pfEvenOdd);
    const std::vector<double> nz = OurCoverage(star, 40, 40, pfNonZero);
    EXPECT_NEAR(eo[20 * 40 + 20], 0, 1e-6);
    EXPECT_NEAR(nz[20 * 40 + 20], 1, 1e-6);
}

} // namespace
