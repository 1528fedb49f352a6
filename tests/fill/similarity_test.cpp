/*
 * Checks the pixel test behind region selection: buildSimilarity turns a reference colour and
 * percentages for tolerance and softness into a Similarity, whose inRegion decides membership and
 * whose softDistance gives the index into the fade table. A table of single pixels covers the
 * edges of the tolerance for several pixel types, and further tests read the fade values along
 * their ramps. The last test runs the span helpers over one row, where a built Similarity and a
 * visited row together decide how far a span reaches.
 */
#include "fill/similarity.h"

#include <gtest/gtest.h>

#include "image/palette.h"
#include "tests/fill/fill_fixtures.h"

namespace {

using image::PixelType;

struct SimilarityCase {
    const char* name;
    PixelType type;
    int colorModel;
    image::ColorSpec reference;
    int tolerance;
    std::array<std::uint8_t, 4> pixel;
    bool in;
    // For Gray and Bilevel this is the pixel value itself; otherwise it is a root mean square
    // difference cut to an integer. It is coarser than the membership test: CMYK K values 52 and
    // 53 both give 26, since 2704 / 4 = 676 and 2809 / 4 = 702, yet 53 is out.
    int distance;
};

// Tolerance 10 percent is n = 26 levels: RGB pixels are in while the squared
// distance is at most 3 x 676 = 2028.
const SimilarityCase kCases[] = {
    {"gray equal at tolerance 0", PixelType::Gray, 0, filltest::gray(100), 0, {100}, true, 100},
    {"gray one off at tolerance 0", PixelType::Gray, 0, filltest::gray(100), 0, {101}, false, 101},
    {"gray lower edge", PixelType::Gray, 0, filltest::gray(100), 10, {74}, true, 74},
    {"gray below", PixelType::Gray, 0, filltest::gray(100), 10, {73}, false, 73},
    {"gray upper edge", PixelType::Gray, 1, filltest::gray(100), 10, {126}, true, 126},
    {"gray above", PixelType::Gray, 1, filltest::gray(100), 10, {127}, false, 127},
    {"gray top held to 256", PixelType::Gray, 0, filltest::gray(250), 10, {255}, true, 255},
    {"bilevel white", PixelType::Bilevel, 0, filltest::gray(255), 0, {255}, true, 255},
    {"rgb one channel", PixelType::Rgb, 0, filltest::rgb(100, 100, 100), 10, {145, 100, 100}, true, 25},
    {"rgb just out", PixelType::Rgb, 0, filltest::rgb(100, 100, 100), 10, {146, 100, 100}, false, 26},
    {"rgb all channels at the edge", PixelType::Rgb, 0, filltest::rgb(100, 100, 100), 10, {126, 126, 126}, true, 26},
    {"rgb hue wraps around red", PixelType::Rgb, 1, filltest::rgb(255, 0, 0), 1, {255, 0, 10}, true, 0},
    {"rgb hue far", PixelType::Rgb, 1, filltest::rgb(255, 0, 0), 10, {0, 255, 0}, false, 59},
    {"rgb lightness", PixelType::Rgb, 1, filltest::rgb(255, 0, 0), 10, {200, 0, 0}, false, 19},
    {"cmyk channels", PixelType::Cmyk, 0, filltest::rgb(255, 0, 0), 10, {0, 255, 255, 52}, true, 26},
    {"cmyk channels out", PixelType::Cmyk, 0, filltest::rgb(255, 0, 0), 10, {0, 255, 255, 53}, false, 26},
    {"cmyk hue", PixelType::Cmyk, 1, filltest::rgb(255, 0, 0), 1, {0, 255, 255, 0}, true, 0},
};

TEST(Similarity, PerPixelTypeAndColourModel)
{
    for (const SimilarityCase& c : kCases) {
        fill::Similarity t;
        ASSERT_TRUE(fill::buildSimilarity(t, c.type, nullptr, c.reference, c.tolerance, 0, c.colorModel)) << c.name;
        EXPECT_EQ(t.inRegion(t, c.pixel.data()), c.in) << c.name;
        EXPECT_EQ(t.softDistance(t, c.pixel.data()), c.distance) << c.name;
    }
}

TEST(Similarity, PaletteComparesTheEntries)
{
    image::Palette palette;
    palette.count = 3;
    palette.entries[0] = {0, 0, 0};
    palette.entries[1] = {100, 100, 100};
    palette.entries[2] = {120, 100, 100};
    fill::Similarity t;
    // The reference (104, 100, 100) is taken as its nearest entry, 1.
    ASSERT_TRUE(fill::buildSimilarity(t, PixelType::Palette, &palette, filltest::rgb(104, 100, 100), 5, 0, 0));
    const std::uint8_t indices[3] = {0, 1, 2};
    EXPECT_FALSE(t.inRegion(t, &indices[0]));
    EXPECT_TRUE(t.inRegion(t, &indices[1]));
    EXPECT_TRUE(t.inRegion(t, &indices[2])); // 400 <= 3 x 13^2
    // trunc(sqrt(400 / 3)) = 11. Measured from the given 104 instead of entry 1 it would be
    // trunc(sqrt(256 / 3)) = 9, so this value shows the snap to the entry.
    EXPECT_EQ(t.softDistance(t, &indices[2]), 11);
}

TEST(Similarity, ColourFadeFallsToZeroAtTheTolerance)
{
    fill::Similarity t;
    ASSERT_TRUE(fill::buildSimilarity(t, PixelType::Rgb, nullptr, filltest::rgb(0, 0, 0), 10, 100, 0));
    ASSERT_TRUE(t.soft);
    EXPECT_EQ(t.fade[0], 255);
    EXPECT_EQ(t.fade[13], 13 * 255 / 26);
    EXPECT_EQ(t.fade[25], 255 / 26);
    EXPECT_EQ(t.fade[26], 0);
    EXPECT_EQ(t.fade[255], 0);

    // The same object is built again: softness 50 makes the ramp w = 13 levels wide, and its first
    // value equals the plateau before it, so there is no jump.
    ASSERT_TRUE(fill::buildSimilarity(t, PixelType::Rgb, nullptr, filltest::rgb(0, 0, 0), 10, 50, 0));
    EXPECT_EQ(t.fade[12], 255); // below n - w = 13
    EXPECT_EQ(t.fade[13], 13 * 255 / 13);
    EXPECT_EQ(t.fade[20], 6 * 255 / 13);
}

TEST(Similarity, GrayFadeByValue)
{
    fill::Similarity t;
    // g = 100, n = 26, w = 13: lo 74, a 87, b 113, hi 126.
    ASSERT_TRUE(fill::buildSimilarity(t, PixelType::Gray, nullptr, filltest::gray(100), 10, 50, 0));
    EXPECT_EQ(t.fade[73], 0);
    // 74 is inside the tolerance, yet the ramp starts there at 0, so the pixel belongs to the
    // region without any coverage.
    EXPECT_EQ(t.fade[74], 0);
    EXPECT_EQ(t.fade[80], 6 * 255 / 13);
    EXPECT_EQ(t.fade[87], 255);
    EXPECT_EQ(t.fade[112], 255);
    EXPECT_EQ(t.fade[113], 13 * 255 / 13);
    EXPECT_EQ(t.fade[120], 6 * 255 / 13);
    EXPECT_EQ(t.fade[126], 0);
    ASSERT_TRUE(fill::buildSimilarity(t, PixelType::Gray, nullptr, filltest::gray(100), 10, 0, 0));
    EXPECT_FALSE(t.soft);
}

TEST(Similarity, OversizedPercentagesStayInRange)
{
    fill::Similarity t;
    // n = (65535 x 255 + 50) / 100 = 167114, whose square is about 2.8 x 10^10 and does not fit in
    // 32 bits.
    ASSERT_TRUE(fill::buildSimilarity(t, PixelType::Gray, nullptr, filltest::gray(100), 65535, 65535, 0));
    ASSERT_TRUE(fill::buildSimilarity(t, PixelType::Rgb, nullptr, filltest::rgb(1, 2, 3), 65535, 65535, 1));
    const std::uint8_t white[3] = {255, 255, 255};
    EXPECT_TRUE(t.inRegion(t, white));
}

TEST(SpanSearch, ExpandAndSearch)
{
    fill::Similarity t;
    ASSERT_TRUE(fill::buildSimilarity(t, PixelType::Gray, nullptr, filltest::gray(5), 0, 0, 0));
    const std::uint8_t row[8] = {5, 5, 9, 5, 5, 5, 9, 5};
    std::uint8_t visited[8] = {0, 0, 0, 0, 255, 0, 0, 0};
    int left = 0;
    int right = 0;
    // Both results are the first positions outside the span: leftwards it runs off the row to -1,
    // rightwards it stops at 4, which matches but is already visited.
    fill::expandSpan(t, row, visited, 2, 8, &left, &right); // the seed itself always belongs
    EXPECT_EQ(left, -1);
    EXPECT_EQ(right, 4);
    fill::expandSpan(t, row, visited, 7, 8, &left, &right);
    EXPECT_EQ(left, 6);
    EXPECT_EQ(right, 8);
    // The search passes over pixels that fail or are visited: 2 holds a 9, so 3 is found; in the
    // next call 4 is visited, so 5 is; -1 means none.
    EXPECT_EQ(fill::searchSpan(t, row, visited, 2, 7), 3);
    EXPECT_EQ(fill::searchSpan(t, row, visited, 4, 6), 5);
    EXPECT_EQ(fill::searchSpan(t, row, visited, 6, 6), -1);
}

} // namespace
