/*
 * Calls mirrorPlane directly on small planes, without a document or command, and compares each
 * pixel with the one that should have moved there.
 */
#include <gtest/gtest.h>

#include "tests/transform/fixture.h"
#include "transform/planes.h"

namespace transform {
namespace {

using image::PixelType;
using image::Rect;
using namespace transform::testing;

TEST(MirrorPlane, OneBitRowsPairFromTheOutsideIn)
{
    image::PixelBufferPtr plane(patternBuffer(PixelType::Bilevel, 11, 5));
    image::PixelBufferPtr original(patternBuffer(PixelType::Bilevel, 11, 5));
    // Edges are inclusive: columns 1 to 9 swap as 10 - x, across a byte boundary, while columns 0
    // and 10 stay. Row 2 pairs with itself and still has to be reversed.
    const Rect area{1, 0, 9, 4};
    ASSERT_EQ(mirrorPlane(plane.get(), area, nullptr, 0, 0, true, true), 1);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 11; ++x) {
            const bool inside = x >= 1 && x <= 9;
            ASSERT_EQ(pixelAt(plane.get(), x, y), pixelAt(original.get(), inside ? 10 - x : x, inside ? 4 - y : y))
                << x << "," << y;
        }
}

TEST(MirrorPlane, LimitingMaskIsReadAtTheObjectsDocumentPosition)
{
    image::PixelBufferPtr plane(filledBuffer(PixelType::Gray, 4, 1, 0));
    for (int x = 0; x < 4; ++x)
        setPixel(plane.get(), x, 0, static_cast<std::uint32_t>(x + 1));
    // The plane lies at (2, 3); only document columns 2 and 3 of row 3 are selected.
    image::Mask* limit = maskOf(8, 8, [](int x, int y) { return y == 3 && (x == 2 || x == 3) ? 255 : 0; });
    // Plane columns 0 and 1 fall on the selected document columns, so they take 4 and 3 from the
    // reversed row; the others keep 3 and 4.
    ASSERT_EQ(mirrorPlane(plane.get(), Rect{0, 0, 3, 0}, limit, 2, 3, true, false), 1);
    image::releaseMask(limit);
    const std::uint32_t expected[] = {4, 3, 3, 4};
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(pixelAt(plane.get(), x, 0), expected[x]) << x;
}

} // namespace
} // namespace transform
