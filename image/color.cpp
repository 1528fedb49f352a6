/*
 * Converts colours between gray, HSL, RGB and CMYK in integer arithmetic and turns them into
 * pixels. completeColor picks a table row by the space a colour was given in, and the row reaches
 * the other forms by way of RGB. Packing uses a second table, indexed by pixel type, after
 * paletteIndexFor has refreshed the index that PALETTE pixels need. The active and alternate
 * colours are thread-local, so a change made on one thread is not seen on another.
 */
#include "image/color.h"

#include <algorithm>
#include <array>

namespace image {

namespace {

// One per thread: each monitor's saver cycle plays on a thread of its own.
thread_local ColorState gColors;

// Keeps the low 8 bits and does not clamp: 256 would become 0, so callers pass values already
// within 0..255.
constexpr std::uint8_t byteOf(int v) { return static_cast<std::uint8_t>(v); }

// One hue sector of hslToRgb: which channel is hi, which lo, and how the third one
// runs from lo to hi across the sector (0..42 of 42 steps at hue h).
struct HueSector {
    int first;                      // first hue of the sector, in steps of 42
    enum Role { Hi, Lo, Ramp } r, g, b;
    int (*ramp)(int h);             // 0..42: how far the ramp channel is from lo towards hi
};

// The ramp rises in even sectors and falls in odd ones, so neighbours meet: at hue 42 sector 1
// gives 84 - 42 = 42, full red, where sector 0 was heading with green.
constexpr std::array<HueSector, 6> kHueSectors{{
    {0, HueSector::Hi, HueSector::Ramp, HueSector::Lo, [](int h) { return h; }},
    {1, HueSector::Ramp, HueSector::Hi, HueSector::Lo, [](int h) { return 84 - h; }},
    {2, HueSector::Lo, HueSector::Hi, HueSector::Ramp, [](int h) { return h - 84; }},
    {3, HueSector::Lo, HueSector::Ramp, HueSector::Hi, [](int h) { return 168 - h; }},
    {4, HueSector::Ramp, HueSector::Lo, HueSector::Hi, [](int h) { return h - 168; }},
    {5, HueSector::Hi, HueSector::Lo, HueSector::Ramp, [](int h) { return 252 - h; }},
}};
// sectorOf finds a row by position and never looks at `first`, so a misplaced row would silently
// give wrong colours.
static_assert(keyedInOrder(kHueSectors, [](const HueSector& row) { return row.first; }));

// The last sector also takes hues 252..255.
const HueSector& sectorOf(int h) { return kHueSectors[static_cast<std::size_t>(std::min(h / 42, 5))]; }

// How each completion fills the other forms from the given space.
struct SpaceCompletion {
    int space;
    void (*complete)(ColorSpec& color);
};

void setRgb(ColorSpec& color, const Rgb& rgb)
{
    color.r = byteOf(rgb.r);
    color.g = byteOf(rgb.g);
    color.b = byteOf(rgb.b);
}

// Reads r, g and b, so a completion must set those before calling this; the CMYK and gray helpers
// depend on them too.
void setHslFromRgb(ColorSpec& color)
{
    Hsl hsl = rgbToHsl(color.r, color.g, color.b);
    color.h = byteOf(hsl.h);
    color.s = byteOf(hsl.s);
    color.l = byteOf(hsl.l);
}

void setCmykFromRgb(ColorSpec& color)
{
    Cmyk cmyk = rgbToCmyk(color.r, color.g, color.b);
    color.c = byteOf(cmyk.c);
    color.m = byteOf(cmyk.m);
    color.y = byteOf(cmyk.y);
    color.k = byteOf(cmyk.k);
}

// Uses lightness, not the weighted grayValue: pure red gives 127 here, where the weights would
// give 75.
void setGrayFromRgb(ColorSpec& color) { color.gray = byteOf(lightness(color.r, color.g, color.b)); }

// A row leaves the form it starts from as given. CMYK input thus keeps its K, although rgbToCmyk
// would return K = 0 for the same colour.
constexpr std::array<SpaceCompletion, 5> kCompletions{{
    {0, nullptr},  // no such space; completeColor maps it to gray
    {kSpaceGray,
     [](ColorSpec& color) {
         setRgb(color, {color.gray, color.gray, color.gray});
         setHslFromRgb(color);
         setCmykFromRgb(color);
     }},
    {kSpaceHsl,
     [](ColorSpec& color) {
         setRgb(color, hslToRgb(color.h, color.s, color.l));
         setGrayFromRgb(color);
         setCmykFromRgb(color);
     }},
    {kSpaceRgb,
     [](ColorSpec& color) {
         setGrayFromRgb(color);
         setHslFromRgb(color);
         setCmykFromRgb(color);
     }},
    {kSpaceCmyk,
     [](ColorSpec& color) {
         setRgb(color, cmykToRgb(color.c, color.m, color.y, color.k));
         setGrayFromRgb(color);
         setHslFromRgb(color);
     }},
}};
static_assert(keyedInOrder(kCompletions, [](const SpaceCompletion& row) { return row.space; }));

// Packs the colour for one pixel type, one row per type.
struct PixelOfColor {
    PixelType type;
    std::uint32_t (*pixel)(const ColorSpec& color);
};

constexpr std::array<PixelOfColor, kPixelTypeCount> kPixelOfColor{{
    {PixelType::Bilevel, [](const ColorSpec& c) -> std::uint32_t { return c.gray; }},
    {PixelType::Gray, [](const ColorSpec& c) -> std::uint32_t { return c.gray; }},
    {PixelType::Palette, [](const ColorSpec& c) -> std::uint32_t { return c.index; }},
    {PixelType::Rgb, [](const ColorSpec& c) -> std::uint32_t { return c.r | c.g << 8 | c.b << 16; }},
    {PixelType::Cmyk,
     [](const ColorSpec& c) -> std::uint32_t {
         // K is made unsigned before the shift: a byte promotes to int, and 128 or more shifted by
         // 24 would land in the sign bit.
         return c.c | c.m << 8 | c.y << 16 | static_cast<std::uint32_t>(c.k) << 24;
     }},
}};
static_assert(keyedInOrder(kPixelOfColor, [](const PixelOfColor& row) { return index(row.type); }));

// One byte per BILEVEL pixel: these rows are painted in the byte-per-pixel view.
constexpr std::array<int, kPixelTypeCount> kRowBytesPerPixel{1, 1, 1, 3, 4};

// Completion matters for CMYK: it gives C = M = Y = 255, whereas a merely zeroed ColorSpec has no
// ink and would paint white.
ColorSpec black()
{
    ColorSpec color{};
    completeColor(color, kSpaceGray);
    return color;
}

} // namespace

int lightness(int r, int g, int b) { return (std::max({r, g, b}) + std::min({r, g, b})) >> 1; }

Cmyk rgbToCmyk(int r, int g, int b) { return {255 - r, 255 - g, 255 - b, 0}; }

Rgb cmykToRgb(int c, int m, int y, int k)
{
    // Dividing by 256 means full K does not quite reach zero: v = 255 with k = 255 gives 255 - 254
    // = 1.
    auto ink = [k](int v) { return k != 0 ? v - v * k / 256 : v; };
    return {ink(255 - c), ink(255 - m), ink(255 - y)};
}

int cmykLightness(int c, int m, int y, int k)
{
    Rgb rgb = cmykToRgb(c, m, y, k);
    return lightness(rgb.r, rgb.g, rgb.b);
}

Hsl rgbToHsl(int r, int g, int b)
{
    const int max = std::max({r, g, b});
    const int min = std::min({r, g, b});
    const int l = (max + min) >> 1;
    const int d = max - min;
    // Black and white leave here too, so neither division below can meet a zero divisor.
    if (d == 0)
        return {0, 0, l};
    // The largest spread possible at this lightness, mirrored above the middle. For (200, 100,
    // 50), d = 150 and sum = 250, so s = 153, h = 14 and l = 125.
    int sum = max + min;
    if (sum > 255)
        sum = 510 - sum;
    const int s = d * 255 / sum;
    int h;
    if (max == r)
        h = 42 * (g - b) / d;
    else if (max == g)
        h = 42 * (b - r) / d + 84;
    else
        h = 42 * (r - g) / d + 168;
    // Only the red branch goes negative, when blue exceeds green: (255, 0, 255) gives -42, which
    // wraps to 210.
    if (h < 0)
        h += kHueSteps;
    return {h, s, l};
}

Rgb hslToRgb(int h, int s, int l)
{
    if (s == 0)
        return {l, l, l};
    // Adding 4 modulo 256 subtracts 252, so 253 becomes 1. Hue 252 itself stays: the last sector's
    // ramp is 0 there, which is red again.
    if (h > 252)
        h = (h + 4) & 0xFF;
    // The distance to the nearer end of the range; a cannot exceed it, so lo and hi stay within
    // 0..255.
    const int t = l <= 127 ? l : 255 - l;
    const int a = t * s / 255;
    int lo = l - a;
    // Halving in the lightness loses a bit, and these two snaps restore pure colours: red has l =
    // 127, giving hi = 254, which becomes 255.
    if (lo == 1)
        lo = 0;
    int hi = l + a;
    if (hi == 254)
        hi = 255;
    const HueSector& sector = sectorOf(h);
    // Multiplies before dividing to keep precision: hue 14 between 50 and 200 gives 50 + 150 * 14
    // / 42 = 100.
    const int ramp = lo + (hi - lo) * sector.ramp(h) / 42;
    auto value = [&](HueSector::Role role) { return role == HueSector::Hi ? hi : role == HueSector::Lo ? lo : ramp; };
    return {value(sector.r), value(sector.g), value(sector.b)};
}

void completeColor(ColorSpec& color, int space)
{
    // Also keeps the call below away from row 0, whose function is null.
    if (space < kSpaceGray || space > kSpaceCmyk)
        space = kSpaceGray;
    color.space = space;
    kCompletions[static_cast<std::size_t>(space)].complete(color);
}

void paletteIndexFor(PixelType type, Palette* palette, ColorSpec& color)
{
    // The search goes by r, g and b, so the colour must be completed beforehand.
    if (type == PixelType::Palette)
        color.index = byteOf(nearestPaletteIndex(palette, color.r, color.g, color.b));
}

std::uint32_t colorToPixel(const PixelFormat& format, ColorSpec& color)
{
    if (index(format.type) < 0 || index(format.type) >= kPixelTypeCount)
        return 0;
    paletteIndexFor(format.type, format.palette, color);
    return kPixelOfColor[static_cast<std::size_t>(index(format.type))].pixel(color);
}

void fillRowWithColor(const PixelFormat& format, std::uint8_t* row, int n, ColorSpec& color)
{
    if (!row || n <= 0 || index(format.type) < 0 || index(format.type) >= kPixelTypeCount)
        return;
    // Packed once for the whole row, then written lowest byte first by shifting, so the result
    // does not depend on the machine's byte order or on row alignment.
    const std::uint32_t pixel = colorToPixel(format, color);
    const int bytes = kRowBytesPerPixel[static_cast<std::size_t>(index(format.type))];
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < bytes; ++j)
            row[static_cast<std::ptrdiff_t>(i) * bytes + j] = static_cast<std::uint8_t>(pixel >> (8 * j));
}

// The reference is to the calling thread's own state.
ColorState& colorState() { return gColors; }

void resetColorState() { gColors = ColorState{}; }

ColorSpec activeColor(int use) { return use != 0 ? gColors.active : black(); }

ColorSpec alternateColor(int use) { return use != 0 ? gColors.alternate : black(); }

void activeColorFor(const PixelFormat& format, ColorSpec& out)
{
    // The copy overwrites all of out, including its index, so the palette lookup has to follow it.
    out = activeColor(index(format.type));
    paletteIndexFor(format.type, format.palette, out);
}

void alternateColorFor(const PixelFormat& format, ColorSpec& out)
{
    out = alternateColor(index(format.type));
    paletteIndexFor(format.type, format.palette, out);
}

} // namespace image
