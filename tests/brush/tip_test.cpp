/*
 * Pins the exact numbers of brush building: ramp entries, finished tip masks for several shapes,
 * and stroke coverage. The helper for tips takes a fresh style, reserves its mask, builds the tip
 * and returns a row-by-row copy, so the tests compare plain vectors. The ramp sits in one shared
 * table that each build refills, so its entries must be read right after the build they belong to.
 */
#include "brush/tip.h"

#include <gtest/gtest.h>

#include <vector>

namespace brush {
namespace {

std::vector<int> rampPrefix(int n, int count)
{
    buildRamp(n);
    std::vector<int> v;
    for (int i = 0; i < count; ++i)
        v.push_back(rampTable().entries[static_cast<std::size_t>(i)]);
    return v;
}

TEST(Ramp, BuildsTheProfileForAFeatherWidth)
{
    // From index n on the ramp is full: with n = 4 entries 4 and 5 are 255, and with n = 0 even
    // the first is.
    EXPECT_EQ(rampPrefix(4, 6), (std::vector<int>{13, 79, 183, 245, 255, 255}));
    EXPECT_EQ(rampPrefix(10, 11), (std::vector<int>{5, 17, 38, 70, 111, 154, 193, 223, 242, 252, 255}));
    EXPECT_EQ(rampPrefix(0, 3), (std::vector<int>{255, 255, 255}));
    EXPECT_EQ(rampPrefix(1, 2), (std::vector<int>{132, 255}));
}

std::vector<int> tipOf(int shape, int size, int feather)
{
    BrushStylePtr s = newBrushStyle();
    s->tipShape = shape;
    s->size = size;
    s->feather = feather;
    // The mask needs room for size x size values before buildTip fills it.
    EXPECT_TRUE(reserveTip(*s, size));
    buildTip(*s);
    return std::vector<int>(s->tipMask.get(), s->tipMask.get() + size * size);
}

TEST(Tip, CircleExamples)
{
    EXPECT_EQ(tipOf(kTipCircle, 5, 0), (std::vector<int>{0,   255, 255, 255, 0,   255, 255, 255, 255, 255, 255, 255, 255,
                                                          255, 255, 255, 255, 255, 255, 255, 0,   255, 255, 255, 0}));
    EXPECT_EQ(tipOf(kTipCircle, 5, 100), (std::vector<int>{0,  19, 19,  19,  0,  19, 85, 132, 85, 19, 19, 132, 239,
                                                            132, 19, 19, 85, 132, 85, 19, 0,  19,  19, 19, 0}));
}

TEST(Tip, SmallTipsAreSquares)
{
    for (int code = kTipCircle; code <= kTipBackslash; ++code) {
        SCOPED_TRACE(code);
        EXPECT_EQ(tipOf(code, 1, 100), std::vector<int>{255});
    }
    // The feather width rounds down: (2 / 2) x 99 / 100 = 0 leaves the tip hard, while 100 gives
    // width 1, whose first ramp entry is 132.
    EXPECT_EQ(tipOf(kTipCircle, 2, 99), (std::vector<int>{255, 255, 255, 255}));
    EXPECT_EQ(tipOf(kTipCircle, 2, 100), (std::vector<int>{132, 132, 132, 132}));
}

TEST(Tip, SquareFeathersTowardTheSides)
{
    // n = (6 / 2) x 100 / 100 = 3: the ramp of width 3 by distance to the nearest side.
    buildRamp(3);
    // Copied as numbers, because tipOf runs next and the table is shared.
    const int r0 = rampTable().entries[0], r1 = rampTable().entries[1], r2 = rampTable().entries[2];
    std::vector<int> tip = tipOf(kTipSquare, 6, 100);
    EXPECT_EQ(tip[0], r0);
    EXPECT_EQ(tip[6 + 1], r1);
    // Row 2, column 3 lies 2 from the top and 2 from the right side, so it takes entry 2.
    EXPECT_EQ(tip[2 * 6 + 3], r2);
    EXPECT_LT(r2, 255); // a feather wider than the tip's reach leaves the centre soft
    EXPECT_EQ(tipOf(kTipSquare, 4, 0), std::vector<int>(16, 255));
}

TEST(Tip, BarsAndDiagonalsIgnoreTheFeather)
{
    const std::vector<int> horizontal{0, 0, 0, 0, 0, 0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 0}; // row 4 / 2
    EXPECT_EQ(tipOf(kTipHorizontal, 4, 100), horizontal);
    EXPECT_EQ(tipOf(kTipVertical, 3, 50), (std::vector<int>{0, 255, 0, 0, 255, 0, 0, 255, 0}));
    EXPECT_EQ(tipOf(kTipSlash, 4, 100), (std::vector<int>{0, 0, 0, 0, 0, 0, 255, 255, 0, 255, 255, 0, 255, 255, 0, 0}));
    EXPECT_EQ(tipOf(kTipBackslash, 4, 0), (std::vector<int>{0, 0, 0, 0, 255, 255, 0, 0, 0, 255, 255, 0, 0, 0, 255, 255}));
    EXPECT_EQ(tipOf(kTipCustom, 3, 0), std::vector<int>(9, 0));
}

TEST(Tip, StrokeOpacityPerPixelType)
{
    BrushStylePtr s = newBrushStyle();
    s->opacity = 128;
    s->opacityScale = 50;
    EXPECT_EQ(strokeOpacity(*s, image::PixelType::Bilevel), 255);
    EXPECT_EQ(strokeOpacity(*s, image::PixelType::Palette), 255);
    // 128 x 50 / 100 = 64; the two pixel types above ignore both settings.
    EXPECT_EQ(strokeOpacity(*s, image::PixelType::Rgb), 64);
    EXPECT_EQ(coverageLimit(*s), 64);
    const std::uint8_t tip[3] = {255, 128, 1};
    std::uint8_t cov[3];
    buildDabCoverage(tip, cov, 3, 64);
    EXPECT_EQ(cov[0], 64);
    EXPECT_EQ(cov[1], 32); // 64 x 128 / 255
    // 64 x 1 / 255 is below 1 and drops to 0.
    EXPECT_EQ(cov[2], 0);
}

} // namespace
} // namespace brush
