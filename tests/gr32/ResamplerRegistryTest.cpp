// The resampler unit's registries: the InterpolatePixels and BlockAverage
// bindings in both forms, and the resampler and kernel classes by name with
// the draft and kernel resamplers they bring.
#include "BitmapTestSupport.h"
#include "BlendTestSupport.h"
#include "GR32_Resamplers_zu.h"

#include <cmath>
#include <optional>
#include <random>

namespace {

// The vector form's formula, per channel, without rounding bias.
TColor32 VectorInterpolate(std::uint32_t wx, std::uint32_t wy, const TColor32* r0,
                           const TColor32* r1) {
    // Weights above 255 are clamped before use. Weight wx goes to the first pixel of each row: 255
    // next to 0 with wx = 255 gives (0 + 255 * 255) >> 8 = 254, which is where the 0xFEFEFEFE
    // below comes from.
    wx = std::min<std::uint32_t>(wx, 255);
    wy = std::min<std::uint32_t>(wy, 255);
    TColor32 out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        auto c = [&](TColor32 p) { return int((p >> shift) & 0xFF); };
        // The sum is never negative, since p1 * 256 - p1 * 255 >= 0, so the right shift is plain
        // division by 256 rounded down.
        const int top = (c(r0[1]) * 256 + (c(r0[0]) - c(r0[1])) * int(wx)) >> 8;
        const int bottom = (c(r1[1]) * 256 + (c(r1[0]) - c(r1[1])) * int(wx)) >> 8;
        const int v = (bottom * 256 + (top - bottom) * int(wy)) >> 8;
        out |= TColor32(v) << shift;
    }
    return out;
}

TEST(ResamplerBindings, RegistryHoldsBothIDs) {
    TFunctionRegistry& registry = ResamplersRegistry();
    EXPECT_EQ(registry.Name(), u"GR32_Resamplers_zu bindings");
    EXPECT_NE(registry.FindFunction(FID_BLOCKAVERAGE), nullptr);
    EXPECT_NE(registry.FindFunction(FID_INTERPOLATOR), nullptr);
    // The interpolator entry must be the address of InterpolatePixels itself; the cast lets a
    // function pointer be compared with the registry's untyped pointer.
    EXPECT_EQ(registry.FindFunction(FID_INTERPOLATOR), reinterpret_cast<void*>(InterpolatePixels));
}

TEST(ResamplerBindings, PortableInterpolationIsCombineColorOfTheRows) {
    BindingScope scope(Binding::Portable);
    const TColor32 r0[2] = {0xFF00FF00, 0x00FF0000}, r1[2] = {0x80808080, 0x10203040};
    // In the portable form a weight of 255 returns the first pixel exactly, unlike the vector
    // form's 254.
    EXPECT_EQ(InterpolatePixels(255, 255, r0, r1), r0[0]);
    std::mt19937 rng(2);
    for (int i = 0; i < 20000; ++i) {
        const TColor32 a[2] = {TColor32(rng()), TColor32(rng())},
                       b[2] = {TColor32(rng()), TColor32(rng())};
        // Weights up to 299 exercise the clamp; the expected value applies it by hand before the
        // nested CombineColor calls.
        const std::uint32_t wx = std::uint32_t(rng() % 300), wy = std::uint32_t(rng() % 300);
        const std::uint32_t cx = std::min<std::uint32_t>(wx, 255),
                            cy = std::min<std::uint32_t>(wy, 255);
        ASSERT_EQ(InterpolatePixels(wx, wy, a, b),
                  CombineColor(CombineColor(a[0], a[1], cx), CombineColor(b[0], b[1], cx), cy));
    }
}

TEST(ResamplerBindings, VectorInterpolationFollowsItsFormula) {
    // The vector binding exists only with SSE2, so without it the test is skipped rather than
    // failed.
    if (!SSE2Available()) GTEST_SKIP() << "no SSE2 binding";
    BindingScope scope(Binding::SSE2);
    // A whole-pixel position: 255 next to 0 gives 254 in every channel.
    const TColor32 r0[2] = {0xFFFFFFFF, 0}, r1[2] = {0xFFFFFFFF, 0};
    EXPECT_EQ(InterpolatePixels(255, 255, r0, r1), 0xFEFEFEFEu);
    std::mt19937 rng(3);
    for (int i = 0; i < 200000; ++i) {
        const TColor32 a[2] = {TColor32(rng()), TColor32(rng())},
                       b[2] = {TColor32(rng()), TColor32(rng())};
        const std::uint32_t wx = std::uint32_t(rng() % 300), wy = std::uint32_t(rng() % 300);
        // On failure the message prints the four pixels in hex and both weights, enough to replay
        // the case through VectorInterpolate.
        ASSERT_EQ(InterpolatePixels(wx, wy, a, b), VectorInterpolate(wx, wy, a, b))
            << std::hex << a[0] << " " << a[1] << " " << b[0] << " " << b[1] << std::dec << " "
            << wx << " " << wy;
    }
}

