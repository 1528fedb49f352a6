/*
 * Converts source rows to one palette index per pixel for 8-bit screens. The table at the end
 * picks a row function by source kind and screen mode, and these work in one of three ways: a
 * threshold dither, a fixed gray table, or a lookup of the nearest colour in the shown palette.
 * The dithers go through ditherRow(), which takes thresholds by device position; the other
 * functions ignore x and y. The std::int16_t pointer is unused throughout, and the band writer
 * passes null for it.
 */
#include <algorithm>

#include "display/band_writer.h"
#include "display/converters.h"
#include "display/dithers.h"
#include "display/palettes.h"
#include "display/thresholds.h"
#include "image/conversion.h"

namespace display {

namespace {

// Levels 0, 64, 128, 192, 255 of the gray palette's 5 x 5 x 5 cube.
constexpr Level cubeLevel5(int v)
{
    // Picks the nearest level and the signed distance from it: 100 gives level 2 with remainder
    // -28, and 31 gives level 0 with remainder 31. The sign tells the dither which neighbour to
    // mix in.
    if (v <= 31)
        return {0, v};
    if (v <= 95)
        return {1, v - 64};
    if (v <= 159)
        return {2, v - 128};
    if (v <= 223)
        return {3, v - 192};
    return {4, v - 255};
}

// Colours through the gray palette: neutral ones on its ramp, others dithered into its
// 5 x 5 x 5 cube with h = t / 4 (up when h < d, down when d < h - 64).
int ditherGrayPalette(int r, int g, int b, int t)
{
    // Neutral colours skip the dither, so gray areas stay free of its pattern.
    if (r == g && g == b)
        return grayTable()[r];
    int h = t / 4;
    Level lr = cubeLevel5(r), lg = cubeLevel5(g), lb = cubeLevel5(b);
    // The cube fills entries 55 to 179, red weighing 25, green 5 and blue 1. The colour 100, 40,
    // 200 has levels 2, 1, 3 and starts at 55 + 50 + 5 + 3 = 113.
    int entry = 55 + 25 * lr.level + 5 * lg.level + lb.level;
    // For that colour the remainders are -28, -24 and 8. At t = 20, h is 5 and only blue steps up,
    // giving 114; at t = 200, h is 50 and red and green step down, giving 83. With t from 0 to 255
    // no step leaves the cube: level 0 has no negative remainder and level 4 no positive one.
    auto step = [h](int d, int weight) { return h < d ? weight : d < h - 64 ? -weight : 0; };
    return entry + step(lr.remainder, 25) + step(lg.remainder, 5) + step(lb.remainder, 1);
}

// The inverse table's entry for a colour. Without a table (a document whose table was
// never built) the nearest entry of the shown palette stands in.
std::uint8_t lookUp(const BandWriter& w, int r, int g, int b)
{
    if (const std::uint8_t* table = w.source.shown.inverseTable)
        return table[image::inverseCell(r, g, b)];
    image::Palette entries;
    if (w.source.shown.entries) {
        // copy_n() does not check the count, so entryCount must not exceed the room in
        // image::Palette.
        entries.count = w.source.shown.entryCount;
        std::copy_n(w.source.shown.entries, entries.count, entries.entries.begin());
    }
    return static_cast<std::uint8_t>(image::nearestPaletteIndex(&entries, static_cast<std::uint8_t>(r),
                                                                static_cast<std::uint8_t>(g),
                                                                static_cast<std::uint8_t>(b)));
}

image::PaletteEntry sourceEntry(const BandWriter& w, std::uint8_t index)
{
    // Without a source palette the index is read as a gray level.
    if (const image::Palette* pal = w.source.sourcePalette)
        return pal->entries[index];
    return {index, index, index};
}

// Runs `pixel` (r, g, b, threshold) over a row of colours read by `colourOf`.
template <typename ColourOf, typename Pixel>
void ditherRow(const std::uint8_t* src, int count, std::uint8_t* dib, int x, int y, ColourOf colourOf, Pixel pixel)
{
    const auto& row = thresholdRow(y);
    for (int i = 0; i < count; ++i) {
        image::PaletteEntry c = colourOf(src, i);
        // The column counts from the device's origin, not the rectangle's, so rectangles drawn
        // side by side join without a break in the pattern.
        dib[i] = static_cast<std::uint8_t>(pixel(c.r, c.g, c.b, row[(x + i) & 15]));
    }
}

image::PaletteEntry rgbAt(const std::uint8_t* src, int i) { return {src[3 * i], src[3 * i + 1], src[3 * i + 2]}; }

void colourMode1(const std::uint8_t* src, int count, std::int16_t*, std::uint8_t* dib, int x, int y,
                 const BandWriter&)
{
    ditherRow(src, count, dib, x, y, rgbAt, dither666);
}

void colourMode2(const std::uint8_t* src, int count, std::int16_t*, std::uint8_t* dib, int x, int y,
                 const BandWriter&)
{
    ditherRow(src, count, dib, x, y, rgbAt, ditherGrayPalette);
}

void colourMode0(const std::uint8_t* src, int count, std::int16_t*, std::uint8_t* dib, int, int,
                 const BandWriter& w)
{
    // No threshold is used here: equal colours get equal indices wherever they lie.
    for (int i = 0; i < count; ++i, src += 3)
        dib[i] = lookUp(w, src[0], src[1], src[2]);
}

void grayMode0(const std::uint8_t* src, int count, std::int16_t*, std::uint8_t* dib, int, int, const BandWriter&)
{
    for (int i = 0; i < count; ++i)
        dib[i] = grayTable()[src[i]];
}

void grayMode1(const std::uint8_t* src, int count, std::int16_t*, std::uint8_t* dib, int, int, const BandWriter&)
{
    constexpr std::array<std::uint8_t, 16> kSixteenGrays{2, 3, 4, 5, 6, 7, 8, 9, 226, 227, 228, 229, 230, 231, 232, 233};
    // Dividing by 16 keeps the index within 0 to 15: gray 200 gives 12, which is entry 230.
    for (int i = 0; i < count; ++i)
        dib[i] = kSixteenGrays[src[i] / 16];
}

void grayMode2(const std::uint8_t* src, int count, std::int16_t*, std::uint8_t* dib, int, int, const BandWriter& w)
{
    // A gray goes through the same lookup as a colour, with three equal channels, as the shown
    // palette need not hold a gray ramp.
    for (int i = 0; i < count; ++i)
        dib[i] = lookUp(w, src[i], src[i], src[i]);
}

void paletteMode0(const std::uint8_t* src, int count, std::int16_t*, std::uint8_t* dib, int x, int y,
                  const BandWriter& w)
{
    // The source index is first turned into its colour, so the dither sees the same values as it
    // would for an RGB row.
    ditherRow(src, count, dib, x, y, [&w](const std::uint8_t* s, int i) { return sourceEntry(w, s[i]); },
              ditherGrayPalette);
}

void paletteMode1(const std::uint8_t* src, int count, std::int16_t*, std::uint8_t* dib, int x, int y,
                  const BandWriter& w)
{
    ditherRow(src, count, dib, x, y, [&w](const std::uint8_t* s, int i) { return sourceEntry(w, s[i]); },
              dither666);
}

void paletteMode2(const std::uint8_t* src, int count, std::int16_t*, std::uint8_t* dib, int, int,
                  const BandWriter& w)
{
    for (int i = 0; i < count; ++i) {
        image::PaletteEntry e = sourceEntry(w, src[i]);
        dib[i] = lookUp(w, e.r, e.g, e.b);
    }
}

// A column does not stand for the same method in each row. The lookup is mode 0 for colour but
// mode 2 for gray and palette sources, and the gray palette's dither is mode 2 for colour but mode
// 0 for palette sources. Check all three rows before changing a mode.
constexpr ConverterTable kTable{{
    {SourceKind::Gray, {grayMode0, grayMode1, grayMode2}},
    {SourceKind::Palette, {paletteMode0, paletteMode1, paletteMode2}},
    {SourceKind::Colour, {colourMode0, colourMode1, colourMode2}},
}};
// Adding or moving a kind without keeping the table in order fails here, at build time.
static_assert(image::keyedInOrder(kTable, [](const ConverterRow& r) { return r.kind; }));

} // namespace

const ConverterTable& paletteScreenConverters() { return kTable; }

} // namespace display
