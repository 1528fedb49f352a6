/*
 * Checks that turning a document by right angles moves its size, base pixels, selection mask and
 * floating objects together, and that a refused turn leaves what it checks unchanged. Most tests
 * build a small document, turn it through a helper that fills the argument record and calls the
 * executor, then compare pixels and rectangles with values worked out by hand. Rectangles are
 * inclusive, so a width of 480 ends at column 479. The executors return 1 on success and 0 on
 * refusal.
 */
#include <gtest/gtest.h>

#include "image/command_args.h"
#include "image/memory.h"
#include "image/undo.h"
#include "tests/transform/fixture.h"
#include "transform/commands.h"
#include "transform/planes.h"

namespace transform {
namespace {

using image::ImageObject;
using image::PixelType;
using image::Rect;
using namespace transform::testing;

// The id follows the angle in quarter turns: 270 degrees gives 30360 + 3 = 30363, and 0 gives
// 30360 itself.
image::RotateArgs rotateBy(int degrees)
{
    image::RotateArgs args;
    args.id = 30360 + degrees / 90;
    args.angle = degrees * image::kAngleUnitsPerDegree;
    return args;
}

// The record is local, so its update flags are checked here; a test that wants to see them for a
// zero turn must call the executor itself.
int rotate(image::Document* d, int degrees)
{
    image::RotateArgs args = rotateBy(degrees);
    const int result = executeRotate(d, &args);
    if (result != 0 && degrees % 360 != 0) {
        EXPECT_EQ(args.updateFlags, 2); // geometry changed, no rectangle
    }
    return result;
}

TEST(Rotate, ThreeQuarterTurnOf640x480Gives480x640)
{
    // The two marked corners tell a 270 degree turn from a 90 degree one, which gives the same
    // size: here (x, y) goes to (y, 639 - x).
    DocumentPtr d = documentOver(filledBuffer(PixelType::Rgb, 640, 480, 0x102030));
    setPixel(image::baseBuffer(d.get()), 0, 0, 0xABCDEF);
    setPixel(image::baseBuffer(d.get()), 639, 0, 0x010203);
    ASSERT_EQ(rotate(d.get(), 270), 1);
    EXPECT_EQ(d->width, 480);
    EXPECT_EQ(d->height, 640);
    image::PixelBuffer* base = image::baseBuffer(d.get());
    EXPECT_EQ(base->width, 480);
    EXPECT_EQ(base->height, 640);
    EXPECT_EQ(image::baseObject(d.get())->rect, (Rect{0, 0, 479, 639}));
    EXPECT_EQ(pixelAt(base, 0, 639), 0xABCDEFu); // the old top-left is now bottom-left
    EXPECT_EQ(pixelAt(base, 0, 0), 0x010203u);   // the old top-right is now top-left
}

TEST(Rotate, FourThreeQuarterTurnsRestoreEverything)
{
    // Sides that are odd and unequal make a slip of one pixel or a swapped width show up after
    // four turns.
    DocumentPtr d = documentOver(patternBuffer(PixelType::Rgb, 13, 7));
    image::setDocumentMask(d.get(), maskOf(13, 7, [](int x, int y) { return x > 2 && y < 4 ? 9 * x + y : 0; }));
    const Rect r{2, 1, 6, 2};
    ImageObject* o = image::appendObject(d.get(), patternBuffer(PixelType::Rgb, 5, 2), maskOf(5, 2, [](int x, int y) {
                                             return 40 * x + y;
                                         }),
                                         &r);
    DocumentPtr original = documentOver(patternBuffer(PixelType::Rgb, 13, 7));
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(rotate(d.get(), 270), 1);
    EXPECT_EQ(d->width, 13);
    EXPECT_EQ(d->height, 7);
    EXPECT_EQ(o->rect, r);
    image::Mask* selection = image::documentMask(d.get());
    // The mask is non-zero for x from 3 to 12 and y from 0 to 3, and its bounds must come back to
    // exactly that.
    EXPECT_EQ(selection->bounds, (Rect{3, 0, 12, 3}));
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 13; ++x) {
            ASSERT_EQ(pixelAt(image::baseBuffer(d.get()), x, y), pixelAt(image::baseBuffer(original.get()), x, y));
            ASSERT_EQ(image::maskValueAt(selection, x, y), x > 2 && y < 4 ? 9 * x + y : 0);
        }
    for (int x = 0; x < 5; ++x)
        EXPECT_EQ(image::maskValueAt(o->mask, x, 1), 40 * x + 1);
}

TEST(Rotate, FloatingObjectsTurnAboutTheCentreWithTheirMasks)
{
    // 10 x 6 picture, a 3 x 2 object at (1, 1): a quarter turn puts its corner
    // (1, 2) at (6 - 1 - 2, 1) = (3, 1) and makes it 2 x 3.
    DocumentPtr d = documentOver(filledBuffer(PixelType::Gray, 10, 6, 0));
    const Rect r = image::rectOfSize(1, 1, 3, 2);
    ImageObject* o = image::appendObject(d.get(), patternBuffer(PixelType::Gray, 3, 2),
                                         maskOf(3, 2, [](int x, int y) { return x == 0 && y == 0 ? 255 : 0; }), &r);
    // Narrows the bounds to the one non-zero mask pixel. The turn takes (0, 0) to (2 - 1 - 0, 0) =
    // (1, 0), and the bounds must follow it.
    o->mask->bounds = Rect{0, 0, 0, 0};
    ASSERT_EQ(rotate(d.get(), 90), 1);
    EXPECT_EQ(o->rect, (Rect{3, 1, 4, 3}));
    EXPECT_EQ(o->mask->width, 2);
    // The object's top-left pixel is now its top-right, in pixels and mask alike.
    EXPECT_EQ(pixelAt(o->pixels.current, 1, 0), patternValue(PixelType::Gray, 0, 0));
    EXPECT_EQ(image::maskValueAt(o->mask, 1, 0), 255);
    EXPECT_EQ(image::maskValueAt(o->mask, 0, 0), 0);
    EXPECT_EQ(o->mask->bounds, (Rect{1, 0, 1, 0}));

    // A half turn of an odd-sized picture keeps the object inside it exactly.
    ASSERT_EQ(rotate(d.get(), 180), 1);
    // The picture is 6 x 10 by now, so columns 3 to 4 become 5 - 4 = 1 to 5 - 3 = 2, and rows 1 to
    // 3 become 9 - 3 = 6 to 9 - 1 = 8.
    EXPECT_EQ(o->rect, (Rect{1, 6, 2, 8}));
}

TEST(Rotate, OutOfMemoryChangesNothing)
{
    DocumentPtr d = documentOver(patternBuffer(PixelType::Gray, 6, 3));
    const Rect r = image::rectOfSize(1, 1, 2, 1);
    ImageObject* o = image::appendObject(d.get(), patternBuffer(PixelType::Gray, 2, 1), nullptr, &r);
    image::PixelBuffer* before = image::baseBuffer(d.get());
    image::memoryState().availableOverride = 1;
    // EXPECT rather than ASSERT, because a failure must not leave the test before the shared
    // memory state is reset below.
    EXPECT_EQ(rotate(d.get(), 90), 0);
    image::resetMemoryState();
    EXPECT_EQ(image::baseBuffer(d.get()), before);
    EXPECT_EQ(d->width, 6);
    EXPECT_EQ(o->rect, r);
}

TEST(Rotate, RightAnglesOnlyAndNoTurnDoesNothing)
{
    DocumentPtr d = documentOver(filledBuffer(PixelType::Gray, 4, 2, 0));
    image::RotateArgs args = rotateBy(0);
    EXPECT_EQ(executeRotate(d.get(), &args), 1);
    // A zero turn counts as success but asks for no update, unlike a real turn, which sets the
    // flags to 2.
    EXPECT_EQ(args.updateFlags, 0);
    args.angle = 45 * image::kAngleUnitsPerDegree;
    EXPECT_EQ(executeRotate(d.get(), &args), 0);
    EXPECT_EQ(d->width, 4);
    EXPECT_EQ(executeRotate(nullptr, &args), 0);
}

TEST(Rotate, RowExecutorsTurnByTheRecordsAngle)
{
    DocumentPtr d = documentOver(filledBuffer(PixelType::Gray, 4, 2, 0));
    image::RotateArgs args = rotateBy(270);
    ASSERT_EQ(executeRotate270(d.get(), &args), 1);
    EXPECT_EQ(d->width, 2);
    args = rotateBy(180);
    ASSERT_EQ(executeRotate180(d.get(), &args), 1);
    // A half turn keeps the 2 x 4 shape the first call left; another quarter turn would bring the
    // width back to 4.
    EXPECT_EQ(d->width, 2);
}

TEST(Rotate, QuarterTurnIsRefusedInTheMaskChannel)
{
    DocumentPtr d = documentOver(filledBuffer(PixelType::Gray, 4, 2, 0));
    image::Mask* mask = image::createMask(nullptr, 4, 2, true, true);
    image::setDocumentMask(d.get(), mask);
    ImageObject* stand = image::createObject(mask->pixels.current, nullptr, nullptr, true);
    // The object and the mask now refer to the same pixels, so a turn of one would affect the
    // other. The normal objects wait in the saved list meanwhile.
    stand->pixels = mask->pixels;
    d->savedObjects = d->objects;
    d->objects = {};
    image::appendToList(&d->objects, stand);

    EXPECT_EQ(rotate(d.get(), 90), 0);
    EXPECT_EQ(d->width, 4);
    EXPECT_EQ(stand->pixels.current, mask->pixels.current);

    // Leave the channel as the document expects it on release.
    image::unlinkObject(&d->objects, stand);
    // Clears the object's references first, so that destroying it cannot touch pixels that belong
    // to the document's mask.
    stand->pixels = {};
    image::destroyObject(stand);
    d->objects = d->savedObjects;
    d->savedObjects = {};
}

} // namespace
} // namespace transform
