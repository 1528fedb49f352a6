// The polygon and ellipse fills over a plain byte plane.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "draw/plane_fill.h"

namespace {

using draw::Point;

struct Plane {
    int width;
    int height;
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height, 0);

    std::uint8_t at(int x, int y) const { return bytes[static_cast<std::size_t>(y) * width + x]; }
    static std::uint8_t* row(void* context, int y)
    {
        Plane* p = static_cast<Plane*>(context);
        return p->bytes.data() + static_cast<std::size_t>(y) * p->width;
    }
    draw::FillPlane view(int left = 0, int top = 0) { return {row, this, left, top, width, height}; }
    // One character a pixel: '#' 255, '.' 0, '+' anything between.
    std::string picture() const
    {
        std::string s;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x)
                s += at(x, y) == 255 ? '#' : at(x, y) == 0 ? '.' : '+';
            s += '\n';
        }
        return s;
    }
};

image::Rect boundsOf(const std::vector<Point>& points)
{
    image::Rect r = image::kEmptyRect;
    for (Point p : points)
        r = image::unite(r, {p.x, p.y, p.x, p.y});
    return r;
}

void fill(Plane& plane, const std::vector<Point>& points, draw::FigureMode mode, bool antiAlias = false,
          image::Rect* bounds = nullptr)
{
    draw::fillPolygon(plane.view(), points, boundsOf(points), mode, antiAlias, bounds);
}

TEST(PolygonFill, InclusiveRectangleCoversExactlyItsPixels)
{
    Plane plane{30, 30};
    draw::Path path;
    ASSERT_TRUE(draw::rectanglePath(&path, {10, 10, 19, 19}, true));
    image::Rect bounds = image::kEmptyRect;
    fill(plane, draw::pathPoints(path), draw::FigureMode::Add, false, &bounds);
    EXPECT_EQ(bounds, (image::Rect{10, 10, 19, 19}));
    int selected = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x) {
            bool inside = x >= 10 && x <= 19 && y >= 10 && y <= 19;
            EXPECT_EQ(plane.at(x, y), inside ? 255 : 0) << x << "," << y;
            selected += plane.at(x, y) != 0;
        }
    EXPECT_EQ(selected, 100);
}

TEST(PolygonFill, ModesAddRemoveAndToggle)
{
    const std::vector<Point> square{{1, 0}, {3, 0}, {3, 1}, {1, 1}};
    struct Case { draw::FigureMode mode; std::uint8_t before, after; };
    constexpr Case kCases[] = {{draw::FigureMode::Add, 7, 255},
                               {draw::FigureMode::Remove, 200, 0},
                               {draw::FigureMode::Toggle, 55, 200}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        Plane plane{5, 1};
        std::fill(plane.bytes.begin(), plane.bytes.end(), c.before);
        fill(plane, square, c.mode);
        EXPECT_EQ(plane.bytes, (std::vector<std::uint8_t>{c.before, c.after, c.after, c.before, c.before}));
    }
    // On an inverted mask add and remove swap; toggle stays.
    EXPECT_EQ(draw::figureModeFromInt(2, true), draw::FigureMode::Remove);
    EXPECT_EQ(draw::figureModeFromInt(3, true), draw::FigureMode::Add);
    EXPECT_EQ(draw::figureModeFromInt(1, true), draw::FigureMode::Toggle);
    EXPECT_EQ(draw::figureModeFromInt(0, false), draw::FigureMode::Toggle);
}

TEST(PolygonFill, ToggleTwiceRestores)
{
    Plane plane{12, 12};
    for (std::size_t i = 0; i < plane.bytes.size(); ++i)
        plane.bytes[i] = static_cast<std::uint8_t>(i * 37);
    const std::vector<std::uint8_t> before = plane.bytes;
    const std::vector<Point> star{{1, 1}, {10, 3}, {2, 10}, {6, 0}, {9, 11}};
    fill(plane, star, draw::FigureMode::Toggle);
    EXPECT_NE(plane.bytes, before);
    fill(plane, star, draw::FigureMode::Toggle);
    EXPECT_EQ(plane.bytes, before);
}

TEST(PolygonFill, EvenOddLeavesTheTwiceEnclosedPartEmpty)
{
    // Two overlapping squares traced as one self-intersecting path: the overlap,
    // enclosed twice, stays empty.
    Plane plane{10, 6};
    const std::vector<Point> twoSquares{{0, 0}, {6, 0}, {6, 4}, {2, 4}, {2, 2}, {8, 2}, {8, 6}, {0, 6}, {0, 0}};
    fill(plane, twoSquares, draw::FigureMode::Add);
    EXPECT_EQ(plane.picture(), "######....\n"
                               "######....\n"
                               "##....##..\n"
                               "##....##..\n"
                               "########..\n"
                               "########..\n");
}

