#include "fill/gradient_math.h"

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "fill/noise.h"

namespace {

TEST(Isqrt, ExamplesRoundToNearest)
{
    struct Case {
        std::int64_t a;
        int root;
    };
    for (Case c : {Case{0, 0}, Case{1, 1}, Case{2, 1}, Case{3, 2}, Case{8, 3}, Case{24, 5}, Case{25, 5},
                   Case{-9, 8}, Case{65535, 255}, Case{65536, 128 << 1}})
        EXPECT_EQ(fill::isqrt(c.a), c.root) << c.a;
}

TEST(Isqrt, SmallArgumentsAreLargestMWithMTimesMMinusOneBelowA)
{
    for (int a = 1; a <= 65535; ++a) {
        int m = 255;
        while (m * (m - 1) >= a)
            --m;
        ASSERT_EQ(fill::isqrt(a), m) << a;
    }
}

// The root as first described: shift by 2 bits while above 65535, bisect over
// 0..255 with an unsigned comparison, shift the result back.
int plainIsqrt(std::int64_t a)
{
    int k = 0;
    while (a > 65535) {
        a >>= 2;
        ++k;
    }
    int lo = 0, hi = 256, m = 128;
    do {
        const std::uint32_t square = m == 256 ? 65535u : static_cast<std::uint32_t>(m * m);
        if (square < static_cast<std::uint32_t>(a + m))
            lo = m;
        else
            hi = m;
        m = (lo + hi) / 2;
    } while (m != lo);
    return m << k;
}

TEST(Isqrt, MatchesThePlainBisection)
{
    for (std::int64_t a = -70000; a <= 300000; ++a)
        ASSERT_EQ(fill::isqrt(a), plainIsqrt(a)) << a;
    for (std::int64_t a = 300000; a < (1LL << 31); a = a * 5 / 4 + 7)
        for (std::int64_t d = -2; d <= 2; ++d)
            ASSERT_EQ(fill::isqrt(a + d), plainIsqrt(a + d)) << a + d;
}

// The row form goes without branches where every value of the row fits 32 bits and
// through isqrt itself elsewhere; both must give isqrt's values, at the powers of two
// where the shift count changes, across the centre and the 2^32 boundary.
TEST(Isqrt, RowMatchesEveryPixel)
{
    std::mt19937_64 random(7);
    auto check = [](std::int64_t u, std::int64_t v, int n) {
        std::vector<int> row(static_cast<std::size_t>(n));
        fill::isqrtRow(u, v * v, n, row.data());
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(row[static_cast<std::size_t>(i)], fill::isqrt((u + i) * (u + i) + v * v))
                << "u " << u + i << " v " << v;
    };
    for (std::int64_t v : {0LL, 1LL, 2LL, 255LL, 256LL, 65535LL, 65536LL, 46340LL, 46341LL, 1LL << 20})
        for (std::int64_t u : {-3000LL, -46341LL, -65536LL, -70000LL, 1000LL})
            check(u, v, 8000);
    for (int k = 16; k <= 34; ++k) { // rows through the first values of 2^k
        const auto root = static_cast<std::int64_t>(std::sqrt(static_cast<double>(1LL << k)));
        check(root - 40, 0, 80);
        check(-root - 40, 3, 80);
    }
    for (int c = 0; c < 3000; ++c) {
        const std::int64_t v = static_cast<std::int64_t>(random() % 70000) - 35000;
        const std::int64_t u = static_cast<std::int64_t>(random() % 140000) - 70000;
        check(u, v, 1 + static_cast<int>(random() % 600));
    }
}

// Whole rows take the root of every value that fits 16 bits after the shift, and of
// values across the 32-bit range, as isqrt does: the root in the row form is not
// looked up but computed.
TEST(Isqrt, RowMatchesEveryReducedValue)
{
    std::vector<int> row(8);
    auto check = [&row](std::int64_t v2) {
        fill::isqrtRow(0, v2, 8, row.data());
        for (std::int64_t i = 0; i < 8; ++i)
            ASSERT_EQ(row[static_cast<std::size_t>(i)], fill::isqrt(i * i + v2)) << "a " << i * i + v2;
    };
    for (std::int64_t v2 = 1; v2 <= 65536; ++v2)
        check(v2);
    for (std::int64_t v2 = 65536; v2 < (1LL << 32) - 64; v2 += 4093)
        check(v2);
}

TEST(Isqrt, LargeArgumentsLoseLowBits)
{
    // 1000000 >> 2 >> 2 = 62500 = 250^2, shifted back by 2.
    EXPECT_EQ(fill::isqrt(1000000), 1000);
    EXPECT_EQ(fill::isqrt(1000001), 1000);
    // Squares of file coordinates stay in range.
    EXPECT_NEAR(fill::isqrt(2LL * 65535 * 65535), 92681, 400);
}

TEST(BlendTable, SplitFromMidpoint)
{
    EXPECT_EQ(fill::blendSplit(128), 2048);
    EXPECT_EQ(fill::blendSplit(0), 1);
    EXPECT_EQ(fill::blendSplit(-5), 1);
    EXPECT_EQ(fill::blendSplit(255), 4080);
    EXPECT_EQ(fill::blendSplit(256), 4095);
    EXPECT_EQ(fill::blendSplit(65535), 4095);
}

TEST(BlendTable, MidpointsPlaceTheHalfwayValue)
{
    std::uint8_t t[fill::kBlendEntries];
    fill::blendChannel(0, 200, 2048, t, 1);
    EXPECT_EQ(t[0], 0);
    EXPECT_EQ(t[2048], 100); // start plus half the difference
    EXPECT_EQ(t[1024], 50);
    EXPECT_EQ(t[4095], 200);

    fill::blendChannel(0, 200, fill::blendSplit(0), t, 1);
    EXPECT_EQ(t[0], 0);
    EXPECT_EQ(t[1], 100); // the halfway colour at once
    EXPECT_EQ(t[4095], 200);

    fill::blendChannel(10, 210, fill::blendSplit(256), t, 1);
    EXPECT_EQ(t[4094], 10 + 200 * 4094 / 8190); // m = 4095: the first half runs to 4094
    EXPECT_EQ(t[4095], 210);
    EXPECT_EQ(t[2047], 10 + 200 * 2047 / 8190);
}

TEST(BlendTable, FallingBlendsTruncateTowardZero)
{
    std::uint8_t t[fill::kBlendEntries];
    fill::blendChannel(255, 0, 2048, t, 1);
    EXPECT_EQ(t[1], 255 + (-255 * 1) / 4096); // 255: the quotient truncates to 0
    EXPECT_EQ(t[2048], 255 - 127);
    EXPECT_EQ(t[4094], (-255 / 2) + (-255 * 2046) / 4096 + 255);
    EXPECT_EQ(t[4095], 0);
}

TEST(BlendTable, ChannelsInterleaveWithStride)
{
    std::uint8_t t[fill::kBlendEntries * 3] = {};
    fill::blendChannel(0, 30, 2048, t + 1, 3);
    EXPECT_EQ(t[0], 0);
    EXPECT_EQ(t[1], 0);
    EXPECT_EQ(t[3 * 4095 + 1], 30);
    EXPECT_EQ(t[3 * 4095], 0);
}

TEST(EllipseTable, CircleHasItsRadiusEverywhere)
{
    std::vector<int> t = fill::ellipseTable(50, 50, 50);
    ASSERT_EQ(t.size(), 1001u);
    for (int k = 0; k <= 1000; ++k)
        EXPECT_NEAR(t[k], 50, 1) << k;
}

TEST(EllipseTable, WideEllipseRunsFromMinorToMajorAxis)
{
    // b < a: index k is the squared cosine in thousandths; k = 0 straight up or down
    // (distance b), k = 1000 along the x axis (distance a).
    std::vector<int> t = fill::ellipseTable(100, 20, 100);
    ASSERT_EQ(t.size(), 1001u);
    EXPECT_EQ(t[0], 20);
    EXPECT_EQ(t[1000], 100);
    for (int k = 1; k <= 1000; ++k)
        EXPECT_GE(t[k], t[k - 1] - 1) << k;
}

TEST(EllipseIndex, HeldToTheTable)
{
    EXPECT_EQ(fill::ellipseIndex(100, 0), 0);
    EXPECT_EQ(fill::ellipseIndex(100, 100), 1000);
    EXPECT_EQ(fill::ellipseIndex(100, 50), 500);
    EXPECT_EQ(fill::ellipseIndex(3, 1), (1 + 1000) / 3);
    EXPECT_EQ(fill::ellipseIndex(1, 5), 1000);
}

TEST(GradientNoise, StartsAtItsSeedAndSteps)
{
    fill::resetGradientNoise();
    EXPECT_EQ(fill::gradientNoise().reg, 0xDEADBABAu);
    std::uint32_t reg = 0xDEADBABAu;
    // Bit 17 of 0xDEADBABA is 0: a plain shift.
    EXPECT_EQ(fill::nextNoise(reg), static_cast<int>((0xDEADBABAu << 1) & 7u) - 3);
    EXPECT_EQ(reg, 0xDEADBABAu << 1);
    std::uint32_t set = 1u << 17;
    EXPECT_EQ(fill::nextNoise(set), 4); // (0x40000 ^ 0x27) & 7 = 7
    EXPECT_EQ(set, (1u << 18) ^ 0x27u);
}

} // namespace