TEST(ResamplerBindings, BlockAverageRoundsTheChannelMeans) {
    const TColor32 block[2][3] = {{0xFF0A1400, 0xFF141E00, 0xFF1E2801},
                                  {0x00000000, 0x01020304, 0xFFFFFFFF}};
    // Rows three pixels apart; a 2 x 2 block of the top left.
    EXPECT_EQ(BlockAverage(2, 2, &block[0][0], 12), 0x80080D01u)
        << std::hex << BlockAverage(2, 2, &block[0][0], 12);
    // A 1 x 1 block returns its only pixel.
    EXPECT_EQ(BlockAverage(1, 1, &block[1][2], 12), 0xFFFFFFFFu);
    const TColor32 same[3] = {0x12345678, 0x12345678, 0x12345678};
    EXPECT_EQ(BlockAverage(3, 1, same, 12), 0x12345678u);
    // A zero-width block averages nothing and gives 0.
    EXPECT_EQ(BlockAverage(0, 1, same, 12), 0u);
}

TEST(ResamplerClasses, RegisteredByClassName) {
    // The first four; a test below registers one more.
    const std::vector<String> all = ResamplerList();
    ASSERT_GE(all.size(), 4u);
    const std::vector<String> resamplers(all.begin(), all.begin() + 4);
    const std::vector<String> wantResamplers = {u"TNearestResampler", u"TLinearResampler",
                                                u"TDraftResampler", u"TKernelResampler"};
    EXPECT_EQ(resamplers, wantResamplers);
    TCustomBitmap32 bmp;
    bmp.SetSize(2, 2);
    for (const String& name : resamplers) {
        bmp.SetResamplerClassName(name);
        EXPECT_EQ(bmp.ResamplerClassName(), name);
        EXPECT_EQ(bmp.Resampler()->Bitmap(), &bmp);
        // CreateResampler must build an object whose class name matches the registered name.
        EXPECT_EQ(CreateResampler(name)->ClassName(), name);
    }
    EXPECT_EQ(CreateResampler(u"tnearestresampler"), nullptr); // names compare exactly
    // An unknown name throws and leaves the last resampler set in place.
    EXPECT_THROW(bmp.SetResamplerClassName(u"TNoSuchResampler"), EClassNotFound);
    EXPECT_EQ(bmp.ResamplerClassName(), u"TKernelResampler");

    const std::vector<String> wantKernels = {
        u"TBoxKernel",      u"TLinearKernel",   u"TCosineKernel",   u"TSplineKernel",
        u"TCubicKernel",    u"TMitchellKernel", u"TAlbrechtKernel", u"TLanczosKernel",
        u"TGaussianKernel", u"TBlackmanKernel", u"THannKernel",     u"THammingKernel",
        u"TSinshKernel",    u"THermiteKernel"};
    // The kernel registry holds exactly these fourteen names, in this order.
    EXPECT_EQ(KernelList(), wantKernels);
    for (const String& name : wantKernels) {
        const std::unique_ptr<TCustomKernel> k = CreateKernel(name);
        ASSERT_NE(k, nullptr);
        EXPECT_EQ(k->ClassName(), name);
        EXPECT_EQ(k->Clone()->ClassName(), name);
    }
    // Unlike the bitmap's setter, the factory reports an unknown kernel by returning nullptr, not
    // by throwing.
    EXPECT_EQ(CreateKernel(u"TNoSuchKernel"), nullptr);
}

TEST(ResamplerClasses, RegisteringANameAddsOrReplacesIt) {
    RegisterResampler(u"TTestResampler",
                      [] { return std::unique_ptr<TCustomResampler>(new TNearestResampler); });
    TCustomBitmap32 bmp;
    bmp.SetResamplerClassName(u"TTestResampler"); // an object of the factory's class
    // The bitmap reports the class of the object the factory built, not the name it was registered
    // under.
    EXPECT_EQ(bmp.ResamplerClassName(), u"TNearestResampler");
    const std::size_t count = ResamplerList().size();
    RegisterResampler(u"TTestResampler",
                      [] { return std::unique_ptr<TCustomResampler>(new TLinearResampler); });
    // Registering an existing name again replaces its factory without adding an entry, and the
    // name keeps its place at the end of the list.
    EXPECT_EQ(ResamplerList().size(), count);
    EXPECT_EQ(ResamplerList().back(), u"TTestResampler");
    EXPECT_EQ(CreateResampler(u"TTestResampler")->ClassName(), u"TLinearResampler");
}

