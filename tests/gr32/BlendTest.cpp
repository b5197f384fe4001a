// Worked examples of both bindings, the lookup tables' rounding and the
// registry's choice of implementation.
#include "BlendTestSupport.h"

namespace {

// Half-alpha white over black mixes 128 of 255 per channel. The alpha byte comes from the
// background, so a transparent background stays transparent.
TEST(BlendExamples, PortableKeepsTheBackgroundAlpha) {
    BindingScope scope(Binding::Portable);
    EXPECT_EQ(BlendColor(0x80FFFFFF, 0xFF000000), 0xFF808080u);
    EXPECT_EQ(BlendColor(0x80FFFFFF, 0x00000000), 0x00808080u);
    TColor32 row[] = {0xFF000000, 0x00000000};
    const TColor32 src[] = {0x80FFFFFF, 0x80FFFFFF};
    BlendRow(src, row, 2);
    EXPECT_EQ(row[0], 0xFF808080u);
    EXPECT_EQ(row[1], 0x00808080u);
    // Opaque white over anything stays exactly white.
    EXPECT_EQ(BlendColor(0xFFFFFFFF, 0x00000000), 0xFFFFFFFFu);
}

TEST(BlendExamples, SSE2BlendsAlphaAndRoundsWithBias) {
    if (!SSE2Available()) GTEST_SKIP() << "no SSE2 binding";
    BindingScope scope(Binding::SSE2);
    // The alpha is mixed like a colour: (255*256 + 128 - 127*128) >> 8 = 0xC0. Over a zero
    // background it is (128 + 128*128) >> 8 = 0x40.
    EXPECT_EQ(BlendColor(0x80FFFFFF, 0xFF000000), 0xC0808080u);
    EXPECT_EQ(BlendColor(0x80FFFFFF, 0x00000000), 0x40808080u);
    TColor32 row[] = {0xFF000000, 0x00000000, 0x00000000};
    const TColor32 src[] = {0x80FFFFFF, 0x80FFFFFF, 0xFFFFFFFF};
    BlendRow(src, row, 3);
    EXPECT_EQ(row[0], 0xFF808080u);
    // The row form adds alpha as fa + b - b*fa/256: 128 + 0 - 0 = 0x80 over a transparent pixel,
    // and 128 + 255 - 128 = 255 over an opaque one.
    EXPECT_EQ(row[1], 0x80808080u);
    EXPECT_EQ(row[2], 0xFFFEFEFEu);
}

// A zero divisor yields 0 in the table instead of faulting. Equal operands give 255.
TEST(BlendTables, RoundHalfToEven) {
    const TBlendTable& mul = MulTable();
    const TBlendTable& div = DivTable();
    EXPECT_EQ(mul[255][200], 200);
    EXPECT_EQ(mul[128][255], 128);
    EXPECT_EQ(mul[7][0], 0);
    EXPECT_EQ(div[0][9], 0);
    EXPECT_EQ(div[9][0], 0);
    EXPECT_EQ(div[1][2], 128); // 127.5
    EXPECT_EQ(div[1][6], 42);  // 42.5 goes to the even neighbour
    EXPECT_EQ(div[100][100], 255);
}

TEST(FunctionRegistry, LastUsableImplementationWins) {
    using Fn = int (*)();
    // The registry stores the chosen implementation through this address. static keeps that
    // address valid for as long as the registry may write to it.
    static Fn bound = nullptr;
    TFunctionRegistry registry(u"test bindings");
    registry.RegisterBinding(7, &bound);
    const Fn first = [] { return 1; };
    const Fn second = [] { return 2; };
    const Fn impossible = [] { return 3; };
    registry.Add(7, first);
    registry.Add(7, second);
    // This entry demands six processor features at once. Its result is only checked as absent on
    // processors lacking 3DNow, 3DNowExt or SSE2.
    registry.Add(7, impossible, 0, ci3DNow | ciSSE2 | ciMMX | ci3DNowExt | ciEMMX | ciSSE);
    registry.RebindAll();
    ASSERT_NE(bound, nullptr);
    if (!HasCPUFeatures(ci3DNow | ci3DNowExt | ciSSE2)) {
        EXPECT_EQ(bound(), 2);
    }
    // An id that was never registered has no function.
    EXPECT_EQ(registry.FindFunction(99), nullptr);
}

TEST(FunctionRegistry, ForcingPortableRebindsEveryBlendOperation) {
    if (!SSE2Available()) GTEST_SKIP() << "no SSE2 binding";
    // BlendRow and MergeColorInto are captured while portable is forced, then compared after the
    // processor's own choice is restored.
    ForcePortableBindings(true);
    const TBlendRow portableRow = BlendRow;
    const TBlendMem portableMergeInto = MergeColorInto;
    ForcePortableBindings(false);
    EXPECT_NE(BlendRow, portableRow);
    // The merge operations have no vector form; they stay portable.
    EXPECT_EQ(MergeColorInto, portableMergeInto);
}

TEST(FunctionRegistry, BuildWithoutSimdBindsThePortableGroup) {
#if !defined(GR32_NO_SIMD)
    GTEST_SKIP() << "built with SIMD";
#else
    // Without SIMD the default binding already is the portable group, so forcing it changes no
    // pointer.
    const TBlendRow row = BlendRow;
    const TBlendReg color = BlendColor;
    BindingScope scope(Binding::Portable);
    EXPECT_EQ(BlendRow, row);
    EXPECT_EQ(BlendColor, color);
#endif
}

} // namespace
