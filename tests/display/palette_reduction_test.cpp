/*
 * Checks how a colour histogram is boiled down to a palette of a requested size. Each test fills a
 * fresh ColourHistogram, by single colours or from a palette, and then hands it to reducePalette
 * with a target count. The palette that comes back is checked for its count, its colours or its
 * order by hue. The last test covers the limits: a counter that is full and targets that are
 * refused.
 */
#include <gtest/gtest.h>

#include <set>

#include "display/palette_reduction.h"
#include "image/color.h"
#include "image/conversion.h"

namespace display {
namespace {

// Packs hue, saturation and lightness into one number with hue in the highest place, so comparing
// two keys compares hue first, then saturation, then lightness.
long long hslKey(const image::PaletteEntry& e)
{
    image::Hsl h = image::rgbToHsl(e.r, e.g, e.b);
    return static_cast<long long>(h.h) * 65536 + h.s * 256 + h.l;
}

TEST(PaletteReduction, FewColoursComeBackAtTheirLevelsSortedByHue)
{
    ColourHistogram histogram;
    countColour(histogram, 0, 0, 255);
    countColour(histogram, 255, 0, 0);
    countColour(histogram, 80, 160, 40);
    image::Palette out;
    ASSERT_TRUE(reducePalette(histogram, 3, &out));
    ASSERT_EQ(out.count, 3);
    EXPECT_EQ(out.entries[0], (image::PaletteEntry{255, 0, 0}));   // hue 0
    EXPECT_EQ(out.entries[1], (image::PaletteEntry{80, 160, 40}));  // hue about 75
    EXPECT_EQ(out.entries[2], (image::PaletteEntry{0, 0, 255}));    // hue 168
}

TEST(PaletteReduction, BoxColourIsTheRoundedWeightedMean)
{
    // A target of 1 leaves a single box, so both reds must merge: (1 x 16 + 3 x 32) / 4 = 28,
    // where an unweighted mean would give 24.
    ColourHistogram histogram;
    countColour(histogram, 16, 0, 0); // red level 2, value 16
    for (int i = 0; i < 3; ++i)
        countColour(histogram, 32, 0, 0); // red level 4, value 32
    image::Palette out;
    ASSERT_TRUE(reducePalette(histogram, 1, &out));
    ASSERT_EQ(out.count, 1);
    EXPECT_EQ(out.entries[0], (image::PaletteEntry{28, 0, 0})); // 16 / 4 + 32 x 3 / 4
}

TEST(PaletteReduction, FullPaletteComesDownTo236SortedColours)
{
    image::Palette palette;
    palette.count = 256;
    // Red rises as green falls, so the 256 entries all differ and the reduction really has to give
    // some up.
    for (int i = 0; i < 256; ++i)
        palette.entries[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                              static_cast<std::uint8_t>((i * 7) & 255)};
    ColourHistogram histogram;
    countPaletteEntries(histogram, palette);
    image::Palette out;
    ASSERT_TRUE(reducePalette(histogram, 236, &out));
    EXPECT_EQ(out.count, 236);
    // Neighbours are compared with "not greater", because two different colours may share a key
    // after rounding to HSL.
    for (int i = 1; i < out.count; ++i)
        EXPECT_LE(hslKey(out.entries[i - 1]), hslKey(out.entries[i])) << i;
}

TEST(PaletteReduction, ExportTargetAlwaysHoldsWhiteAndBlack)
{
    ColourHistogram histogram;
    // Blue is fixed at 100, so neither white nor black is ever counted; both must be put in by
    // reducePalette itself.
    for (int i = 0; i < 1000; ++i)
        countColour(histogram, (i * 37) & 255, (i * 11) & 255, 100);
    image::Palette out;
    ASSERT_TRUE(reducePalette(histogram, 256, &out));
    EXPECT_LE(out.count, 256);
    std::set<std::tuple<int, int, int>> colours;
    for (int i = 0; i < out.count; ++i)
        colours.insert({out.entries[i].r, out.entries[i].g, out.entries[i].b});
    EXPECT_TRUE(colours.count({255, 255, 255}));
    EXPECT_TRUE(colours.count({0, 0, 0}));
}

TEST(PaletteReduction, CountsSaturateAndBadTargetsFail)
{
    ColourHistogram histogram;
    // 70000 is past the 16-bit limit: the counter has to stop at 65535, where wrapping round would
    // leave 70000 - 65536 = 4464.
    for (int i = 0; i < 70000; ++i)
        countColour(histogram, 8, 8, 8);
    EXPECT_EQ(histogram.counts[image::inverseCell(8, 8, 8)], 65535);
    image::Palette out;
    ASSERT_TRUE(reducePalette(histogram, 4, &out));
    EXPECT_EQ(out.count, 4); // empty boxes split off by volume
    EXPECT_FALSE(reducePalette(histogram, 0, &out));
    EXPECT_FALSE(reducePalette(histogram, 257, &out));
    EXPECT_FALSE(reducePalette(histogram, 4, nullptr));
}

} // namespace
} // namespace display
