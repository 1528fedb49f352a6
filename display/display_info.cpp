/*
 * Builds the description of the screen that bands are converted for and answers lookups in it.
 * setupDisplay sorts the depth into one of three modes, and each mode sets header, palettes,
 * palette modes and converters together, because the converters' values only make sense with the
 * matching header and palette. defaultShownPalette returns pointers into that description, so they
 * are valid only while the DisplayInfo exists.
 */
#include "display/display_info.h"

#include <new>

#include "display/converters.h"
#include "display/palettes.h"

namespace display {

namespace {

enum class ScreenMode { SixteenColours, PaletteColours, TrueColour };

ScreenMode modeOfDepth(int depth)
{
    if (depth <= 4)
        return ScreenMode::SixteenColours;
    if (depth <= 8)
        return ScreenMode::PaletteColours;
    return ScreenMode::TrueColour;
}

template <std::size_t N>
void fillPalette(platform::Palette& logical, image::Palette& entries, const std::array<image::PaletteEntry, N>& from)
{
    // Both palettes are filled in the same order, so an index means the same colour in each.
    logical.entries.clear();
    logical.flags.assign(N, 0);
    entries = image::Palette{};
    entries.count = static_cast<int>(N);
    for (std::size_t i = 0; i < N; ++i) {
        logical.entries.push_back({from[i].r, from[i].g, from[i].b});
        entries.entries[i] = from[i];
    }
    // The cached colour and index must describe the same entry, so both start at entry 0.
    entries.cachedColor = from[0];
    entries.cachedIndex = 0;
}

// Bitmaps of 4 and 8 bits carry palette indices: colour-table entry i is index i.
void paletteIndexHeader(platform::DibHeader& header, int bits)
{
    header.bitsPerPixel = bits;
    header.paletteIndices = true;
    // 4 bits give 16 entries and 8 bits give 256.
    header.colourCount = 1 << bits;
    for (int i = 0; i < header.colourCount; ++i)
        header.indices[i] = static_cast<std::uint16_t>(i);
}

} // namespace

RowConverter converterFor(const ConverterTable& table, SourceKind kind, int mode)
{
    // An unknown mode falls back to column 0 instead of reading past the array. The kind is not
    // checked and must be a valid SourceKind.
    if (mode < 0 || mode >= kPaletteModeCount)
        mode = 0;
    return table[static_cast<int>(kind)].byMode[mode];
}

std::unique_ptr<DisplayInfo> setupDisplay(const platform::Surface& dc, int forcedDepth)
{
    // A failed allocation of the object or of its two buffers is reported as null; the unique_ptr
    // frees what was already built.
    std::unique_ptr<DisplayInfo> info(new (std::nothrow) DisplayInfo);
    if (!info)
        return nullptr;
    try {
        info->bandBuffer.assign(kBandBufferSize, 0);
        info->secondBuffer.assign(kBandBufferSize, 0);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    info->canTakeDib = true;
    int depth = forcedDepth != 0 ? forcedDepth : dc.depth;
    switch (modeOfDepth(depth)) {
    case ScreenMode::SixteenColours:
        info->outputDepth = 4;
        paletteIndexHeader(info->header, 4);
        fillPalette(info->colourPalette, info->colourEntries, sixteenColourPalette());
        // One-channel sources share the sixteen colours here, so they also take the same mode as
        // colour sources.
        fillPalette(info->grayPalette, info->grayEntries, sixteenColourPalette());
        info->colourMode = 1;
        info->grayMode = 1;
        info->converters = sixteenColourConverters();
        break;
    case ScreenMode::PaletteColours:
        info->outputDepth = 8;
        paletteIndexHeader(info->header, 8);
        fillPalette(info->colourPalette, info->colourEntries, colourPalette236());
        fillPalette(info->grayPalette, info->grayEntries, grayPalette236());
        // Mode 1 is the column in which beginDeviceRows looks up the cube dither for colour
        // sources. One-channel sources have their own gray palette and use column 0.
        info->colourMode = 1;
        info->grayMode = 0;
        info->converters = paletteScreenConverters();
        break;
    case ScreenMode::TrueColour:
        info->outputDepth = 24;
        info->header.bitsPerPixel = 24;
        info->header.paletteIndices = false;
        info->header.colourCount = 0;
        // Both logical palettes stay empty in this mode, which defaultShownPalette reports as a
        // null palette.
        info->colourMode = 0;
        info->grayMode = 0;
        info->converters = trueColourConverters();
        break;
    }
    return info;
}

void releaseDisplay(std::unique_ptr<DisplayInfo>& info) { info.reset(); }

ShownPalette defaultShownPalette(const DisplayInfo& info, SourceKind kind)
{
    // Only one-channel sources take the gray palette.
    bool gray = kind == SourceKind::Gray;
    const platform::Palette& logical = gray ? info.grayPalette : info.colourPalette;
    ShownPalette shown;
    shown.palette = logical.entries.empty() ? nullptr : &logical;
    const image::Palette& entries = gray ? info.grayEntries : info.colourEntries;
    // Points at the entries inside info; nothing is copied, and inverseTable keeps its null
    // default.
    shown.entries = entries.entries.data();
    shown.entryCount = entries.count;
    shown.mode = gray ? info.grayMode : info.colourMode;
    return shown;
}

} // namespace display
