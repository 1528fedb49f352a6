/*
 * Checks the conversions between document pixels and window pixels, at 1:1, enlarged, reduced and
 * at the integer limits. Rectangles include their last pixel, and documentRectToWindow widens its
 * result by one pixel on each side.
 */
#include <gtest/gtest.h>

#include "display/view.h"

namespace display {
namespace {

TEST(Coordinates, OneToOneAtThePicture)
{
    ViewMapping m = oneToOneMapping(403, 302, 200, 150);
    EXPECT_EQ(m.windowRect, (image::Rect{200, 150, 602, 451}));
    EXPECT_EQ(documentRectToWindow(m, {10, 10, 19, 19}), (image::Rect{209, 159, 220, 170}));
    EXPECT_EQ(windowToDocument(m, 250, 200), (Point{50, 50}));
    // Points outside the picture are not clamped, so callers can get negative coordinates.
    EXPECT_EQ(windowToDocument(m, 199, 149), (Point{-1, -1}));
    EXPECT_EQ(documentToWindow(m, 50, 50, false), (Point{250, 200}));
    EXPECT_EQ(documentToWindow(m, 50, 50, true), (Point{251, 201})); // 50.5 rounds away from zero
}

TEST(Coordinates, ScaledMapping)
{
    ViewMapping m;
    m.documentRect = {0, 0, 99, 49};
    m.windowRect = {10, 20, 209, 119}; // twice as large
    // 3 window pixels in at scale 2 is 1.5, cut to 1.
    EXPECT_EQ(windowToDocument(m, 13, 20), (Point{1, 0}));
    EXPECT_EQ(windowToDocument(m, 209, 119), (Point{99, 49}));
    EXPECT_EQ(documentToWindow(m, 3, 4, false), (Point{16, 28}));
    EXPECT_EQ(documentToWindow(m, 3, 4, true), (Point{17, 29}));
    // Columns 1 to 2 cover 12 to 15, widened to 11 and 16.
    EXPECT_EQ(documentRectToWindow(m, {1, 1, 2, 2}), (image::Rect{11, 21, 16, 26}));
    m.windowRect = {0, 0, 49, 24}; // half as large
    EXPECT_EQ(windowToDocument(m, 3, 3), (Point{6, 6}));
    EXPECT_EQ(documentToWindow(m, 3, 3, false), (Point{2, 2})); // 1.5 rounds up
}

TEST(Coordinates, ExtremeRectanglesStayInRange)
{
    ViewMapping m = oneToOneMapping(800, 600, 0, 0);
    // Widening has to stop at the integer limits; wrapping round would turn the empty rectangle
    // into a huge one.
    image::Rect r = documentRectToWindow(m, image::kEmptyRect);
    EXPECT_GE(r.left, INT_MAX - 1);
    EXPECT_LE(r.right, INT_MIN + 1);
    EXPECT_TRUE(image::isEmpty(r));
    ViewMapping none; // no area: treated as scale 1 rather than dividing by zero
    EXPECT_EQ(windowToDocument(none, 5, 6), (Point{5, 6}));
}

} // namespace
} // namespace display
