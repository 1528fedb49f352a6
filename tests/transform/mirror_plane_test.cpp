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
    const Rect area{1, 0, 9, 4};
    ASSERT_EQ(mirrorPlane(plane.get(), area, nullptr, 0, 0, true, true), 1);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 11; ++x) {
            const bool inside = x >= 1 && x <= 9;
            ASSERT_EQ(pixelAt(plane.get(), x, y), pixelAt(original.get(), inside ? 10 - x : x, inside ? 4 - y : y))
                << x << "," << y;
        }
}

} // namespace
} // namespace transform
