// ShapeMask and FreehandMask on a document.

#include <gtest/gtest.h>

#include <vector>

#include "mask/commands.h"
#include "mask_fixture.h"

namespace {

using masktest::MaskDocument;

// Both corners belong to the figure, so {10, 10, 19, 19} is 100 pixels. As used below, figure 0 is
// a rectangle and 1 an ellipse; mode 1 toggles, 2 adds and 3 removes.
image::ShapeMaskArgs shapeArgs(int figure, int mode, image::Rect r, int resolution = 0)
{
    image::ShapeMaskArgs args;
    args.id = 30400;
    args.figure = figure;
    args.maskMode = mode;
    args.resolution = resolution;
    args.x0 = r.left;
    args.y0 = r.top;
    args.x1 = r.right;
    args.y1 = r.bottom;
    return args;
}

using ShapeMaskCommand = MaskDocument;

TEST_F(ShapeMaskCommand, RectangleOnAnEmptyDocumentSelectsExactlyIt)
{
    image::ShapeMaskArgs args = shapeArgs(0, 2, {10, 10, 19, 19});
    ASSERT_EQ(mask::executeShapeMask(document, &args), 1);
    ASSERT_NE(selection(), nullptr);
    EXPECT_EQ(countSelected(), 100);
    for (int y = 10; y <= 19; ++y)
        for (int x = 10; x <= 19; ++x)
            EXPECT_EQ(at(x, y), 255);
    EXPECT_EQ(selection()->bounds, (image::Rect{10, 10, 19, 19}));
    EXPECT_TRUE(args.updateFlags & image::kUpdateMaskRectFlag);
    EXPECT_EQ(args.updateRect, (image::Rect{10, 10, 19, 19}));
}

TEST_F(ShapeMaskCommand, ToggleTwiceRestoresTheValues)
{
    // The + pixels matter: toggling twice has to bring partial values back exactly, not only 0 and
    // 255. The two empty rows put the first marked row at y = 10, inside the toggled rectangle.
    select({"", "", "  ###+", "  #++#", "  #..#"}, 8, 8);
    std::vector<std::string> before = picture({0, 0, 29, 19});
    for (int figure : {0, 1}) {
        SCOPED_TRACE(figure);
        image::ShapeMaskArgs args = shapeArgs(figure, 1, {5, 3, 14, 16});
        ASSERT_EQ(mask::executeShapeMask(document, &args), 1);
        EXPECT_NE(picture({0, 0, 29, 19}), before);
        // The arguments are built anew because the first run wrote its update into them.
        args = shapeArgs(figure, 1, {5, 3, 14, 16});
        ASSERT_EQ(mask::executeShapeMask(document, &args), 1);
        EXPECT_EQ(picture({0, 0, 29, 19}), before);
    }
}

TEST_F(ShapeMaskCommand, RemoveWithoutAMaskKeepsEverythingButTheFigure)
{
    image::ShapeMaskArgs args = shapeArgs(0, 3, {2, 3, 5, 6});
    ASSERT_EQ(mask::executeShapeMask(document, &args), 1);
    // With no mask, removing starts from a fully selected picture: 600 pixels less the 4 x 4
    // figure.
    EXPECT_EQ(countSelected(), 30 * 20 - 16);
    EXPECT_EQ(at(2, 3), 0);
    EXPECT_EQ(at(5, 6), 0);
    EXPECT_EQ(at(6, 6), 255);
    EXPECT_EQ(args.updateRect, image::documentRect(document));
    EXPECT_EQ(selection()->bounds, image::documentRect(document));

    // The ellipse the same way, also reporting the whole picture.
    make(30, 20);
    args = shapeArgs(1, 3, {0, 0, 8, 4});
    ASSERT_EQ(mask::executeShapeMask(document, &args), 1);
    EXPECT_EQ(at(4, 2), 0);
    EXPECT_EQ(at(0, 0), 255);
    EXPECT_EQ(args.updateRect, image::documentRect(document));
}

TEST_F(ShapeMaskCommand, EllipseReportsItsRectangleOnlyOnAnExistingMask)
{
    image::ShapeMaskArgs args = shapeArgs(1, 2, {1, 1, 9, 5});
    ASSERT_EQ(mask::executeShapeMask(document, &args), 1);
    EXPECT_EQ(picture({0, 0, 10, 6}), (std::vector<std::string>{"...........", "..#######..", ".#########.",
                                                                ".#########.", ".#########.", "..#######..",
                                                                "..........."}));
    EXPECT_EQ(args.updateFlags, 0) << "a new mask reports nothing";
    EXPECT_EQ(selection()->bounds, (image::Rect{1, 1, 9, 5}));

    // The first ellipse left a mask, so this one reports its own rectangle, while the bounds grow
    // to take in both.
    args = shapeArgs(1, 2, {20, 10, 24, 14});
    ASSERT_EQ(mask::executeShapeMask(document, &args), 1);
    EXPECT_EQ(args.updateRect, (image::Rect{20, 10, 24, 14}));
    EXPECT_EQ(selection()->bounds, (image::Rect{1, 1, 24, 14}));
}

TEST_F(ShapeMaskCommand, RectanglesAreScaledFromTheirResolution)
{
    struct Case { image::Rect recorded; int resolution; image::Rect selected; };
    // Start edges trunc(D v / R + 0.4999999), end edges trunc(D (v + 1) / R - 0.5000001).
    const Case kCases[] = {{{20, 20, 39, 39}, 150, {10, 10, 19, 19}},
                           {{5, 5, 9, 9}, 75, {5, 5, 9, 9}},
                           {{5, 5, 9, 9}, 0, {5, 5, 9, 9}},
                           {{3, 4, 5, 8}, 150, {1, 2, 2, 3}},
                           {{2, 2, 4, 3}, 50, {3, 3, 6, 5}}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.resolution);
        // A fresh document for each row, because mode 2 adds to what is already selected.
        make(30, 20);
        image::ShapeMaskArgs args = shapeArgs(0, 2, c.recorded, c.resolution);
        ASSERT_EQ(mask::executeShapeMask(document, &args), 1);
        image::Rect bounds;
        ASSERT_TRUE(image::recomputeMaskBounds(selection(), &bounds));
        EXPECT_EQ(bounds, c.selected);
        // Bounds and count are both needed: together they show a filled rectangle without gaps.
        EXPECT_EQ(countSelected(), image::rectWidth(c.selected) * image::rectHeight(c.selected));
    }
}

