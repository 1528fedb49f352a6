#pragma once
// Palettes of PALETTE pixel buffers, and the nearest-entry lookup with its
// one-colour cache.

#include <array>
#include <cstdint>
#include <memory>

namespace image {

struct PaletteEntry {
    std::uint8_t r;
    std::uint8_t g;
    std::uint8_t b;
    friend constexpr bool operator==(const PaletteEntry&, const PaletteEntry&) = default;
};

struct Palette {
    int count = 0;                 // valid entries, 0..256
    PaletteEntry cachedColor{};    // colour of the last lookup
    int cachedIndex = -1;          // entry found for cachedColor; -1 = no lookup yet
    std::array<PaletteEntry, 256> entries{};
};

// A palette with no entries (count 0, cache empty); nullptr when out of memory.
Palette* newPalette();
// A copy of `palette` whose cache holds entry 0 with index 0; nullptr for nullptr
// or when out of memory.
Palette* copyPalette(const Palette* palette);
// 256 entries of 8 reds x 8 greens x 4 blues: entry i has R = ((i >> 5) & 7) x 255 / 7,
// G = ((i >> 2) & 7) x 255 / 7, B = (i & 3) x 255 / 3.
Palette* uniformPalette();
// Frees a palette made by the functions above; nullptr is ignored.
void releasePalette(Palette* palette);

struct PaletteDeleter {
    void operator()(Palette* palette) const { releasePalette(palette); }
};
using PalettePtr = std::unique_ptr<Palette, PaletteDeleter>;

// Copies count and entries of `from` into `to` and leaves the cache holding entry 0
// with index 0.
void assignPalette(Palette* to, const Palette& from);

// The same palette, or both present with equal counts and equal first count entries.
bool palettesEqual(const Palette* a, const Palette* b);

// The entry nearest to (r, g, b) by squared distance, lower index on ties; 255 when
// the palette has no entries (or is nullptr). Updates the one-colour cache.
int nearestPaletteIndex(Palette* palette, std::uint8_t r, std::uint8_t g, std::uint8_t b);

} // namespace image
