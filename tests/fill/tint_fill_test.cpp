/*
 * Runs the commands that lay a colour over an area, executeTintFill, executeCut and clearToBlack,
 * and checks pixels, status and reported update area. Clear is a tint fill with a fixed white
 * record, and Cut takes the same record: with a selection mask it paints, without one it deletes
 * the selected floating objects. A fill reports its area with right and bottom one past the last
 * pixel, while the rectangles given to selectRect and addObject, and the area Cut reports for
 * deleted objects, include their ends.
 */
#include <gtest/gtest.h>

#include "brush/region_paint.h"
#include "fill/commands.h"
#include "image/command_args.h"
#include "image/memory.h"
#include "tests/fill/fill_fixtures.h"

namespace {

using filltest::makeDocument;
using filltest::pixelAt;
using filltest::pixelOf;
using image::PixelType;
using image::Rect;

using Px = std::vector<int>;

constexpr int kTintFillId = 30332;
constexpr int kClearId = 30302;

image::TintFillArgs tintFill(const image::ColorSpec& color, int opacity = 255, int mergeMode = 0)
{
    image::TintFillArgs a;
    a.id = kTintFillId;
    a.opacity = opacity;
    a.mergeMode = mergeMode;
    a.color = color;
    return a;
}

// The fixed record of Clear and Cut: opacity 255, NORMAL, white.
image::TintFillArgs clearRecord()
{
    // Given as gray, but it must come out as white in RGB, CMYK and palette pictures too, as the
    // Clear test checks.
    image::TintFillArgs a = tintFill(filltest::gray(255));
    a.id = kClearId;
    return a;
}

TEST(TintFill, PaintsTheWholeBaseObjectAndReportsOneLarger)
{
    auto d = makeDocument(PixelType::Rgb, 6, 4, filltest::packRgb(1, 2, 3));
    image::TintFillArgs a = tintFill(filltest::rgb(255, 0, 0));
    EXPECT_EQ(fill::executeTintFill(d.get(), &a), 1);
    EXPECT_EQ(a.work2, 0);
    EXPECT_EQ(a.updateFlags & image::kUpdateRectFlag, image::kUpdateRectFlag);
    EXPECT_EQ(a.updateRect, (Rect{0, 0, 6, 4}));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            ASSERT_EQ(pixelAt(d.get(), x, y), (Px{255, 0, 0}));
}

TEST(TintFill, OpacityZeroChangesNothingButReportsTheArea)
{
    auto d = makeDocument(PixelType::Gray, 5, 5, 40);
    image::TintFillArgs a = tintFill(filltest::gray(200), 0);
    EXPECT_EQ(fill::executeTintFill(d.get(), &a), 1);
    // The area is reported although no pixel changed, so an update rectangle does not prove a
    // change.
    EXPECT_EQ(a.updateRect, (Rect{0, 0, 5, 5}));
    EXPECT_EQ(pixelAt(d.get(), 2, 2), (Px{40}));
}

TEST(TintFill, OpacityAndMergeModeReachThePixels)
{
    struct Case {
        const char* name;
        int opacity;
        int mergeMode;
        int expected; // over 100 with paint 200
    };
    // Half opacity gives 127 the weight 127 of 256, and 38428 >> 8 = 150. ADDITIVE stops at 255
    // instead of reaching 300, DIFFERENCE is |100 - 200| = 100, and opacity 511 counts as 511 &
    // 255 = 255.
    const Case cases[] = {
        {"half NORMAL", 127, 0, (127 * 200 + 129 * 100 + 128) >> 8},
        {"ADDITIVE", 255, 1, 255},
        {"DIFFERENCE", 255, 18, 100},
        {"mode 20 paints NORMAL", 255, 20, 200},
        {"only the low byte of the opacity", 256 + 255, 0, 200},
    };
    for (const Case& c : cases) {
        auto d = makeDocument(PixelType::Gray, 3, 2, 100);
        image::TintFillArgs a = tintFill(filltest::gray(200), c.opacity, c.mergeMode);
        EXPECT_EQ(fill::executeTintFill(d.get(), &a), 1) << c.name;
        EXPECT_EQ(pixelAt(d.get(), 1, 1), (Px{c.expected})) << c.name;
    }
}

TEST(TintFill, SelectionMaskLimitsTheFill)
{
    auto d = makeDocument(PixelType::Rgb, 8, 8, 0);
    filltest::selectRect(d.get(), {2, 3, 4, 5}, 255);
    image::TintFillArgs a = tintFill(filltest::rgb(10, 20, 30));
    EXPECT_EQ(fill::executeTintFill(d.get(), &a), 1);
    EXPECT_EQ(a.updateRect, (Rect{2, 3, 5, 6}));
    EXPECT_EQ(pixelAt(d.get(), 2, 3), (Px{10, 20, 30}));
    // (4, 5) is the last selected pixel and (5, 5) the first beyond it, though the update area
    // names (5, 6) as its corner.
    EXPECT_EQ(pixelAt(d.get(), 4, 5), (Px{10, 20, 30}));
    EXPECT_EQ(pixelAt(d.get(), 1, 3), (Px{0, 0, 0}));
    EXPECT_EQ(pixelAt(d.get(), 5, 5), (Px{0, 0, 0}));
}

TEST(TintFill, MaskMissingTheSelectionChangesNothingAndSucceeds)
{
    auto d = makeDocument(PixelType::Gray, 20, 20, 0);
    // The new object is selected, so it is the target of the fill instead of the base object; that
    // is why the masked base pixel at (0, 0) stays 0 as well.
    image::ImageObject* o = filltest::addObject(d.get(), {10, 10, 15, 15}, 50);
    filltest::selectRect(d.get(), {0, 0, 4, 4}, 255);
    image::TintFillArgs a = tintFill(filltest::gray(200));
    // An empty overlap counts as success, with no update flag and the empty rectangle.
    EXPECT_EQ(fill::executeTintFill(d.get(), &a), 1);
    EXPECT_EQ(a.updateFlags, 0);
    EXPECT_EQ(a.updateRect, image::kEmptyRect);
    EXPECT_EQ(pixelOf(o, 0, 0), (Px{50}));
    EXPECT_EQ(pixelAt(d.get(), 0, 0), (Px{0}));
}

TEST(TintFill, OutOfMemoryFailsWithStatusOne)
{
    auto d = makeDocument(PixelType::Gray, 20, 20, 0);
    image::memoryState().availableOverride = 1;
    image::TintFillArgs a = tintFill(filltest::gray(200));
    EXPECT_EQ(fill::executeTintFill(d.get(), &a), 0);
    // Reset straight after the call, before the checks, so that the shortage cannot reach later
    // tests.
    image::resetMemoryState();
    EXPECT_EQ(a.work2, brush::kPaintOutOfMemory);
    EXPECT_EQ(a.updateFlags, 0);
}

TEST(Clear, LaysWhiteInEveryPixelType)
{
    struct Case {
        PixelType type;
        std::uint32_t background;
        // White is 255 in each channel except in CMYK, where it is the absence of ink, and in
        // palette pictures, where it is an index.
        Px white;
    };
    image::Palette* palette = image::uniformPalette();
    const Case cases[] = {
        {PixelType::Bilevel, 0, {255}},
        {PixelType::Gray, 7, {255}},
        {PixelType::Palette, 3, {255}}, // entry 255 is the uniform palette's white
        {PixelType::Rgb, filltest::packRgb(1, 2, 3), {255, 255, 255}},
        {PixelType::Cmyk, 0x40302010u, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        auto d = makeDocument(c.type, 9, 3, c.background, palette);
        image::TintFillArgs a = clearRecord();
        EXPECT_EQ(fill::executeTintFill(d.get(), &a), 1);
        EXPECT_EQ(pixelAt(d.get(), 8, 2), c.white) << image::index(c.type);
        EXPECT_EQ(a.updateRect, (Rect{0, 0, 9, 3}));
    }
    image::releasePalette(palette);
}

TEST(Cut, WithASelectionMaskClears)
{
    auto d = makeDocument(PixelType::Gray, 6, 6, 0);
    filltest::selectRect(d.get(), {1, 1, 2, 2}, 255);
    image::TintFillArgs a = clearRecord();
    EXPECT_EQ(fill::executeCut(d.get(), &a), 1);
    EXPECT_EQ(a.updateRect, (Rect{1, 1, 3, 3}));
    EXPECT_EQ(pixelAt(d.get(), 1, 1), (Px{255}));
    EXPECT_EQ(pixelAt(d.get(), 3, 3), (Px{0}));
}

TEST(Cut, WithoutMaskAndNothingSelectedChangesNothing)
{
    auto d = makeDocument(PixelType::Gray, 6, 6, 9);
    image::TintFillArgs a = clearRecord();
    EXPECT_EQ(fill::executeCut(d.get(), &a), 1);
    EXPECT_EQ(a.updateFlags, 0);
    EXPECT_EQ(pixelAt(d.get(), 0, 0), (Px{9}));
    EXPECT_EQ(image::countObjects(d.get()), 1);
}

TEST(Cut, WithoutMaskDeletesTheSelectedObjects)
{
    auto d = makeDocument(PixelType::Gray, 20, 20, 9);
    filltest::addObject(d.get(), {1, 1, 4, 4}, 50);
    image::ImageObject* kept = filltest::addObject(d.get(), {6, 6, 8, 8}, 60);
    kept->selected = 0;
    filltest::addObject(d.get(), {10, 2, 12, 7}, 70);
    image::TintFillArgs a = clearRecord();
    EXPECT_EQ(fill::executeCut(d.get(), &a), 1);
    EXPECT_EQ(a.updateFlags & image::kUpdateRectFlag, image::kUpdateRectFlag);
    // The union of the two deleted objects, (1, 1)-(4, 4) and (10, 2)-(12, 7); the kept one lies
    // inside it.
    EXPECT_EQ(a.updateRect, (Rect{1, 1, 12, 7}));
    // The base object and the unselected one remain.
    EXPECT_EQ(image::countObjects(d.get()), 2);
    EXPECT_EQ(image::nextObject(d.get(), image::baseObject(d.get()), true, false, false), kept);
    // Deleting an object leaves the base pixels beneath it untouched, unlike Cut with a mask.
    EXPECT_EQ(pixelAt(d.get(), 1, 1), (Px{9}));
}

TEST(ClearToBlack, FillsTheBaseObjectBlack)
{
    auto d = makeDocument(PixelType::Rgb, 7, 5, filltest::packRgb(9, 8, 7));
    EXPECT_EQ(fill::clearToBlack(d.get()), (Rect{0, 0, 7, 5}));
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            ASSERT_EQ(pixelAt(d.get(), x, y), (Px{0, 0, 0}));
    // A null document is accepted and yields the empty rectangle.
    EXPECT_EQ(fill::clearToBlack(nullptr), image::kEmptyRect);
}

} // namespace