TEST(PolygonFill, SlantedEdgesAndFiguresOutsideThePlane)
{
    // A triangle; its crossings are rounded at the middle of each row.
    Plane plane{8, 4};
    fill(plane, {{0, 0}, {8, 4}, {0, 4}}, draw::FigureMode::Add);
    EXPECT_EQ(plane.picture(), "#.......\n"
                               "###.....\n"
                               "#####...\n"
                               "#######.\n");

    // A polygon reaching far left and right: crossings left of the plane flip the
    // starting parity, those right of it are ignored.
    Plane wide{6, 2};
    fill(wide, {{-100, 0}, {100, 0}, {100, 1}, {-100, 1}}, draw::FigureMode::Add);
    EXPECT_EQ(wide.picture(), "######\n"
                              "......\n");

    // The plane may be a window onto the figure's space.
    Plane window{4, 2};
    draw::fillPolygon(window.view(10, 5), std::vector<Point>{{11, 5}, {20, 5}, {20, 6}, {11, 6}},
                      image::Rect{11, 5, 20, 6}, draw::FigureMode::Add, false, nullptr);
    EXPECT_EQ(window.picture(), ".###\n"
                                "....\n");
}

TEST(PolygonFill, AntiAliasedEdgesAreGradedAndCombineByOr)
{
    // A half-pixel-wide sliver of a square: edges at x = 2 and the diagonal.
    Plane plane{6, 6};
    fill(plane, {{0, 0}, {6, 6}, {0, 6}}, draw::FigureMode::Add, true);
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 6; ++x) {
            SCOPED_TRACE(testing::Message() << x << "," << y);
            if (x < y)
                EXPECT_EQ(plane.at(x, y), 255);
            else if (x > y)
                EXPECT_EQ(plane.at(x, y), 0);
            else
                EXPECT_GT(plane.at(x, y), 100) << "the diagonal pixel is about half covered";
        }
    }
    EXPECT_LT(plane.at(0, 0), 255);

    // With add, a partial coverage k combines with what is there by OR.
    Plane ored{6, 6};
    std::fill(ored.bytes.begin(), ored.bytes.end(), 0x0f);
    fill(ored, {{0, 0}, {6, 6}, {0, 6}}, draw::FigureMode::Add, true);
    EXPECT_EQ(ored.at(2, 2), plane.at(2, 2) | 0x0f);
    EXPECT_EQ(ored.at(5, 1), 0x0f);
    EXPECT_EQ(ored.at(1, 5), 255);

    // Vertical edges on whole columns give no partial values at all.
    Plane square{5, 3};
    fill(square, {{1, 0}, {4, 0}, {4, 3}, {1, 3}}, draw::FigureMode::Add, true);
    EXPECT_EQ(square.picture(), ".###.\n.###.\n.###.\n");
}

TEST(EllipseFill, NineByFive)
{
    Plane plane{11, 7};
    image::Rect bounds = image::kEmptyRect;
    draw::fillEllipseIntoPlane(plane.view(), {1, 1, 9, 5}, draw::FigureMode::Add, &bounds);
    EXPECT_EQ(bounds, (image::Rect{1, 1, 9, 5}));
    EXPECT_EQ(plane.picture(), "...........\n"
                               "..#######..\n"
                               ".#########.\n"
                               ".#########.\n"
                               ".#########.\n"
                               "..#######..\n"
                               "...........\n");
}

TEST(EllipseFill, EvenSizesAndEmptyRectangles)
{
    // Rows are placed symmetrically; a span runs over the 2h + 1 columns from
    // floor(W / 2 - h), so with an even width it leans one column to the right.
    Plane plane{6, 4};
    draw::fillEllipseIntoPlane(plane.view(), {0, 0, 5, 3}, draw::FigureMode::Add, nullptr);
    EXPECT_EQ(plane.picture(), ".#####\n"
                               "######\n"
                               "######\n"
                               ".#####\n");
    Plane untouched{4, 4};
    image::Rect bounds = image::kEmptyRect;
    draw::fillEllipseIntoPlane(untouched.view(), {2, 2, 1, 3}, draw::FigureMode::Add, &bounds);
    EXPECT_EQ(bounds, image::kEmptyRect);
    EXPECT_EQ(untouched.picture(), "....\n....\n....\n....\n");

    // A rectangle reaching outside the plane fills its part of the same ellipse.
    Plane clipped{6, 2};
    draw::fillEllipseIntoPlane(clipped.view(), {0, -2, 5, 1}, draw::FigureMode::Add, nullptr);
    EXPECT_EQ(clipped.picture(), "######\n"
                                 ".#####\n");
}

} // namespace
