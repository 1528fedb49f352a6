/*
 * Checks the functions returned by mergeOperation against integer formulas written out separately
 * here. allCases pairs each pixel type with each mode, and the parameterized test fetches the
 * matching operation, runs it on rows of bytes and compares each result with byteFormula or
 * reference, blended by weigh. One-byte types are tested over all source and destination pairs at
 * a few alphas, while RGB and CMYK use a repeatable pseudo-random sample. The tests after that
 * cover mode numbers, single alpha values and, for NORMAL over RGB, row lengths 1 to 150 at each
 * available vector level.
 */
#include "image/merge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "image/color.h"
#include "simd/level.h"

namespace image {
namespace {

// Reference results written out plainly, one mode at a time, from the rules: the
// mode's result R per channel, or no change where a conditional mode declines.
struct Ref {
    // When false, the pixel keeps its destination value whatever the alpha.
    bool apply;
    // For RGB the fourth entry is unused and stays 0.
    std::array<int, 4> r;
    // Bit c stands for channel c, so 7 covers the three RGB channels and 15 the four CMYK ones.
    unsigned touched; // channels written
};

// Half the sum of the largest and smallest RGB channel, rounded down: 255 and 0 give 127. CMYK is
// converted to RGB first, so both kinds of pixel are compared on the same 0 to 255 scale.
int lightOf(const int* p, int n)
{
    if (n == 3)
        return (std::max({p[0], p[1], p[2]}) + std::min({p[0], p[1], p[2]})) >> 1;
    Rgb c = cmykToRgb(p[0], p[1], p[2], p[3]);
    return (std::max({c.r, c.g, c.b}) + std::min({c.r, c.g, c.b})) >> 1;
}

Hsl hslOf(const int* p, int n)
{
    if (n == 3)
        return rgbToHsl(p[0], p[1], p[2]);
    Rgb c = cmykToRgb(p[0], p[1], p[2], p[3]);
    return rgbToHsl(c.r, c.g, c.b);
}

// Gives the unblended result for one byte. Modes without an arithmetic rule fall through to the
// source byte, and for modes 3 and 4 the caller decides whether that byte applies at all.
int byteFormula(int mode, int s, int d)
{
    switch (mode) {
    case 1: return std::min(255, s + d);
    // Sums up to 255 give 0 and larger ones lose 255: 200 + 100 gives 45.
    case 2: return s + d > 254 ? s + d - 255 : 0;
    case 16: return std::min(255, d + ((s * (s + 1)) >> 8));
    // Adding s >> 7 widens 255 to 256, so a full source returns d exactly. With s 128 and d 200 it
    // is (129 * 200 + 128) >> 8 = 101.
    case 17: return ((s + (s >> 7)) * d + 128) >> 8;
    case 18: return std::abs(d - s);
    default: return s;
    }
}

// Builds the expected pixel before alpha is considered. It starts as a plain copy of the source
// into all n channels, and each mode then replaces the result, narrows the channels or withdraws
// the change.
Ref reference(int mode, int n, const int* s, const int* d)
{
    Ref ref{true, {}, n == 3 ? 7u : 15u};
    for (int c = 0; c < n; ++c)
        ref.r[static_cast<std::size_t>(c)] = s[c];
    // Converts an HSL result back to the pixel's own form. CMYK receives the complements of red,
    // green and blue with the fourth channel at 0, so the destination's fourth channel does not
    // survive these modes.
    auto hslBack = [&](Hsl v) {
        Rgb c = hslToRgb(v.h, v.s, v.l);
        if (n == 3) {
            ref.r = {c.r, c.g, c.b, 0};
        } else {
            ref.r = {255 - c.r, 255 - c.g, 255 - c.b, 0};
        }
    };
    Hsl ps = hslOf(s, n), pd = hslOf(d, n);
    switch (mode) {
    case 1: case 2: case 16: case 17:
        // CMYK goes through the formula as complements, because more ink means less light. In mode
        // 1, inks 100 and 200 become 155 and 55, add up to 210 and return as 45.
        for (int c = 0; c < n; ++c)
            ref.r[static_cast<std::size_t>(c)] =
                n == 3 ? byteFormula(mode, s[c], d[c]) : 255 - byteFormula(mode, 255 - s[c], 255 - d[c]);
        break;
    case 18:
        for (int c = 0; c < n; ++c)
            ref.r[static_cast<std::size_t>(c)] = std::abs(d[c] - s[c]);
        break;
    // Equal lightness applies here but not in mode 4, so exactly one of the two modes changes any
    // given pair.
    case 3: ref.apply = lightOf(s, n) >= lightOf(d, n); break;
    case 4: ref.apply = lightOf(s, n) < lightOf(d, n); break;
    case 5: hslBack({ps.h, ps.s, pd.l}); break;
    case 6: hslBack({ps.h, pd.s, pd.l}); break;
    case 7: hslBack({pd.h, ps.s, pd.l}); break;
    case 8: hslBack({pd.h, pd.s, ps.l}); break;
    // Modes 9 to 15 keep the source copy and only limit which channels are written. The masks
    // differ by pixel type: here RGB writes channel 0 alone, while CMYK writes all but channel 0.
    case 9: ref.touched = n == 3 ? 1u : 14u; break;
    case 10: ref.touched = n == 3 ? 2u : 13u; break;
    case 11: ref.touched = n == 3 ? 4u : 11u; break;
    case 12: ref.touched = n == 3 ? 6u : 1u; break;
    case 13: ref.touched = n == 3 ? 5u : 2u; break;
    case 14: ref.touched = n == 3 ? 3u : 4u; break;
    case 15: ref.touched = n == 3 ? 7u : 8u; break;
    // The source counts only through its lightness, which scales each destination channel with the
    // division rounding down: lightness 127 over an RGB value of 200 gives 25400 / 255 = 99. CMYK
    // scales the complement instead.
    case 19:
        for (int c = 0; c < n; ++c)
            ref.r[static_cast<std::size_t>(c)] =
                n == 3 ? lightOf(s, n) * d[c] / 255 : 255 - ((255 - d[c]) * lightOf(s, n) / 255);
        break;
    default: break;
    }
    return ref;
}

// Blends r over d by alpha. Alpha up to 127 is its own weight and from 128 on it gains one, so 128
// weighs 129 and 255 weighs the full 256, which returns r unchanged. The 128 added before the
// shift rounds to nearest.
int weigh(int a, int r, int d)
{
    int b = a + (a >> 7);
    return b == 256 ? r : (b * r + (256 - b) * d + 128) >> 8;
}

struct MergeCase {
    int mode;
    PixelType type;
};

// The name table is indexed by index(type), so its order must follow that numbering and a new
// pixel type needs an entry here. GoogleTest requires the names to be unique and made of letters,
// digits or underscores.
std::string caseName(const testing::TestParamInfo<MergeCase>& info)
{
    static const char* types[] = {"Bilevel", "Gray", "Palette", "Rgb", "Cmyk"};
    return std::string(types[index(info.param.type)]) + "Mode" + std::to_string(info.param.mode);
}

// Both loops run to the library's own counts, so a mode or type added there is tested without a
// change here, and reference then has to know it.
std::vector<MergeCase> allCases()
{
    std::vector<MergeCase> cases;
    for (int t = 0; t < kPixelTypeCount; ++t)
        for (int m = 0; m < kMergeModeCount; ++m)
            cases.push_back({m, static_cast<PixelType>(t)});
    return cases;
}

class MergeModes : public testing::TestWithParam<MergeCase> {};

// Covers no paint, the faintest paint, both sides of the step at 128 where weigh adds one, a
// middle value and full paint.
constexpr std::array<int, 6> kAlphas{0, 1, 127, 128, 200, 255};

TEST_P(MergeModes, MatchesReferenceFormula)
{
    const auto [mode, type] = GetParam();
    MergeOperation op = mergeOperation(static_cast<MergeMode>(mode), type);
    ASSERT_NE(op, nullptr);
    if (type == PixelType::Bilevel || type == PixelType::Palette || type == PixelType::Gray) {
        // Every byte pair at a few alphas, one row per (s, alpha).
        std::vector<std::uint8_t> dest(256), paint(256), alpha(256);
        for (int a : kAlphas)
            for (int s = 0; s < 256; ++s) {
                // The row is refilled for each source byte because the operation overwrites dest.
                for (int d = 0; d < 256; ++d) {
                    dest[static_cast<std::size_t>(d)] = static_cast<std::uint8_t>(d);
                    paint[static_cast<std::size_t>(d)] = static_cast<std::uint8_t>(s);
                    alpha[static_cast<std::size_t>(d)] = static_cast<std::uint8_t>(a);
                }
                op(dest.data(), paint.data(), alpha.data(), 256);
                for (int d = 0; d < 256; ++d) {
                    int want = d;
                    if (a != 0) {
                        // Bilevel and palette bytes cannot be blended, so any alpha above 0
                        // replaces the destination with the source, whatever the mode.
                        if (type != PixelType::Gray) {
                            want = s;
                        } else {
                            bool apply = mode == 3 ? s >= d : (mode == 4 ? s < d : true);
                            // For a gray byte the lightness is the byte itself, so mode 19 is
                            // expected to match the product of mode 17.
                            int r = mode == 19 ? byteFormula(17, s, d) : byteFormula(mode, s, d);
                            if (apply)
                                want = weigh(a, r, d);
                        }
                    }
                    ASSERT_EQ(dest[static_cast<std::size_t>(d)], want) << "s " << s << " d " << d << " a " << a;
                }
            }
        return;
    }
    // RGB and CMYK over a grid of channel values.
    const int n = type == PixelType::Rgb ? 3 : 4;
    constexpr std::array<int, 5> kLevels{0, 1, 100, 254, 255};
    // A fixed seed gives the same pixels on every run, so a reported trial number can be
    // reproduced.
    std::uint32_t seed = 12345;
    for (int a : kAlphas)
        for (int trial = 0; trial < 400; ++trial) {
            int s[4], d[4];
            // Four channels are drawn even for RGB, which keeps the sequence the same for both
            // types.
            for (int c = 0; c < 4; ++c) {
                seed = seed * 1103515245u + 12345u;
                // The first 100 trials for each alpha pick from the extreme levels, where clamping
                // and rounding show, and the other 300 take any byte.
                s[c] = trial < 100 ? kLevels[(seed >> 8) % 5] : static_cast<int>((seed >> 16) & 255);
                seed = seed * 1103515245u + 12345u;
                d[c] = trial < 100 ? kLevels[(seed >> 8) % 5] : static_cast<int>((seed >> 16) & 255);
            }
            std::uint8_t dest[4], paint[4];
            for (int c = 0; c < n; ++c) {
                dest[c] = static_cast<std::uint8_t>(d[c]);
                paint[c] = static_cast<std::uint8_t>(s[c]);
            }
            std::uint8_t al = static_cast<std::uint8_t>(a);
            op(dest, paint, &al, 1);
            Ref ref = reference(mode, n, s, d);
            for (int c = 0; c < n; ++c) {
                int want = d[c];
                // Zero alpha, a declined mode or an untouched channel each leave the destination
                // byte as it was.
                if (a != 0 && ref.apply && (ref.touched & (1u << c)))
                    want = weigh(a, ref.r[static_cast<std::size_t>(c)], d[c]);
                ASSERT_EQ(dest[c], want) << "channel " << c << " a " << a << " trial " << trial;
            }
        }
}

INSTANTIATE_TEST_SUITE_P(AllModesAndTypes, MergeModes, testing::ValuesIn(allCases()), caseName);

TEST(Merge, ModeFromByteRefusesTwentyAndUp)
{
    EXPECT_EQ(mergeModeFromByte(0), MergeMode::Normal);
    EXPECT_EQ(mergeModeFromByte(19), MergeMode::Texturize);
    EXPECT_FALSE(mergeModeFromByte(20).has_value());
    EXPECT_FALSE(mergeModeFromByte(-1).has_value());
}

TEST(Merge, AlphaEdgeCases)
{
    auto normal = mergeOperation(MergeMode::Normal, PixelType::Rgb);
    std::uint8_t dest[6] = {0, 0, 0, 10, 20, 30};
    const std::uint8_t paint[6] = {255, 255, 255, 200, 100, 0};
    const std::uint8_t alpha[2] = {1, 128};
    normal(dest, paint, alpha, 2);
    EXPECT_EQ(dest[0], 1); // (255 + 128) >> 8
    // Alpha 128 weighs 129, so this is 27198 >> 8 = 106.
    EXPECT_EQ(dest[3], (129 * 200 + 127 * 10 + 128) >> 8);
    EXPECT_EQ(dest[5], (129 * 0 + 127 * 30 + 128) >> 8);

    // IFLIGHTER paints at equal lightness, IFDARKER does not.
    std::uint8_t a[3] = {100, 100, 100};
    const std::uint8_t p[3] = {150, 50, 100}; // lightness (150 + 50) >> 1 = 100
    const std::uint8_t full = 255;
    // IfDarker has to run first: it leaves the pixel alone, so IfLighter still meets equal
    // lightness.
    mergeOperation(MergeMode::IfDarker, PixelType::Rgb)(a, p, &full, 1);
    EXPECT_EQ(a[0], 100);
    mergeOperation(MergeMode::IfLighter, PixelType::Rgb)(a, p, &full, 1);
    EXPECT_EQ(a[0], 150);
}

// Rows of every length up to a few vector widths, as strokes and fills merge them:
// NORMAL over RGB gives every pixel the weighted byte of the formula, whatever run it
// falls in (opaque, clear or mixed alpha).
void normalRgbRowsMatchTheFormula()
{
    // Fetched on each call rather than once, so that it is looked up under the vector level the
    // caller has set.
    MergeOperation op = mergeOperation(MergeMode::Normal, PixelType::Rgb);
    std::uint32_t seed = 99;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return static_cast<std::uint8_t>(seed >> 16);
    };
    for (int n = 1; n <= 150; ++n) {
        std::vector<std::uint8_t> dest(3 * n), paint(3 * n), alpha(n), want(3 * n);
        for (auto& b : dest)
            b = next();
        for (auto& b : paint)
            b = next();
        for (int i = 0; i < n; ++i) {
            std::uint8_t r = next();
            // Lengths divisible by 3 are opaque throughout. In the others r makes a pixel clear
            // below 40, opaque below 80 and otherwise draws a fresh alpha, so runs of different
            // kinds meet at varying positions.
            alpha[i] = n % 3 == 0 ? 255 : r < 40 ? 0 : r < 80 ? 255 : next();
        }
        // The expected row must be worked out before the operation runs, since it overwrites dest.
        // k / 3 finds the alpha shared by a pixel's three bytes.
        for (int k = 0; k < 3 * n; ++k)
            want[k] = static_cast<std::uint8_t>(alpha[k / 3] == 0 ? dest[k] : weigh(alpha[k / 3], paint[k], dest[k]));
        op(dest.data(), paint.data(), alpha.data(), n);
        ASSERT_EQ(dest, want) << "length " << n;
    }
}

TEST(Merge, NormalRgbRowsOfEveryLengthMatchTheFormulaAtEveryVectorLevel)
{
    for (simd::Level level : simd::availableLevels()) {
        SCOPED_TRACE(simd::levelName(level));
        simd::ScopedLevel at(level);
        // A failed assertion returns only from the helper, so the remaining levels are still
        // tried, and the trace names the level that failed.
        normalRgbRowsMatchTheFormula();
    }
}

} // namespace
} // namespace image
