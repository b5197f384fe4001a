// Fills arbitrary polygons (raw float bits, so NaN, infinities, huge, tiny
// and denormal coordinates all occur, or small byte coordinates that land on
// the bitmap) onto a bitmap whose clip rectangle leaves a border. The fill
// must never touch a pixel outside the clip rectangle, and every coverage
// value the rasterizer hands out must be a finite number. The LCD renderers
// (three stripes per pixel) are held to the same.
#include "GR32_Polygons_zu.h"
#include "GR32_VPR_zu.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kW = 24, kH = 20;
constexpr TColor32 kBorder = 0xFF0A0B0C;

float NextCoordinate(const std::uint8_t*& data, std::size_t& size, bool raw) {
    if (raw) {
        if (size < 4) return 0;
        float f;
        std::memcpy(&f, data, 4);
        data += 4;
        size -= 4;
        return f;
    }
    if (size < 1) return 0;
    const float f = (float(*data) - 32) / 4; // -8 .. 55.75 in quarter pixels
    ++data;
    --size;
    return f;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::uint8_t flags = data[0];
    const int polygons = 1 + data[1] % 3;
    data += 2;
    size -= 2;
    const bool raw = flags & 1;
    const TPolyFillMode mode = (flags & 2) ? pfNonZero : pfEvenOdd;

    TArrayOfArrayOfFloatPoint points(std::size_t(polygons), TArrayOfFloatPoint{});
    for (std::size_t i = 0; size > 0 && i < 64 * std::size_t(polygons); ++i) {
        const float x = NextCoordinate(data, size, raw);
        const float y = NextCoordinate(data, size, raw);
        points[i % std::size_t(polygons)].push_back({x, y});
    }

    const TFloatRect clip{4, 3, 20, 17};
    PolyPolygonFS_VPR(points, clip, [&](const TValueSpan& span, int y) {
        if (span.X1 < 4 || span.X2 > 19 || span.X1 > span.X2 || y < 3 || y > 16) std::abort();
        for (int x = span.X1; x <= span.X2; ++x)
            if (!std::isfinite(span.Values[x - span.X1])) std::abort();
    });

    // The plain renderer and both LCD renderers.
    TPolygonRenderer32VPR vpr;
    TPolygonRenderer32LCD lcd;
    TPolygonRenderer32LCD2 lcd2;
    for (TPolygonRenderer32* renderer :
         {static_cast<TPolygonRenderer32*>(&vpr), static_cast<TPolygonRenderer32*>(&lcd),
          static_cast<TPolygonRenderer32*>(&lcd2)}) {
        TCustomBitmap32 bmp;
        bmp.SetSize(kW, kH);
        bmp.Clear(kBorder);
        bmp.SetClipRect(TRect{4, 3, 20, 17});
        renderer->SetBitmap(&bmp);
        renderer->SetColor(0xC0FFFFFF);
        renderer->SetFillMode(mode);
        renderer->PolyPolygonFS(points);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const bool inClip = x >= 4 && x < 20 && y >= 3 && y < 17;
                if (!inClip && bmp.GetPixel(x, y) != kBorder) std::abort();
            }
        // A clip rectangle beyond the bitmap must still keep every span
        // inside the bitmap's memory (the sanitizers watch this one).
        renderer->PolyPolygonFS(points, TFloatRect{-100, -100, 100, 100});
        renderer->SetBitmap(nullptr);
    }
    return 0;
}
