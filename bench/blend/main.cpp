// Times the row operations of both blending bindings and pixman on the same
// 512 x 512 pictures (random colours, alphas spread over 0-255) and prints
// megapixels per second with the ratio to the peer.
// Usage: bench_blend [seconds per measurement]
#include "GR32_Blend_zu.h"
#include "GR32_LowLevel_zu.h"
#include "GR32_zu.h"

#include <pixman.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

namespace {

// Each pass covers N * N = 262144 pixels.
constexpr int N = 512;
// This value is replaced by argv[1] when one is given. A non-numeric argument becomes 0, and Rate
// then still runs each pass once.
double gSeconds = 0.3;

// Best megapixels per second over repeated runs of `pass` (N * N pixels).
double Rate(const std::function<void()>& pass) {
    using clock = std::chrono::steady_clock;
    // The best rate is kept, not the mean, and the do-while runs at least one pass. For example, a
    // 2 ms pass gives 262144 / 0.002 / 1e6 = 131.1 Mpix/s.
    double best = 0;
    const auto end = clock::now() + std::chrono::duration<double>(gSeconds);
    do {
        const auto t0 = clock::now();
        pass();
        const double s = std::chrono::duration<double>(clock::now() - t0).count();
        best = std::max(best, N * double(N) / s / 1e6);
    } while (clock::now() < end);
    return best;
}

struct Pictures {
    std::vector<TColor32> src = std::vector<TColor32>(N * N);
    std::vector<TColor32> dst = std::vector<TColor32>(N * N);
    std::vector<std::uint32_t> premul = std::vector<std::uint32_t>(N * N);
    Pictures() {
        // A fixed seed gives every run the same pictures.
        std::mt19937 rng(16);
        for (int i = 0; i < N * N; ++i) {
            src[i] = rng();
            // The destination alpha is forced to 0xFF, matching pixman's x8r8g8b8 destination
            // below.
            dst[i] = rng() | 0xFF000000;
            const TColor32 c = src[i];
            const std::uint32_t a = AlphaOf(c);
            // This rounds v * a / 255 to the nearest integer. For example, v = 200 and a = 128
            // give (51200 + 255) / 510 = 100, where the exact value is 100.39.
            auto m = [&](std::uint32_t v) { return (v * a * 2 + 255) / 510; };
            // pixman's a8r8g8b8 source takes premultiplied colour, so pixman reads premul while
            // the bindings read the straight src.
            premul[i] = a << 24 | m(RedOf(c)) << 16 | m(GreenOf(c)) << 8 | m(BlueOf(c));
        }
    }
};

// A ratio above 1 means our row is faster than the peer.
void Row(const char* name, double ours, double peer, const char* peerName) {
    std::printf("%-28s %9.1f Mpix/s   %-22s %9.1f Mpix/s   ratio %5.2f\n", name, ours, peerName,
                peer, ours / peer);
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1) gSeconds = std::atof(argv[1]);
    Pictures p;
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, N, N, p.premul.data(), N * 4);
    // pixman gets its own copy of dst, so its writes never touch p.dst, which the bindings blend
    // into.
    std::vector<std::uint32_t> pdst(p.dst.begin(), p.dst.end());
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_x8r8g8b8, N, N, pdst.data(), N * 4);
    // Alpha 128 * 257 = 32896 is the 16-bit form of the 8-bit weight 128, matching CombineRow's
    // W=128.
    pixman_color_t half{0, 0, 0, 128 * 257};
    pixman_image_t* mask = pixman_image_create_solid_fill(&half);

    const double pixOver = Rate([&] {
        pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, dst, 0, 0, 0, 0, 0, 0, N, N);
    });
    const double pixMasked = Rate(
        [&] { pixman_image_composite32(PIXMAN_OP_OVER, src, mask, dst, 0, 0, 0, 0, 0, 0, N, N); });
    // pixman_fill's stride is counted in 32-bit words (N), not bytes.
    const double pixFill = Rate([&] { pixman_fill(pdst.data(), N, 32, 0, 0, N, N, 0xFF336699); });
    std::vector<TColor32> copy(N * N);
    const double memcpyRate = Rate([&] { std::memcpy(copy.data(), p.src.data(), N * N * 4); });

    TCustomBitmap32 bmp;
    bmp.SetSize(N, N);
    std::printf("bench_blend: %d x %d pixels, best of %.2f s per measurement\n", N, N, gSeconds);
    // Each binding is compared against the same peer rates, which are measured once above.
    for (bool portable : {true, false}) {
        ForcePortableBindings(portable);
        const char* tag = portable ? "portable" : "sse2";
        char name[64];
        std::snprintf(name, sizeof name, "BlendRow (%s)", tag);
        Row(name, Rate([&] { BlendRow(p.src.data(), p.dst.data(), N * N); }), pixOver,
            "pixman OVER");
        std::snprintf(name, sizeof name, "CombineRow W=128 (%s)", tag);
        Row(name, Rate([&] { CombineRow(p.src.data(), p.dst.data(), N * N, 128); }), pixMasked,
            "pixman OVER mask 128");
        std::snprintf(name, sizeof name, "FillRect (%s)", tag);
        Row(name, Rate([&] { bmp.FillRect(0, 0, N, N, 0xFF336699); }), pixFill, "pixman_fill");
        std::snprintf(name, sizeof name, "CopyPixels (%s)", tag);
        Row(name, Rate([&] { CopyPixels(p.src.data(), copy.data(), N * N); }), memcpyRate,
            "memcpy");
    }
    // The non-portable bindings are restored once both sets of rows are printed.
    ForcePortableBindings(false);
    pixman_image_unref(mask);
    pixman_image_unref(dst);
    pixman_image_unref(src);
    return 0;
}
