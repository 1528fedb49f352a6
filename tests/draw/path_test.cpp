// Paths: curve flattening, the closing point, bounds, transforms and the recorded
// point arrays with their markers and resolution scaling.

#include <gtest/gtest.h>

#include <vector>

#include "draw/path.h"

namespace {

using draw::Point;

struct CurveCase {
    const char* name;
    Point p0, p1, p2, p3;
    int segments;
};

// n = clamp((width + height of the box) / 4, 5, 25); a curve of n segments whose
// points never repeat gives n + 1 points.
constexpr CurveCase kCurves[] = {
    {"8 by 8", {0, 0}, {8, 0}, {8, 8}, {0, 8}, 5},
    {"tiny", {0, 0}, {1, 0}, {1, 1}, {0, 1}, 5},
    {"60 by 40", {0, 0}, {60, 0}, {60, 40}, {0, 40}, 25},
    {"40 by 40", {0, 0}, {0, 40}, {40, 40}, {40, 0}, 20},
    {"400 by 400", {0, 0}, {400, 0}, {400, 400}, {0, 400}, 25},
};

TEST(CurveFlattening, SegmentCountFollowsTheBox)
{
    for (const CurveCase& c : kCurves) {
        SCOPED_TRACE(c.name);
        std::vector<Point> points = draw::flattenCurve(c.p0, c.p1, c.p2, c.p3);
        ASSERT_LE(points.size(), static_cast<std::size_t>(c.segments + 1));
        EXPECT_EQ(points.front(), c.p0);
        EXPECT_EQ(points.back(), c.p3);
        if (c.segments >= 20) {
            EXPECT_EQ(points.size(), static_cast<std::size_t>(c.segments + 1));
        }
    }
}

TEST(CurveFlattening, InnerPointsRoundDownAndRepeatsAreDropped)
{
    // 8 + 8 = 16, 16 / 4 = 4, raised to 5 segments at t = 0.2, 0.4, 0.6, 0.8.
    EXPECT_EQ(draw::flattenCurve({0, 0}, {8, 0}, {8, 8}, {0, 8}),
              (std::vector<Point>{{0, 0}, {3, 0}, {5, 2}, {5, 5}, {3, 7}, {0, 8}}));

    // t = 0.2 on the straight curve from (0, 0) to (10, 0) with controls on it.
    std::vector<Point> points = draw::flattenCurve({0, 0}, {0, 0}, {10, 0}, {10, 0});
    // x(t) = 30 t^2 - 20 t^3 for these controls: 1.04, 3.52, 6.48, 8.96.
    std::vector<Point> expected{{0, 0}, {1, 0}, {3, 0}, {6, 0}, {8, 0}, {10, 0}};
    EXPECT_EQ(points, expected);

    // A negative coordinate v becomes trunc(v - 1): the end (-4, -4) becomes (-5, -5).
    std::vector<Point> negative = draw::flattenCurve({0, 0}, {0, 0}, {-4, -4}, {-4, -4});
    EXPECT_EQ(negative.back(), (Point{-5, -5}));

    // A degenerate curve gives its start and its end once each.
    std::vector<Point> still = draw::flattenCurve({3, 3}, {3, 3}, {3, 3}, {3, 3});
    EXPECT_EQ(still, (std::vector<Point>{{3, 3}}));
}

TEST(PathPoints, ClosedPathsReturnToTheirFirstPoint)
{
    draw::Path path;
    ASSERT_TRUE(draw::rectanglePath(&path, {10, 10, 19, 19}, true));
    std::vector<Point> expected{{10, 10}, {20, 10}, {20, 20}, {10, 20}, {10, 10}};
    EXPECT_EQ(draw::pathPoints(path), expected);
    EXPECT_EQ(draw::pathBounds(path), (image::Rect{10, 10, 20, 20}));

    draw::Path open;
    ASSERT_TRUE(draw::rectanglePath(&open, {1, 2, 3, 4}, false));
    open.closed = false;
    EXPECT_EQ(draw::pathPoints(open), (std::vector<Point>{{1, 2}, {3, 2}, {3, 4}, {1, 4}}));
}

TEST(PathPoints, CurvesContinueFromTheVertexBefore)
{
    draw::Path path;
    ASSERT_TRUE(draw::addPoint(&path, {0, 0}));
    ASSERT_TRUE(draw::addCurve(&path, {0, 0}, {10, 0}, {10, 0}));
    ASSERT_TRUE(draw::addPoint(&path, {10, 5}));
    std::vector<Point> expected{{0, 0}, {1, 0}, {3, 0}, {6, 0}, {8, 0}, {10, 0}, {10, 5}};
    EXPECT_EQ(draw::pathPoints(path), expected);
    // Control points count for the bounds, markers do not.
    draw::Path wide;
    ASSERT_TRUE(draw::addPoint(&wide, {0, 0}));
    ASSERT_TRUE(draw::addCurve(&wide, {-7, 30}, {12, -3}, {5, 5}));
    EXPECT_EQ(draw::pathBounds(wide), (image::Rect{-7, -3, 12, 30}));

    // A closed path that starts with a curve closes on that curve's end point.
    draw::Path startsWithCurve;
    startsWithCurve.closed = true;
    ASSERT_TRUE(draw::addCurve(&startsWithCurve, {1, 1}, {2, 2}, {4, 4}));
    ASSERT_TRUE(draw::addPoint(&startsWithCurve, {9, 4}));
    EXPECT_EQ(draw::pathPoints(startsWithCurve), (std::vector<Point>{{4, 4}, {9, 4}, {4, 4}}));
}

TEST(PathBounds, EmptyPathsAndShapes)
{
    EXPECT_EQ(draw::pathBounds(draw::Path{}), image::kEmptyRect);
    EXPECT_EQ(draw::shapeBounds(draw::Shape{}), image::kEmptyRect);
    EXPECT_TRUE(draw::pathPoints(draw::Path{.closed = true}).empty());
}

TEST(TransformPath, RoundsHalvesAwayFromZeroAndSkipsMarkers)
{
    draw::Path path;
    ASSERT_TRUE(draw::addPoint(&path, {1, 1}));
    ASSERT_TRUE(draw::addCurve(&path, {2, 2}, {3, 3}, {-3, -3}));
    draw::transformPath(&path, {.m00 = 0.5, .m11 = 0.5, .tx = 0, .ty = 0});
    std::vector<Point> expected{{1, 1}, {draw::kCurveMarker, 0}, {1, 1}, {2, 2}, {-2, -2}};
    EXPECT_EQ(path.entries, expected);
    draw::transformPath(&path, {.tx = 10, .ty = -1});
    EXPECT_EQ(path.entries[0], (Point{11, 0}));
}

TEST(ShapeFromPoints, MarkersMakeSubPathsAndCurves)
{
    const int pairs[] = {0, 0, 10, 0, draw::kSubPathMarker, 0, 5, 5, draw::kCurveMarker, 0, 6, 6, 7, 7, 8, 8, 9, 9};
    draw::Shape shape;
    ASSERT_TRUE(draw::shapeFromPoints(&shape, pairs, 9, 0, 75));
    ASSERT_EQ(shape.paths.size(), 2u);
    EXPECT_EQ(shape.paths[0].entries, (std::vector<Point>{{0, 0}, {10, 0}}));
    std::vector<Point> second{{5, 5}, {draw::kCurveMarker, 0}, {6, 6}, {7, 7}, {8, 8}, {9, 9}};
    EXPECT_EQ(shape.paths[1].entries, second);

    // A curve marker without its three pairs fails and leaves no paths.
    const int cut[] = {0, 0, draw::kCurveMarker, 0, 1, 1};
    EXPECT_FALSE(draw::shapeFromPoints(&shape, cut, 3, 0, 75));
    EXPECT_TRUE(shape.paths.empty());
}

TEST(ShapeFromPoints, ScalesWithTheStartRounding)
{
    struct Case { int v, r, R, expected; };
    // trunc(R v / r + 0.4999999): halves round down, anything above rounds up.
    constexpr Case kCases[] = {{3, 150, 75, 1}, {1, 150, 75, 0}, {5, 150, 75, 2}, {10, 75, 150, 20},
                               {-3, 150, 75, -1}, {7, 0, 75, 7}, {7, 75, 75, 7}};
    for (auto [v, r, R, expected] : kCases) {
        SCOPED_TRACE(testing::Message() << v << " at " << r << " to " << R);
        const int pairs[] = {v, v};
        draw::Shape shape;
        ASSERT_TRUE(draw::shapeFromPoints(&shape, pairs, 1, r, R));
        EXPECT_EQ(shape.paths[0].entries[0], (Point{expected, expected}));
    }
}

} // namespace
