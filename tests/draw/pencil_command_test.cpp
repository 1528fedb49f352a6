// DrawPencil through the stroke engine.

#include <gtest/gtest.h>

#include <vector>

#include "brush/style.h"
#include "draw/commands.h"
#include "draw/outline.h"
#include "draw_fixture.h"

namespace {

using drawtest::DrawDocument;
using PencilCommand = DrawDocument;

TEST_F(PencilCommand, PaintsTheLineAndReportsItsGrownBounds)
{
    std::vector<image::ArgPoint> points{{5, 5}, {30, 5}};
    image::DrawArgs args = drawArgs(0, 3, 0, points);
    args.id = 30340;
    ASSERT_EQ(draw::executeDrawPencil(document, &args), 1);
    EXPECT_EQ(pixel(5, 5), 0);
    EXPECT_EQ(pixel(17, 5), 0);
    EXPECT_EQ(pixel(30, 5), 0);
    EXPECT_EQ(pixel(17, 9), 100);
    // Size 3 grows the point bounds 5, 5, 30, 5 by 3 / 2 = 1 on the left and top and by the
    // remaining 2 on the right and bottom.
    EXPECT_EQ(args.updateRect, (image::Rect{4, 4, 32, 7}));
}

TEST_F(PencilCommand, PaintsEveryObjectItsBoundsTouch)
{
    image::ImageObject* left = addObject(0, 0, 12, 12, 50);
    image::ImageObject* right = addObject(20, 0, 12, 12, 50);
    image::ImageObject* far = addObject(0, 20, 10, 10, 50);
    std::vector<image::ArgPoint> points{{2, 6}, {28, 6}};
    image::DrawArgs args = drawArgs(0, 3, 0, points);
    ASSERT_EQ(draw::executeDrawPencil(document, &args), 1);
    EXPECT_EQ(pixel(5, 6, 0, left), 0);
    // Reads use document coordinates: column 25 lies past the object's 12 columns but is its
    // column 5.
    EXPECT_EQ(pixel(25, 6, 0, right), 0);
    // The stroke around row 6 ends well above row 20, where this object starts, so it keeps its
    // fill.
    EXPECT_EQ(pixel(5, 25, 0, far), 50);
    EXPECT_EQ(pixel(15, 6), 100) << "the base object is not selected";
}

TEST_F(PencilCommand, RepeatedAndSinglePoints)
{
    std::vector<image::ArgPoint> points{{10, 10}};
    image::DrawArgs args = drawArgs(0, 5, 0, points);
    ASSERT_EQ(draw::executeDrawPencil(document, &args), 1);
    // One dab of the round size-5 tip over 8..12.
    EXPECT_EQ(pixel(10, 10), 0);
    EXPECT_EQ(pixel(12, 10), 0);
    EXPECT_EQ(pixel(11, 11), 0);
    // The round tip leaves out its corners: two steps right and two down from the centre stay
    // unpainted, while two steps right alone are painted.
    EXPECT_EQ(pixel(12, 12), 100);
    EXPECT_EQ(pixel(13, 10), 100);

    // An empty point list still counts as success.
    std::vector<image::ArgPoint> none;
    args = drawArgs(0, 5, 0, none);
    EXPECT_EQ(draw::executeDrawPencil(document, &args), 1);
}

TEST_F(PencilCommand, ClosedRectangleReturnsToItsFirstCorner)
{
    brush::BrushStylePtr style = brush::loadBrushStyle("Solid", brush::kPencilStyleList);
    ASSERT_NE(style, nullptr);
    brush::setSize(style.get(), 1);
    brush::setColor(style.get(), drawtest::gray(0));
    draw::Shape shape;
    shape.paths.emplace_back();
    // With false the far edges stay on 20 and 15; true would move them out by one.
    ASSERT_TRUE(draw::rectanglePath(&shape.paths[0], {5, 5, 20, 15}, false));
    image::Rect painted;
    ASSERT_TRUE(draw::strokePathOnImage(document, shape, style.get(), false, 30340, &painted));
    EXPECT_EQ(painted, (image::Rect{5, 5, 21, 16}));
    // The corners run from (5, 5) clockwise to (5, 15), so the left edge is drawn just by the
    // closing segment.
    for (int y = 5; y <= 15; ++y)
        EXPECT_EQ(pixel(5, y), 0) << "the closing edge, row " << y;
    EXPECT_EQ(pixel(12, 5), 0);
    EXPECT_EQ(pixel(20, 10), 0);
    EXPECT_EQ(pixel(12, 10), 100);
}

TEST(BrushGrownBounds, HalfOnTheTopLeftTheRestOnTheBottomRight)
{
    EXPECT_EQ(draw::brushGrownBounds({10, 10, 20, 20}, 5), (image::Rect{8, 8, 23, 23}));
    EXPECT_EQ(draw::brushGrownBounds({10, 10, 20, 20}, 0), (image::Rect{10, 10, 20, 20}));
    // An empty rectangle stays empty whatever the size, rather than growing into a small area.
    EXPECT_EQ(draw::brushGrownBounds(image::kEmptyRect, 9), image::kEmptyRect);
}

} // namespace
