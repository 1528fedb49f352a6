/*
 * Checks executeObjectFromMask, which turns the document's selection mask into a new selected
 * object on top of the stack. One test has no mask and expects 0 and an unchanged stack. The other
 * builds a base, an object and a mask by hand, then reads back the new object's pixels, mask and
 * rectangle and the reported update area.
 */
#include <gtest/gtest.h>

#include "objects/commands.h"
#include "tests/objects/fixture.h"

namespace objects {
namespace {

using image::ImageObject;
using image::Rect;
using namespace objects::testing;

TEST(ObjectFromMask, FailsWithoutASelectionMask)
{
    DocumentPtr d = makeDocument(image::PixelType::Gray, 4, 4, 0);
    image::CommandArgs args = argsWithId(30414);
    EXPECT_EQ(executeObjectFromMask(d.get(), &args), 0);
    EXPECT_EQ(order(d.get()), "B");
}

TEST(ObjectFromMask, FloatsTheComposedSelectionWithTheMaskAsItsShape)
{
    DocumentPtr d = makeDocument(image::PixelType::Gray, 8, 6, 10);
    addObject(d.get(), 'a', image::rectOfSize(3, 2, 2, 2), 99, true);
    // The selection: columns 2..4 of rows 1..3, value 200 (bounds kept as stored).
    image::Mask* selection = image::createMask(nullptr, 8, 6, false, true);
    for (int y = 1; y <= 3; ++y)
        for (int x = 2; x <= 4; ++x)
            image::pixelPointer(selection->pixels.current, x, y)[0] = 200;
    // Writes through pixelPointer cannot update the bounds, so they are set by hand. Both corners
    // are inclusive: columns 2 to 4 are 3 wide.
    selection->bounds = Rect{2, 1, 4, 3};
    image::setDocumentMask(d.get(), selection);

    image::CommandArgs args = argsWithId(30414);
    ASSERT_EQ(executeObjectFromMask(d.get(), &args), 1);
    EXPECT_EQ(image::documentMask(d.get()), nullptr);
    ASSERT_EQ(image::countObjects(d.get()), 3);
    ImageObject* floated = d->objects.last;
    EXPECT_EQ(floated->selected, 1);
    EXPECT_EQ(d->objects.first->next->selected, 0);
    EXPECT_EQ(floated->rect, (Rect{2, 1, 4, 3}));
    // Coordinates are local to the floated object: its (1, 1) is document pixel (2 + 1, 1 + 1) =
    // (3, 2), the top-left pixel of 'a'.
    EXPECT_EQ(*image::pixelPointer(floated->pixels.current, 0, 0), 10);
    EXPECT_EQ(*image::pixelPointer(floated->pixels.current, 1, 1), 99); // the object above the base too
    EXPECT_EQ(image::maskValueAt(floated->mask, 2, 2), 200);
    EXPECT_EQ(*image::pixelPointer(image::baseBuffer(d.get()), 3, 2), 10); // the base is left as it was
    EXPECT_EQ(args.updateFlags, image::kUpdateRectFlag);
    EXPECT_EQ(args.updateRect, (Rect{2, 1, 4, 3}));
}

} // namespace
} // namespace objects
