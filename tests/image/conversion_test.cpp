/*
 * Checks the conversion of pixel rows and buffers between the five pixel types, together with the
 * dithering methods and the colour lookup tables behind them. Most tests go through convertRows,
 * which sets up a context, converts the rows in order and releases the context. Diffusion keeps
 * state in two places: the error row belongs to a context, while the shift registers are global
 * and outlast it. The fixture therefore resets the global state around each test. Failures for
 * lack of memory are provoked by overriding the amount that counts as available.
 */
#include "image/conversion.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/image/palette_fixture.h"

#include "image/color.h"
#include "image/memory.h"
#include "tests/support/live_heap.h"

namespace image {
namespace {


using Bytes = std::vector<std::uint8_t>;

// Gives each test freshly started shift registers and normal memory limits. Without that, the
// results of bilevel diffusion would depend on which tests ran before.
class ConversionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetConversionState();
        resetMemoryState();
    }
    void TearDown() override { resetConversionState(); }

    // Converts the rows with one context; returns the target rows one after another.
    static Bytes convertRows(const PixelFormat& from, const PixelFormat& to, int method, int n,
                             const std::vector<Bytes>& rows, int targetBytes)
    {
        ConversionContext context;
        // EXPECT and not ASSERT, because an ASSERT can only be used in a function that returns
        // void.
        EXPECT_TRUE(setupConversion(context, from, to, n, method));
        Bytes out;
        for (std::size_t y = 0; y < rows.size(); ++y) {
            // The filler 0xEE shows up in the comparison wherever the converter leaves a byte
            // unwritten.
            Bytes row(static_cast<std::size_t>(targetBytes), 0xEE);
            // The row number is passed on because the checkerboard of method 3 depends on it. Rows
            // share the context, so diffused errors pass from one to the next.
            convertRow(context, rows[y].data(), row.data(), static_cast<int>(y), n);
            out.insert(out.end(), row.begin(), row.end());
        }
        // Errors end here with the context, but the shift registers keep their position for the
        // next call.
        releaseConversion(context);
        return out;
    }
};

// Three pixels in each source type, and what each target makes of them with
// DitherMethod 1. The source palette holds red, green, (10, 20, 30), white; the
// target palette black, white, red, green, blue, gray 128.
struct PairCase {
    // A converted row is compared byte for byte, so expected must have the length that
    // kTargetBytes gives for the target type.
    PixelType from;
    PixelType to;
    Bytes expected;
};

// Indexed by pixel type, so the order must follow the enumeration. Bilevel packs its three pixels
// into the top bits of one byte.
const Bytes kSources[kPixelTypeCount] = {
    {0b10100000},                                  // white, black, white
    {200, 30, 128},                                // gray levels
    {0, 1, 2},                                     // red, green, (10, 20, 30)
    {255, 0, 0, 0, 0, 255, 10, 200, 60},           // red, blue, a green
    {0, 0, 0, 128, 0, 255, 255, 0, 10, 20, 30, 40}, // (128, 128, 128), red, (207, 199, 190)
};

// The size of three pixels in each type, in the order of the enumeration: packed bits, one byte,
// one byte, three bytes and four bytes per pixel.
constexpr int kTargetBytes[kPixelTypeCount] = {1, 3, 3, 9, 12};

