#pragma once
// The band writer: rows of one rectangle are collected into bands of at most 20 rows
// and under 65,500 bytes, converted for the screen and transferred band by band, so
// a large rectangle appears progressively without one big allocation.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "display/display_info.h"
#include "image/rect.h"

namespace display {

constexpr int kBandBytesLimit = 65500;
constexpr int kRowsPerBandLimit = 20;

// Bytes of one source row: three per pixel for RGB and CMYK (CMYK rows are stored
// as RGB), one for the one-byte types.
constexpr long long sourceRowSize(image::PixelType type, long long width)
{
    return (type == image::PixelType::Rgb || type == image::PixelType::Cmyk) ? 3 * width : width;
}

// The smallest of (65500 - stride) / stride, (65500 - stride) / source row size and
// the caller's limit; 0 when a single row does not fit.
constexpr long long rowsPerBand(long long stride, long long sourceRow, int limit)
{
    if (stride <= 0 || sourceRow <= 0 || stride >= kBandBytesLimit)
        return 0;
    long long rows = (kBandBytesLimit - stride) / stride;
    rows = std::min(rows, (kBandBytesLimit - stride) / sourceRow);
    return std::min<long long>(rows, limit);
}

// What the rows are: their pixel type, their own palette (PALETTE sources) and the
// palette they are shown with.
struct BandSource {
    image::PixelType type = image::PixelType::Rgb;
    const image::Palette* sourcePalette = nullptr;
    ShownPalette shown;
};

struct BandWriter {
    platform::Surface* dc = nullptr;
    DisplayInfo* info = nullptr;
    platform::DibHeader header;
    int originX = 0;            // where the next band goes on the device
    int originY = 0;
    int width = 0;
    int stride = 0;             // bytes of one DIB row
    int sourceRow = 0;          // bytes of one source row
    int rowsPerBand = 0;
    int rowsInBand = 0;
    BandSource source;
    RowConverter converter = nullptr;
    std::uint8_t* band = nullptr;        // the band buffer in use, rows stored bottom row first
    std::vector<std::uint8_t> privateBand;
    bool sharedBand = false;
    std::vector<std::uint8_t> dibRows;   // a nested writer's own DIB rows
    std::uint8_t* dib = nullptr;         // where a band's DIB rows are converted to
    const platform::Palette* previousPalette = nullptr;
    bool open = false;
    bool failed = false;                 // every later row is ignored
    int bandsWritten = 0;
};

// Opens a writer for the rows of rect (device coordinates, inclusive) plus the
// offset; 0 when the rectangle is empty or too wide for one band row.
[[nodiscard]] int beginBands(BandWriter& writer, platform::Surface& dc, DisplayInfo& info, const image::Rect& rect,
                             int offsetX, int offsetY, const BandSource& source, int rowsLimit);
// One source row of the writer's width, in the source's layout.
void putRow(BandWriter& writer, const std::uint8_t* row);
// CMYK pixels as the screen shows them: (255 - ink) - (((255 - ink) x black) >> 8)
// per channel.
void cmykRowToRgb(const std::uint8_t* cmyk, int width, std::uint8_t* rgb);

// Flushes what is left and releases the writer's buffers and palette.
void endBands(BandWriter& writer);

} // namespace display
