/*
 * Checks the colour conversions against exact integer values. Tables of worked cases cover single
 * conversions, and sweeps over the channel ranges hold the general rules, such as the hue range
 * and the round-trip error. Later tests fill a ColorSpec from one colour space with completeColor
 * and carry it on into packed pixels, filled rows and palette indices. The last group works on the
 * shared state behind colorState(), so its fixture resets that state before and after each test.
 */
#include "image/color.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

namespace image {
namespace {

// The way back has its own table because the two directions are not exact inverses: pure green
// gives lightness 127, yet lightness 128 at hue 84 also gives pure green.
struct HslCase {
    Rgb rgb;
    Hsl hsl;
};

// Hues of the primaries and secondaries; red is tested first, so yellow is 42.
constexpr HslCase kRgbToHsl[] = {
    {{255, 0, 0}, {0, 255, 127}},   {{0, 255, 0}, {84, 255, 127}},  {{0, 0, 255}, {168, 255, 127}},
    {{255, 255, 0}, {42, 255, 127}}, {{0, 255, 255}, {126, 255, 127}}, {{255, 0, 255}, {210, 255, 127}},
    {{128, 128, 128}, {0, 0, 128}},  {{0, 0, 0}, {0, 0, 0}},        {{255, 255, 255}, {0, 0, 255}},
    // Negative hue wraps: 42 x (0 - 10) / 200 = -2, plus 252.
    {{200, 0, 10}, {250, 255, 100}},
    // Lightness above 127 measures the spread against 510 - (max + min).
    {{250, 200, 200}, {0, 212, 225}},
};

TEST(Color, RgbToHsl)
{
    for (const auto& [rgb, hsl] : kRgbToHsl) {
        SCOPED_TRACE(testing::Message() << rgb.r << "," << rgb.g << "," << rgb.b);
        EXPECT_EQ(rgbToHsl(rgb.r, rgb.g, rgb.b), hsl);
    }
}

// Here the HSL value is the input and the RGB value the expectation, the reverse of HslCase.
struct RgbCase {
    Hsl hsl;
    Rgb rgb;
};

// Hue 100 is 16 steps past green at 84, so blue climbs from lo 32 by 64 x 16 / 42 = 24 to 56,
// while green holds hi 96.
constexpr RgbCase kHslToRgb[] = {
    {{0, 255, 127}, {255, 0, 0}},      // hi 254 becomes 255
    {{84, 255, 128}, {0, 255, 0}},     // lo 1 becomes 0
    {{168, 255, 127}, {0, 0, 255}},
    {{42, 255, 127}, {255, 255, 0}},
    {{21, 255, 127}, {255, 127, 0}},
    {{100, 128, 64}, {32, 96, 56}},    // a = 64 x 128 / 255 = 32, ramp 32 + 64 x 16 / 42
    {{7, 0, 99}, {99, 99, 99}},
    // Hues above 252 wrap as a byte: 253 is hue 1.
    {{253, 255, 127}, {255, 6, 0}},
    {{1, 255, 127}, {255, 6, 0}},
    {{252, 255, 127}, {255, 0, 0}},
};

TEST(Color, HslToRgb)
{
    for (const auto& [hsl, rgb] : kHslToRgb) {
        SCOPED_TRACE(testing::Message() << hsl.h << "," << hsl.s << "," << hsl.l);
        EXPECT_EQ(hslToRgb(hsl.h, hsl.s, hsl.l), rgb);
    }
}

// Over every colour: the hue stays in its sector and 0..251, and the lightness is
// the lightness helper's.
TEST(Color, RgbToHslHoldsForEveryColour)
{
    // Steps of 3 cut the run to about a third and still reach both ends, since 255 = 85 x 3.
    for (int r = 0; r < 256; r += 3)
        for (int g = 0; g < 256; ++g)
            for (int b = 0; b < 256; ++b) {
                Hsl hsl = rgbToHsl(r, g, b);
                ASSERT_GE(hsl.h, 0);
                ASSERT_LT(hsl.h, kHueSteps);
                ASSERT_EQ(hsl.l, lightness(r, g, b));
                ASSERT_LE(hsl.s, 255);
                // Red strictly largest with green at or above blue is the sector from red to
                // yellow, so the hue may not pass yellow's 42.
                if (r > g && g >= b) {
                    ASSERT_LE(hsl.h, 42) << r << "," << g << "," << b;
                }
            }
}

// hslToRgb undoes rgbToHsl to within the truncation of the 42-step hue: every
// channel comes back within a few levels.
TEST(Color, HslRoundTripStaysClose)
{
    int worst = 0;
    for (int r = 0; r < 256; r += 5)
        for (int g = 0; g < 256; g += 3)
            for (int b = 0; b < 256; b += 1) {
                Hsl hsl = rgbToHsl(r, g, b);
                Rgb back = hslToRgb(hsl.h, hsl.s, hsl.l);
                worst = std::max({worst, std::abs(back.r - r), std::abs(back.g - g), std::abs(back.b - b)});
            }
    // One hue step in a full-range sector moves a channel by 254 / 42, about 6 levels, so an exact
    // return cannot be expected.
    EXPECT_LE(worst, 8);
}

TEST(Color, CmykRules)
{
    EXPECT_EQ(rgbToCmyk(255, 0, 0), (Cmyk{0, 255, 255, 0}));
    EXPECT_EQ(cmykToRgb(0, 0, 0, 128), (Rgb{128, 128, 128}));
    // Full black ink stops short of zero: 255 - (255 x 255 >> 8) = 255 - 254 = 1.
    EXPECT_EQ(cmykToRgb(0, 0, 0, 255), (Rgb{1, 1, 1}));
    // Cyan 10 leaves 245, and 245 - (245 x 40 >> 8) = 245 - 38 = 207. The lightness below is (207
    // + 190) / 2, truncated to 198.
    EXPECT_EQ(cmykToRgb(10, 20, 30, 40), (Rgb{207, 199, 190}));
    EXPECT_EQ(cmykLightness(10, 20, 30, 40), 198);
    // Every ink amount over every black: v - v x K / 256, never below zero.
    for (int v = 0; v < 256; ++v)
        for (int k = 0; k < 256; ++k) {
            // Cyan 255 - v leaves exactly v before black is applied, so the red channel alone
            // walks the whole table of v and K.
            int got = cmykToRgb(255 - v, 0, 0, k).r;
            ASSERT_EQ(got, v - (v * k >> 8)) << v << "," << k;
        }
}

TEST(Color, CompletionFromEachSpace)
{
    ColorSpec gray{};
    gray.gray = 100;
    // The second argument says which fields are the input; the others are derived from them. Gray
    // 100 gives three equal channels, saturation 0 and inks of 255 - 100 = 155.
    completeColor(gray, kSpaceGray);
    EXPECT_EQ(gray.space, kSpaceGray);
    EXPECT_EQ((Rgb{gray.r, gray.g, gray.b}), (Rgb{100, 100, 100}));
    EXPECT_EQ((Hsl{gray.h, gray.s, gray.l}), (Hsl{0, 0, 100}));
    EXPECT_EQ((Cmyk{gray.c, gray.m, gray.y, gray.k}), (Cmyk{155, 155, 155, 0}));

    ColorSpec red{};
    red.r = 255;
    completeColor(red, kSpaceRgb);
    EXPECT_EQ(red.gray, 127);  // the lightness, not the weighted gray 75
    EXPECT_EQ((Hsl{red.h, red.s, red.l}), (Hsl{0, 255, 127}));
    EXPECT_EQ((Cmyk{red.c, red.m, red.y, red.k}), (Cmyk{0, 255, 255, 0}));

    ColorSpec green{};
    green.h = 84;
    green.s = 255;
    green.l = 128;
    completeColor(green, kSpaceHsl);
    EXPECT_EQ((Rgb{green.r, green.g, green.b}), (Rgb{0, 255, 0}));
    // The gray matches the lightness of the resulting RGB, (255 + 0) / 2 = 127, and not the 128
    // that was given.
    EXPECT_EQ(green.gray, 127);
    EXPECT_EQ((Hsl{green.h, green.s, green.l}), (Hsl{84, 255, 128}));  // kept as given
    EXPECT_EQ((Cmyk{green.c, green.m, green.y, green.k}), (Cmyk{255, 0, 255, 0}));

    ColorSpec ink{};
    ink.k = 255;
    completeColor(ink, kSpaceCmyk);
    EXPECT_EQ((Rgb{ink.r, ink.g, ink.b}), (Rgb{1, 1, 1}));
    EXPECT_EQ(ink.gray, 1);
    EXPECT_EQ((Hsl{ink.h, ink.s, ink.l}), (Hsl{0, 0, 1}));
    EXPECT_EQ((Cmyk{ink.c, ink.m, ink.y, ink.k}), (Cmyk{0, 0, 0, 255}));
}

TEST(Color, UnknownSpaceCountsAsGray)
{
    for (int space : {0, 5, 7, -1, 255}) {
        SCOPED_TRACE(space);
        ColorSpec color{};
        color.gray = 40;
        // This red must be overwritten by the gray of 40, which tells gray handling from RGB
        // handling.
        color.r = 200;
        completeColor(color, space);
        EXPECT_EQ(color.space, kSpaceGray);
        EXPECT_EQ(color.r, 40);
    }
}

// Lets unique_ptr give the palette back through releasePalette, also when a test returns early.
struct PaletteDeleter {
    void operator()(Palette* p) const { releasePalette(p); }
};

struct PixelCase {
    PixelType type;
    std::uint32_t pixel;
    std::vector<std::uint8_t> row;  // two pixels as fillRowWithColor stores them
};

std::string typeName(PixelType type)
{
    constexpr const char* kNames[] = {"Bilevel", "Gray", "Palette", "Rgb", "Cmyk"};
    // The type's number is the index, so the names must keep the order of index() and a new type
    // needs an entry here.
    return kNames[index(type)];
}

std::string pixelCaseName(const ::testing::TestParamInfo<PixelCase>& info) { return typeName(info.param.type); }

class ColorToPixel : public ::testing::TestWithParam<PixelCase> {};

// The colour RGB (250, 10, 20): gray 130, CMYK (5, 245, 235, 0); nearest of the
// palette below is entry 2.
TEST_P(ColorToPixel, PacksTheFormOfTheType)
{
    const PixelCase& c = GetParam();
    std::unique_ptr<Palette, PaletteDeleter> palette(newPalette());
    palette->count = 3;
    palette->entries[0] = {0, 0, 0};
    palette->entries[1] = {255, 255, 255};
    palette->entries[2] = {240, 0, 0};
    ColorSpec color{};
    color.r = 250;
    color.g = 10;
    color.b = 20;
    // This has to come before packing: the gray and CMYK forms read by some of the cases are
    // filled here from the RGB fields.
    completeColor(color, kSpaceRgb);
    PixelFormat format{c.type, c.type == PixelType::Palette ? palette.get() : nullptr};
    EXPECT_EQ(colorToPixel(format, color), c.pixel);
    // One byte more than two pixels need, preset to 0xEE, shows whether the fill writes too far.
    std::vector<std::uint8_t> row(c.row.size() + 1, 0xEE);
    fillRowWithColor(format, row.data(), 2, color);
    EXPECT_EQ(row.back(), 0xEE);  // nothing past n pixels
    row.pop_back();
    EXPECT_EQ(row, c.row);
}

// The first channel sits in the lowest byte of the packed value, so the bytes of a row come out in
// channel order. For CMYK the black of 0 leaves the top byte empty.
INSTANTIATE_TEST_SUITE_P(
    EveryType, ColorToPixel,
    ::testing::Values(PixelCase{PixelType::Bilevel, 130, {130, 130}}, PixelCase{PixelType::Gray, 130, {130, 130}},
                      PixelCase{PixelType::Palette, 2, {2, 2}},
                      PixelCase{PixelType::Rgb, 250 | 10 << 8 | 20 << 16, {250, 10, 20, 250, 10, 20}},
                      PixelCase{PixelType::Cmyk, 5 | 245 << 8 | 235 << 16, {5, 245, 235, 0, 5, 245, 235, 0}}),
    pixelCaseName);

TEST(Color, PaletteIndexOnlyForPaletteTargets)
{
    std::unique_ptr<Palette, PaletteDeleter> palette(newPalette());
    ColorSpec color{};
    // 9 is a marker: an RGB target must leave it alone, while a palette target replaces it even
    // when there is nothing to find.
    color.index = 9;
    paletteIndexFor(PixelType::Rgb, palette.get(), color);
    EXPECT_EQ(color.index, 9);
    paletteIndexFor(PixelType::Palette, palette.get(), color);
    EXPECT_EQ(color.index, 255);  // no entries
}

// The active and alternate colours outlive a test, so a value left behind would change the next
// one.
class ActiveColors : public ::testing::Test {
protected:
    void SetUp() override { resetColorState(); }
    void TearDown() override { resetColorState(); }
};

TEST_F(ActiveColors, StartAllZerosAndBlackWhenUnused)
{
    EXPECT_EQ(activeColor(1), ColorSpec{});
    EXPECT_EQ(alternateColor(3), ColorSpec{});
    // Argument 0 yields a completed black with its inks at 255, whereas 1 and 3 above return the
    // stored zeros, whose space is not even set.
    ColorSpec black = activeColor(0);
    EXPECT_EQ(black.space, kSpaceGray);
    EXPECT_EQ(black.gray, 0);
    EXPECT_EQ((Cmyk{black.c, black.m, black.y, black.k}), (Cmyk{255, 255, 255, 0}));
    EXPECT_EQ(alternateColor(0), black);
}

TEST_F(ActiveColors, BilevelTargetsAlwaysGetBlack)
{
    colorState().active.space = kSpaceGray;
    colorState().active.gray = 200;
    colorState().alternate.r = 255;
    colorState().alternate.g = 255;
    colorState().alternate.b = 255;

    ColorSpec out{};
    // The stored gray of 200 is passed over for the bilevel target, while the gray target after it
    // receives it.
    activeColorFor({PixelType::Bilevel, nullptr}, out);
    EXPECT_EQ(out.gray, 0);
    activeColorFor({PixelType::Gray, nullptr}, out);
    EXPECT_EQ(out.gray, 200);

    std::unique_ptr<Palette, PaletteDeleter> palette(newPalette());
    palette->count = 2;
    palette->entries[0] = {0, 0, 0};
    palette->entries[1] = {255, 255, 255};
    // The alternate colour was set through its RGB fields alone; the index is looked up for this
    // target, and white is entry 1.
    alternateColorFor({PixelType::Palette, palette.get()}, out);
    EXPECT_EQ(out.index, 1);
    alternateColorFor({PixelType::Bilevel, nullptr}, out);
    EXPECT_EQ(out.r, 0);
}

} // namespace
} // namespace image