// All 25 combinations. Gray 200 becomes CMY 255 - 200 = 55 with no black. Gray from CMYK agrees
// with half the sum of the largest and smallest channel, (207 + 190) / 2 = 198, so red gives 127
// from CMYK but 75 from RGB.
const PairCase kPairs[] = {
    {PixelType::Bilevel, PixelType::Bilevel, {0b10100000}},
    {PixelType::Bilevel, PixelType::Gray, {255, 0, 255}},
    {PixelType::Bilevel, PixelType::Palette, {1, 0, 1}},
    {PixelType::Bilevel, PixelType::Rgb, {255, 255, 255, 0, 0, 0, 255, 255, 255}},
    {PixelType::Bilevel, PixelType::Cmyk, {0, 0, 0, 0, 255, 255, 255, 0, 0, 0, 0, 0}},
    {PixelType::Gray, PixelType::Bilevel, {0b10100000}},
    {PixelType::Gray, PixelType::Gray, {200, 30, 128}},
    {PixelType::Gray, PixelType::Palette, {1, 0, 5}},
    {PixelType::Gray, PixelType::Rgb, {200, 200, 200, 30, 30, 30, 128, 128, 128}},
    {PixelType::Gray, PixelType::Cmyk, {55, 55, 55, 0, 225, 225, 225, 0, 127, 127, 127, 0}},
    {PixelType::Palette, PixelType::Bilevel, {0b01000000}},  // grays 75, 151, 18
    {PixelType::Palette, PixelType::Gray, {75, 151, 18}},
    {PixelType::Palette, PixelType::Palette, {2, 3, 0}},
    {PixelType::Palette, PixelType::Rgb, {255, 0, 0, 0, 255, 0, 10, 20, 30}},
    {PixelType::Palette, PixelType::Cmyk, {0, 255, 255, 0, 255, 0, 255, 0, 245, 235, 225, 0}},
    {PixelType::Rgb, PixelType::Bilevel, {0b00100000}},  // grays 75, 27, 128
    {PixelType::Rgb, PixelType::Gray, {75, 27, 128}},
    {PixelType::Rgb, PixelType::Palette, {2, 4, 3}},
    {PixelType::Rgb, PixelType::Rgb, {255, 0, 0, 0, 0, 255, 10, 200, 60}},
    {PixelType::Rgb, PixelType::Cmyk, {0, 255, 255, 0, 255, 255, 0, 0, 245, 55, 195, 0}},
    {PixelType::Cmyk, PixelType::Bilevel, {0b10100000}},  // lightness 128, 127, 198
    {PixelType::Cmyk, PixelType::Gray, {128, 127, 198}},
    {PixelType::Cmyk, PixelType::Palette, {5, 2, 1}},
    {PixelType::Cmyk, PixelType::Rgb, {128, 128, 128, 255, 0, 0, 207, 199, 190}},
    {PixelType::Cmyk, PixelType::Cmyk, {0, 0, 0, 128, 0, 255, 255, 0, 10, 20, 30, 40}},
};

// The names must stand in the order of the enumeration, since the type is used as the index.
std::string typeName(PixelType type)
{
    constexpr const char* kNames[] = {"Bilevel", "Gray", "Palette", "Rgb", "Cmyk"};
    return kNames[index(type)];
}

// Builds test names such as GrayToCmyk. GoogleTest requires them to be unique and made of letters,
// digits and underscores.
std::string pairName(const ::testing::TestParamInfo<PairCase>& info)
{
    return typeName(info.param.from) + "To" + typeName(info.param.to);
}

// Joins the resetting fixture and its convertRows with one entry of kPairs as the parameter.
class ConversionPair : public ConversionTest, public ::testing::WithParamInterface<PairCase> {};

TEST_P(ConversionPair, ConvertsTheRow)
{
    const PairCase& c = GetParam();
    // The two palettes order their colours differently, so copying the indexes would fail: red is
    // 0 in the source and 2 in the target.
    PalettePtr source = paletteOf({{255, 0, 0}, {0, 255, 0}, {10, 20, 30}, {255, 255, 255}});
    PalettePtr target = paletteOf({{0, 0, 0}, {255, 255, 255}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {128, 128, 128}});
    // A palette is attached only to a side that is of palette type; the other types get null.
    PixelFormat from{c.from, c.from == PixelType::Palette ? source.get() : nullptr};
    PixelFormat to{c.to, c.to == PixelType::Palette ? target.get() : nullptr};
    Bytes got = convertRows(from, to, kDitherNone, 3, {kSources[index(c.from)]}, kTargetBytes[index(c.to)]);
    EXPECT_EQ(got, c.expected);
}

INSTANTIATE_TEST_SUITE_P(EveryPair, ConversionPair, ::testing::ValuesIn(kPairs), pairName);

