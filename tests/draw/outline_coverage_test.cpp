// The outline plane's walk far outside the plane: exact while a path comes back
// within reach, bounded when a file makes it jump across the coordinate range.

#include <gtest/gtest.h>

#include <vector>

#include "brush/style.h"
#include "draw/outline.h"
#include "draw/path.h"

namespace {

brush::BrushStylePtr hardStyle(int size)
{
    brush::BrushStylePtr style = brush::loadBrushStyle("Solid", brush::kDrawFreeStyleList);
    if (style) {
        brush::setSize(style.get(), size);
        brush::setFeather(style.get(), 0);
        brush::setOpacity(style.get(), 255);
    }
    return style;
}

draw::Path openPath(const std::vector<draw::Point>& points)
{
    draw::Path path;
    for (draw::Point p : points)
        EXPECT_TRUE(draw::addPoint(&path, p));
    return path;
}

constexpr image::Rect kPicture{0, 0, 39, 29};

TEST(OutlineCoverage, WalkFarOutsideAndBackLaysTheReturn)
{
    brush::BrushStylePtr style = hardStyle(3);
    ASSERT_NE(style, nullptr);
    // Out 65,000 pixels and back: the walk home still lays its dabs in the picture.
    draw::Path path = openPath({{5, 5}, {65005, 5}, {5, 25}});
    draw::OutlinePlane plane;
    ASSERT_TRUE(draw::strokePathCoverage(path, style.get(), kPicture, &plane));
    EXPECT_EQ(plane.row(5)[5], 255);
    EXPECT_EQ(plane.row(25)[5], 255) << "the last point is reached";
    EXPECT_EQ(plane.row(15)[20], 0);
}

TEST(OutlineCoverage, EndlessJumpsAcrossTheCoordinateRangeStop)
{
    brush::BrushStylePtr style = hardStyle(3);
    ASSERT_NE(style, nullptr);
    // 65,535 points 65,535 pixels apart would walk four billion pixels; the walk
    // gives up long before and lays nothing more, not even the last point.
    std::vector<draw::Point> points{{5, 5}};
    for (int i = 0; i < 65533; ++i)
        points.push_back({i % 2 ? 32767 : -32768, 10});
    points.push_back({20, 25});
    draw::Path path = openPath(points);
    draw::OutlinePlane plane;
    ASSERT_TRUE(draw::strokePathCoverage(path, style.get(), kPicture, &plane));
    EXPECT_EQ(plane.row(5)[5], 255);
    EXPECT_EQ(plane.row(10)[20], 255) << "the first jumps cross the picture";
    EXPECT_EQ(plane.row(25)[20], 0);
}

} // namespace
