/*
 * Builds the fixed palettes and the gray lookup table at compile time and hands out references to
 * those constants. The gray palette splits its 101-step ramp around a colour cube, and the lookup
 * table is derived from the same two ramp functions, so table and palette agree as long as both
 * keep using them.
 */
#include "display/palettes.h"

namespace display {

namespace {

using Entries = std::array<image::PaletteEntry, kScreenPaletteSize>;

constexpr image::PaletteEntry grayEntry(int v)
{
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v)};
}

// The gray of ramp step n (0..100): a percentage turned into a byte.
constexpr int rampGray(int n) { return (n * 255 + 50) / 100; }

// Entry of ramp step n: steps 0..49 sit at 5..54, steps 50..100 at 180..230.
constexpr int rampEntry(int n) { return n < 50 ? 5 + n : 130 + n; }

constexpr Entries makeColourPalette()
{
    Entries e{};
    for (int i = 0; i < 8; ++i) {
        e[2 + i] = grayEntry(16 * i);
        e[226 + i] = grayEntry(128 + 16 * i);
    }
    // Red 1, green 2, blue 3 fills entry 10 + 36 + 12 + 3 = 61 with (51, 102, 153). dither666
    // computes its index with the same weights, so the two have to change together.
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                e[10 + 36 * r + 6 * g + b] = {static_cast<std::uint8_t>(51 * r), static_cast<std::uint8_t>(51 * g),
                                              static_cast<std::uint8_t>(51 * b)};
    return e;
}

constexpr Entries makeGrayPalette()
{
    constexpr std::array<std::uint8_t, 5> kLevels{0, 64, 128, 192, 255};
    Entries e{};
    // Step 49 goes to entry 54 and step 50 to entry 180; the 125 cube entries fill the gap, 55 to
    // 179.
    for (int n = 0; n <= 100; ++n)
        e[rampEntry(n)] = grayEntry(rampGray(n));
    for (int r = 0; r < 5; ++r)
        for (int g = 0; g < 5; ++g)
            for (int b = 0; b < 5; ++b)
                e[55 + 25 * r + 5 * g + b] = {kLevels[r], kLevels[g], kLevels[b]};
    return e;
}

// Each level takes the highest ramp step whose gray lies below it (level 0 the
// first), and the top level white: levels 0..3 give entry 5, 4 and 5 entry 6, 6..8
// entry 7, 255 entry 230.
constexpr std::array<std::uint8_t, 256> makeGrayTable()
{
    std::array<std::uint8_t, 256> t{};
    for (int level = 0; level < 256; ++level) {
        int n = 0;
        // The comparison is strict, so a level equal to a step's gray stays one step lower:
        // rampGray(1) is 3, and level 3 still gets step 0.
        while (n < 100 && rampGray(n + 1) < level)
            ++n;
        t[level] = static_cast<std::uint8_t>(rampEntry(n));
    }
    // The loop leaves level 255 on step 99, entry 229, since rampGray(100) is 255 and not below
    // it; this puts it on white.
    t[255] = static_cast<std::uint8_t>(rampEntry(100));
    return t;
}

constexpr Entries kColourPalette = makeColourPalette();
constexpr Entries kGrayPalette = makeGrayPalette();
constexpr std::array<std::uint8_t, 256> kGrayTable = makeGrayTable();

static_assert(kGrayTable[0] == 5 && kGrayTable[3] == 5 && kGrayTable[4] == 6 && kGrayTable[5] == 6);
static_assert(kGrayTable[6] == 7 && kGrayTable[8] == 7 && kGrayTable[255] == 230);

constexpr std::array<image::PaletteEntry, 16> kSixteen{{
    {0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0}, {0, 0, 128},   {128, 0, 128},
    {0, 128, 128},   {192, 192, 192}, {128, 128, 128}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
    {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255},
}};

} // namespace

const Entries& colourPalette236() { return kColourPalette; }
const Entries& grayPalette236() { return kGrayPalette; }
const std::array<image::PaletteEntry, 16>& sixteenColourPalette() { return kSixteen; }
const std::array<std::uint8_t, 256>& grayTable() { return kGrayTable; }

} // namespace display