TEST_F(ConversionTest, SpecimenValues)
{
    PixelFormat rgb{PixelType::Rgb, nullptr};
    EXPECT_EQ(convertRows(rgb, {PixelType::Gray, nullptr}, 1, 1, {{255, 0, 0}}, 1), (Bytes{75}));
    EXPECT_EQ(convertRows(rgb, {PixelType::Cmyk, nullptr}, 1, 1, {{255, 0, 0}}, 4), (Bytes{0, 255, 255, 0}));
    // Black 128 alone must give 128 and not 255 - 128 = 127, so this pins the rounding.
    EXPECT_EQ(convertRows({PixelType::Cmyk, nullptr}, rgb, 1, 1, {{0, 0, 0, 128}}, 3), (Bytes{128, 128, 128}));
}

TEST_F(ConversionTest, BilevelTargetPacksBitsAndClearsTheTail)
{
    // Ten pixels fill one byte and two bits of the next. The remaining six bits must be cleared,
    // although convertRows filled the row with 0xEE.
    Bytes gray = {255, 0, 255, 255, 0, 0, 0, 200, 128, 255};
    Bytes got = convertRows({PixelType::Gray, nullptr}, {PixelType::Bilevel, nullptr}, 1, 10, {gray}, 2);
    EXPECT_EQ(got, (Bytes{0b10110001, 0b11000000}));

    // Every gray level: the threshold is 128.
    Bytes ramp(256);
    for (int i = 0; i < 256; ++i)
        ramp[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    Bytes expected(32, 0);
    // 256 pixels take 32 bytes; levels 0 to 127 are the first 16, all zero, and the rest are all
    // ones.
    std::fill(expected.begin() + 16, expected.end(), 0xFF);
    EXPECT_EQ(convertRows({PixelType::Gray, nullptr}, {PixelType::Bilevel, nullptr}, 1, 256, {ramp}, 32), expected);
}

TEST_F(ConversionTest, ASidePaletteWithoutAPaletteIsGray)
{
    PalettePtr palette = paletteOf({{0, 0, 0}, {255, 255, 255}});
    // An index without a palette is read as a gray level, so 7 becomes (7, 7, 7).
    EXPECT_EQ(convertRows({PixelType::Palette, nullptr}, {PixelType::Rgb, nullptr}, 1, 2, {{7, 200}}, 6),
              (Bytes{7, 7, 7, 200, 200, 200}));
    // In the other direction the gray level is stored as the index: red has gray 75.
    EXPECT_EQ(convertRows({PixelType::Rgb, nullptr}, {PixelType::Palette, nullptr}, 1, 1, {{255, 0, 0}}, 1),
              (Bytes{75}));
    EXPECT_EQ(convertRows({PixelType::Palette, nullptr}, {PixelType::Palette, palette.get()}, 1, 2, {{7, 200}}, 2),
              (Bytes{0, 1}));
    // Index 1 is looked up as white and written as its gray level 255.
    EXPECT_EQ(convertRows({PixelType::Palette, palette.get()}, {PixelType::Palette, nullptr}, 1, 2, {{0, 1}}, 2),
              (Bytes{0, 255}));
}

TEST_F(ConversionTest, SamePaletteCopiesWhateverTheMethod)
{
    PalettePtr a = paletteOf({{0, 0, 0}, {255, 255, 255}, {40, 40, 40}});
    // A copy at another address, so the two palettes must be found equal by their contents and not
    // by pointer.
    PalettePtr b(copyPalette(a.get()));
    for (int method = 0; method < 4; ++method) {
        SCOPED_TRACE(method);
        // The index 9 lies beyond the three entries and still arrives unchanged, which shows that
        // the bytes are copied without a lookup, whatever the method.
        EXPECT_EQ(convertRows({PixelType::Palette, a.get()}, {PixelType::Palette, b.get()}, method, 4,
                              {{2, 2, 1, 9}, {0, 2, 2, 2}}, 4),
                  (Bytes{2, 2, 1, 9, 0, 2, 2, 2}));
    }
}

TEST_F(ConversionTest, SetupRefusesTypesOutsideTheTable)
{
    ConversionContext context;
    // 5 and -1 lie just outside the five types on either side. Setup must refuse them before they
    // are used as table indexes.
    EXPECT_FALSE(setupConversion(context, {static_cast<PixelType>(5), nullptr}, {PixelType::Rgb, nullptr}, 4, 1));
    EXPECT_FALSE(setupConversion(context, {PixelType::Rgb, nullptr}, {static_cast<PixelType>(-1), nullptr}, 4, 1));
    EXPECT_EQ(context.converter, nullptr);
    std::uint8_t row[3] = {1, 2, 3};
    convertRow(context, row, row, 0, 1);  // nothing set up: nothing happens
    EXPECT_EQ(row[0], 1);
}

TEST_F(ConversionTest, SetupFailsCleanlyWhenTheTablesCannotBeHad)
{
    PalettePtr palette = paletteOf({{0, 0, 0}, {255, 255, 255}});
    // The inverse table needs one byte for each of its 32 x 32 x 32 = 32768 cells, far more than
    // the 1000 bytes allowed here.
    memoryState().availableOverride = 1000;
    ConversionContext context;
    EXPECT_FALSE(setupConversion(context, {PixelType::Rgb, nullptr}, {PixelType::Palette, palette.get()}, 8, 0));
    // A failed setup leaves neither block behind, so the context is not half filled.
    EXPECT_EQ(context.inverseTable, nullptr);
    EXPECT_EQ(context.errorRow, nullptr);
    resetMemoryState();
}

// The register starts at 0xDEADBABA, whose bits 17, 16, 15, 14 are 0, 1, 1, 0: the
// first error goes below, the next two to the right, the fourth below.
TEST_F(ConversionTest, BilevelDiffusionFollowsTheShiftRegister)
{
    ConversionContext context;
    ASSERT_TRUE(setupConversion(context, {PixelType::Gray, nullptr}, {PixelType::Bilevel, nullptr}, 4, 2));
    const std::uint8_t gray[4] = {100, 100, 100, 100};
    // Starting with all bits set shows that the converter also clears bits.
    std::uint8_t bits = 0xFF;
    convertRow(context, gray, &bits, 0, 4);
    // 100 -> below; 100 -> right; 100 + 100 = 200 sets, -55 right; 100 - 55 = 45 -> below.
    EXPECT_EQ(bits, 0b00100000);
    // For a bilevel target the error row has one value per column: the first and the fourth error
    // went below, and the two sent to the right left nothing here.
    EXPECT_EQ(context.errorRow[0], 100);
    EXPECT_EQ(context.errorRow[1], 0);
    EXPECT_EQ(context.errorRow[2], 0);
    EXPECT_EQ(context.errorRow[3], 45);
    EXPECT_EQ(context.errorRow[4], 0);

    std::uint32_t s = kBilevelRegisterStart;
    // One step per pixel: shift left, and XOR with 0x27 if bit 17 was set before the shift. Four
    // pixels therefore move the register four steps.
    for (int i = 0; i < 4; ++i)
        s = (s & (1u << 17)) ? (s << 1) ^ 0x27 : s << 1;
    EXPECT_EQ(conversionState().bilevelRegisters[0], s);
    // Only the register of the source kind moves.
    EXPECT_EQ(conversionState().bilevelRegisters[1], kBilevelRegisterStart);
    EXPECT_EQ(conversionState().bilevelRegisters[2], kBilevelRegisterStart);
    releaseConversion(context);

    // The register is not reset by a new setup.
    ASSERT_TRUE(setupConversion(context, {PixelType::Gray, nullptr}, {PixelType::Bilevel, nullptr}, 4, 2));
    convertRow(context, gray, &bits, 0, 4);
    // Another four steps from s, and not from the start value, must bring the register somewhere
    // new.
    EXPECT_NE(conversionState().bilevelRegisters[0], s);
    releaseConversion(context);
}

TEST_F(ConversionTest, BilevelDiffusionUsesOneRegisterPerSourceKind)
{
    struct Kind { PixelFormat format; Bytes row; int reg; };
    // All four sources come to the same gray of 100; for CMYK that is 255 - 155. The kind of
    // source is then the one thing that decides which register moves.
    PalettePtr palette = paletteOf({{100, 100, 100}});
    const Kind kinds[] = {{{PixelType::Gray, nullptr}, {100}, 0},
                          {{PixelType::Palette, palette.get()}, {0}, 1},
                          {{PixelType::Rgb, nullptr}, {100, 100, 100}, 2},
                          {{PixelType::Cmyk, nullptr}, {155, 155, 155, 0}, 3}};
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.reg);
        // Without this reset the register moved by the kind before would still count as changed.
        resetConversionState();
        convertRows(k.format, {PixelType::Bilevel, nullptr}, 2, 1, {k.row}, 1);
        // Compares two truths: a register differs from its start value exactly when it belongs to
        // this source kind.
        for (int r = 0; r < 4; ++r)
            EXPECT_EQ(conversionState().bilevelRegisters[static_cast<std::size_t>(r)] != kBilevelRegisterStart,
                      r == k.reg);
    }
}

