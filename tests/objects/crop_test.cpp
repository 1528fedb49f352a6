/*
 * Runs the crop command on small documents and checks the document size, base pixels, mask and
 * floating objects it leaves behind; a last test covers the close command. The outcome is read
 * from two places: the return value, which is 0 for a refusal, and updateFlags, which stays 0 when
 * there was nothing to crop. The tests keep raw pointers to the mask and buffers they hand over,
 * to tell whether the same ones are still in use afterwards.
 */
#include <gtest/gtest.h>

#include "image/undo.h"
#include "objects/commands.h"
#include "tests/objects/fixture.h"

namespace objects {
namespace {

using image::ImageObject;
using image::Rect;
using namespace objects::testing;

TEST(CropToMask, WithoutMaskDoesNothing)
{
    DocumentPtr d = makeDocument(image::PixelType::Gray, 4, 4, 0);
    image::CommandArgs args = argsWithId(30375);
    EXPECT_EQ(executeCropToMask(d.get(), &args), 1);
    EXPECT_EQ(d->width, 4);
    EXPECT_EQ(args.updateFlags, 0);
}

TEST(CropToMask, TheDocumentShrinksToTheMaskBounds)
{
    DocumentPtr d = makeDocument(image::PixelType::Rgb, 10, 8, 0x010101);
    image::PixelBuffer* base = image::baseBuffer(d.get());
    // A single marked pixel at (3, 2) shows the shift: with the crop origin at (2, 2) it must turn
    // up at (1, 0).
    image::fillPixels(base, 0xABCDEF, image::pixelPointer(base, 3, 2), 1);
    // This object covers (5, 4, 7, 6) and only partly overlaps the crop. It is moved by (-2, -2)
    // but not trimmed, so it reaches past the new 5 x 4 picture. The next object, at (0, 0, 1, 1),
    // lies wholly outside and is dropped.
    ImageObject* kept = addObject(d.get(), 'k', image::rectOfSize(5, 4, 3, 3), 0);
    addObject(d.get(), 'g', image::rectOfSize(0, 0, 2, 2), 0);
    // Stored bounds (2, 2, 6, 5); the non-zero values only in (3, 3, 4, 4).
    image::Mask* mask = uniformMask(10, 8, 0);
    for (int y = 3; y <= 4; ++y)
        for (int x = 3; x <= 4; ++x)
            image::pixelPointer(mask->pixels.current, x, y)[0] = 99;
    mask->bounds = Rect{2, 2, 6, 5};
    image::setDocumentMask(d.get(), mask);

    image::CommandArgs args = argsWithId(30375);
    ASSERT_EQ(executeCropToMask(d.get(), &args), 1);
    EXPECT_EQ(args.updateFlags, 2);
    // Rectangles include their right and bottom edges: stored bounds 2 to 6 give 5 columns, and 2
    // to 5 give 4 rows.
    EXPECT_EQ(d->width, 5);
    EXPECT_EQ(d->height, 4);
    ImageObject* b = image::baseObject(d.get());
    EXPECT_EQ(b->rect, (Rect{0, 0, 4, 3}));
    EXPECT_EQ(pixelAt(b->pixels.current, 1, 0), 0xABCDEFu);
    ASSERT_EQ(image::documentMask(d.get()), mask);
    EXPECT_EQ(mask->width, 5);
    // The crop follows the stored bounds, but afterwards the mask's bounds fit its non-zero
    // values: (3, 3, 4, 4) less the origin (2, 2).
    EXPECT_EQ(mask->bounds, (Rect{1, 1, 2, 2}));
    EXPECT_EQ(image::maskValueAt(mask, 1, 1), 99);
    EXPECT_EQ(order(d.get()), "Bk");
    EXPECT_EQ(kept->rect, (Rect{3, 2, 5, 4}));
}

// A mask over the whole picture crops to all of it: the buffers stay (no second
// picture is made), their undo planes go as with a copy.
TEST(CropToMask, ToTheWholePictureKeepsTheBuffers)
{
    DocumentPtr d = makeDocument(image::PixelType::Rgb, 10, 8, 0x010101);
    image::PixelBuffer* base = image::baseBuffer(d.get());
    image::fillPixels(base, 0xABCDEF, image::pixelPointer(base, 9, 7), 1);
    image::Mask* mask = uniformMask(10, 8, 0);
    image::pixelPointer(mask->pixels.current, 0, 0)[0] = 7;
    // Non-zero values in two opposite corners make the bounds cover the whole picture even if they
    // are measured again from the values.
    image::pixelPointer(mask->pixels.current, 9, 7)[0] = 8;
    mask->bounds = Rect{0, 0, 9, 7};
    image::setDocumentMask(d.get(), mask);
    image::PixelBuffer* values = mask->pixels.current;
    ASSERT_EQ(image::ensureUndoPlane(&image::baseObject(d.get())->pixels), 1);

    image::CommandArgs args = argsWithId(30375);
    ASSERT_EQ(executeCropToMask(d.get(), &args), 1);
    EXPECT_EQ(args.updateFlags, 2);
    ImageObject* b = image::baseObject(d.get());
    EXPECT_EQ(b->pixels.current, base);
    EXPECT_EQ(b->pixels.undoPlane, nullptr);
    EXPECT_EQ(pixelAt(base, 9, 7), 0xABCDEFu);
    ASSERT_EQ(image::documentMask(d.get()), mask);
    EXPECT_EQ(mask->pixels.current, values);
    EXPECT_EQ(mask->bounds, (Rect{0, 0, 9, 7}));
    EXPECT_EQ(image::maskValueAt(mask, 9, 7), 8);
    EXPECT_EQ(d->width, 10);
}

TEST(CropToMask, AnAllZeroMaskIsRemovedAndCropsToItsStoredBounds)
{
    DocumentPtr d = makeDocument(image::PixelType::Gray, 10, 8, 0);
    image::Mask* mask = uniformMask(10, 8, 0);
    // uniformMask leaves empty bounds for the value 0, so a non-empty rectangle is stored by hand:
    // 3 columns by 2 rows.
    mask->bounds = Rect{1, 1, 3, 2};
    image::setDocumentMask(d.get(), mask);
    image::CommandArgs args = argsWithId(30375);
    ASSERT_EQ(executeCropToMask(d.get(), &args), 1);
    EXPECT_EQ(image::documentMask(d.get()), nullptr);
    EXPECT_EQ(d->width, 3);
    EXPECT_EQ(d->height, 2);
}

TEST(CropToMask, IsRefusedInTheMaskChannel)
{
    DocumentPtr d = makeDocument(image::PixelType::Gray, 10, 8, 0);
    image::setDocumentMask(d.get(), uniformMask(10, 8, 0));
    image::CommandArgs channel = argsWithId(0);
    ASSERT_EQ(executeEditMaskChannel(d.get(), &channel), 1);
    image::setDocumentMask(d.get(), uniformMask(10, 8, 255)); // a selection made on the mask
    image::documentMask(d.get())->bounds = Rect{1, 1, 2, 2};
    image::CommandArgs args = argsWithId(30375);
    // A refusal returns 0, unlike the missing mask, which returns 1 with no update flags.
    EXPECT_EQ(executeCropToMask(d.get(), &args), 0);
    EXPECT_EQ(d->width, 10);
    // The same command run again leaves the mask channel, so the picture's own buffer can be
    // checked for its old width.
    ASSERT_EQ(executeEditMaskChannel(d.get(), &channel), 1);
    EXPECT_EQ(image::baseBuffer(d.get())->width, 10);
}

TEST(CloseImage, OnlyReportsTheClose)
{
    DocumentPtr d = makeDocument(image::PixelType::Gray, 2, 2, 0);
    image::CommandArgs args = argsWithId(0);
    EXPECT_EQ(executeCloseImage(d.get(), &args), 1);
    EXPECT_EQ(args.updateFlags, 32);
    // The document must still be readable here: the command only sets the flag, and DocumentPtr
    // does the releasing.
    EXPECT_EQ(order(d.get()), "B");
}

} // namespace
} // namespace objects
