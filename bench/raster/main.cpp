// Times TransformBitmap (nearest and bilinear, a rotated and scaled 512 x 512
// picture) against pixman's transformed SRC composite with the same inverse
// matrix and filter, and a 480 x 100 rounded-rectangle fill against cairo's,
// and prints megapixels per second (destination area) with the ratio.
// Usage: bench_raster [seconds per measurement]
#include "GR32_Polygons_zu.h"
#include "GR32_Resamplers_zu.h"
#include "GR32_Transforms_zu.h"
#include "GR32_VectorUtils_zu.h"
#include "GR32_zu.h"

#include <cairo.h>
#include <pixman.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>

namespace {

// Wall-clock budget for each measurement in seconds; main replaces it with the first argument.
double gSeconds = 0.3;

// Runs `pass` repeatedly until gSeconds have passed, and at least once because of the do-while.
// Only the fastest pass counts, as megapixels per second: 512 × 512 = 262144 pixels done in 2 ms
// gives 131.1.
double Rate(double pixels, const std::function<void()>& pass) {
    using clock = std::chrono::steady_clock;
    double best = 0;
    const auto end = clock::now() + std::chrono::duration<double>(gSeconds);
    do {
        const auto t0 = clock::now();
        pass();
        const double s = std::chrono::duration<double>(clock::now() - t0).count();
        best = std::max(best, pixels / s / 1e6);
    } while (clock::now() < end);
    return best;
}

// Both inputs are rates, so a ratio above 1 means our code is faster than the peer.
void Row(const char* name, double ours, double peer, const char* peerName) {
    std::printf("%-30s %8.1f Mpix/s   %-24s %8.1f Mpix/s   ratio %5.2f\n", name, ours, peerName,
                peer, ours / peer);
}

void Transform(bool bilinear) {
    constexpr int N = 512;
    TCustomBitmap32 src, dst;
    src.SetSize(N, N);
    dst.SetSize(N, N);
    std::mt19937 rng(17);
    // A fixed seed and forced full alpha give the same opaque noise picture on every run.
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x)
            src.SetPixel(x, y, rng() | 0xFF000000);
    // With `bilinear` false the resampler is left unchanged.
    if (bilinear) src.SetResamplerClassName(u"TLinearResampler");
    TAffineTransformation t;
    t.SetSrcRect(TFloatRect{0, 0, N, N});
    // Rotates 10 about the picture's centre, then scales by 1.1.
    t.Rotate(N / 2.0f, N / 2.0f, 10);
    t.Scale(1.1f);
    const double ours = Rate(double(N) * N, [&] { TransformBitmap(dst, src, t); });

    // pixman maps destination pixels back to source pixels, so it takes the inverse matrix. The
    // indices are swapped on copy, so inv[c][r] lands in row r, column c of pixman's matrix. The
    // bottom row stays zero except [2][2], which keeps the transform affine.
    const TFloatMatrix inv = Invert(t.Matrix());
    pixman_transform_t m{};
    m.matrix[0][0] = pixman_double_to_fixed(inv[0][0]);
    m.matrix[0][1] = pixman_double_to_fixed(inv[1][0]);
    m.matrix[0][2] = pixman_double_to_fixed(inv[2][0]);
    m.matrix[1][0] = pixman_double_to_fixed(inv[0][1]);
    m.matrix[1][1] = pixman_double_to_fixed(inv[1][1]);
    m.matrix[1][2] = pixman_double_to_fixed(inv[2][1]);
    m.matrix[2][2] = pixman_fixed_1;
    // Both pixman images wrap the bitmaps' own pixel memory with a stride of N × 4 bytes, so
    // pixman writes straight into dst. They are released before the bitmaps go out of scope.
    pixman_image_t* ps = pixman_image_create_bits(PIXMAN_a8r8g8b8, N, N, src.Bits(), N * 4);
    pixman_image_t* pd = pixman_image_create_bits(PIXMAN_a8r8g8b8, N, N, dst.Bits(), N * 4);
    pixman_image_set_transform(ps, &m);
    pixman_image_set_filter(ps, bilinear ? PIXMAN_FILTER_BILINEAR : PIXMAN_FILTER_NEAREST, nullptr,
                            0);
    // SRC replaces every destination pixel, which is the same work TransformBitmap does.
    const double peer = Rate(double(N) * N, [&] {
        pixman_image_composite32(PIXMAN_OP_SRC, ps, nullptr, pd, 0, 0, 0, 0, 0, 0, N, N);
    });
    pixman_image_unref(ps);
    pixman_image_unref(pd);
    Row(bilinear ? "TransformBitmap bilinear" : "TransformBitmap nearest", ours, peer,
        bilinear ? "pixman bilinear SRC" : "pixman nearest SRC");
}

void RoundRectFill() {
    constexpr int W = 480, H = 100;
    TCustomBitmap32 bmp;
    bmp.SetSize(W, H);
    bmp.Clear(0xFF203040);
    // The outline is built once, and the cairo path below replays exactly these points.
    const TArrayOfFloatPoint outline = RoundRectOutline(TFloatRect{0, 0, W, H}, 5);
    const double ours = Rate(double(W) * H, [&] { FillPolygon(bmp, outline, 0xC0F0E0D0); });

    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, W, H);
    cairo_t* cr = cairo_create(s);
    // Uses the same colour as 0xC0F0E0D0, one component per byte scaled to 0–1; alpha is 192/255 ≈
    // 0.75.
    cairo_set_source_rgba(cr, 0xF0 / 255.0, 0xE0 / 255.0, 0xD0 / 255.0, 0xC0 / 255.0);
    const double peer = Rate(double(W) * H, [&] {
        cairo_new_path(cr);
        cairo_move_to(cr, outline[0].X, outline[0].Y);
        for (std::size_t i = 1; i < outline.size(); ++i)
            cairo_line_to(cr, outline[i].X, outline[i].Y);
        cairo_close_path(cr);
        cairo_fill(cr);
        // The flush forces cairo to finish its drawing inside the timed pass.
        cairo_surface_flush(s);
    });
    cairo_destroy(cr);
    cairo_surface_destroy(s);
    Row("FillPolygon round rect 480x100", ours, peer, "cairo fill (same points)");
}

} // namespace

int main(int argc, char** argv) {
    // atof gives 0 for unreadable text, and then each Rate call runs its pass just once.
    if (argc > 1) gSeconds = std::atof(argv[1]);
    Transform(false);
    Transform(true);
    RoundRectFill();
    return 0;
}