// Black and white with gray 100: the first pixel is black and sends 40 below and 29
// to each side; the next reaches 129 and turns white, -126 giving -51 below and -37
// (truncated toward zero) to each side.
TEST_F(ConversionTest, PaletteDiffusionSpreadsTheChannelErrors)
{
    PalettePtr palette = paletteOf({{0, 0, 0}, {255, 255, 255}});
    // For a palette target, methods 0 and 2 must give the same result.
    for (int method : {0, 2}) {
        SCOPED_TRACE(method);
        Bytes got = convertRows({PixelType::Gray, nullptr}, {PixelType::Palette, palette.get()}, method, 3,
                                {{100, 100, 100}, {100, 100, 100}}, 3);
        // The second row starts from the errors 3, -33 and 25 left below. 103 turns black and
        // sends 30 on, 67 + 30 = 97 turns black too, and its share lifts the 125 past the middle
        // to white.
        EXPECT_EQ(got, (Bytes{0, 1, 0, 0, 0, 1}));
    }
    ConversionContext context;
    ASSERT_TRUE(setupConversion(context, {PixelType::Gray, nullptr}, {PixelType::Palette, palette.get()}, 3, 0));
    const std::uint8_t gray[3] = {100, 100, 100};
    std::uint8_t out[3];
    convertRow(context, gray, out, 0, 3);
    // Three channels for each of 3 + 2 columns, since shares also fall one column outside on
    // either side. Below pixel 0 lies 40 - 37 = 3. The third pixel is 100 - 37 = 63 and turns
    // black: it adds 18 to -51, giving -33, leaves 25 below itself and 18 in the last column.
    const std::int16_t expected[15] = {29, 29, 29, 3, 3, 3, -33, -33, -33, 25, 25, 25, 18, 18, 18};
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(context.errorRow[i], expected[i]) << i;
    releaseConversion(context);
}

