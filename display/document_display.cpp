/*
 * Chooses and stores the palette a document is shown with on an 8-bit screen, and hands it back as
 * a ShownPalette. The stored data either owns a palette and inverse table, freed through its
 * release callback, or borrows the display's palette and has no callback. The set flag marks it as
 * filled, and a document without it gets the display's defaults.
 */
#include <algorithm>
#include <memory>
#include <new>

#include "display/display_info.h"
#include "display/palette_reduction.h"
#include "display/palettes.h"
#include "image/conversion.h"
#include "image/document.h"
#include "image/memory.h"

namespace display {

namespace {

// Entries are created reserved, so the palette keeps them as given.
constexpr std::uint8_t kReservedEntry = 1;

void releaseOwnPalette(image::DocumentDisplay* data)
{
    delete static_cast<const platform::Palette*>(data->palette);
    image::freeBlock(data->inverseTable);
    data->palette = nullptr;
    data->inverseTable = nullptr;
}

// The palette itself stays with the display, so the display must outlive this data; the null
// release leaves nothing to free.
void takeDisplayPalette(const DisplayInfo& info, image::Document* document, SourceKind kind)
{
    ShownPalette shown = defaultShownPalette(info, kind);
    image::DocumentDisplay& data = document->display;
    data.palette = shown.palette;
    data.entryCount = shown.entryCount;
    std::copy_n(shown.entries, shown.entryCount, data.entries.begin());
    data.paletteMode = shown.mode;
    data.inverseTable = nullptr;
    data.release = nullptr;
    data.set = true;
}

// A palette document's own palette, brought down to what the screen can show; false
// when memory runs out, and the document then takes the display's palette.
bool takeOwnPalette(image::Document* document, const image::Palette& source, bool buildTable)
{
    image::Palette entries = source;
    entries.count = std::clamp(entries.count, 0, 256);
    // Up to 236 entries keep their order. A larger palette comes back sorted by colour, so a
    // pixel's index no longer names its entry.
    if (entries.count > kScreenPaletteSize) {
        ColourHistogram histogram;
        countPaletteEntries(histogram, source);
        if (!reducePalette(histogram, kScreenPaletteSize, &entries))
            return false;
    }
    image::BlockPtr<std::uint8_t> table;
    if (buildTable) {
        // Built from the reduced entries, so the table's results index the palette made below.
        table.reset(image::buildInverseTable(entries.entries.data(), entries.count, nullptr, nullptr));
        if (!table)
            return false;
    }
    std::unique_ptr<platform::Palette> logical(new (std::nothrow) platform::Palette);
    if (!logical)
        return false;
    for (int i = 0; i < entries.count; ++i)
        logical->entries.push_back({entries.entries[i].r, entries.entries[i].g, entries.entries[i].b});
    logical->flags.assign(logical->entries.size(), kReservedEntry);

    // The document is first written here, past every false return, so a failure leaves it
    // untouched for the display's palette.
    image::DocumentDisplay& data = document->display;
    data.entryCount = static_cast<int>(logical->entries.size());
    for (int i = 0; i < data.entryCount; ++i)
        data.entries[i] = {logical->entries[i].r, logical->entries[i].g, logical->entries[i].b};
    data.paletteMode = 2;
    data.palette = logical.release();
    data.inverseTable = table.release();
    data.release = releaseOwnPalette;
    data.set = true;
    return true;
}

} // namespace

void setupDocumentDisplay(const DisplayInfo& info, image::Document* document, bool buildTable)
{
    // The first call that fills the data decides; a later one with another buildTable changes
    // nothing.
    if (!document || document->display.set || info.outputDepth != 8)
        return;
    image::PixelBuffer* base = image::baseBuffer(document);
    if (!base)
        return;
    if (base->type == image::PixelType::Palette && base->palette && base->palette->count > 0 &&
        takeOwnPalette(document, *base->palette, buildTable))
        return;
    // A palette document whose own palette is empty or could not be made also lands here; at one
    // byte per pixel it takes the gray palette.
    takeDisplayPalette(info, document, base->bytesPerPixel > 1 ? SourceKind::Colour : SourceKind::Gray);
}

// The kind counts only for the default. The returned entries point into the document and last no
// longer than it does.
ShownPalette documentShownPalette(const DisplayInfo& info, const image::Document* document, SourceKind kind)
{
    if (!document || !document->display.set)
        return defaultShownPalette(info, kind);
    const image::DocumentDisplay& data = document->display;
    ShownPalette shown;
    shown.palette = static_cast<const platform::Palette*>(data.palette);
    shown.entries = data.entries.data();
    shown.entryCount = data.entryCount;
    shown.mode = data.paletteMode;
    shown.inverseTable = data.inverseTable;
    return shown;
}

} // namespace display