TEST(Kernels, ShapesWidthsAndSymmetry) {
    for (const String& name : KernelList()) {
        const std::unique_ptr<TCustomKernel> k = CreateKernel(name);
        const float w = k->GetWidth();
        EXPECT_GT(w, 0) << name.size();
        // Every kernel must be exactly zero just beyond its width on either side and symmetric
        // about zero.
        EXPECT_EQ(k->Filter(w + 0.01f), 0.0f);
        EXPECT_EQ(k->Filter(-w - 0.01f), 0.0f);
        for (float x : {0.1f, 0.3f, 0.7f, 1.2f, 1.9f})
            EXPECT_NEAR(k->Filter(x), k->Filter(-x), 1e-6f);
        EXPECT_GT(k->Filter(0), 0.5f);
    }
    // The interpolating kernels pass through the samples and sum to one.
    for (const char16_t* name : {u"TLinearKernel", u"TCubicKernel", u"THermiteKernel",
                                 u"TCosineKernel", u"TLanczosKernel"}) {
        const std::unique_ptr<TCustomKernel> k = CreateKernel(name);
        EXPECT_NEAR(k->Filter(0), 1.0f, 1e-6f);
        EXPECT_NEAR(k->Filter(1), 0.0f, 1e-6f);
        EXPECT_NEAR(k->Filter(2), 0.0f, 1e-6f);
    }
    // Spline is in this partition-of-unity list but not in the interpolating one: it sums to one
    // over the integer shifts, yet its peak at 0 is only 2/3, as the last check shows.
    for (const char16_t* name : {u"TLinearKernel", u"TCubicKernel", u"THermiteKernel",
                                 u"TSplineKernel", u"TMitchellKernel", u"TCosineKernel"})
        for (float f : {0.0f, 0.25f, 0.5f, 0.8f}) {
            const std::unique_ptr<TCustomKernel> k = CreateKernel(name);
            float sum = 0;
            // Seven taps from -3 to 3 around each fractional offset f.
            for (int i = -3; i <= 3; ++i)
                sum += k->Filter(float(i) + f);
            EXPECT_NEAR(sum, 1.0f, 1e-5f) << f;
        }
    EXPECT_NEAR(CreateKernel(u"TSplineKernel")->Filter(0), 2.0f / 3.0f, 1e-6f);
}

TEST(KernelResampler, PointSamplesInEveryKernelMode) {
    TCustomBitmap32 bmp;
    bmp.SetSize(5, 4);
    FillNumbered(bmp);
    bmp.SetResamplerClassName(u"TKernelResampler");
    auto& r = static_cast<TKernelResampler&>(*bmp.Resampler());
    // A new kernel resampler starts with the box kernel.
    EXPECT_EQ(r.KernelClassName(), u"TBoxKernel");
    // An unknown kernel name throws, as with the resampler names.
    EXPECT_THROW(r.SetKernelClassName(u"TNoSuchKernel"), EClassNotFound);
    r.SetOuterColor(0x0BADF00D);
    r.SetKernelClassName(u"TCubicKernel");
    EXPECT_EQ(r.KernelClassName(), u"TCubicKernel");
    r.SetTableSize(1);
    // A table size of 1 is raised to 2.
    EXPECT_EQ(r.TableSize(), 2);
    r.SetTableSize(64);
    for (TKernelMode mode : {kmDynamic, kmTableNearest, kmTableLinear}) {
        r.SetKernelMode(mode);
        // Sampling is prepared again after each mode change, before any sample is read.
        r.PrepareSampling();
        // Whole-pixel positions inside read the pixel itself.
        EXPECT_EQ(r.GetSampleInt(2, 1), bmp.GetPixel(2, 1)) << mode;
        EXPECT_EQ(r.GetSampleFloat(3, 2), bmp.GetPixel(3, 2)) << mode;
        // Far outside, only the outer colour.
        EXPECT_EQ(r.GetSampleFloat(-50, 2), 0x0BADF00Du) << mode;
        // A NaN coordinate falls back to the outer colour, like a position far outside.
        EXPECT_EQ(r.GetSampleFloat(NAN, 2), 0x0BADF00Du) << mode;
    }
    // The linear kernel halfway between two pixels averages them.
    r.SetKernelClassName(u"TLinearKernel");
    r.SetKernelMode(kmTableLinear);
    r.PrepareSampling();
    EXPECT_EQ(r.GetSampleFloat(1.5f, 2), 0xFF000202u) << std::hex << r.GetSampleFloat(1.5f, 2);
    const TFloatRect b = r.GetSampleBounds();
    // With the linear kernel the sample bounds reach one pixel beyond each side of the 5-wide
    // bitmap: -1 on the left and 6 on the right.
    EXPECT_EQ(b.Left, -1);
    EXPECT_EQ(b.Right, 6);
    // The clone must carry over both the kernel class and the kernel mode.
    const std::unique_ptr<TCustomResampler> copy = r.Clone();
    EXPECT_EQ(static_cast<TKernelResampler&>(*copy).KernelClassName(), u"TLinearKernel");
    EXPECT_EQ(static_cast<TKernelResampler&>(*copy).KernelMode(), kmTableLinear);
}

