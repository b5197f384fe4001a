// The per-channel colour operations of both bindings against plain integer
// formulas, for every pair of byte values in every channel.
#include "BlendReference.h"
#include "BlendTestSupport.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <optional>

namespace {

// Each channel a different permutation of v, so all four channels see every
// (x, y) pair and a channel mix-up shows.
TColor32 Spread(std::uint32_t v) {
    // Blue is v, green is v^0xA5, red is 255-v and alpha is v^0x3C. Each is a one-to-one map of
    // 0..255.
    return v | (v ^ 0xA5) << 8 | (255 - v) << 16 | (v ^ 0x3C) << 24;
}

// The quotient is capped at 255. A zero divisor gives 0 for 0/0 and 255 otherwise. Quot(50, 100)
// is 127.5, which rounds to the even 128. Quot(200, 100) is 510, capped to 255.
std::uint32_t Quot(std::uint32_t x, std::uint32_t y) {
    if (y == 0) return x == 0 ? 0 : 255;
    return std::min(ref::Div(x, y), 255u);
}

// SetUp skips the SSE2 instance before any binding is forced. The optional lets the scope be built
// once the parameter is known and undone in TearDown.
class ColorOps : public ::testing::TestWithParam<Binding> {
protected:
    void SetUp() override {
        if (GetParam() == Binding::SSE2 && !SSE2Available()) GTEST_SKIP() << "no SSE2 binding";
        scope_.emplace(GetParam());
    }
    void TearDown() override { scope_.reset(); }

private:
    std::optional<BindingScope> scope_;
};

TEST_P(ColorOps, EveryPairOfLevels) {
    using Chan = std::uint32_t (*)(std::uint32_t, std::uint32_t);
    // Each entry pairs a whole-pixel operation with its per-channel expectation.
    struct Op {
        const char* name;
        TBlendReg fn;
        Chan want;
    };
    const Op ops[] = {
        {"ColorAdd", ColorAdd,
         [](std::uint32_t x, std::uint32_t y) { return std::min(x + y, 255u); }},
        {"ColorSub", ColorSub, [](std::uint32_t x, std::uint32_t y) { return x > y ? x - y : 0u; }},
        {"ColorDiv", ColorDiv, Quot},
        {"ColorModulate", ColorModulate, ref::Mul},
        {"ColorMax", ColorMax, [](std::uint32_t x, std::uint32_t y) { return std::max(x, y); }},
        {"ColorDodge", ColorDodge,
         [](std::uint32_t x, std::uint32_t y) { return Quot(y, 255 - x); }},
        {"ColorMin", ColorMin, [](std::uint32_t x, std::uint32_t y) { return std::min(x, y); }},
        {"ColorDifference", ColorDifference,
         [](std::uint32_t x, std::uint32_t y) { return x > y ? x - y : y - x; }},
        {"ColorExclusion", ColorExclusion,
         [](std::uint32_t x, std::uint32_t y) {
             // The product is rounded once and then doubled. x = y = 255 gives 510 - 510 = 0, and
             // the clamp keeps results inside 0..255.
             return std::uint32_t(std::clamp(int(x + y) - 2 * int(ref::Mul(x, y)), 0, 255));
         }},
        {"ColorAverage", ColorAverage,
         [](std::uint32_t x, std::uint32_t y) { return (x + y + 1) / 2; }},
        {"ColorScreen", ColorScreen,
         [](std::uint32_t x, std::uint32_t y) { return 255 - ref::Mul(255 - x, 255 - y); }},
    };
    // Each operation gets its own counter, so a failure names the first wrong pair of that
    // operation only.
    for (const Op& op : ops) {
        Mismatches m;
        for (std::uint32_t x = 0; x < 256; ++x)
            for (std::uint32_t y = 0; y < 256; ++y) {
                const TColor32 X = Spread(x), Y = Spread(y);
                // The expectation is applied to all four bytes, alpha included, because the
                // operations treat alpha like any colour channel.
                m.Check(op.fn(X, Y),
                        ref::Map4(X, Y, [&](auto a, auto b, int) { return op.want(a, b); }),
                        op.name, X, Y);
            }
        EXPECT_NO_MISMATCH(m);
    }
}

// Scale over every weight, with weights past 255 acting as 255 rather than
// indexing past the table; Lighten over every amount, past the ends too.
TEST_P(ColorOps, ScaleAndLighten) {
    Mismatches scale, lighten;
    // Weights 256..299 must act as 255.
    for (std::uint32_t w = 0; w < 300; ++w)
        for (std::uint32_t c = 0; c < 256; ++c) {
            const TColor32 C = Spread(c);
            scale.Check(
                ColorScale(C, w),
                ref::Map4(C, 0, [&](auto a, auto, int) { return ref::Mul(a, std::min(w, 255u)); }),
                "ColorScale", C, 0, w);
        }
    // Mul(c, 255) = c, so the largest weight leaves the pixel untouched.
    EXPECT_EQ(ColorScale(0x80FF4020, 0xFFFFFFFFu), 0x80FF4020u);
    // Amounts run from -300 to 300 to reach the clamp at both ends. The alpha byte never moves.
    for (int amount = -300; amount <= 300; ++amount)
        for (std::uint32_t c = 0; c < 256; ++c) {
            const TColor32 C = Spread(c);
            lighten.Check(LightenColor(C, amount),
                          ref::Map4(C, 0,
                                    [&](auto a, auto, int i) {
                                        return i == 3 ? a
                                                      : std::uint32_t(
                                                            std::clamp(int(a) + amount, 0, 255));
                                    }),
                          "LightenColor", C, 0, static_cast<std::uint32_t>(amount));
        }
    // INT_MIN must take every colour channel to 0 without overflowing, leaving alpha 0x12.
    EXPECT_EQ(LightenColor(0x12345678, INT_MIN), 0x12000000u);
    EXPECT_NO_MISMATCH(scale);
    EXPECT_NO_MISMATCH(lighten);
}

// The name generator turns the enum values into readable test-name suffixes.
INSTANTIATE_TEST_SUITE_P(Bindings, ColorOps, ::testing::Values(Binding::Portable, Binding::SSE2),
                         [](const auto& info) {
                             return std::string(info.param == Binding::Portable ? "Portable"
                                                                                : "SSE2");
                         });

// Quotients have no vector form; every other operation has one.
TEST(ColorOpsBinding, VectorGroupCoversAllButTheQuotients) {
    if (!SSE2Available()) GTEST_SKIP() << "no SSE2 binding";
    ForcePortableBindings(true);
    // These pointers are captured under the forced portable group. The quotients must still equal
    // them afterwards, while Add and Lighten must differ.
    const TBlendReg div = ColorDiv, dodge = ColorDodge, add = ColorAdd;
    const TLightenReg lighten = LightenColor;
    ForcePortableBindings(false);
    EXPECT_EQ(ColorDiv, div);
    EXPECT_EQ(ColorDodge, dodge);
    EXPECT_NE(ColorAdd, add);
    EXPECT_NE(LightenColor, lighten);
}

} // namespace
