// The outline plane against the stroke engine it reduces (also for paths that walk
// far outside the plane and come back), and the bound on walking out of reach.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "brush/stroke.h"
#include "brush/style.h"
#include "draw/outline.h"
#include "draw/path.h"
#include "image/pixel_buffer.h"
#include "image/pixel_store.h"
#include "image/undo.h"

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

struct EngineCase {
    const char* name;
    int size, feather, spacing, fade, opacity;
};

constexpr EngineCase kEngineCases[] = {
    {"soft", 9, 100, 15, 0, 255},     {"half opacity", 12, 50, 40, 0, 128}, {"wide spacing", 7, 0, 150, 0, 255},
    {"fading", 15, 0, 25, 60, 200},   {"growing fade", 20, 80, 10, -40, 255}, {"one pixel", 1, 0, 15, 0, 90},
};

// A coverage-mode stroke of black on white leaves 255 - coverage in every pixel, so
// the stroke engine itself gives the plane the outline must equal.
TEST(OutlineCoverage, EqualsTheStrokeEnginesCoverage)
{
    ASSERT_TRUE(brush::initStrokeEngine());
    std::vector<std::vector<draw::Point>> paths{
        {{5, 5}, {30, 8}, {31, 9}, {12, 40}, {50, 22}, {5, 5}},
        {{10, 10}, {70010, 12}, {15, 30}, {40, -65000}, {44, 20}},  // far out and back
    };
    // Many passes over a plane several chunks wide, so that parts of it fill up and
    // later dabs pass over them.
    std::vector<draw::Point> zigzag;
    for (int i = 0; i < 60; ++i)
        zigzag.push_back({(i * 37) % 190, (i * 23) % 140});
    paths.push_back(zigzag);
    for (const EngineCase& c : kEngineCases) {
        for (std::size_t p = 0; p < paths.size(); ++p) {
            SCOPED_TRACE(testing::Message() << c.name << ", path " << p);
            brush::BrushStylePtr style = brush::newBrushStyle();
            ASSERT_NE(style, nullptr);
            style->size = c.size;
            style->feather = c.feather;
            style->spacing = c.spacing;
            style->fade = c.fade;
            style->opacity = c.opacity;
            style->overlap = 0;
            draw::Path path = openPath(paths[p]);
            draw::OutlinePlane plane;
            ASSERT_TRUE(draw::strokePathCoverage(path, style.get(), {0, 0, 199, 149}, &plane));
            EXPECT_EQ(style->size, c.size);

            image::PixelStore canvas{};
            canvas.current = image::createPixelBuffer(image::PixelType::Gray, nullptr, plane.width, plane.height, 75);
            ASSERT_NE(canvas.current, nullptr);
            for (int y = 0; y < plane.height; ++y)
                std::memset(image::pixelPointer(canvas.current, 0, y), 255, static_cast<std::size_t>(plane.width));
            ASSERT_TRUE(brush::beginStroke(&canvas, plane.rect.left, plane.rect.top, style.get(), false, nullptr));
            for (draw::Point q : draw::pathPoints(path))
                brush::strokePoint(q.x, q.y, q.x, q.y);
            brush::endStroke();
            int differing = 0;
            for (int y = 0; y < plane.height; ++y)
                for (int x = 0; x < plane.width; ++x)
                    differing += 255 - image::pixelPointer(canvas.current, x, y)[0] != plane.row(plane.rect.top + y)[x];
            EXPECT_EQ(differing, 0);
            image::releaseStore(&canvas);
        }
    }
    brush::releaseStrokeEngine();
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
