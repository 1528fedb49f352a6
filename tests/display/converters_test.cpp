/*
 * Checks the converters that turn source pixels into rows of screen pixels, together with the
 * threshold matrix, palettes and display setup they rest on. A display description is made for a
 * given depth, a converter is chosen from it by source kind and mode, and one row is converted
 * into a buffer prefilled with 0xEE. Expected values are worked out by hand from palette positions
 * and from the threshold at the device position. The last tests unpack two pixels per byte,
 * because the 16-colour output is four bits deep.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "display/band_writer.h"
#include "display/display_info.h"
#include "display/palettes.h"
#include "display/thresholds.h"

namespace display {
namespace {

std::unique_ptr<DisplayInfo> displayOfDepth(int depth)
{
    // The surface is local and is gone once the function returns, so the tests may use the
    // returned description only for its own data, never to reach the screen.
    platform::Surface screen;
    EXPECT_TRUE(platform::createSurface(screen, 4, 4, depth));
    return setupDisplay(screen, 0);
}

// Converts one row of `count` copies of a pixel starting at device (x, y).
std::vector<std::uint8_t> convert(const DisplayInfo& info, SourceKind kind, int mode, std::vector<std::uint8_t> src,
                                  int count, int x, int y, const image::Palette* sourcePalette = nullptr)
{
    BandWriter writer;
    writer.source.sourcePalette = sourcePalette;
    writer.source.shown = defaultShownPalette(info, kind);
    // Room for the widest output, three bytes a pixel, plus four bytes that must stay 0xEE.
    // Narrower output leaves more of the fill: five 8-bit pixels use 5 of 19 bytes.
    std::vector<std::uint8_t> dib(static_cast<std::size_t>(count) * 3 + 4, 0xEE);
    // x and y choose the cell of the threshold matrix for the first pixel, so the same colour may
    // convert differently at another position.
    converterFor(info.converters, kind, mode)(src.data(), count, nullptr, dib.data(), x, y, writer);
    return dib;
}

std::vector<std::uint8_t> repeated(std::vector<std::uint8_t> pixel, int count)
{
    std::vector<std::uint8_t> row;
    for (int i = 0; i < count; ++i)
        row.insert(row.end(), pixel.begin(), pixel.end());
    return row;
}

TEST(ThresholdMatrix, HoldsEveryValueFromOneTo254OnceAnd255Twice)
{
    // The 16 x 16 matrix has 256 cells: 254 values once and 255 twice fill it exactly. As 0 never
    // occurs, a test of the form value >= threshold can't pass for a zero channel.
    std::vector<int> seen(256, 0);
    for (const auto& row : kThresholds)
        for (int v : row)
            ++seen[v];
    EXPECT_EQ(seen[0], 0);
    EXPECT_EQ(seen[255], 2);
    for (int v = 1; v < 255; ++v)
        EXPECT_EQ(seen[v], 1) << v;
    // Row numbers wrap, so -1 means row 15. Comparing addresses also shows that the row comes from
    // the table itself and is not a copy.
    EXPECT_EQ(&thresholdRow(-1), &kThresholds[15]);
}

TEST(ScreenPalettes, EntriesAsLaidOut)
{
    const auto& colour = colourPalette236();
    EXPECT_EQ(colour[0], (image::PaletteEntry{0, 0, 0}));
    EXPECT_EQ(colour[9], (image::PaletteEntry{112, 112, 112}));
    // The colour cube starts at 10 and is indexed 36 * red + 6 * green + blue, with levels 51
    // apart: levels 2, 3 and 4 give 102, 153 and 204. Its last entry, 10 + 215 = 225, is white.
    EXPECT_EQ(colour[10 + 36 * 2 + 6 * 3 + 4], (image::PaletteEntry{102, 153, 204}));
    EXPECT_EQ(colour[225], (image::PaletteEntry{255, 255, 255}));
    EXPECT_EQ(colour[233], (image::PaletteEntry{240, 240, 240}));
    EXPECT_EQ(colour[235], (image::PaletteEntry{0, 0, 0}));

    const auto& gray = grayPalette236();
    EXPECT_EQ(gray[4], (image::PaletteEntry{0, 0, 0}));
    EXPECT_EQ(gray[6], (image::PaletteEntry{3, 3, 3}));
    EXPECT_EQ(gray[54], (image::PaletteEntry{125, 125, 125}));
    // This palette's cube has five levels a channel, indexed 25 * red + 5 * green + blue from 55.
    // It fills 55 to 179 and so splits the gray ramp into 5 to 54 and 180 to 230.
    EXPECT_EQ(gray[55 + 25 * 4 + 5 * 1 + 2], (image::PaletteEntry{255, 64, 128}));
    EXPECT_EQ(gray[180], (image::PaletteEntry{128, 128, 128}));
    EXPECT_EQ(gray[230], (image::PaletteEntry{255, 255, 255}));
    EXPECT_EQ(gray[231], (image::PaletteEntry{0, 0, 0}));

    EXPECT_EQ(sixteenColourPalette()[1], (image::PaletteEntry{128, 0, 0}));
    EXPECT_EQ(sixteenColourPalette()[7], (image::PaletteEntry{192, 192, 192}));
}

TEST(ScreenPalettes, GrayTableRisesAlongTheRamp)
{
    const auto& table = grayTable();
    EXPECT_EQ(table[0], 5);
    EXPECT_EQ(table[3], 5);
    EXPECT_EQ(table[4], 6);
    EXPECT_EQ(table[5], 6);
    EXPECT_EQ(table[6], 7);
    EXPECT_EQ(table[8], 7);
    EXPECT_EQ(table[255], 230);
    for (int level = 1; level < 256; ++level) {
        EXPECT_GE(table[level], table[level - 1]);
        // A gray level must never land on 55 to 179, which hold cube colours. The table therefore
        // jumps from the lower part of the ramp to the upper one and still never decreases.
        EXPECT_TRUE((table[level] >= 5 && table[level] <= 54) || (table[level] >= 180 && table[level] <= 230));
    }
}

TEST(SetupDisplay, ModeFollowsTheDeviceDepth)
{
    struct Case {
        int depth;
        int output;
        int colourEntries;
        int colourMode;
        int grayMode;
    };
    // A 1-bit device is served with 4-bit output, so its row equals that of depth 4. At depth 24
    // there is no palette, hence zero entries and no index table.
    for (auto [depth, output, entries, colourMode, grayMode] :
         {Case{1, 4, 16, 1, 1}, Case{4, 4, 16, 1, 1}, Case{8, 8, 236, 1, 0}, Case{24, 24, 0, 0, 0}}) {
        SCOPED_TRACE(depth);
        auto info = displayOfDepth(depth);
        ASSERT_TRUE(info);
        EXPECT_EQ(info->outputDepth, output);
        EXPECT_EQ(info->header.bitsPerPixel, output);
        EXPECT_EQ(static_cast<int>(info->colourPalette.entries.size()), entries);
        EXPECT_EQ(info->colourMode, colourMode);
        EXPECT_EQ(info->grayMode, grayMode);
        EXPECT_EQ(info->bandBuffer.size(), static_cast<std::size_t>(kBandBufferSize));
        if (output == 24) {
            EXPECT_FALSE(info->header.paletteIndices);
            EXPECT_EQ(info->header.colourCount, 0);
        } else {
            EXPECT_TRUE(info->header.paletteIndices);
            EXPECT_EQ(info->header.colourCount, 1 << output);
            EXPECT_EQ(info->header.indices[13], 13);
        }
    }
    platform::Surface screen;
    ASSERT_TRUE(platform::createSurface(screen, 4, 4, 24));
    // A nonzero second argument overrides the depth of the device: a 24-bit surface is set up here
    // for 8-bit output.
    EXPECT_EQ(setupDisplay(screen, 8)->outputDepth, 8);
}

TEST(TrueColourConverters, WriteBlueGreenRed)
{
    auto info = displayOfDepth(24);
    EXPECT_EQ(convert(*info, SourceKind::Colour, 0, {10, 20, 30, 1, 2, 3}, 2, 0, 0),
              (std::vector<std::uint8_t>{30, 20, 10, 3, 2, 1, 0xEE, 0xEE, 0xEE, 0xEE}));
    EXPECT_EQ(convert(*info, SourceKind::Gray, 0, {77}, 1, 5, 5)[2], 77);
    image::Palette pal;
    pal.count = 2;
    pal.entries[1] = {200, 100, 50};
    auto dib = convert(*info, SourceKind::Palette, 0, {1}, 1, 0, 0, &pal);
    // Only the first three bytes belong to the pixel; the rest is still the 0xEE fill.
    EXPECT_EQ(std::vector<std::uint8_t>(dib.begin(), dib.begin() + 3), (std::vector<std::uint8_t>{50, 100, 200}));
}

// Every device position of the 16 x 16 matrix, with the converted index and the threshold.
template <typename Check>
void forEveryPosition(const DisplayInfo& info, SourceKind kind, int mode, const std::vector<std::uint8_t>& pixel,
                      Check check)
{
    for (int y = 0; y < 16; ++y) {
        // A row of 16 pixels from x = 0 meets each column of the matrix once. Reading dib[x] as a
        // palette index holds only for one byte a pixel, so the display must have 8-bit output.
        auto dib = convert(info, kind, mode, repeated(pixel, 16), 16, 0, y);
        for (int x = 0; x < 16; ++x)
            check(dib[x], kThresholds[y][x]);
    }
}

TEST(PaletteScreenConverters, OrderedDitherIntoTheCube)
{
    auto info = displayOfDepth(8);
    // (40, 40, 40): level 1, remainder -11 in every channel.
    EXPECT_EQ(convert(*info, SourceKind::Colour, 1, {40, 40, 40}, 1, 0, 0)[0], 53);  // t = 2
    EXPECT_EQ(convert(*info, SourceKind::Colour, 1, {40, 40, 40}, 1, 1, 0)[0], 10);  // t = 236
    EXPECT_EQ(convert(*info, SourceKind::Colour, 1, {40, 40, 40}, 1, 17, 32)[0], 10); // wraps to (1, 0)
    forEveryPosition(*info, SourceKind::Colour, 1, {0, 0, 0}, [](int v, int) { EXPECT_EQ(v, 10); });
    forEveryPosition(*info, SourceKind::Colour, 1, {255, 255, 255}, [](int v, int) { EXPECT_EQ(v, 225); });
    // 128 lies 26 above level 2 (102), and t / 5 first exceeds 26 at t = 135. From there on all
    // channels take level 2, index 10 + 43 * 2 = 96; below it they take level 3, index 10 + 43 * 3
    // = 139.
    forEveryPosition(*info, SourceKind::Colour, 1, {128, 128, 128},
                     [](int v, int t) { EXPECT_EQ(v, t >= 135 ? 96 : 139) << t; });
    // One channel up: red 70 has remainder 19, above m = 2 / 5 = 0.
    EXPECT_EQ(convert(*info, SourceKind::Colour, 1, {70, 0, 0}, 1, 0, 0)[0], 10 + 36 * 2);
}

TEST(PaletteScreenConverters, GraySourcesAndPaletteSources)
{
    auto info = displayOfDepth(8);
    EXPECT_EQ(convert(*info, SourceKind::Gray, 0, {4}, 1, 0, 0)[0], 6);
    // The results follow g / 16: steps 0 to 7 sit at 2 to 9 and steps 8 to 15 at 226 to 233,
    // either side of the cube. So 127 gives step 7, index 9, and 128 gives step 8, index 226.
    EXPECT_EQ(convert(*info, SourceKind::Gray, 1, {0, 17, 127, 128, 255}, 5, 0, 0),
              (std::vector<std::uint8_t>{2, 3, 9, 226, 233, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE,
                                         0xEE, 0xEE, 0xEE, 0xEE, 0xEE}));
    // Mode 2 (a document's own palette) dithers colours into the gray palette's cube
    // and sends neutral ones to its ramp.
    EXPECT_EQ(convert(*info, SourceKind::Colour, 2, {9, 9, 9}, 1, 0, 0)[0], grayTable()[9]);
    EXPECT_EQ(convert(*info, SourceKind::Colour, 2, {255, 0, 0}, 1, 0, 0)[0], 55 + 100);
    // 64, 192 and 128 are levels 1, 3 and 2 of the five-level cube: 55 + 25 * 1 + 5 * 3 + 2 = 97.
    EXPECT_EQ(convert(*info, SourceKind::Colour, 2, {64, 192, 128}, 1, 3, 3)[0], 55 + 25 + 15 + 2);
    image::Palette pal;
    pal.count = 2;
    pal.entries[1] = {40, 40, 40};
    // Index 1 is looked up first and then dithered like a colour pixel, so the result equals that
    // of (40, 40, 40) at x = 1 above.
    EXPECT_EQ(convert(*info, SourceKind::Palette, 1, {1}, 1, 1, 0, &pal)[0], 10);
}

TEST(SixteenColourConverters, ThresholdPerChannel)
{
    auto info = displayOfDepth(4);
    int red = 0;
    for (int y = 0; y < 16; ++y) {
        auto dib = convert(*info, SourceKind::Colour, 1, repeated({128, 0, 0}, 16), 16, 0, y);
        for (int x = 0; x < 16; ++x) {
            int t = kThresholds[y][x];
            // The left pixel of each pair is in the high nibble: x = 0 reads the upper half of
            // byte 0, x = 1 the lower half.
            int index = x % 2 == 0 ? dib[x / 2] >> 4 : dib[x / 2] & 15;
            EXPECT_EQ(index, t <= 128 ? 9 : 0);
            red += index == 9;
        }
        auto white = convert(*info, SourceKind::Colour, 1, repeated({255, 255, 255}, 16), 16, 0, y);
        // White reaches even threshold 255, so all 16 pixels get index 15 and their 8 bytes are
        // 0xFF. The bytes after them are not part of the row.
        EXPECT_TRUE(std::all_of(white.begin(), white.begin() + 8, [](int b) { return b == 0xFF; }));
    }
    EXPECT_EQ(red, 128); // thresholds 1..128
    // Odd pixel counts leave the last low nibble clear.
    EXPECT_EQ(convert(*info, SourceKind::Colour, 1, repeated({0, 255, 255}, 3), 3, 0, 0)[1], 14 << 4);
    // The index is built from bits, red 1, green 2 and blue 4, with 8 added for the bright
    // colours. Yellow is 8 + 2 + 1 = 11 and magenta 8 + 4 + 1 = 13, packed into one byte.
    EXPECT_EQ(convert(*info, SourceKind::Colour, 1, {255, 255, 0, 255, 0, 255}, 2, 0, 0)[0], 11 << 4 | 13);
}

TEST(SixteenColourConverters, GrayFourLevels)
{
    auto info = displayOfDepth(4);
    auto indexAt = [](const std::vector<std::uint8_t>& dib, int x) { return x % 2 == 0 ? dib[x / 2] >> 4 : dib[x / 2] & 15; };
    for (int g : {0, 40, 100, 128, 180, 230, 255}) {
        SCOPED_TRACE(g);
        std::set<int> used;
        for (int y = 0; y < 16; ++y) {
            auto dib = convert(*info, SourceKind::Gray, 1, std::vector<std::uint8_t>(16, static_cast<std::uint8_t>(g)),
                               16, 0, y);
            for (int x = 0; x < 16; ++x)
                used.insert(indexAt(dib, x));
        }
        // Index order is not brightness order: from dark to light the four grays are 0, 8, 7 and
        // 15.
        for (int v : used)
            EXPECT_TRUE(v == 0 || v == 8 || v == 7 || v == 15) << v;
        if (g == 0) {
            EXPECT_EQ(used, (std::set<int>{0}));
        }
        if (g == 255) {
            EXPECT_EQ(used, (std::set<int>{15}));
        }
    }
    // g = 40 at t = 2: dark gray, since t / 2 < g; at t = 236: black.
    auto dib = convert(*info, SourceKind::Gray, 1, {40, 40}, 2, 0, 0);
    EXPECT_EQ(dib[0], 8 << 4 | 0);
    // g = 200 at t = 2 (f = 0): white since 0 < 8.
    EXPECT_EQ(convert(*info, SourceKind::Gray, 1, {200}, 1, 0, 0)[0], 15 << 4);
}

} // namespace
} // namespace display
