/*
 * Builds, copies, compares and searches colour palettes held in blocks from the image allocator.
 * The palettes made here start in newPalette, which constructs them in place, so they must end in
 * releasePalette rather than delete. A search writes its result into the palette's cache, so even
 * a lookup changes shared state, and assignPalette resets that cache when it replaces the entries.
 */
#include "image/palette.h"

#include <new>

#include "image/memory.h"

namespace image {

Palette* newPalette()
{
    void* block = allocateBlock(sizeof(Palette));
    if (!block)
        return nullptr;
    return new (block) Palette{};
}

void assignPalette(Palette* to, const Palette& from)
{
    to->count = from.count;
    to->entries = from.entries;
    // Entry 0 matches its own colour at the lowest index, so this is a true cached result; with a
    // count of 0 the lookup's range test rejects it.
    to->cachedColor = to->entries[0];
    to->cachedIndex = 0;
}

Palette* copyPalette(const Palette* palette)
{
    if (!palette)
        return nullptr;
    Palette* copy = newPalette();
    if (copy)
        assignPalette(copy, *palette);
    return copy;
}

Palette* uniformPalette()
{
    Palette* palette = newPalette();
    if (!palette)
        return nullptr;
    palette->count = 256;
    // For i = 100 the three fields are 3, 1 and 0, which integer division turns into R 109, G 36,
    // B 0.
    for (int i = 0; i < 256; ++i)
        palette->entries[i] = {static_cast<std::uint8_t>(((i >> 5) & 7) * 255 / 7),
                               static_cast<std::uint8_t>(((i >> 2) & 7) * 255 / 7),
                               static_cast<std::uint8_t>((i & 3) * 255 / 3)};
    return palette;
}

void releasePalette(Palette* palette)
{
    if (!palette)
        return;
    palette->~Palette();
    freeBlock(palette);
}

bool palettesEqual(const Palette* a, const Palette* b)
{
    if (a == b)
        return true;
    if (!a || !b || a->count != b->count)
        return false;
    // Equal counts outside 0..256 are clamped so the loop stays inside the array.
    int count = a->count < 0 ? 0 : (a->count > 256 ? 256 : a->count);
    for (int i = 0; i < count; ++i)
        if (a->entries[i] != b->entries[i])
            return false;
    return true;
}

int nearestPaletteIndex(Palette* palette, std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    if (!palette)
        return 255;
    const PaletteEntry colour{r, g, b};
    int count = palette->count > 256 ? 256 : palette->count;
    if (palette->cachedIndex >= 0 && palette->cachedIndex < count && palette->cachedColor == colour)
        return palette->cachedIndex;
    int best = 255;
    int bestDistance = 0;
    for (int i = 0; i < count; ++i) {
        const PaletteEntry& e = palette->entries[i];
        int dr = r - e.r, dg = g - e.g, db = b - e.b;
        int distance = dr * dr + dg * dg + db * db;
        if (i == 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    palette->cachedColor = colour;
    palette->cachedIndex = best;
    return best;
}

} // namespace image
