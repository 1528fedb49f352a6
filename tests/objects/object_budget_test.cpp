// Floating objects are bounded by the pixels they hold, not by their number.

#include <gtest/gtest.h>

#include "image/memory.h"
#include "objects/commands.h"
#include "tests/objects/fixture.h"

namespace objects {
namespace {

using image::Rect;
using namespace objects::testing;

// A 64 x 64 document: 4096 pixels, so each object also costs 16 for its share and
// the floating objects may cost 65536 together.
constexpr int kSide = 64;
constexpr std::uint64_t kShare = kSide * kSide / image::kObjectShareDivisor;
constexpr std::uint64_t kFullCopy = kSide * kSide + kShare;

int duplicate(image::Document* d, int times)
{
    int reported = 0;
    for (int i = 0; i < times; ++i) {
        image::CommandArgs args = argsWithId(30421);
        EXPECT_EQ(executeDuplicateObjects(d, &args), 1);
        reported += args.updateFlags != 0;
    }
    return reported;
}

TEST(ObjectBudget, RepeatedCopiesOfThePictureStopAtTheBudget)
{
    DocumentPtr d = makeDocument(image::PixelType::Rgb, kSide, kSide, 0x102030);
    // Each command copies the one selected copy of the picture.
    EXPECT_EQ(duplicate(d.get(), 40), 15);
    EXPECT_EQ(image::countObjects(d.get()), 16);
    EXPECT_EQ(image::floatingObjectsCost(d.get()), 15 * kFullCopy);
    EXPECT_LE(image::floatingObjectsCost(d.get()), image::objectBudget(d.get()));
}

TEST(ObjectBudget, ManySmallObjectsAreKept)
{
    DocumentPtr d = makeDocument(image::PixelType::Gray, kSide, kSide, 0);
    addObject(d.get(), 'a', image::rectOfSize(1, 1, 3, 3), 50, true);
    EXPECT_EQ(duplicate(d.get(), 200), 200);
    EXPECT_EQ(image::countObjects(d.get()), 202);
}

TEST(ObjectBudget, DoublingTinyObjectsEndsAtTheShareOfEach)
{
    DocumentPtr d = makeDocument(image::PixelType::Gray, kSide, kSide, 0);
    for (int i = 0; i < 8; ++i)
        addObject(d.get(), 'a', image::rectOfSize(i, i, 1, 1), 50, true);
    for (int i = 0; i < 20; ++i) {
        // Every command copies the whole selection, which the copies then become.
        for (image::ImageObject* o = d->objects.first->next; o != nullptr; o = o->next)
            o->selected = 1;
        duplicate(d.get(), 1);
    }
    // Doubling stops when a second set no longer fits: more than half the budget is
    // used, and never more than all of it, at 17 per one-pixel object.
    const std::uint64_t cost = image::floatingObjectsCost(d.get());
    EXPECT_LE(cost, image::objectBudget(d.get()));
    EXPECT_GT(2 * cost, image::objectBudget(d.get()));
    EXPECT_EQ(cost, static_cast<std::uint64_t>(image::countObjects(d.get()) - 1) * (1 + kShare));
}

TEST(ObjectBudget, DeletedObjectsGiveTheirShareBack)
{
    DocumentPtr d = makeDocument(image::PixelType::Gray, kSide, kSide, 0);
    duplicate(d.get(), 40);
    ASSERT_EQ(image::countObjects(d.get()), 16);
    image::CommandArgs remove = argsWithId(30420);
    ASSERT_EQ(executeDeleteObjects(d.get(), &remove), 1); // the last copy, selected
    EXPECT_EQ(image::floatingObjectsCost(d.get()), 14 * kFullCopy);
    EXPECT_EQ(duplicate(d.get(), 1), 1);
}

TEST(ObjectBudget, ObjectFromMaskBeyondTheBudgetFailsAndKeepsTheMask)
{
    DocumentPtr d = makeDocument(image::PixelType::Gray, kSide, kSide, 0);
    duplicate(d.get(), 40);
    image::Mask* selection = uniformMask(kSide, kSide, 255);
    image::setDocumentMask(d.get(), selection);
    image::CommandArgs args = argsWithId(30414);
    EXPECT_EQ(executeObjectFromMask(d.get(), &args), 0);
    EXPECT_EQ(image::documentMask(d.get()), selection);
    EXPECT_EQ(image::countObjects(d.get()), 16);
    EXPECT_EQ(args.updateFlags, 0);
}

TEST(ObjectBudget, ACombinedObjectLargerThanItsPartsMustFitToo)
{
    DocumentPtr d = makeDocument(image::PixelType::Gray, kSide, kSide, 0);
    duplicate(d.get(), 40);
    for (image::ImageObject* o = d->objects.first; o != nullptr; o = o->next)
        o->selected = 0;
    addObject(d.get(), 'a', image::rectOfSize(0, 0, 1, 1), 10, true);
    addObject(d.get(), 'b', image::rectOfSize(kSide - 1, kSide - 1, 1, 1), 20, true);
    // The two corners span the whole picture: a full copy more than the budget holds.
    image::CommandArgs args = argsWithId(30441);
    EXPECT_EQ(executeObjectCombineObjects(d.get(), &args), 0);
    EXPECT_EQ(order(d.get()).substr(16), "ab");
}

TEST(ObjectBudget, NoMoreThanTheMachineCanGive)
{
    DocumentPtr d = makeDocument(image::PixelType::Rgb, kSide, kSide, 0);
    EXPECT_TRUE(image::objectsFit(d.get(), kFullCopy));
    image::memoryState().availableOverride = image::memoryState().reserveBytes + 4 * kFullCopy - 1;
    EXPECT_FALSE(image::objectsFit(d.get(), kFullCopy)) << "3 bytes of pixels and 1 of mask each";
    image::resetMemoryState();
}

} // namespace
} // namespace objects
