/*
 * Collects source rows in a buffer and, each time it is full, converts them to DIB rows and sends
 * them to the device. The calls go beginBands(), putRow() for each row from the top down, then
 * endBands(), which sends the last partial band. Writers share the buffers in DisplayInfo through
 * a use count, and one opened while they are taken allocates its own. After a failed allocation
 * the writer stays open but ignores its rows, so endBands() still restores the palette.
 */
#include "display/band_writer.h"

#include <cstring>
#include <new>

namespace display {

namespace {

// Slot of band row k (0 the top row of the band): the band fills from the end of its
// rows toward the start, so the bottom row ends up first.
std::uint8_t* bandSlot(const BandWriter& w, int k)
{
    // With 20 rows per band, row 0 goes to slot 19 and row 1 to slot 18.
    return w.band + static_cast<std::size_t>(w.rowsPerBand - 1 - k) * w.sourceRow;
}

void flush(BandWriter& w)
{
    int n = w.rowsInBand;
    // An empty band sends nothing, so endBands() may follow directly on a band that putRow() has
    // just flushed.
    if (n == 0 || w.failed)
        return;
    w.header.width = w.width;
    w.header.height = n;
    std::uint8_t* dib = w.dib;
    for (int i = 0; i < n; ++i) {
        // DIB row i is band row n - 1 - i, which lies at slot rowsPerBand - n + i.
        std::uint8_t* out = dib + static_cast<std::size_t>(i) * w.stride;
        std::memset(out, 0, w.stride);
        // For 5 rows in a band of 20, DIB rows 0 to 4 read slots 15 to 19; slot 15 holds the
        // bottom row, which a bottom-up DIB wants first.
        const std::uint8_t* src = w.band + static_cast<std::size_t>(w.rowsPerBand - n + i) * w.sourceRow;
        // The converter gets the row's device position, so the dither pattern runs on unbroken
        // from one band to the next.
        w.converter(src, w.width, nullptr, out, w.originX, w.originY + n - 1 - i, w);
    }
    (void)platform::setDibitsToDevice(*w.dc, w.originX, w.originY, w.header,
                                      {dib, static_cast<std::size_t>(n) * w.stride});
    w.originY += n;
    w.rowsInBand = 0;
    ++w.bandsWritten;
}

} // namespace

void cmykRowToRgb(const std::uint8_t* cmyk, int width, std::uint8_t* rgb)
{
    for (int i = 0; i < width; ++i, cmyk += 4, rgb += 3) {
        int k = cmyk[3];
        for (int c = 0; c < 3; ++c) {
            int v = 255 - cmyk[c];
            // Ink 55 with black 128: v is 200, 200 * 128 >> 8 is 100, and the result is 100. No
            // ink with black 255 gives 255 - 254 = 1.
            rgb[c] = static_cast<std::uint8_t>(v - ((v * k) >> 8));
        }
    }
}

int beginBands(BandWriter& writer, platform::Surface& dc, DisplayInfo& info, const image::Rect& rect, int offsetX,
               int offsetY, const BandSource& source, int rowsLimit)
{
    // Wipes the whole writer, so one that is still open must be ended first or its use of the
    // shared buffers is never given back.
    writer = BandWriter{};
    long long width = image::rectWidth(rect);
    if (image::isEmpty(rect) || width > INT_MAX)
        return 0;
    long long stride = platform::dibStride(static_cast<int>(width), info.header.bitsPerPixel);
    long long sourceRow = sourceRowSize(source.type, width);
    // A row too wide for one band cannot be drawn; refusing it keeps the band loop
    // from spinning without progress.
    long long rows = rowsPerBand(stride, sourceRow, rowsLimit);
    // rowsPerBand() holds back one stride, so a stride above 32,750 bytes already gives 0 rows.
    if (rows < 1)
        return 0;

    // The writer keeps pointers to the surface, the info and the palettes in source; they must
    // outlive endBands().
    writer.dc = &dc;
    writer.info = &info;
    writer.header = info.header;
    writer.originX = static_cast<int>(std::clamp<long long>(1LL * rect.left + offsetX, INT_MIN, INT_MAX));
    writer.originY = static_cast<int>(std::clamp<long long>(1LL * rect.top + offsetY, INT_MIN, INT_MAX));
    writer.width = static_cast<int>(width);
    writer.stride = static_cast<int>(stride);
    writer.sourceRow = static_cast<int>(sourceRow);
    writer.rowsPerBand = static_cast<int>(rows);
    writer.source = source;
    writer.converter = converterFor(info.converters, sourceKindOf(source.type), source.shown.mode);

    // The shared buffers serve the first open writer; a nested one gets its own.
    if (info.bandBufferUses == 0 && info.bandBuffer.size() >= kBandBufferSize &&
        info.secondBuffer.size() >= kBandBufferSize) {
        writer.band = info.bandBuffer.data();
        writer.dib = info.secondBuffer.data();
        writer.sharedBand = true;
        ++info.bandBufferUses;
    } else {
        try {
            writer.privateBand.assign(kBandBufferSize, 0);
            writer.dibRows.assign(kBandBufferSize, 0);
        } catch (const std::bad_alloc&) {
            writer.failed = true;
        }
        writer.band = writer.privateBand.data();
        writer.dib = writer.dibRows.data();
    }

    writer.previousPalette = platform::selectPalette(dc, source.shown.palette);
    if (!info.paletteRealized) {
        (void)platform::realizePalette(dc);
        info.paletteRealized = true;
    }
    writer.open = true;
    return 1;
}

void putRow(BandWriter& writer, const std::uint8_t* row)
{
    if (!writer.open || writer.failed || !row)
        return;
    std::uint8_t* slot = bandSlot(writer, writer.rowsInBand);
    // CMYK is reduced to three bytes per pixel before it is stored, which is the size
    // sourceRowSize() gave its slot.
    if (writer.source.type == image::PixelType::Cmyk)
        cmykRowToRgb(row, writer.width, slot);
    else
        std::memcpy(slot, row, writer.sourceRow);
    if (++writer.rowsInBand == writer.rowsPerBand)
        flush(writer);
}

void endBands(BandWriter& writer)
{
    if (!writer.open)
        return;
    // Has to come before the old palette is selected again, because the last band is sent with the
    // shown one.
    flush(writer);
    (void)platform::selectPalette(*writer.dc, writer.previousPalette);
    if (writer.sharedBand)
        --writer.info->bandBufferUses;
    writer.privateBand.clear();
    writer.privateBand.shrink_to_fit();
    writer.dibRows.clear();
    writer.dibRows.shrink_to_fit();
    writer.band = nullptr;
    writer.dib = nullptr;
    writer.open = false;
}

} // namespace display