// Gray 100 lies in a black cell; its partner reflects black through the cell's
// lower corner (96) to 192, which is white.
TEST_F(ConversionTest, TwoTablesAlternateOnACheckerboard)
{
    PalettePtr palette = paletteOf({{0, 0, 0}, {255, 255, 255}});
    Bytes got = convertRows({PixelType::Gray, nullptr}, {PixelType::Palette, palette.get()}, 3, 4,
                            {{100, 100, 100, 100}, {100, 100, 100, 100}}, 4);
    // Column and row number together pick the table: even sums take the inverse table and odd sums
    // the partner. The second row, with the same input, is therefore shifted by one.
    EXPECT_EQ(got, (Bytes{0, 1, 0, 1, 1, 0, 1, 0}));
}

TEST_F(ConversionTest, ConvertRowNeverRunsPastTheSetUpLength)
{
    PalettePtr palette = paletteOf({{0, 0, 0}, {255, 255, 255}});
    // Taken after the palette is built, so that the count at the end concerns only what the
    // context allocates.
    const std::size_t before = testing_support::liveHeap();
    ConversionContext context;
    ASSERT_TRUE(setupConversion(context, {PixelType::Gray, nullptr}, {PixelType::Palette, palette.get()}, 2, 0));
    const std::uint8_t gray[4] = {255, 255, 255, 255};
    std::uint8_t out[4] = {9, 9, 9, 9};
    // Asks for four pixels although the blocks were set up for two. Converting all four would run
    // past the tables and the error row, so the length is cut to 2 and the last outputs keep their
    // 9.
    convertRow(context, gray, out, 0, 4);
    EXPECT_EQ(out[1], 1);
    EXPECT_EQ(out[2], 9);
    // Setting up again releases the earlier blocks.
    ASSERT_TRUE(setupConversion(context, {PixelType::Gray, nullptr}, {PixelType::Palette, palette.get()}, 2, 3));
    releaseConversion(context);
    EXPECT_EQ(testing_support::liveHeap(), before);
}

