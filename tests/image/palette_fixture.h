#pragma once
// Palettes built from a list of entries, for the palette and conversion tests.

#include <initializer_list>

#include "image/palette.h"

namespace image {

inline PalettePtr paletteOf(std::initializer_list<PaletteEntry> entries)
{
    PalettePtr palette(newPalette());
    for (const PaletteEntry& e : entries)
        palette->entries[static_cast<std::size_t>(palette->count++)] = e;
    return palette;
}

} // namespace image
