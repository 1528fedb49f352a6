// DrawFreehand: fill, outline, and both, with the colour table between them.

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "brush/style.h"
#include "draw/commands.h"
#include "draw/outline.h"
#include "draw_fixture.h"
#include "image/mask.h"
#include "image/palette.h"

namespace {

using drawtest::DrawDocument;
using FreehandCommand = DrawDocument;

// Lists the four corners once round, without repeating the first; the commands close the figure
// themselves. Sides need not be equal.
std::vector<image::ArgPoint> square(int left, int top, int right, int bottom)
{
    return {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
}

TEST_F(FreehandCommand, OutlineOfSizeZeroPaintsNothing)
{
    auto points = square(10, 10, 20, 20);
    image::DrawArgs args = drawArgs(0, 0, 0, points);
    // The command still reports success: an outline without width is valid, it just leaves no
    // mark.
    ASSERT_EQ(draw::executeDrawFreehand(document, &args), 1);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(pixel(x, y), 100);
}

TEST_F(FreehandCommand, FillOnlyPaintsTheInsideWhateverTheSize)
{
    for (int size : {0, 9}) {
        SCOPED_TRACE(size);
        // Starts each pass from a clean picture, or the second size would be checked against
        // pixels painted by the first.
        make(40, 30, image::PixelType::Gray, 100);
        auto points = square(10, 10, 20, 20);
        // Size and feather belong to the outline, so in fill mode a feather of 50 must not soften
        // the edge of the figure.
        image::DrawArgs args = drawArgs(1, size, 50, points);
        ASSERT_EQ(draw::executeDrawFreehand(document, &args), 1);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) {
                // The right and bottom edges are not filled: corners 10 and 20 give the ten
                // columns 10 to 19.
                bool inside = x >= 10 && x < 20 && y >= 10 && y < 20;
                ASSERT_EQ(pixel(x, y), inside ? 0 : 100) << x << "," << y;
            }
        EXPECT_TRUE(args.updateFlags & image::kUpdateRectFlag);
        // The update rectangle does allow for the size, even though no outline is laid. For size
        // 9, half is 4, so it runs from 10 - 4 = 6 to 20 + 9 - 4 = 25; for size 0 it is 10 to 20.
        EXPECT_EQ(args.updateRect, (image::Rect{10 - size / 2, 10 - size / 2, 20 + size - size / 2,
                                                20 + size - size / 2}));
    }
}

TEST_F(FreehandCommand, FilledAndOutlinedSquareHasABorderOnBothSidesOfItsEdge)
{
    // Row 17 lies midway between the top at 10 and the bottom at 24, so a border of 6 reaches it
    // from the two sides only. The left side is the closing edge that the point list leaves out.
    auto points = square(10, 10, 30, 24);
    image::DrawArgs args = drawArgs(2, 6, 0, points);
    ASSERT_EQ(draw::executeDrawFreehand(document, &args), 1);
    // Along row 17: outside the border untouched, the border white about 3 pixels
    // each side of the edge at x = 10, the inside black.
    EXPECT_EQ(pixel(5, 17), 100);
    EXPECT_EQ(pixel(8, 17), 255);
    EXPECT_EQ(pixel(10, 17), 255);
    EXPECT_EQ(pixel(12, 17), 255);
    EXPECT_EQ(pixel(14, 17), 0);
    EXPECT_EQ(pixel(20, 17), 0);
    EXPECT_EQ(pixel(29, 17), 255);
    EXPECT_EQ(pixel(35, 17), 100);
}

TEST_F(FreehandCommand, SelectionMaskLimitsTheFigure)
{
    bool created = false;
    image::Mask* mask = image::maskOrCreate(document, false, true, &created);
    // Selects column 15 alone, over the full height, by writing straight into the mask rows.
    for (int y = 0; y < 30; ++y)
        image::maskRow(mask, 0, 0, y, true)[15] = 255;
    image::Rect bounds;
    // Direct writes do not go through any mask function, so the bounds are worked out again before
    // the mask is used.
    ASSERT_TRUE(image::recomputeMaskBounds(mask, &bounds));
    auto points = square(10, 10, 20, 20);
    image::DrawArgs args = drawArgs(1, 0, 0, points);
    ASSERT_EQ(draw::executeDrawFreehand(document, &args), 1);
    EXPECT_EQ(pixel(15, 12), 0);
    // Columns 14 and 16 are inside the figure but not selected, so they keep the background.
    EXPECT_EQ(pixel(14, 12), 100);
    EXPECT_EQ(pixel(16, 12), 100);
}

TEST_F(FreehandCommand, PaletteDocumentsLayExactEntries)
{
    image::Palette* palette = image::newPalette();
    palette->count = 4;
    palette->entries[0] = {0, 0, 0};
    palette->entries[1] = {255, 255, 255};
    palette->entries[2] = {255, 0, 0};
    palette->entries[3] = {0, 0, 255};
    // The background is index 3, blue, which neither of the drawing colours is near.
    make(40, 30, image::PixelType::Palette, 3, palette);
    image::releasePalette(palette);
    auto points = square(8, 8, 30, 22);
    image::DrawArgs args = drawArgs(2, 7, 100, points);
    // Neither colour is in the palette exactly: the fill has to settle on entry 2, red, and the
    // outline on entry 1, white.
    args.fillColor = drawtest::rgb(250, 10, 10);
    args.outlineColor = drawtest::rgb(250, 250, 250);
    ASSERT_EQ(draw::executeDrawFreehand(document, &args), 1);
    std::set<int> seen;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            seen.insert(pixel(x, y));
    // With a feather of 100 a blended edge would bring in other indices. Black, entry 0, must not
    // turn up, and the blue background must still be there.
    EXPECT_EQ(seen, (std::set<int>{1, 2, 3}));
}

TEST_F(FreehandCommand, UnknownStylesAndGiantTipsAreRefused)
{
    auto points = square(10, 10, 20, 20);
    image::DrawArgs args = drawArgs(2, 5, 0, points);
    // The name matches no style, so the command must stop before it paints and leave the update
    // flags at 0.
    std::strcpy(args.styleName, "Nothing");
    EXPECT_EQ(draw::executeDrawFreehand(document, &args), 0);
    EXPECT_EQ(args.updateFlags, 0);
    // A size word of 65535 would make a tip of four gigabytes; 4095 is still laid.
    args = drawArgs(2, 65535, 0, points);
    EXPECT_EQ(draw::executeDrawFreehand(document, &args), 0);
    EXPECT_EQ(draw::executeDrawPencil(document, &args), 0);
    // The picture was made at resolution 75, so a record at 150 is halved: size 8190 becomes 4095,
    // and the square from 10 to 20 becomes 5 to 10, as the loop below expects.
    args = drawArgs(1, 8190, 0, points);
    args.resolution = 150;
    EXPECT_EQ(draw::executeDrawFreehand(document, &args), 1);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(pixel(x, y), x >= 5 && x < 10 && y >= 5 && y < 10 ? 0 : 100) << x << "," << y;
}

TEST_F(FreehandCommand, PointsFarOutsideThePictureAreHarmless)
{
    // The corners are the limits of a signed 16-bit coordinate. The outline therefore runs far
    // outside the picture, and its middle shows the black fill.
    std::vector<image::ArgPoint> points{{-32768, -32768}, {32767, -32768}, {32767, 32767}, {-32768, 32767}};
    image::DrawArgs args = drawArgs(2, 40, 0, points);
    ASSERT_EQ(draw::executeDrawFreehand(document, &args), 1);
    EXPECT_EQ(pixel(20, 15), 0) << "the whole picture lies inside the figure";
}

TEST(OutlineCoverage, NeverExceedsTheStyleOpacity)
{
    brush::BrushStylePtr style = brush::loadBrushStyle("Solid", brush::kDrawFreeStyleList);
    ASSERT_NE(style, nullptr);
    // A tip of 9 reaches 4 pixels past the path, which is why the plane below is the rectangle
    // from (10, 10) to (30, 20) grown by 4 on each side.
    brush::setSize(style.get(), 9);
    brush::setFeather(style.get(), 100);
    brush::setOpacity(style.get(), 128);
    draw::Path path;
    ASSERT_TRUE(draw::rectanglePath(&path, {10, 10, 30, 20}, false));
    draw::OutlinePlane plane;
    ASSERT_TRUE(draw::strokePathCoverage(path, style.get(), {0, 0, 99, 99}, &plane));
    EXPECT_EQ(plane.rect, (image::Rect{6, 6, 34, 24}));
    int highest = 0;
    for (std::uint8_t v : plane.values)
        highest = std::max<int>(highest, v);
    // Neighbouring tips overlap along the path. Their coverage must not add up past 128, yet must
    // reach it somewhere.
    EXPECT_EQ(highest, 128);
    // row takes a picture row, but the index into it counts from the plane's left edge, hence 20 -
    // 6.
    EXPECT_EQ(plane.row(15)[20 - 6], 0) << "the middle of the rectangle is no outline";
    EXPECT_EQ(plane.row(10)[20 - 6], 128);
    // Row 5 is above the plane, which starts at 6, so callers get null there and must check for
    // it.
    EXPECT_EQ(plane.row(5), nullptr);

    // Clipped to the allowed area; nothing allowed gives an empty plane.
    ASSERT_TRUE(draw::strokePathCoverage(path, style.get(), {0, 0, 15, 15}, &plane));
    EXPECT_EQ(plane.rect, (image::Rect{6, 6, 15, 15}));
    // The area lies beyond the outline altogether. That is still a success, and the plane reused
    // from the call before must come back empty.
    ASSERT_TRUE(draw::strokePathCoverage(path, style.get(), {50, 50, 60, 60}, &plane));
    EXPECT_TRUE(image::isEmpty(plane.rect));
}

} // namespace