// The slow reference for the table: tries all entries for one cell and returns the nearest. On
// equal distances the lower index wins, because the comparison is strict.
int nearestByCentre(const Palette& p, int cell)
{
    // A cell number has red in its lowest five bits, green in the next five and blue above them.
    // Each step spans 8 levels, so 8 r + 4 is the centre.
    const int r = cell % 32, g = (cell >> 5) % 32, b = cell >> 10;
    int best = 0, bestDistance = INT32_MAX;
    for (int i = 0; i < p.count; ++i) {
        const int dr = p.entries[i].r - (8 * r + 4), dg = p.entries[i].g - (8 * g + 4), db = p.entries[i].b - (8 * b + 4);
        const int d = dr * dr + dg * dg + db * db;
        if (d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

// With entries whose nearest regions are convex and reach the corners the sweeps
// start from, the table holds the nearest entry of every cell.
TEST_F(ConversionTest, InverseTableOfSeparatedEntriesIsTheNearestEntry)
{
    PalettePtr palette = paletteOf({{0, 0, 0}, {255, 255, 255}});
    // Given no target, buildInverseTable allocates the table itself, and the caller frees it with
    // freeBlock.
    std::uint8_t* table = buildInverseTable(palette->entries.data(), palette->count, nullptr, nullptr);
    ASSERT_NE(table, nullptr);
    // ASSERT stops at the first wrong cell instead of reporting up to 32768 of them.
    for (int cell = 0; cell < kInverseTableSize; ++cell)
        ASSERT_EQ(table[cell], nearestByCentre(*palette, cell)) << cell;
    freeBlock(table);
}

TEST_F(ConversionTest, InverseTableKeepsEachEntryInItsCell)
{
    PalettePtr palette(uniformPalette());
    std::uint8_t table[kInverseTableSize];
    // Static, because a lambda converted to a plain function pointer cannot capture a local. It
    // must be cleared, since it keeps its contents if the test is run again in the same process.
    static std::vector<int> calls;
    calls.clear();
    ASSERT_EQ(buildInverseTable(palette->entries.data(), 256, table,
                                [](int done, int total, int) { calls.push_back(done * 100 + total); }),
              table);
    for (int i = 0; i < 256; ++i) {
        const PaletteEntry& e = palette->entries[static_cast<std::size_t>(i)];
        // Holds only because no two entries of the uniform palette share a cell; otherwise the
        // later one would take it.
        EXPECT_EQ(table[inverseCell(e.r, e.g, e.b)], i) << i;
    }
    // A plane each way: (0, 64) .. (31, 64), then (33, 64) .. (64, 64).
    ASSERT_EQ(calls.size(), 64u);
    EXPECT_EQ(calls.front(), 64);
    // Each call is packed as done x 100 + total: the first sweep ends at 31 of 64, and the second
    // begins at 33, so 32 is not reported.
    EXPECT_EQ(calls[31], 3164);
    EXPECT_EQ(calls[32], 3364);
    EXPECT_EQ(calls.back(), 6464);
}

TEST_F(ConversionTest, InverseTableLaterEntryInACellWins)
{
    // The first two colours have all channels below 8 and so fall into cell 0 together.
    PalettePtr palette = paletteOf({{0, 0, 0}, {1, 2, 3}, {255, 255, 255}});
    std::uint8_t* table = buildInverseTable(palette->entries.data(), palette->count, nullptr, nullptr);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table[0], 1);
    // White lies in the last cell, where all three channels have the step 31.
    EXPECT_EQ(table[kInverseTableSize - 1], 2);
    freeBlock(table);
}

// No entry lies at or below cell (0, 20, 0) in all three channels, so the forward
// sweep leaves it undecided and the backward sweep weighs its own entry 0 against its
// neighbours': dark red (128, 0, 0) is nearer to the centre (4, 164, 4) than the
// yellow that fills the cells around it, and the cell takes it.
TEST_F(ConversionTest, InverseTableBackwardSweepWeighsTheCellsOwnEntry)
{
    PalettePtr palette = paletteOf({{128, 0, 0}, {255, 255, 0}});
    std::uint8_t* table = buildInverseTable(palette->entries.data(), palette->count, nullptr, nullptr);
    ASSERT_NE(table, nullptr);
    // Squared distances from (4, 164, 4): 124² + 164² + 4² = 42288 to dark red against 251² + 91²
    // + 4² = 71298 to yellow.
    EXPECT_EQ(table[inverseCell(0, 160, 0)], 0);
    // At the centre (4, 252, 4) yellow is nearer, 63026 against 78896.
    EXPECT_EQ(table[inverseCell(0, 248, 0)], 1);
    // At the centre (132, 164, 4) yellow wins as well, 23426 against 26928.
    EXPECT_EQ(table[inverseCell(128, 160, 0)], 1);
    freeBlock(table);
}

TEST_F(ConversionTest, InverseTableOfAnEmptyPaletteIsEntryZero)
{
    // The filler 0xAB shows that every cell is written even when there are no entries.
    std::vector<std::uint8_t> table(kInverseTableSize, 0xAB);
    // With a count of 0 the entry pointer is not needed and may be null. A table supplied by the
    // caller is also the one returned.
    ASSERT_EQ(buildInverseTable(nullptr, 0, table.data(), nullptr), table.data());
    EXPECT_EQ(std::count(table.begin(), table.end(), 0), kInverseTableSize);
}

TEST_F(ConversionTest, PartnerTableReflectsThroughTheLowerCorner)
{
    PalettePtr palette = paletteOf({{0, 0, 0}, {255, 255, 255}, {128, 128, 128}});
    std::uint8_t* inverse = buildInverseTable(palette->entries.data(), palette->count, nullptr, nullptr);
    ASSERT_NE(inverse, nullptr);
    std::vector<std::uint8_t> partner(kInverseTableSize);
    // For each channel the partner is twice the cell's lower corner minus the entry's value. With
    // 8 levels to a cell that is 16 x cell - value.
    buildPartnerTable(palette->entries.data(), inverse, partner.data());
    // Cell (0, 0, 0) holds black; 16 x 0 - 0 = 0: black again.
    EXPECT_EQ(partner[0], 0);
    // Cell (31, 31, 31) holds white; 496 - 255 = 241: the cell of 241 holds white.
    EXPECT_EQ(partner[kInverseTableSize - 1], inverse[inverseCell(241, 241, 241)]);
    // Cell (12, 12, 12) holds gray 128; 192 - 128 = 64 is looked up in cell (8, 8, 8).
    const int cell = inverseCell(100, 100, 100);
    // Compared with the inverse table and not with a fixed index, because 64 lies halfway between
    // black and gray 128.
    EXPECT_EQ(partner[static_cast<std::size_t>(cell)], inverse[inverseCell(64, 64, 64)]);
    freeBlock(inverse);
}

TEST_F(ConversionTest, ConvertBufferKeepsSizeAndResolution)
{
    PixelBufferPtr rgb(createPixelBuffer(PixelType::Rgb, nullptr, 3, 2, 150));
    setFillByte(rgb.get(), 255);
    // One red pixel at the start of the second row; the others stay white.
    std::uint8_t* row = pixelPointer(rgb.get(), 0, 1);
    row[0] = 255;
    row[1] = 0;
    row[2] = 0;
    // Static so that the lambda can count without a capture, as the progress parameter is a plain
    // function pointer.
    static int progressCalls;
    progressCalls = 0;
    // No palette is named, so an RGB source must receive the uniform palette, as checked below.
    PixelFormat target{PixelType::Palette, nullptr};
    PixelBufferPtr indexed(convertBuffer(rgb.get(), &target, 1, [](int, int total, int) {
        EXPECT_EQ(total, 2);
        ++progressCalls;
    }));
    ASSERT_TRUE(indexed);
    // Progress is reported once per row, and the buffer has two.
    EXPECT_EQ(progressCalls, 2);
    EXPECT_EQ(bufferWidth(indexed.get()), 3);
    EXPECT_EQ(bufferHeight(indexed.get()), 2);
    EXPECT_EQ(bufferResolution(indexed.get()), 150);
    PalettePtr uniform(uniformPalette());
    EXPECT_TRUE(palettesEqual(bufferPalette(indexed.get()), uniform.get()));
    EXPECT_EQ(*pixelPointer(indexed.get(), 0, 0), 255);
    // In the uniform palette red fills the top three bits of the index, so full red is 0b11100000.
    EXPECT_EQ(*pixelPointer(indexed.get(), 0, 1), 0b11100000);
    EXPECT_EQ(*pixelPointer(indexed.get(), 1, 1), 255);

    // A null target keeps the source's own format, which makes the conversion a copy, palette
    // included.
    PixelBufferPtr same(convertBuffer(indexed.get(), nullptr, 0, nullptr));
    ASSERT_TRUE(same);
    EXPECT_EQ(std::memcmp(same->pixels, indexed->pixels, 6), 0);
    EXPECT_TRUE(palettesEqual(bufferPalette(same.get()), bufferPalette(indexed.get())));
}

TEST_F(ConversionTest, ConvertBufferGivesGrayPalettesToGraySources)
{
    PixelBufferPtr gray(createPixelBuffer(PixelType::Gray, nullptr, 2, 1, 0));
    std::uint8_t* row = pixelPointer(gray.get(), 0, 0);
    row[0] = 17;
    row[1] = 230;
    PixelFormat target{PixelType::Palette, nullptr};
    PixelBufferPtr indexed(convertBuffer(gray.get(), &target, 1, nullptr));
    ASSERT_TRUE(indexed);
    EXPECT_EQ(bufferPalette(indexed.get())->count, 256);
    EXPECT_EQ(bufferPalette(indexed.get())->entries[77], (PaletteEntry{77, 77, 77}));
    // The inverse table keeps five bits a channel: of the eight grays in a cell the
    // last entry holds it.
    EXPECT_EQ(*pixelPointer(indexed.get(), 0, 0), 23);
    EXPECT_EQ(*pixelPointer(indexed.get(), 1, 0), 231);

    EXPECT_EQ(convertBuffer(nullptr, nullptr, 1, nullptr), nullptr);
    // With 100 bytes available the tables cannot be had, and the conversion gives null instead of
    // a partly filled buffer.
    memoryState().availableOverride = 100;
    EXPECT_EQ(convertBuffer(gray.get(), &target, 1, nullptr), nullptr);
    resetMemoryState();
}

TEST_F(ConversionTest, ConvertRowToRgbUsesTheBuffersFormat)
{
    PixelBufferPtr bilevel(createPixelBuffer(PixelType::Bilevel, nullptr, 10, 1, 0));
    // The buffer supplies the format alone; the pixels come from this separate row. The set bits
    // are pixel 1 and, in the second byte, pixel 9.
    const std::uint8_t packed[2] = {0b01000000, 0b01000000};
    std::uint8_t out[30];
    ASSERT_TRUE(convertRowToRgb(bilevel.get(), packed, out, 10));
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[3], 255);
    // Pixel 9 starts at byte 9 x 3 = 27, and its dark neighbour, pixel 8, at 24.
    EXPECT_EQ(out[27], 255);
    EXPECT_EQ(out[24], 0);
    EXPECT_FALSE(convertRowToRgb(nullptr, packed, out, 10));
}

} // namespace
} // namespace image