TEST_F(ShapeMaskCommand, FiguresFarOutsideThePictureAreClipped)
{
    // Only columns 25 to 29 and rows 15 to 19 of this rectangle lie in the 30 x 20 picture.
    image::ShapeMaskArgs args = shapeArgs(0, 2, {25, 15, 65535, 65535});
    ASSERT_EQ(mask::executeShapeMask(document, &args), 1);
    EXPECT_EQ(countSelected(), 5 * 5);
    // Scaled from 1 pixel per inch the rectangle spans millions of pixels.
    args = shapeArgs(0, 2, {0, 0, 65535, 65535}, 1);
    ASSERT_EQ(mask::executeShapeMask(document, &args), 1);
    EXPECT_EQ(countSelected(), 30 * 20);
    // The picture is fully selected by now. The ellipse is centred by its last pixel, (29,19),
    // which is toggled from 255 to 0, while the corner (0,0) lies outside the curve and keeps 255.
    args = shapeArgs(1, 1, {0, 0, 59, 39});
    ASSERT_EQ(mask::executeShapeMask(document, &args), 1);
    EXPECT_EQ(at(29, 19), 0) << "the centre of an ellipse reaching outside the picture";
    EXPECT_EQ(at(0, 0), 255);
}

// args keeps a pointer into the caller's vector, so points has to outlive args and must not be
// resized while args is in use.
image::FreehandMaskArgs freehandArgs(int mode, int option, std::vector<image::ArgPoint>& points)
{
    image::FreehandMaskArgs args;
    args.id = 30402;
    args.maskMode = mode;
    args.option = option;
    args.pointCount = static_cast<int>(points.size());
    args.points = points.data();
    return args;
}

using FreehandMaskCommand = MaskDocument;

TEST_F(FreehandMaskCommand, SelfIntersectingPathFillsByTheEvenOddRule)
{
    // The path crosses itself and goes round columns 2 to 5 of rows 2 and 3 twice, so that block
    // stays empty. Coordinates mark pixel edges: a right side at 8 ends with column 7, as the
    // update rectangle shows.
    std::vector<image::ArgPoint> points{{0, 0}, {6, 0}, {6, 4}, {2, 4}, {2, 2}, {8, 2}, {8, 6}, {0, 6}};
    image::FreehandMaskArgs args = freehandArgs(2, 0, points);
    ASSERT_EQ(mask::executeFreehandMask(document, &args), 1);
    EXPECT_EQ(picture({0, 0, 9, 6}), (std::vector<std::string>{"######....", "######....", "##....##..",
                                                              "##....##..", "########..", "########..",
                                                              ".........."}));
    EXPECT_EQ(args.updateRect, (image::Rect{0, 0, 7, 5}));
}

TEST_F(FreehandMaskCommand, AntiAliasedEdgesOrIntoTheMask)
{
    // The mask starts at 128 in these rows. Inside the triangle 255 | 128 is 255, and outside 0 |
    // 128 stays 128. On the diagonal x = y the coverage is partial, so only the bit that must
    // survive is checked.
    select({"++++++++++", "++++++++++", "++++++++++", "++++++++++", "++++++++++", "++++++++++"});
    std::vector<image::ArgPoint> points{{0, 0}, {6, 6}, {0, 6}};
    image::FreehandMaskArgs args = freehandArgs(2, 1, points);
    ASSERT_EQ(mask::executeFreehandMask(document, &args), 1);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 10; ++x) {
            SCOPED_TRACE(testing::Message() << x << "," << y);
            int v = at(x, y);
            if (x < y)
                EXPECT_EQ(v, 255);
            else if (x > y)
                EXPECT_EQ(v, 128);
            else
                EXPECT_EQ(v & 128, 128) << "a partial edge value combines by OR";
        }
}

TEST_F(FreehandMaskCommand, ShapesThatCannotBeBuiltFailAndChangeNothing)
{
    std::vector<image::ArgPoint> points{{0, 0}};
    image::FreehandMaskArgs args = freehandArgs(2, 0, points);
    // With a count of 0 the command still returns 1, but it selects nothing and sets no update
    // flag.
    args.pointCount = 0;
    ASSERT_EQ(mask::executeFreehandMask(document, &args), 1);
    EXPECT_EQ(countSelected(), 0);
    EXPECT_EQ(args.updateFlags, 0);
}

} // namespace
