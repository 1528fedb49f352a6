/*
 * Checks that floating objects are blended into the base pixels and leave the object list, either
 * all of them or just the selected ones. Each test builds a small gray document, runs the command,
 * then reads the list order, the base pixels and the update fields of the arguments. The last test
 * takes the composed row as its reference before combining, since the command changes the pixels
 * that row is built from.
 */
#include <gtest/gtest.h>

#include "image/compose.h"
#include "objects/commands.h"
#include "tests/objects/fixture.h"

namespace objects {
namespace {

using image::ImageObject;
using image::Rect;
using namespace objects::testing;

int grayAt(image::Document* d, int x, int y) { return *image::pixelPointer(image::baseBuffer(d), x, y); }

TEST(CombineObjects, FailsWithoutFloatingObjects)
{
    DocumentPtr d = makeDocument(image::PixelType::Gray, 4, 4, 10);
    // Both commands share these arguments, so the final check on the flags covers both refusals.
    image::CommandArgs args = argsWithId(30369);
    EXPECT_EQ(executeCombineObjects(d.get(), &args), 0);
    EXPECT_EQ(executeCombineSelObjects(d.get(), &args), 0);
    EXPECT_EQ(args.updateFlags, 0);
}

TEST(CombineObjects, MergesEveryFloatingObjectIntoTheBase)
{
    DocumentPtr d = makeDocument(image::PixelType::Gray, 4, 4, 10);
    addObject(d.get(), 'a', image::rectOfSize(1, 1, 2, 2), 200);
    addObject(d.get(), 'b', image::rectOfSize(3, 3, 2, 2), 100, false, 128); // partly outside the base
    image::CommandArgs args = argsWithId(30369);
    ASSERT_EQ(executeCombineObjects(d.get(), &args), 1);
    EXPECT_EQ(order(d.get()), "B");
    EXPECT_EQ(grayAt(d.get(), 0, 0), 10);
    EXPECT_EQ(grayAt(d.get(), 1, 2), 200);
    // A mask value of 128 weighs the object 129 and the base 127, together 256, and 128 is added
    // for rounding: (12900 + 1270 + 128) >> 8 = 55.
    EXPECT_EQ(grayAt(d.get(), 3, 3), (129 * 100 + 127 * 10 + 128) >> 8);
    EXPECT_EQ(args.updateFlags, image::kUpdateMaskRectFlag);
    // The update covers the whole 4 x 4 base, not the union of the object rectangles, which would
    // be {1, 1, 4, 4}.
    EXPECT_EQ(args.updateRect, (Rect{0, 0, 3, 3}));
}

TEST(CombineSelObjects, MergesOnlyTheSelection)
{
    DocumentPtr d = makeDocument(image::PixelType::Gray, 6, 2, 10);
    addObject(d.get(), 'a', image::rectOfSize(0, 0, 2, 2), 50, true);
    addObject(d.get(), 'b', image::rectOfSize(1, 0, 2, 1), 60);
    addObject(d.get(), 'c', image::rectOfSize(4, 1, 1, 1), 70, true);
    image::CommandArgs args = argsWithId(30438);
    ASSERT_EQ(executeCombineSelObjects(d.get(), &args), 1);
    EXPECT_EQ(order(d.get()), "Bb");
    EXPECT_EQ(grayAt(d.get(), 1, 0), 50); // b above a was not merged
    // Only b covers this pixel, and b still floats, so the base keeps its 10.
    EXPECT_EQ(grayAt(d.get(), 2, 0), 10);
    EXPECT_EQ(grayAt(d.get(), 4, 1), 70);
    EXPECT_EQ(args.updateFlags, image::kUpdateMaskRectFlag);
}

TEST(CombineSelObjects, OverlappingObjectsAreMergedOnce)
{
    DocumentPtr d = makeDocument(image::PixelType::Gray, 4, 1, 0);
    // Half masks expose a repeated merge, which opaque objects would hide. With the weights used
    // above, 200 over 0 gives 101, and merging it again would give 151. The two objects overlap at
    // x = 1, where the order and the additive mode both matter.
    addObject(d.get(), 'a', image::rectOfSize(0, 0, 2, 1), 200, true, 128);
    addObject(d.get(), 'c', image::rectOfSize(1, 0, 2, 1), 100, true, 128)->mergeMode = 1; // ADDITIVE
    std::uint8_t composed[4] = {};
    ASSERT_TRUE(image::composeRow(d.get(), nullptr, 0, 0, 4, composed, nullptr, true));
    image::CommandArgs args = argsWithId(30438);
    ASSERT_EQ(executeCombineSelObjects(d.get(), &args), 1);
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(grayAt(d.get(), x, 0), composed[x]) << x;
}

} // namespace
} // namespace objects
