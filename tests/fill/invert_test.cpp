/*
 * Checks fill::executeInvert along its two paths, and fill::installPalette. Bilevel, gray, RGB and
 * CMYK documents have their pixels complemented within the selection mask, while a palette
 * document has the palettes of its objects complemented and keeps its indices. The record's work2,
 * updateFlags and updateRect tell the caller which of these happened or that memory ran out.
 */
#include <gtest/gtest.h>

#include "fill/commands.h"
#include "image/command_args.h"
#include "image/memory.h"
#include "tests/fill/fill_fixtures.h"

namespace {

using filltest::makeDocument;
using filltest::pixelAt;
using filltest::pixelOf;
using image::PixelType;
using image::Rect;

using Px = std::vector<int>;

constexpr int kInvertId = 30368;

image::CommandArgs invertRecord()
{
    image::CommandArgs a;
    a.id = kInvertId;
    return a;
}

struct InvertCase {
    const char* name;
    PixelType type;
    // The lowest byte is the first channel: 0x300A01 is red 1, green 10, blue 48, and 0x281E140A
    // is the inks 10, 20, 30, 40.
    std::uint32_t pixel;
    Px inverted;
    // Inverting twice need not restore the start: for CMYK the black ink is folded into the other
    // three and stays 0.
    Px twice;
};

// CMYK (10, 20, 30, 40) is RGB (207, 199, 190) through v - v K / 256; its complement
// (48, 56, 65) goes back as inks (207, 199, 190, 0).
const InvertCase kInvertCases[] = {
    {"bilevel", PixelType::Bilevel, 0x00, {255}, {0}},
    {"gray", PixelType::Gray, 37, {218}, {37}},
    {"rgb", PixelType::Rgb, 0x300A01, {254, 245, 207}, {1, 10, 48}},
    {"cmyk through rgb", PixelType::Cmyk, 0x281E140A, {207, 199, 190, 0}, {48, 56, 65, 0}},
};

TEST(Invert, EveryPixelTypeAndTwice)
{
    for (const InvertCase& c : kInvertCases) {
        SCOPED_TRACE(c.name);
        auto d = makeDocument(c.type, 10, 3, c.pixel);
        image::CommandArgs a = invertRecord();
        EXPECT_EQ(fill::executeInvert(d.get(), &a), 1);
        EXPECT_EQ(a.work2, 0);
        EXPECT_EQ(a.updateFlags & image::kUpdateRectFlag, image::kUpdateRectFlag);
        EXPECT_EQ(a.updateRect, (Rect{0, 0, 9, 2})); // not grown
        EXPECT_EQ(pixelAt(d.get(), 9, 2), c.inverted);
        image::CommandArgs again = invertRecord();
        EXPECT_EQ(fill::executeInvert(d.get(), &again), 1);
        EXPECT_EQ(pixelAt(d.get(), 0, 0), c.twice);
    }
}

TEST(Invert, PartialMaskBlendsTowardTheComplement)
{
    auto d = makeDocument(PixelType::Gray, 4, 1, 0);
    filltest::selectRect(d.get(), {1, 0, 2, 0}, 255);
    // Weight 128 is raised to 129 of 256, so this pixel ends at 33023 >> 8 = 128, about half way
    // from 0 to 255.
    image::pixelPointer(image::documentMask(d.get())->pixels.current, 2, 0)[0] = 128;
    image::CommandArgs a = invertRecord();
    EXPECT_EQ(fill::executeInvert(d.get(), &a), 1);
    EXPECT_EQ(a.updateRect, (Rect{1, 0, 2, 0}));
    EXPECT_EQ(pixelAt(d.get(), 0, 0), (Px{0}));
    EXPECT_EQ(pixelAt(d.get(), 1, 0), (Px{255}));
    EXPECT_EQ(pixelAt(d.get(), 2, 0), (Px{(129 * 255 + 128) >> 8}));
    EXPECT_EQ(pixelAt(d.get(), 3, 0), (Px{0}));
}

// Each object's palette must be complemented exactly once, though the second object is unselected
// and the mask covers a single pixel. A second pass over a shared palette would bring (245, 55,
// 225) back to (10, 200, 30).
TEST(Invert, PaletteDocumentComplementsEveryObjectsPalette)
{
    image::Palette* palette = image::newPalette();
    palette->count = 3;
    palette->entries[0] = {0, 0, 0};
    palette->entries[1] = {10, 200, 30};
    palette->entries[2] = {255, 255, 255};
    palette->entries[3] = {1, 2, 3}; // beyond the count: left alone
    auto d = makeDocument(PixelType::Palette, 6, 6, 1, palette);
    image::ImageObject* o = filltest::addObject(d.get(), {1, 1, 3, 3}, 2);
    o->selected = 0;
    filltest::selectRect(d.get(), {0, 0, 0, 0}, 255); // plays no part

    image::CommandArgs a = invertRecord();
    EXPECT_EQ(fill::executeInvert(d.get(), &a), 1);
    EXPECT_EQ(a.work2, 0);
    // No pixel data changes, so the palette flag stands alone and the rectangle stays empty.
    EXPECT_EQ(a.updateFlags, image::kUpdatePaletteFlag);
    EXPECT_EQ(a.updateRect, image::kEmptyRect);
    for (image::ImageObject* obj : {image::baseObject(d.get()), o}) {
        const image::Palette* p = obj->pixels.current->palette;
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->count, 3);
        EXPECT_EQ(p->entries[0], (image::PaletteEntry{255, 255, 255}));
        EXPECT_EQ(p->entries[1], (image::PaletteEntry{245, 55, 225}));
        EXPECT_EQ(p->entries[2], (image::PaletteEntry{0, 0, 0}));
    }
    // The indices stay.
    EXPECT_EQ(pixelAt(d.get(), 5, 5), (Px{1}));
    EXPECT_EQ(pixelOf(o, 0, 0), (Px{2}));
    image::releasePalette(palette);
}