// Four 2 x 2 blocks of one colour each.
void FillBlocks(TCustomBitmap32& bmp) {
    bmp.SetSize(4, 4);
    // Pixel (x, y) takes colours[(y / 2) * 2 + x / 2]: the 0xFF102030 block is top left,
    // 0x80405060 top right, white bottom left and transparent black bottom right.
    const TColor32 colours[4] = {0xFF102030, 0x80405060, 0xFFFFFFFF, 0x00000000};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            bmp.SetPixel(x, y, colours[(y / 2) * 2 + x / 2]);
}

TEST(DraftResampler, ShrinksByBlockAveragesAndEnlargesBilinearly) {
    TCustomBitmap32 src, dst;
    FillBlocks(src);
    src.SetResamplerClassName(u"TDraftResampler");
    dst.SetSize(2, 2);
    dst.Draw(TRect{0, 0, 2, 2}, TRect{0, 0, 4, 4}, &src);
    // Halving averages four equal pixels per block, so each block's colour comes back unchanged,
    // alpha included.
    EXPECT_EQ(dst.GetPixel(0, 0), 0xFF102030u);
    EXPECT_EQ(dst.GetPixel(1, 0), 0x80405060u);
    EXPECT_EQ(dst.GetPixel(0, 1), 0xFFFFFFFFu);
    EXPECT_EQ(dst.GetPixel(1, 1), 0x00000000u);
    // 4 -> 1 averages everything.
    TCustomBitmap32 one;
    one.SetSize(1, 1);
    one.Draw(TRect{0, 0, 1, 1}, TRect{0, 0, 4, 4}, &src);
    // A stride of 16 bytes is four pixels, so this BlockAverage covers the whole 4 x 4 source.
    EXPECT_EQ(one.GetPixel(0, 0), BlockAverage(4, 4, src.GetPixelPtr(0, 0), 16));

    TCustomBitmap32 big, linear;
    big.SetSize(9, 7);
    linear.SetSize(9, 7);
    big.Draw(TRect{0, 0, 9, 7}, TRect{0, 0, 4, 4}, &src);
    src.SetResamplerClassName(u"TLinearResampler");
    // For enlarging, the draft resampler must give exactly the same pixels as the linear one.
    linear.Draw(TRect{0, 0, 9, 7}, TRect{0, 0, 4, 4}, &src);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 9; ++x)
            ASSERT_EQ(big.GetPixel(x, y), linear.GetPixel(x, y)) << x << "," << y;
}

TEST(KernelResampler, StretchedTransfers) {
    TCustomBitmap32 src, dst;
    FillBlocks(src);
    // No kernel is chosen, so the default box kernel is in use.
    src.SetResamplerClassName(u"TKernelResampler");
    // The box kernel halves exactly onto the block colours.
    dst.SetSize(2, 2);
    dst.Draw(TRect{0, 0, 2, 2}, TRect{0, 0, 4, 4}, &src);
    EXPECT_EQ(dst.GetPixel(0, 0), 0xFF102030u);
    EXPECT_EQ(dst.GetPixel(1, 1), 0x00000000u);
    // Doubling with the box kernel repeats each pixel.
    TCustomBitmap32 big;
    big.SetSize(8, 8);
    big.Draw(TRect{0, 0, 8, 8}, TRect{0, 0, 4, 4}, &src);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(big.GetPixel(x, y), src.GetPixel(x / 2, y / 2)) << x << "," << y;
    // Every kernel keeps a one-colour picture one colour, in both directions.
    TCustomBitmap32 flat;
    flat.SetSize(6, 5);
    FillAll(flat, 0xC0806040);
    flat.SetResamplerClassName(u"TKernelResampler");
    auto& fr = static_cast<TKernelResampler&>(*flat.Resampler());
    // Every kernel, shrinking to 3 x 2 and enlarging to 13 x 11, must reproduce the flat colour
    // exactly, so its weights may not drift by even one unit.
    for (const String& name : KernelList()) {
        fr.SetKernelClassName(name);
        for (const TRect& size : {TRect{0, 0, 3, 2}, TRect{0, 0, 13, 11}}) {
            TCustomBitmap32 out;
            out.SetSize(size.right, size.bottom);
            out.Draw(size, TRect{0, 0, 6, 5}, &flat);
            for (int y = 0; y < out.Height(); ++y)
                for (int x = 0; x < out.Width(); ++x)
                    ASSERT_EQ(out.GetPixel(x, y), 0xC0806040u) << x << "," << y;
        }
    }
}

} // namespace
