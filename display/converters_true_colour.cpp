/*
 * Converts document pixels into 24-bit bitmap rows of three bytes per pixel, ordered B, G, R.
 * Nothing is dithered, so the error rows and the device position go unused. Each source kind has
 * one row function, listed for all three palette modes because the mode makes no difference here.
 */
#include "display/band_writer.h"
#include "display/converters.h"

namespace display {

namespace {

void rgbRow(const std::uint8_t* src, int count, std::int16_t*, std::uint8_t* dib, int, int, const BandWriter&)
{
    for (int i = 0; i < count; ++i, src += 3, dib += 3) {
        dib[0] = src[2];
        dib[1] = src[1];
        dib[2] = src[0];
    }
}

void grayRow(const std::uint8_t* src, int count, std::int16_t*, std::uint8_t* dib, int, int, const BandWriter&)
{
    for (int i = 0; i < count; ++i, dib += 3)
        dib[0] = dib[1] = dib[2] = src[i];
}

void paletteRow(const std::uint8_t* src, int count, std::int16_t*, std::uint8_t* dib, int, int,
                const BandWriter& writer)
{
    const image::Palette* pal = writer.source.sourcePalette;
    for (int i = 0; i < count; ++i, dib += 3) {
        // Without a palette the index itself serves as a gray level: index 200 gives (200, 200,
        // 200).
        image::PaletteEntry e = pal ? pal->entries[src[i]] : image::PaletteEntry{src[i], src[i], src[i]};
        dib[0] = e.b;
        dib[1] = e.g;
        dib[2] = e.r;
    }
}

constexpr ConverterTable kTable{{
    {SourceKind::Gray, {grayRow, grayRow, grayRow}},
    {SourceKind::Palette, {paletteRow, paletteRow, paletteRow}},
    {SourceKind::Colour, {rgbRow, rgbRow, rgbRow}},
}};
// converterFor indexes the table by the kind's number, so the rows must stand in SourceKind order.
static_assert(image::keyedInOrder(kTable, [](const ConverterRow& r) { return r.kind; }));

} // namespace

const ConverterTable& trueColourConverters() { return kTable; }

} // namespace display
