#pragma once
// The description of the screen: the bitmap format every band is transferred in,
// the palettes selected for it, and the row converters that turn document pixels
// into that format (with ordered dithering where the screen has fewer colours).
// Built once per process from the window's surface; each document then gets the
// palette and lookup table it is shown with.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "image/palette.h"
#include "image/pixel_type.h"
#include "platform/surface.h"

namespace image {
struct Document;
}

namespace display {

// Sources are converted by kind: one channel (BILEVEL, GRAY), palette, or colour
// (RGB, CMYK; CMYK bands are turned into RGB before conversion).
enum class SourceKind : int { Gray = 0, Palette = 1, Colour = 2 };
constexpr int kSourceKindCount = 3;
constexpr int kPaletteModeCount = 3;

constexpr SourceKind sourceKindOf(image::PixelType type)
{
    switch (type) {
    case image::PixelType::Bilevel:
    case image::PixelType::Gray:
        return SourceKind::Gray;
    case image::PixelType::Palette:
        return SourceKind::Palette;
    case image::PixelType::Rgb:
    case image::PixelType::Cmyk:
        break;
    }
    return SourceKind::Colour;
}

struct BandWriter;

// Converts `count` source pixels (one byte, palette index, or R, G, B) into one DIB
// row. deviceX and deviceY locate the first pixel on the screen so that ordered
// dithering follows the screen position; errorRows is for diffusing converters,
// none of which this program selects.
using RowConverter = void (*)(const std::uint8_t* source, int count, std::int16_t* errorRows, std::uint8_t* dib,
                              int deviceX, int deviceY, const BandWriter& writer);

// The converters of one source kind, by palette mode.
struct ConverterRow {
    SourceKind kind;
    std::array<RowConverter, kPaletteModeCount> byMode;
};
using ConverterTable = std::array<ConverterRow, kSourceKindCount>;

// The converter for a source kind and palette mode (modes outside 0..2 count as 0).
RowConverter converterFor(const ConverterTable& table, SourceKind kind, int mode);

// A palette to show pixels with: the logical palette, a copy of its entries, and the
// mode that picks the converter. The inverse table only exists for documents with a
// palette of their own (32 x 32 x 32 cells, image::inverseCell).
struct ShownPalette {
    const platform::Palette* palette = nullptr; // none on a true-colour screen
    const image::PaletteEntry* entries = nullptr;
    int entryCount = 0;
    int mode = 0;
    const std::uint8_t* inverseTable = nullptr;
};

constexpr int kBandBufferSize = 64 * 1024;

struct DisplayInfo {
    platform::DibHeader header;   // 4, 8 or 24 bits; palette-index colour table for 4 and 8
    int outputDepth = 24;
    platform::Palette colourPalette; // for sources of more than one channel; empty at 24 bits
    image::Palette colourEntries;
    int colourMode = 0;
    platform::Palette grayPalette;   // for one-channel sources; empty at 24 bits
    image::Palette grayEntries;
    int grayMode = 0;
    ConverterTable converters{};
    // The band buffer shared by band writers (the first open one takes it) and the
    // block a CMYK band is turned into RGB in.
    std::vector<std::uint8_t> bandBuffer;
    int bandBufferUses = 0;
    std::vector<std::uint8_t> secondBuffer;
    bool canTakeDib = true;
    bool paletteRealized = false; // palettes are realised once per process
};

// The description of a screen of the surface's depth (forcedDepth 0), or of
// forcedDepth: 4 or less gives the 16-colour mode, 5 to 8 the 256-colour mode, more
// the true-colour mode. Null when it cannot be allocated.
std::unique_ptr<DisplayInfo> setupDisplay(const platform::Surface& dc, int forcedDepth);
void releaseDisplay(std::unique_ptr<DisplayInfo>& info);

// The palette a source kind is shown with when its document has no display data.
ShownPalette defaultShownPalette(const DisplayInfo& info, SourceKind kind);

// Gives the document its display data (8-bit screens only, once): a palette document
// its own palette reduced to 236 entries, with an inverse table when buildTable;
// every other document the display's colour or gray palette.
void setupDocumentDisplay(const DisplayInfo& info, image::Document* document, bool buildTable);

// The palette the document is shown with for the given source kind: its display
// data when it has some, else the display's default.
ShownPalette documentShownPalette(const DisplayInfo& info, const image::Document* document, SourceKind kind);

} // namespace display
