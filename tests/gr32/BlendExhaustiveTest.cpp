// Every blend operation of both bindings against its formula, for all
// (alpha, foreground, background) levels, and rows of every short length at
// aligned and unaligned starts so that vector bodies, heads and tails all run.
#include "BlendReference.h"
#include "BlendTestSupport.h"

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <random>
#include <vector>

namespace {

// Each test runs once per binding, and the SSE2 run is skipped where that binding is missing.
class BlendExhaustive : public ::testing::TestWithParam<Binding> {
protected:
    void SetUp() override {
        if (GetParam() == Binding::SSE2 && !SSE2Available()) GTEST_SKIP() << "no SSE2 binding";
        // The BindingScope sets the binding under test for the whole test; TearDown destroys it
        // before the next test starts.
        scope_.emplace(GetParam());
    }
    void TearDown() override { scope_.reset(); }
    bool Portable() const { return GetParam() == Binding::Portable; }

private:
    // Optional so that nothing is constructed when SetUp skips before reaching emplace.
    std::optional<BindingScope> scope_;
};

// fn(F, B) for all triples; `want(F, B)` is the reference.
template <class Fn, class Want> Mismatches SweepPixel(const char* name, Fn fn, Want want) {
    // The foreground takes every alpha and every kSweepStep-th colour level, and the background
    // takes all 256 levels, so fn and want see the same pairs.
    Mismatches m;
    for (std::uint32_t a = 0; a < 256; ++a)
        for (std::uint32_t f = 0; f < 256; f += kSweepStep)
            for (std::uint32_t b = 0; b < 256; ++b) {
                const TColor32 F = Pattern(a, f), B = Pattern(b, b);
                m.Check(fn(F, B), want(F, B), name, F, B);
            }
    return m;
}

// rowFn(src, dst, 256) with one foreground over all backgrounds at once.
template <class RowFn, class Want> Mismatches SweepRow(const char* name, RowFn rowFn, Want want) {
    // One row call blends one foreground over all 256 backgrounds; dst is refilled on each pass
    // because the row is written in place.
    Mismatches m;
    std::array<TColor32, 256> src{}, dst{};
    for (std::uint32_t a = 0; a < 256; ++a)
        for (std::uint32_t f = 0; f < 256; f += kSweepStep) {
            src.fill(Pattern(a, f));
            for (std::uint32_t b = 0; b < 256; ++b)
                dst[b] = Pattern(b, b);
            rowFn(src.data(), dst.data(), 256);
            for (std::uint32_t b = 0; b < 256; ++b)
                m.Check(dst[b], want(src[b], Pattern(b, b)), name, src[b], Pattern(b, b));
        }
    return m;
}

TEST_P(BlendExhaustive, BlendColorAndInto) {
    // Each binding is held to its own reference, picked by Portable(), and the SSE2 pixel and Into
    // forms have separate references.
    auto want = Portable() ? ref::BlendColorPas : ref::BlendColorSSE2;
    EXPECT_NO_MISMATCH(SweepPixel("BlendColor", BlendColor, want));
    auto wantInto = Portable() ? ref::BlendColorPas : ref::BlendColorIntoSSE2;
    EXPECT_NO_MISMATCH(SweepPixel(
        "BlendColorInto",
        [](TColor32 F, TColor32 B) {
            BlendColorInto(F, B);
            return B;
        },
        wantInto));
}

TEST_P(BlendExhaustive, BlendRowAndRepeat) {
    auto want = Portable() ? ref::BlendColorPas : ref::BlendRowSSE2;
    EXPECT_NO_MISMATCH(SweepRow("BlendRow", BlendRow, want));
    // In the SSE2 binding, the repeat of a single colour is checked against the Into reference,
    // not the row reference.
    auto wantRepeat = Portable() ? ref::BlendColorPas : ref::BlendColorIntoSSE2;
    EXPECT_NO_MISMATCH(SweepRow(
        "BlendColorRepeat",
        [](const TColor32* s, TColor32* d, int n) { BlendColorRepeat(s[0], d, n); }, wantRepeat));
    // BlendRowRepeat is BlendRow of a one-colour row, in both bindings.
    EXPECT_NO_MISMATCH(SweepRow(
        "BlendRowRepeat", [](const TColor32* s, TColor32* d, int n) { BlendRowRepeat(s[0], d, n); },
        want));
}

TEST_P(BlendExhaustive, ScaledAtHalfMasterAlpha) {
    // 128 is a master alpha of about one half; the pixel forms and the row form have separate SSE2
    // references.
    constexpr std::uint32_t M = 128;
    auto wantReg = Portable() ? ref::BlendColorScaledPas : ref::BlendColorScaledSSE2;
    auto wantRow = Portable() ? ref::BlendColorScaledPas : ref::BlendRowScaledSSE2;
    EXPECT_NO_MISMATCH(SweepPixel(
        "BlendColorScaled", [](TColor32 F, TColor32 B) { return BlendColorScaled(F, B, M); },
        [&](TColor32 F, TColor32 B) { return wantReg(F, B, M); }));
    EXPECT_NO_MISMATCH(SweepPixel(
        "BlendColorScaledInto",
        [](TColor32 F, TColor32 B) {
            BlendColorScaledInto(F, B, M);
            return B;
        },
        [&](TColor32 F, TColor32 B) { return wantReg(F, B, M); }));
    EXPECT_NO_MISMATCH(SweepRow(
        "BlendRowScaled", [](const TColor32* s, TColor32* d, int n) { BlendRowScaled(s, d, n, M); },
        [&](TColor32 F, TColor32 B) { return wantRow(F, B, M); }));
}

// Every master alpha, including values past 255 that must act as 255 rather
// than index past the tables.
TEST_P(BlendExhaustive, ScaledOverMasterAlphas) {
    auto wantReg = Portable() ? ref::BlendColorScaledPas : ref::BlendColorScaledSSE2;
    auto wantRow = Portable() ? ref::BlendColorScaledPas : ref::BlendRowScaledSSE2;
    Mismatches m;
    // Master alphas above 255, up to the largest 32-bit value, go through the same checks as 0 to
    // 255.
    const std::uint32_t big[] = {256, 300, 1000, 0xFFFFFFFFu};
    std::vector<std::uint32_t> masters;
    for (std::uint32_t M = 0; M < 256; ++M)
        masters.push_back(M);
    masters.insert(masters.end(), std::begin(big), std::end(big));
    for (std::uint32_t M : masters)
        for (std::uint32_t a = 0; a < 256; ++a)
            for (std::uint32_t f : {0u, 77u, 255u}) {
                const TColor32 F = Pattern(a, f), B = Pattern(200, 31);
                m.Check(BlendColorScaled(F, B, M), wantReg(F, B, M), "BlendColorScaled", F, B, M);
                TColor32 row = B;
                BlendRowScaled(&F, &row, 1, M);
                m.Check(row, wantRow(F, B, M), "BlendRowScaled", F, B, M);
                m.Check(MergeColorScaled(F, B, M), ref::MergeColorScaledPas(F, B, M),
                        "MergeColorScaled", F, B, M);
                TColor32 merged = B;
                MergeRowScaled(&F, &merged, 1, M);
                m.Check(merged, ref::MergeColorScaledPas(F, B, M), "MergeRowScaled", F, B, M);
                // Apart from matching the reference, a master alpha above 255 must give exactly
                // the result of 255.
                if (M > 255)
                    m.Check(BlendColorScaled(F, B, M), BlendColorScaled(F, B, 255), "M>255", F, B,
                            M);
            }
    EXPECT_NO_MISMATCH(m);
}

TEST_P(BlendExhaustive, CombineColorIntoAndRow) {
    auto wantReg = Portable() ? ref::CombineColorPas : ref::CombineColorSSE2;
    auto wantInto = Portable() ? ref::CombineColorPas : ref::CombineColorIntoSSE2;
    Mismatches reg, into, row;
    std::array<TColor32, 256> src{}, dst{};
    // w is the combine weight; the foreground's alpha, x ^ 0x3C, moves apart from its colour level
    // x.
    for (std::uint32_t w = 0; w < 256; ++w)
        for (std::uint32_t x = 0; x < 256; x += kSweepStep) {
            const TColor32 X = Pattern(x ^ 0x3C, x);
            src.fill(X);
            for (std::uint32_t y = 0; y < 256; ++y) {
                const TColor32 Y = Pattern(y, y);
                dst[y] = Y;
                reg.Check(CombineColor(X, Y, w), wantReg(X, Y, w), "CombineColor", X, Y, w);
                TColor32 in = Y;
                CombineColorInto(X, in, w);
                into.Check(in, wantInto(X, Y, w), "CombineColorInto", X, Y, w);
            }
            // The row form runs once over all 256 backgrounds after the per-pixel checks, against
            // the Into reference.
            CombineRow(src.data(), dst.data(), 256, w);
            for (std::uint32_t y = 0; y < 256; ++y)
                row.Check(dst[y], wantInto(X, Pattern(y, y), w), "CombineRow", X, Pattern(y, y), w);
        }
    EXPECT_NO_MISMATCH(reg);
    EXPECT_NO_MISMATCH(into);
    EXPECT_NO_MISMATCH(row);
    // A weight of 1000 must act like 255.
    EXPECT_EQ(CombineColor(0x12345678, 0x9ABCDEF0, 1000), wantReg(0x12345678, 0x9ABCDEF0, 255));
}

// Merge has no vector form, so one binding covers it.
TEST_P(BlendExhaustive, MergeColorIntoAndRow) {
    // Merge has no vector form, so the SSE2 run would only repeat the portable one.
    if (!Portable()) GTEST_SKIP() << "merge is portable in every binding";
    EXPECT_NO_MISMATCH(SweepPixel("MergeColor", MergeColor, ref::MergeColorPas));
    EXPECT_NO_MISMATCH(SweepPixel(
        "MergeColorInto",
        [](TColor32 F, TColor32 B) {
            MergeColorInto(F, B);
            return B;
        },
        ref::MergeColorPas));
    EXPECT_NO_MISMATCH(SweepRow("MergeRow", MergeRow, ref::MergeColorPas));
    // Independent alphas with fixed colours.
    Mismatches m;
    // Fixed colours with every pair of alphas reach merge cases that the pattern sweep, where the
    // background's alpha follows its colour, does not.
    for (std::uint32_t fa = 0; fa < 256; ++fa)
        for (std::uint32_t ba = 0; ba < 256; ++ba) {
            const TColor32 F = Pattern(fa, 200), B = Pattern(ba, 17);
            m.Check(MergeColor(F, B), ref::MergeColorPas(F, B), "MergeColor", F, B);
        }
    EXPECT_NO_MISMATCH(m);
}

// Rows of length 0..17 starting at element 0 and 1: results equal the
// per-pixel reference, and nothing outside the row is written.
TEST_P(BlendExhaustive, RowHeadsAndTails) {
    const bool pas = Portable();
    // repeat marks the forms that take a single colour, src[0], in place of a source row.
    struct RowCase {
        const char* name;
        std::function<void(const TColor32*, TColor32*, int)> run;
        std::function<TColor32(TColor32, TColor32)> want;
        bool repeat;
    };
    const std::vector<RowCase> cases = {
        {"BlendRow", [](auto s, auto d, int n) { BlendRow(s, d, n); },
         pas ? ref::BlendColorPas : ref::BlendRowSSE2, false},
        {"BlendRowScaled", [](auto s, auto d, int n) { BlendRowScaled(s, d, n, 99); },
         [pas](TColor32 F, TColor32 B) {
             return pas ? ref::BlendColorScaledPas(F, B, 99) : ref::BlendRowScaledSSE2(F, B, 99);
         },
         false},
        {"CombineRow", [](auto s, auto d, int n) { CombineRow(s, d, n, 77); },
         [pas](TColor32 X, TColor32 Y) {
             return pas ? ref::CombineColorPas(X, Y, 77) : ref::CombineColorIntoSSE2(X, Y, 77);
         },
         false},
        {"MergeRow", [](auto s, auto d, int n) { MergeRow(s, d, n); }, ref::MergeColorPas, false},
        {"MergeRowScaled", [](auto s, auto d, int n) { MergeRowScaled(s, d, n, 180); },
         [](TColor32 F, TColor32 B) { return ref::MergeColorScaledPas(F, B, 180); }, false},
        {"BlendColorRepeat", [](auto s, auto d, int n) { BlendColorRepeat(s[0], d, n); },
         pas ? ref::BlendColorPas : ref::BlendColorIntoSSE2, true},
        {"BlendRowRepeat", [](auto s, auto d, int n) { BlendRowRepeat(s[0], d, n); },
         pas ? ref::BlendColorPas : ref::BlendRowSSE2, true},
    };
    // A fixed seed makes the random contents, and so any reported mismatch, the same on every run.
    std::mt19937 rng(16);
    Mismatches m;
    for (const RowCase& c : cases)
        for (int offset = 0; offset < 2; ++offset)
            for (int len = 0; len <= 17; ++len) {
                // 24 cells leave guard cells after the longest row, offset 1 plus 17 = 18, so
                // writes past the end show up.
                std::vector<TColor32> src(24), dst(24);
                for (auto& p : src)
                    p = rng();
                for (auto& p : dst)
                    p = rng();
                // For the repeat forms the whole source holds the start colour, so the per-pixel
                // reference sees the same foreground the call used.
                if (c.repeat) std::fill(src.begin(), src.end(), src[offset]);
                // The reference uses the backgrounds from before the call, and cells outside the
                // row must still hold them.
                const std::vector<TColor32> before = dst;
                c.run(src.data() + offset, dst.data() + offset, len);
                for (int i = 0; i < 24; ++i) {
                    const bool inside = i >= offset && i < offset + len;
                    m.Check(dst[i], inside ? c.want(src[i], before[i]) : before[i], c.name, src[i],
                            before[i], static_cast<std::uint32_t>(len * 100 + offset));
                }
            }
    EXPECT_NO_MISMATCH(m);
}

// The name generator labels the instances Portable and SSE2 in the test names.
INSTANTIATE_TEST_SUITE_P(Bindings, BlendExhaustive,
                         ::testing::Values(Binding::Portable, Binding::SSE2), [](const auto& info) {
                             return std::string(info.param == Binding::Portable ? "Portable"
                                                                                : "SSE2");
                         });

} // namespace
