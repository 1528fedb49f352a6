// InvertMask, RemoveMask, MergeMask, RemoveHoles and the feathers on a document.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "image/host_hooks.h"
#include "mask/commands.h"
#include "mask/feather.h"
#include "mask_fixture.h"

namespace {

using masktest::MaskDocument;
using EditMaskCommand = MaskDocument;

TEST_F(EditMaskCommand, CommandsWithoutAMask)
{
    struct Case { const char* name; int (*execute)(image::Document*, image::CommandArgs*); int result; };
    // Invert, remove and merge count as done with nothing selected, while filling holes and
    // feathering return 0; no row creates a mask or sets an update flag. One FeatherArgs serves
    // them all through a base pointer.
    const Case kCases[] = {{"invert", mask::executeInvertMask, 1},   {"remove", mask::executeRemoveMask, 1},
                           {"merge", mask::executeMergeMask, 1},     {"holes", mask::executeRemoveHoles, 0},
                           {"feather", mask::executeFeatherMask, 0}, {"feather objects", mask::executeFeatherObject, 0}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        image::FeatherArgs args;
        EXPECT_EQ(c.execute(document, &args), c.result);
        EXPECT_EQ(selection(), nullptr);
        EXPECT_EQ(args.updateFlags, 0);
    }
    EXPECT_EQ(mask::removeSelectionMask(document, 30408), image::kEmptyRect);
}

TEST_F(EditMaskCommand, InvertTwiceRestoresValuesAndMarker)
{
    // The rows start at (3,4), so the # at (5,4) is 255 and the + at (7,4) is 128. Inverting takes
    // v to 255 - v, which gives 0 and 127. The bounds grow from columns 4 to 7 to the whole
    // document and then shrink back.
    select({"..##+", ".#++#", "....."}, 3, 4);
    std::vector<std::string> before = picture({0, 0, 29, 19});
    image::CommandArgs args;
    args.id = 30407;
    ASSERT_EQ(mask::executeInvertMask(document, &args), 1);
    EXPECT_EQ(at(0, 0), 255);
    EXPECT_EQ(at(5, 4), 0);
    EXPECT_EQ(at(7, 4), 127);
    EXPECT_EQ(selection()->invertMarker, 1);
    EXPECT_EQ(selection()->bounds, image::documentRect(document));
    EXPECT_EQ(args.updateRect, image::documentRect(document));
    EXPECT_TRUE(args.updateFlags & image::kUpdateMaskRectFlag);
    ASSERT_EQ(mask::executeInvertMask(document, &args), 1);
    EXPECT_EQ(picture({0, 0, 29, 19}), before);
    EXPECT_EQ(selection()->invertMarker, 0);
    EXPECT_EQ(selection()->bounds, (image::Rect{4, 4, 7, 5}));
}

TEST_F(EditMaskCommand, RemoveMaskDropsTheSelection)
{
    select({"###"}, 1, 1);
    image::CommandArgs args;
    args.id = 30408;
    ASSERT_EQ(mask::executeRemoveMask(document, &args), 1);
    EXPECT_EQ(selection(), nullptr);
    EXPECT_EQ(args.updateRect, image::documentRect(document));
    EXPECT_TRUE(args.updateFlags & image::kUpdateMaskRectFlag);

    // The host's clear between macros does the same without a record.
    select({"#"});
    EXPECT_EQ(mask::removeSelectionMask(document, 30408), image::documentRect(document));
    EXPECT_EQ(selection(), nullptr);
}

TEST_F(EditMaskCommand, MergeMaskMultipliesTheSelectionIntoItself)
{
    select({"#+."}, 2, 2);
    image::CommandArgs args;
    args.id = 30371;
    ASSERT_EQ(mask::executeMergeMask(document, &args), 1);
    EXPECT_EQ(at(2, 2), 255);
    // 128 times itself over 255 is about 64; the test only asks that a partial value falls without
    // reaching zero.
    EXPECT_LT(at(3, 2), 128);
    EXPECT_GT(at(3, 2), 0);
    EXPECT_EQ(at(4, 2), 0);
    EXPECT_EQ(args.work2, 0);
}

TEST_F(EditMaskCommand, RemoveHolesFillsARingAndKeepsANotch)
{
    // The inside of the ring cannot be reached from the empty area around it, so it is filled, its
    // partial pixel at (12,7) included. The gap in the second figure opens into the empty row 2
    // and is left as it is.
    select({"#####", "#...#", "#.+.#", "#...#", "#####"}, 10, 5);
    select({"###.###", "##...##"}, 0, 0);
    image::CommandArgs args;
    args.id = 30378;
    ASSERT_EQ(mask::executeRemoveHoles(document, &args), 1);
    EXPECT_EQ(picture({10, 5, 14, 9}), (std::vector<std::string>(5, "#####")));
    EXPECT_EQ(picture({0, 0, 6, 1}), (std::vector<std::string>{"###.###", "##...##"}));
    EXPECT_EQ(picture({0, 2, 6, 2}), (std::vector<std::string>{"......."}));
    EXPECT_EQ(args.updateRect, image::documentRect(document));
    EXPECT_EQ(selection()->bounds, (image::Rect{0, 0, 14, 9}));
}

TEST_F(EditMaskCommand, RemoveHolesStoppedByEscapeFails)
{
    select({"#####", "#...#", "#####"}, 3, 3);
    // The hooks outlive this test, so they are put back before the last checks. The check in
    // between is an EXPECT, because a failed ASSERT would return early and leave Escape pressed
    // for later tests.
    image::HostHooks saved = image::hostHooks();
    image::hostHooks().escapePressed = [] { return true; };
    image::CommandArgs args;
    args.id = 30378;
    EXPECT_EQ(mask::executeRemoveHoles(document, &args), 0);
    image::hostHooks() = saved;
    // A stopped fill is not undone: (0,0), which lies outside the ring, holds the mark value 1,
    // and the base object's rectangle is reported although the command returned 0.
    EXPECT_EQ(at(0, 0), 1) << "the unreached marks stay";
    EXPECT_EQ(args.updateRect, image::baseObject(document)->rect);
}

// In the tests below kind 0 blurs across the edge and kind 1 changes only the inside; resolution 0
// leaves the width unscaled.
image::FeatherArgs featherArgs(int kind, int width, int level, int resolution = 0)
{
    image::FeatherArgs args;
    args.id = 30374;
    args.kind = kind;
    args.width = width;
    args.level = level;
    args.resolution = resolution;
    return args;
}

// The selection of the left half of a wide document, for reading the blur's reach
// along row 10.
class FeatherCommand : public MaskDocument {
protected:
    void SetUp() override
    {
        // Columns 0 to 39 are full in all 21 rows, so the only edge lies between columns 39 and
        // 40.
        make(100, 21);
        std::vector<std::string> rows(21, std::string(40, '#'));
        select(rows);
    }
    int reach() const
    {
        // Counts from the first column outside the selection up to the first zero, or to the
        // document's right side.
        int x = 40;
        while (x < width() && at(x, 10) != 0)
            ++x;
        return x - 40;
    }
};

TEST_F(FeatherCommand, WidthSetsTheRadius)
{
    struct Case { int width, resolution, reach; };
    // The radius is clamp((width + 1) / 2, 0, 24); at level 1 the blur reaches that
    // many pixels beyond the edge.
    constexpr Case kCases[] = {{0, 0, 1}, {1, 0, 1}, {6, 0, 3}, {100, 0, 24}, {12, 150, 3}, {100, 150, 24}};
    for (auto [width, resolution, expected] : kCases) {
        SCOPED_TRACE(testing::Message() << "width " << width << " at " << resolution);
        // Builds the half selected document anew; otherwise the blurs of the earlier cases would
        // add up.
        SetUp();
        // At resolution 150 the width is halved for the document: 12 becomes 6, and 7 / 2 gives
        // radius 3; 100 becomes 50, and 25 is clamped to 24. Width 0 gives radius 0, for which the
        // kernel still has a radius of 1.
        image::FeatherArgs args = featherArgs(0, width, 1, resolution);
        ASSERT_EQ(mask::executeFeatherMask(document, &args), 1);
        EXPECT_EQ(args.work2, 0);
        EXPECT_EQ(reach(), expected);
        EXPECT_EQ(args.updateRect, image::documentRect(document));
        // The bounds are recomputed; in rows where the kernel is cut on both sides the
        // rounding term adds a faint 1 over the whole work area.
        EXPECT_GE(selection()->bounds.right, 39 + expected);
        EXPECT_LE(selection()->bounds.right, 40 + expected);
    }
}

TEST_F(FeatherCommand, SmallestWidthBlursAQuarterHalfQuarter)
{
    image::FeatherArgs args = featherArgs(0, 1, 200);
    ASSERT_EQ(mask::executeFeatherMask(document, &args), 1);
    EXPECT_EQ(at(38, 10), 255);
    EXPECT_EQ(at(39, 10), 191);  // (32768 + 255 x 49152) >> 16
    EXPECT_EQ(at(40, 10), 64);   // (32768 + 255 x 16384) >> 16
    EXPECT_EQ(at(41, 10), 0);
}

TEST_F(FeatherCommand, FeatherObjectWithNothingSelectedFeathersTheSelection)
{
    image::FeatherArgs args = featherArgs(0, 1, 200);
    // With no object selected the command falls back on the selection and gives the same edge
    // values as executeFeatherMask.
    ASSERT_EQ(mask::executeFeatherObject(document, &args), 1);
    EXPECT_EQ(at(39, 10), 191);
    EXPECT_EQ(at(40, 10), 64);
    EXPECT_TRUE(args.updateFlags & image::kUpdateRectFlag);
    EXPECT_EQ(selection()->bounds, (image::Rect{0, 0, 40, 20})) << "the bounds take in the blurred edge";
}

TEST_F(FeatherCommand, InwardEdgeDarkensOnlyInside)
{
    image::FeatherArgs args = featherArgs(1, 8, 1);
    ASSERT_EQ(mask::executeFeatherMask(document, &args), 1);
    EXPECT_EQ(at(40, 10), 0) << "nothing outside is selected";
    EXPECT_LT(at(39, 10), 128);
    EXPECT_GT(at(30, 10), at(39, 10));
    EXPECT_EQ(at(20, 10), 255) << "far inside stays";
    for (int x = 30; x < 39; ++x)
        EXPECT_LE(at(x + 1, 10), at(x, 10));
    EXPECT_FALSE(image::isEmpty(args.updateRect));
}

TEST_F(FeatherCommand, ObjectWithoutAMaskHasNothingToFeather)
{
    image::Rect changed;
    // The release comes first because selection() finds the mask through the document; clearing
    // the pointer then keeps the document from using a mask that was given up.
    image::releaseMask(selection());
    image::setDocumentMask(document, nullptr);
    EXPECT_EQ(mask::featherObjectMask(document, image::baseObject(document), 0, 4, 1, true, &changed),
              mask::Status::NothingToDo);
    EXPECT_EQ(changed, image::kEmptyRect);
}

TEST_F(EditMaskCommand, FeatherObjectFeathersEverySelectedObject)
{
    std::vector<image::ImageObject*> objects;
    for (int left : {2, 16}) {
        image::PixelBuffer* buffer = image::createPixelBuffer(image::PixelType::Gray, nullptr, 8, 6, 75);
        image::setFillByte(buffer, 10);
        image::Mask* own = image::createMask(nullptr, 8, 6, true, true);
        // The right half of the mask is set to 0, so its edge lies between columns 3 and 4 and
        // gives the same 191 and 64 as the edge of the wide document.
        for (int y = 0; y < 6; ++y)
            std::fill_n(image::maskRow(own, 0, 4, y, true), 4, 0);
        image::Rect r = image::rectOfSize(left, 3, 8, 6);
        objects.push_back(image::appendObject(document, buffer, own, &r));
        objects.back()->selected = 1;
    }
    image::FeatherArgs args = featherArgs(0, 1, 200);
    args.id = 30422;
    ASSERT_EQ(mask::executeFeatherObject(document, &args), 1);
    for (image::ImageObject* object : objects) {
        EXPECT_EQ(image::maskValueAt(object->mask, 2, 2), 255);
        EXPECT_EQ(image::maskValueAt(object->mask, 3, 2), 191);
        EXPECT_EQ(image::maskValueAt(object->mask, 4, 2), 64);
        EXPECT_EQ(image::maskValueAt(object->mask, 6, 2), 0);
    }
    // The objects cover columns 2 to 9 and 16 to 23 in rows 3 to 8; the update is the one
    // rectangle around both.
    EXPECT_EQ(args.updateRect, (image::Rect{2, 3, 23, 8}));
    EXPECT_EQ(selection(), nullptr) << "the base object is not selected";
}

} // namespace
