/*
 * Checks the commands that duplicate and delete floating objects, through the object list, the
 * selection and the reported update rectangle. Both return 1 even when they change nothing, so
 * updateFlags is what tells the two outcomes apart. Copies are appended above the existing objects
 * and take over the selection. Some tests change the shared memory state or host hooks, which have
 * to be put back before the next test runs.
 */
#include <gtest/gtest.h>

#include "image/memory.h"
#include "objects/commands.h"
#include "tests/objects/fixture.h"

namespace objects {
namespace {

using image::ImageObject;
using image::Rect;
using namespace objects::testing;

TEST(DuplicateObjects, WithNothingSelectedCopiesThePictureAsOneSelectedObject)
{
    DocumentPtr d = makeDocument(image::PixelType::Rgb, 6, 4, 0x123456);
    image::CommandArgs args = argsWithId(30421);
    ASSERT_EQ(executeDuplicateObjects(d.get(), &args), 1);
    ASSERT_EQ(image::countObjects(d.get()), 2);
    ImageObject* copy = d->objects.last;
    EXPECT_EQ(copy->selected, 1);
    EXPECT_EQ(copy->rect, (Rect{0, 0, 5, 3}));
    ASSERT_NE(copy->mask, nullptr);
    // The copy gets a mask of its own with the value 255, checked at the far corner of the 6 x 4
    // picture.
    EXPECT_EQ(image::maskValueAt(copy->mask, 5, 3), 255);
    EXPECT_EQ(pixelAt(copy->pixels.current, 2, 2), 0x123456u);
    EXPECT_EQ(args.updateFlags, image::kUpdateRectFlag);
    EXPECT_EQ(args.updateRect, (Rect{0, 0, 5, 3}));
}

TEST(DuplicateObjects, CopiesGoOnTopSelectedInTheirOwnGroups)
{
    DocumentPtr d = makeDocument(image::PixelType::Gray, 8, 8, 0);
    ImageObject* a = addObject(d.get(), 'a', image::rectOfSize(0, 0, 2, 2), 10, true);
    ImageObject* b = addObject(d.get(), 'b', image::rectOfSize(3, 3, 2, 2), 20);
    ImageObject* c = addObject(d.get(), 'c', image::rectOfSize(5, 1, 2, 2), 30, true);
    ImageObject* e = addObject(d.get(), 'e', image::rectOfSize(6, 6, 1, 1), 40, true);
    a->group = 1;
    c->group = 1;
    // b is not selected, yet its group number is taken: the copies of a and c may not land in
    // group 2. Group 0 on e stands for no group and must stay 0 in its copy.
    b->group = 2;
    e->group = 0;
    image::CommandArgs args = argsWithId(30421);
    // Must exist before the command runs, since it records through a host hook. Its destructor
    // sets the hooks back to their defaults.
    InvalidationRecorder screen;
    ASSERT_EQ(executeDuplicateObjects(d.get(), &args), 1);
    // The copies' area is also marked on the screen for the next repaint.
    EXPECT_EQ(InvalidationRecorder::rects(), (std::vector<Rect>{{0, 0, 6, 6}}));
    // Only the first five entries are compared, the originals in their old order; the three copies
    // are reached through next, in the order a, c, e.
    EXPECT_EQ(order(d.get()).substr(0, 5), "Babce");
    ASSERT_EQ(image::countObjects(d.get()), 8);
    ImageObject* copyA = e->next;
    ImageObject* copyC = copyA->next;
    ImageObject* copyE = copyC->next;
    EXPECT_EQ(a->selected + b->selected + c->selected + e->selected, 0);
    EXPECT_EQ(copyA->selected + copyC->selected + copyE->selected, 3);
    // Group 1 of the copies becomes 3 (the next free number), and stays one group.
    EXPECT_EQ(copyA->group, copyC->group);
    EXPECT_GE(copyA->group, 3);
    EXPECT_EQ(copyE->group, 0);
    EXPECT_EQ(a->group, 1);
    EXPECT_EQ(*image::pixelPointer(copyC->pixels.current, 0, 0), 30);
    // The union of the copied rectangles (0, 0, 1, 1), (5, 1, 6, 2) and (6, 6, 6, 6).
    EXPECT_EQ(args.updateRect, (Rect{0, 0, 6, 6}));
}

TEST(DuplicateObjects, ACopyThatCannotBeMadeChangesNothing)
{
    DocumentPtr d = makeDocument(image::PixelType::Gray, 8, 8, 0);
    addObject(d.get(), 'a', image::rectOfSize(0, 0, 2, 2), 10, true);
    // Set only after the document and object exist, because building them needs memory too.
    image::memoryState().availableOverride = 1; // nothing more can be had
    image::CommandArgs args = argsWithId(30421);
    EXPECT_EQ(executeDuplicateObjects(d.get(), &args), 1);
    image::resetMemoryState();
    EXPECT_EQ(order(d.get()), "Ba");
    EXPECT_EQ(d->objects.last->selected, 1);
    // The return value is 1 as on success, so the zero flags are the only sign to the caller that
    // no copy was made.
    EXPECT_EQ(args.updateFlags, 0);
}

// Copying many objects pumps the window as it goes; a stop asked meanwhile still
// leaves every copy made, and the runner's next pump says stop.
TEST(DuplicateObjects, PumpsBetweenCopiesAndFinishesThem)
{
    const image::HostHooks saved = image::hostHooks();
    // Static because the hook lambdas capture nothing and can only reach variables of static
    // storage. pumps is set to 0 again for repeated runs, while now may simply go on growing.
    static std::int64_t now = 0;
    static int pumps = 0;
    pumps = 0;
    // Each reading moves the clock on by a full pump interval, so a pump is due whenever the time
    // is checked, without real waiting.
    image::hostHooks().milliseconds = [] { return now += image::kPumpIntervalMs; };
    image::hostHooks().pumpMessages = [] {
        ++pumps;
        return true; // stop
    };
    DocumentPtr d = makeDocument(image::PixelType::Gray, 8, 8, 0);
    for (char name : {'a', 'b', 'c'})
        addObject(d.get(), name, image::rectOfSize(0, 0, 2, 2), 10, true);
    image::CommandArgs args = argsWithId(30421);
    // EXPECT rather than ASSERT from here on: an early return would skip the last line and leave
    // the fake hooks in place for later tests.
    EXPECT_EQ(executeDuplicateObjects(d.get(), &args), 1);
    EXPECT_EQ(pumps, 1) << "a stop holds for the rest of the command";
    // The base, three originals and three copies.
    EXPECT_EQ(image::countObjects(d.get()), 7);
    EXPECT_TRUE(image::pumpMessages());
    image::hostHooks() = saved;
}

TEST(DeleteObjects, NeedsASelectionWithoutTheBase)
{
    DocumentPtr d = makeDocument(image::PixelType::Gray, 8, 8, 0);
    addObject(d.get(), 'a', image::rectOfSize(1, 1, 2, 2), 0);
    image::CommandArgs args = argsWithId(30420);
    ASSERT_EQ(executeDeleteObjects(d.get(), &args), 1);
    EXPECT_EQ(order(d.get()), "Ba");
    EXPECT_EQ(args.updateFlags, 0);

    d->objects.last->selected = 1;
    // With the base selected as well, the whole command does nothing; it does not go on to delete
    // just the floating object.
    image::baseObject(d.get())->selected = 1;
    ASSERT_EQ(executeDeleteObjects(d.get(), &args), 1);
    EXPECT_EQ(order(d.get()), "Ba");
    EXPECT_EQ(args.updateFlags, 0);
}

TEST(DeleteObjects, FreesTheSelectionAtOnce)
{
    DocumentPtr d = makeDocument(image::PixelType::Gray, 8, 8, 0);
    addObject(d.get(), 'a', image::rectOfSize(1, 1, 2, 2), 0, true);
    addObject(d.get(), 'b', image::rectOfSize(0, 0, 1, 1), 0);
    addObject(d.get(), 'c', image::rectOfSize(5, 4, 2, 2), 0, true);
    image::CommandArgs args = argsWithId(30420);
    ASSERT_EQ(executeDeleteObjects(d.get(), &args), 1);
    EXPECT_EQ(order(d.get()), "Bb");
    EXPECT_EQ(args.updateFlags, image::kUpdateRectFlag);
    // The union of the deleted a (1, 1, 2, 2) and c (5, 4, 6, 5). The kept b at (0, 0) adds
    // nothing to it.
    EXPECT_EQ(args.updateRect, (Rect{1, 1, 6, 5}));
}

} // namespace
} // namespace objects
