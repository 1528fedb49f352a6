/*
 * Checks palettes of up to 256 colours and the search for the entry nearest to a colour. The
 * search remembers its last colour and answer inside the palette, so even a lookup changes the
 * object. Tests that edit entries directly have to allow for that remembered answer. Copying and
 * comparing treat it differently: a copy starts with entry 0 remembered, and a comparison ignores
 * it.
 */
#include "image/palette.h"

#include <memory>

#include <gtest/gtest.h>

#include "tests/image/palette_fixture.h"

#include "image/pixel_buffer.h"

namespace image {
namespace {


TEST(Palette, NewPaletteIsEmptyWithNoCachedLookup)
{
    PalettePtr palette(newPalette());
    ASSERT_TRUE(palette);
    EXPECT_EQ(palette->count, 0);
    EXPECT_EQ(palette->cachedIndex, -1);
    EXPECT_EQ(palette->entries[255], (PaletteEntry{0, 0, 0}));
    // With nothing to search the answer is 255, the same as for a null palette, although no such
    // entry is in use. Callers cannot tell this from a real match at 255.
    EXPECT_EQ(nearestPaletteIndex(palette.get(), 10, 20, 30), 255);
    EXPECT_EQ(nearestPaletteIndex(nullptr, 10, 20, 30), 255);
    releasePalette(nullptr);
}

TEST(Palette, UniformPaletteSpreadsEightEightFour)
{
    PalettePtr palette(uniformPalette());
    ASSERT_TRUE(palette);
    EXPECT_EQ(palette->count, 256);
    EXPECT_EQ(palette->entries[0], (PaletteEntry{0, 0, 0}));
    EXPECT_EQ(palette->entries[255], (PaletteEntry{255, 255, 255}));
    // i = 0b101'011'10: R 5 x 255 / 7 = 182, G 3 x 255 / 7 = 109, B 2 x 255 / 3 = 170.
    EXPECT_EQ(palette->entries[0b10101110], (PaletteEntry{182, 109, 170}));
    // The bits split as 001'001'01: 1 x 255 / 7 = 36 for red and green, 1 x 255 / 3 = 85 for blue,
    // all rounded down.
    EXPECT_EQ(palette->entries[0b00100101], (PaletteEntry{36, 36, 85}));
}

TEST(Palette, NearestEntryPrefersTheLowerIndexOnTies)
{
    PalettePtr palette = paletteOf({{0, 0, 0}, {255, 255, 255}, {255, 0, 0}, {10, 200, 10}, {0, 0, 255},
                                    {128, 128, 128}, {0, 255, 255}, {10, 200, 10}});
    // Entries 3 and 7 are the same colour, so even an exact match depends on the lower index
    // winning.
    EXPECT_EQ(nearestPaletteIndex(palette.get(), 10, 200, 10), 3);
    EXPECT_EQ(nearestPaletteIndex(palette.get(), 12, 190, 14), 3);
    EXPECT_EQ(nearestPaletteIndex(palette.get(), 200, 40, 40), 2);
    EXPECT_EQ(nearestPaletteIndex(palette.get(), 140, 120, 130), 5);
    // (64, 64, 64) is as far from black as from gray 128: the lower index wins.
    EXPECT_EQ(nearestPaletteIndex(palette.get(), 64, 64, 64), 0);
}

TEST(Palette, OneColourCacheAnswersARepeatedLookup)
{
    PalettePtr palette = paletteOf({{0, 0, 0}, {255, 255, 255}});
    // The first lookup searches, then stores the colour asked for, not the colour of the entry
    // found.
    EXPECT_EQ(nearestPaletteIndex(palette.get(), 250, 250, 250), 1);
    EXPECT_EQ(palette->cachedIndex, 1);
    EXPECT_EQ(palette->cachedColor, (PaletteEntry{250, 250, 250}));
    // The cache is trusted: an entry changed behind its back is not seen.
    palette->entries[0] = {250, 250, 250};
    EXPECT_EQ(nearestPaletteIndex(palette.get(), 250, 250, 250), 1);
    // One step away in red misses the cache, so the entries are searched again and the changed
    // entry 0 is found at a distance of 1.
    EXPECT_EQ(nearestPaletteIndex(palette.get(), 249, 250, 250), 0);
    // A cached index outside the entries is not used.
    palette->count = 1;
    // Index 1 is no longer below the count of 1. The colour matches the cache, but the index has
    // to be checked as well before it is used.
    palette->cachedColor = {1, 1, 1};
    palette->cachedIndex = 1;
    EXPECT_EQ(nearestPaletteIndex(palette.get(), 1, 1, 1), 0);
}

TEST(Palette, CopiesCacheEntryZero)
{
    PalettePtr palette = paletteOf({{9, 8, 7}, {1, 2, 3}});
    PalettePtr copy(copyPalette(palette.get()));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->count, 2);
    EXPECT_EQ(copy->entries[1], (PaletteEntry{1, 2, 3}));
    // The copy does not take over the source's cache state, which is still -1 here. It pairs index
    // 0 with the colour of entry 0, a valid answer from the start.
    EXPECT_EQ(copy->cachedIndex, 0);
    EXPECT_EQ(copy->cachedColor, (PaletteEntry{9, 8, 7}));
    EXPECT_EQ(copyPalette(nullptr), nullptr);

    PixelBufferPtr gray(createPixelBuffer(PixelType::Gray, nullptr, 2, 2, 0));
    // The gray buffer was created without a palette. It receives a copy, so the local palette is
    // still released on its own.
    ASSERT_TRUE(setPalette(gray.get(), palette.get()));  // made when missing
    ASSERT_NE(gray->palette, nullptr);
    EXPECT_EQ(gray->palette->count, 2);
    EXPECT_EQ(gray->palette->cachedIndex, 0);
    EXPECT_EQ(gray->palette->cachedColor, (PaletteEntry{9, 8, 7}));
}

TEST(Palette, EqualityComparesCountAndTheCountedEntries)
{
    PalettePtr a = paletteOf({{1, 2, 3}, {4, 5, 6}});
    PalettePtr b = paletteOf({{1, 2, 3}, {4, 5, 6}});
    // Unused entries and the cached index may differ without making the palettes unequal, since
    // neither changes what the counted entries mean.
    b->entries[2] = {99, 99, 99};  // beyond the count: ignored
    b->cachedIndex = 1;
    EXPECT_TRUE(palettesEqual(a.get(), b.get()));
    EXPECT_TRUE(palettesEqual(a.get(), a.get()));
    EXPECT_TRUE(palettesEqual(nullptr, nullptr));
    EXPECT_FALSE(palettesEqual(a.get(), nullptr));
    b->entries[1].b = 7;
    EXPECT_FALSE(palettesEqual(a.get(), b.get()));
    b->entries[1].b = 6;
    // The first two entries agree again, so the count alone makes the difference.
    b->count = 3;
    EXPECT_FALSE(palettesEqual(a.get(), b.get()));
}

} // namespace
} // namespace image
