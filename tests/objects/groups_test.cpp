/*
 * Checks the commands that group, ungroup, lock and unlock objects. They act on the selected
 * objects above the base and write the result into each object's group or locked field, where
 * group 0 means ungrouped. The tests change the selected flags between calls and read those fields
 * back.
 */
#include <gtest/gtest.h>

#include "objects/commands.h"
#include "tests/objects/fixture.h"

namespace objects {
namespace {

using image::ImageObject;
using image::Rect;
using namespace objects::testing;

TEST(GroupObjects, EachGroupingTakesTheNextNumber)
{
    DocumentPtr d = makeDocument(image::PixelType::Gray, 4, 4, 0);
    ImageObject* a = addObject(d.get(), 'a', image::rectOfSize(0, 0, 1, 1), 0, true);
    ImageObject* b = addObject(d.get(), 'b', image::rectOfSize(0, 0, 1, 1), 0, true);
    ImageObject* c = addObject(d.get(), 'c', image::rectOfSize(0, 0, 1, 1), 0);
    image::CommandArgs args = argsWithId(30443);
    ASSERT_EQ(executeGroupObjects(d.get(), &args), 1);
    EXPECT_EQ(a->group, 1);
    EXPECT_EQ(b->group, 1);
    EXPECT_EQ(c->group, 0);
    // Moving the selection to c makes the next grouping and the ungrouping act on c alone, so a
    // must still be in group 1 at the end.
    a->selected = b->selected = 0;
    c->selected = 1;
    ASSERT_EQ(executeGroupObjects(d.get(), &args), 1);
    EXPECT_EQ(c->group, 2);
    EXPECT_EQ(args.updateFlags, 0);

    ASSERT_EQ(executeUnGroupObjects(d.get(), &args), 1);
    EXPECT_EQ(c->group, 0);
    EXPECT_EQ(a->group, 1);
}

TEST(GroupObjects, LocksFollowTheSelectionAndNothingTouchesTheBase)
{
    DocumentPtr d = makeDocument(image::PixelType::Gray, 4, 4, 0);
    // The base is selected on purpose: the commands must pass over it even then, while 'a' shows
    // that they did run.
    image::baseObject(d.get())->selected = 1;
    ImageObject* a = addObject(d.get(), 'a', image::rectOfSize(0, 0, 1, 1), 0, true);
    image::CommandArgs args = argsWithId(30440);
    ASSERT_EQ(executeObjectLock(d.get(), &args), 1);
    EXPECT_EQ(a->locked, 1);
    EXPECT_EQ(image::baseObject(d.get())->locked, 0);
    ASSERT_EQ(executeObjectUnLock(d.get(), &args), 1);
    EXPECT_EQ(a->locked, 0);
    ASSERT_EQ(executeGroupObjects(d.get(), &args), 1);
    EXPECT_EQ(image::baseObject(d.get())->group, 0);

    // A document without objects and a null document both give 0.
    image::Document empty{};
    EXPECT_EQ(executeGroupObjects(&empty, &args), 0);
    EXPECT_EQ(executeObjectLock(nullptr, &args), 0);
}

} // namespace
} // namespace objects