TEST(Invert, PaletteThatCannotBeCopiedLeavesTheDocument)
{
    image::Palette* palette = image::uniformPalette();
    auto d = makeDocument(PixelType::Palette, 4, 4, 5, palette);
    // Set after the document is built, so that the palette copy is what runs short of memory. The
    // override is shared state and is cleared before the checks, or later allocations would fail
    // too.
    image::memoryState().availableOverride = 1;
    image::CommandArgs a = invertRecord();
    const int result = fill::executeInvert(d.get(), &a);
    image::resetMemoryState();
    EXPECT_EQ(result, 0);
    // Running out of memory sets work2 to 1 besides the result 0, and the old palette must still
    // be whole.
    EXPECT_EQ(a.work2, 1);
    EXPECT_EQ(image::baseBuffer(d.get())->palette->entries[255], (image::PaletteEntry{255, 255, 255}));
    image::releasePalette(palette);
}

TEST(InstallPalette, EveryObjectWhateverTheSelection)
{
    image::Palette* palette = image::uniformPalette();
    auto d = makeDocument(PixelType::Palette, 8, 8, 5, palette);
    image::ImageObject* a = filltest::addObject(d.get(), {0, 0, 2, 2}, 1);
    image::ImageObject* b = filltest::addObject(d.get(), {3, 3, 5, 5}, 1);
    a->selected = b->selected = 0;
    image::Palette grays = *palette;
    grays.count = 2;
    grays.entries[0] = {9, 9, 9};
    // Success is 0 here, unlike executeInvert, which returns 1. The base object and both
    // unselected ones must receive the new count and colours.
    EXPECT_EQ(fill::installPalette(d.get(), grays, 1), 0);
    for (image::ImageObject* o : {image::baseObject(d.get()), a, b}) {
        EXPECT_EQ(o->pixels.current->palette->count, 2);
        EXPECT_EQ(o->pixels.current->palette->entries[0], (image::PaletteEntry{9, 9, 9}));
    }
    EXPECT_FALSE(d->display.set);
    image::releasePalette(palette);
}

} // namespace
