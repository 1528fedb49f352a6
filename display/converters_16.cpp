/*
 * Converts source rows to 4-bit pixels for the sixteen-colour screen. Each row function gives
 * packRow() a small function that turns one pixel and its threshold into a colour index, and
 * packRow() supplies the threshold and packs the pairs. All three screen modes use the same
 * functions.
 */
#include "display/band_writer.h"
#include "display/converters.h"
#include "display/dithers.h"
#include "display/thresholds.h"

namespace display {

namespace {

// Four levels among black (0), dark gray (8), light gray (7) and white (15), f = t / 4.
constexpr int sixteenGray(int g, int t)
{
    // Below 64 the choice is dark gray or black: g = 40 gives 8 at t = 60 (30 < 40) and 0 at t =
    // 100.
    int f = t / 4;
    if (g < 64)
        return t / 2 < g ? 8 : 0;
    if (g < 160) {
        if (f < g - 128)
            return 7;
        // Reaches down to black for the darker values: g = 100 with t = 240 compares -28 with -7
        // and gives 0, while t = 40 gives 8.
        return g - 128 < t / 2 - 127 ? 0 : 8;
    }
    if (g < 224) {
        if (f < g - 192)
            return 15;
        return g - 192 < f - 63 ? 8 : 7;
    }
    return g - 255 < f - 63 ? 7 : 15;
}

// Two pixels share a byte, the first in the high four bits; an odd last pixel leaves
// the low four bits 0.
template <typename Index>
void packRow(int count, std::uint8_t* dib, int x, int y, Index index)
{
    const auto& row = thresholdRow(y);
    for (int i = 0; i < count; i += 2) {
        // The threshold depends on the device column and repeats every 16 pixels.
        int high = index(i, row[(x + i) & 15]);
        // The test also keeps index() from reading a pixel past the row's end.
        int low = i + 1 < count ? index(i + 1, row[(x + i + 1) & 15]) : 0;
        dib[i / 2] = static_cast<std::uint8_t>(high << 4 | low);
    }
}

void rgbRow(const std::uint8_t* src, int count, std::int16_t*, std::uint8_t* dib, int x, int y, const BandWriter&)
{
    packRow(count, dib, x, y, [src](int i, int t) { return sixteenColour(src[3 * i], src[3 * i + 1], src[3 * i + 2], t); });
}

void grayRow(const std::uint8_t* src, int count, std::int16_t*, std::uint8_t* dib, int x, int y, const BandWriter&)
{
    packRow(count, dib, x, y, [src](int i, int t) { return sixteenGray(src[i], t); });
}

void paletteRow(const std::uint8_t* src, int count, std::int16_t*, std::uint8_t* dib, int x, int y,
                const BandWriter& w)
{
    const image::Palette* pal = w.source.sourcePalette;
    packRow(count, dib, x, y, [src, pal](int i, int t) {
        // Without a source palette the index itself serves as a gray level.
        image::PaletteEntry e = pal ? pal->entries[src[i]] : image::PaletteEntry{src[i], src[i], src[i]};
        return sixteenColour(e.r, e.g, e.b, t);
    });
}

constexpr ConverterTable kTable{{
    {SourceKind::Gray, {grayRow, grayRow, grayRow}},
    {SourceKind::Palette, {paletteRow, paletteRow, paletteRow}},
    {SourceKind::Colour, {rgbRow, rgbRow, rgbRow}},
}};
// Stops the build if the rows are not in the order of their kinds.
static_assert(image::keyedInOrder(kTable, [](const ConverterRow& r) { return r.kind; }));

} // namespace

const ConverterTable& sixteenColourConverters() { return kTable; }

} // namespace display
