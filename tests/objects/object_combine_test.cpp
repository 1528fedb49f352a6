/*
 * Checks executeObjectCombineObjects, which replaces the selected objects above the base with one
 * selected object on top, as large as the union of their rectangles. The tests cover blending by
 * coverage in RGB, the all-or-nothing coverage of palette pictures, and a call with no object to
 * combine. Each builds a small document, runs the command and reads back the stacking order or the
 * combined pixels and mask.
 */
#include <gtest/gtest.h>

#include "image/palette.h"
#include "objects/commands.h"
#include "tests/objects/fixture.h"

namespace objects {
namespace {

using image::ImageObject;
using image::Rect;
using namespace objects::testing;

TEST(ObjectCombineObjects, OpaqueObjectsTakeTheUpperPixelWhereTheyOverlap)
{
    DocumentPtr d = makeDocument(image::PixelType::Rgb, 10, 2, 0);
    // Row 0 after combining: 'a' covers columns 0 to 2, 'b' columns 2 to 3 and 'c' columns 6 to 7,
    // so column 2 is an overlap and columns 4 and 5 are a gap inside the union.
    addObject(d.get(), 'a', image::rectOfSize(0, 0, 3, 1), 0x000050, true);
    addObject(d.get(), 'u', image::rectOfSize(1, 1, 1, 1), 0x777777); // not selected: stays
    addObject(d.get(), 'b', image::rectOfSize(2, 0, 2, 1), 0x009000, true);
    addObject(d.get(), 'c', image::rectOfSize(6, 0, 2, 1), 0x300000, true, 128);
    image::CommandArgs args = argsWithId(30441);
    // The recorder has to exist before the command runs in order to catch the area it marks.
    InvalidationRecorder screen;
    ASSERT_EQ(executeObjectCombineObjects(d.get(), &args), 1);
    // No rectangle is reported; the combined area is marked on the screen instead.
    EXPECT_EQ(args.updateFlags, 0);
    EXPECT_EQ(InvalidationRecorder::rects(), (std::vector<Rect>{{0, 0, 7, 0}}));
    EXPECT_EQ(order(d.get()), "Bu\x01");
    ImageObject* combined = d->objects.last;
    EXPECT_EQ(combined->selected, 1);
    EXPECT_EQ(combined->rect, (Rect{0, 0, 7, 0}));
    struct Expect {
        int x;
        std::uint32_t pixel;
        int mask;
    };
    // Mathematically this is just 128 / 255, but the rounding of the two subtractions can change
    // the last bit. The casts below truncate, so such a difference could turn 48 into 47 or 128
    // into 127; keep the expression in this form.
    const double c = 1.0 - (1.0 - 128 / 255.0);
    const Expect expected[] = {
        {0, 0x000050, 255},
        {2, 0x009000, 255}, // the upper object where they overlap
        {3, 0x009000, 255},
        {5, 0, 0},          // uncovered
        {6, static_cast<std::uint32_t>(static_cast<int>(128 / 255.0 * 0x30 / c)) << 16,
         static_cast<int>(c * 255.0)}, // its own pixel with its own coverage
    };
    for (const Expect& e : expected) {
        SCOPED_TRACE(e.x);
        EXPECT_EQ(pixelAt(combined->pixels.current, e.x, 0), e.pixel);
        EXPECT_EQ(image::maskValueAt(combined->mask, e.x, 0), e.mask);
    }
}

TEST(ObjectCombineObjects, PaletteObjectsCoverFullyOrNotAtAll)
{
    image::Palette* palette = image::uniformPalette();
    image::PixelBuffer* base = image::createPixelBuffer(image::PixelType::Palette, palette, 4, 1, 75);
    image::releasePalette(palette);
    image::setFillByte(base, 0);
    DocumentPtr d(image::createDocument(nullptr, base, nullptr, nullptr, 5020, nullptr));
    // The coverages 127 and 128 lie on either side of the threshold. 'a' at 127 counts as
    // uncovered, so column 0 ends as index 0 with mask 0; 'b' at 128 counts as full, so columns 1
    // and 2 get mask 255.
    addObject(d.get(), 'a', image::rectOfSize(0, 0, 2, 1), 7, true, 127);
    ImageObject* b = addObject(d.get(), 'b', image::rectOfSize(1, 0, 2, 1), 9, true, 128);
    b->opacity = 10; // ignored: indices cannot blend
    image::CommandArgs args = argsWithId(30441);
    ASSERT_EQ(executeObjectCombineObjects(d.get(), &args), 1);
    ImageObject* combined = d->objects.last;
    EXPECT_EQ(*image::pixelPointer(combined->pixels.current, 0, 0), 0);
    EXPECT_EQ(image::maskValueAt(combined->mask, 0, 0), 0);
    EXPECT_EQ(*image::pixelPointer(combined->pixels.current, 1, 0), 9);
    EXPECT_EQ(image::maskValueAt(combined->mask, 2, 0), 255);
    EXPECT_TRUE(image::palettesEqual(combined->pixels.current->palette, base->palette));
}

TEST(ObjectCombineObjects, NothingSelectedChangesNothing)
{
    DocumentPtr d = makeDocument(image::PixelType::Gray, 4, 4, 0);
    addObject(d.get(), 'a', image::rectOfSize(0, 0, 2, 2), 5);
    // A selected base does not count as an object to combine, so the command still finds nothing
    // to do and returns 0.
    image::baseObject(d.get())->selected = 1;
    image::CommandArgs args = argsWithId(30441);
    EXPECT_EQ(executeObjectCombineObjects(d.get(), &args), 0);
    EXPECT_EQ(order(d.get()), "Ba");
}

} // namespace
} // namespace objects
