/*
 * Checks executeEditMaskChannel, which works as a toggle. The first call swaps the document's
 * objects for a single gray channel object that shares the pixel buffer of the base's mask; the
 * second call brings the objects back and keeps or releases the mask. The tests call it in pairs
 * through enterOrLeave and compare the document before, between and after.
 */
#include <gtest/gtest.h>

#include "objects/commands.h"
#include "tests/objects/fixture.h"

namespace objects {
namespace {

using image::ImageObject;
using image::Rect;
using namespace objects::testing;

// Runs the toggle once and checks that either direction reports the whole document for redrawing,
// since the displayed objects are exchanged.
int enterOrLeave(image::Document* d)
{
    image::CommandArgs args = argsWithId(0);
    const int result = executeEditMaskChannel(d, &args);
    EXPECT_EQ(args.updateFlags, 8 | image::kUpdateRectFlag);
    EXPECT_EQ(args.updateRect, image::documentRect(d));
    return result;
}

TEST(EditMaskChannel, TwiceWithoutMaskCreatesAnEmptyOneAndReleasesIt)
{
    DocumentPtr d = makeDocument(image::PixelType::Rgb, 5, 3, 0);
    ImageObject* base = image::baseObject(d.get());
    addObject(d.get(), 'a', image::rectOfSize(0, 0, 1, 1), 0);
    ASSERT_EQ(enterOrLeave(d.get()), 1);
    ASSERT_NE(base->mask, nullptr);
    ImageObject* channel = d->objects.first;
    EXPECT_NE(channel, base);
    EXPECT_EQ(channel->next, nullptr);
    // The buffer is shared, not copied, so painting on the channel writes straight into the mask.
    EXPECT_EQ(channel->pixels.current, base->mask->pixels.current);
    EXPECT_EQ(channel->pixels.current->type, image::PixelType::Gray);

    ASSERT_EQ(enterOrLeave(d.get()), 1);
    EXPECT_EQ(d->objects.first, base);
    EXPECT_EQ(order(d.get()), "Ba");
    // The mask created on entry was left empty, so leaving releases it and the document is without
    // a selection again.
    EXPECT_EQ(base->mask, nullptr);
    EXPECT_EQ(d->savedObjects.first, nullptr);
}

TEST(EditMaskChannel, TwiceWithAMaskLeavesItsValues)
{
    DocumentPtr d = makeDocument(image::PixelType::Gray, 4, 4, 0);
    image::Mask* mask = uniformMask(4, 4, 0);
    image::pixelPointer(mask->pixels.current, 2, 1)[0] = 77;
    mask->bounds = Rect{2, 1, 2, 1};
    image::setDocumentMask(d.get(), mask);
    ASSERT_EQ(enterOrLeave(d.get()), 1);
    ASSERT_EQ(enterOrLeave(d.get()), 1);
    ASSERT_EQ(image::documentMask(d.get()), mask);
    EXPECT_EQ(image::maskValueAt(mask, 2, 1), 77);
    EXPECT_EQ(image::maskValueAt(mask, 1, 1), 0);
    EXPECT_EQ(mask->bounds, (Rect{2, 1, 2, 1}));
}

TEST(EditMaskChannel, WhatIsPaintedAndFloatedInTheChannelBecomesTheMask)
{
    DocumentPtr d = makeDocument(image::PixelType::Gray, 6, 2, 0);
    ASSERT_EQ(enterOrLeave(d.get()), 1);
    // Paint the channel directly, float a piece above it, and make a selection on it.
    image::pixelPointer(image::baseBuffer(d.get()), 0, 0)[0] = 255;
    addObject(d.get(), 'f', image::rectOfSize(4, 1, 2, 1), 128);
    // This selection belongs to the channel, not to the picture. It must not leak into the result:
    // pixel (3, 1) is still 0 afterwards although the selection covers it.
    image::setDocumentMask(d.get(), uniformMask(6, 2, 255));
    ASSERT_EQ(enterOrLeave(d.get()), 1);

    image::Mask* mask = image::documentMask(d.get());
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(order(d.get()), "B");
    EXPECT_EQ(image::maskValueAt(mask, 0, 0), 255);
    EXPECT_EQ(image::maskValueAt(mask, 5, 1), 128);
    EXPECT_EQ(image::maskValueAt(mask, 3, 1), 0);
    // The bounds are found anew from the painted pixel (0, 0) and the floated piece at columns 4
    // to 5 of row 1.
    EXPECT_EQ(mask->bounds, (Rect{0, 0, 5, 1}));
}

} // namespace
} // namespace objects
