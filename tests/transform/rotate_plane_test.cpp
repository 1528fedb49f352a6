/*
 * Checks rotatePlane for five pixel types, and turnOfAngle, which maps an angle to a right-angle
 * turn. The parameterised tests compare each pixel with a separately written coordinate formula,
 * then repeat turns until the plane should be back as it began. The remaining tests cover the
 * palette, a null plane and the angle table.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "image/palette.h"
#include "tests/transform/fixture.h"
#include "transform/planes.h"

namespace transform {
namespace {

using image::PixelBuffer;
using image::PixelBufferPtr;
using image::PixelType;
using testing::patternBuffer;
using testing::pixelAt;

class RotatePlane : public ::testing::TestWithParam<PixelType> {};

// Where pixel (x, y) of a w x h plane lands.
struct Landing {
    int x;
    int y;
};
// Quarter is clockwise: with w = 19 and h = 6 the top left pixel goes to (5, 0), the top right
// corner. ThreeQuarters sends it to (0, 18), the bottom left.
Landing landing(Turn turn, int w, int h, int x, int y)
{
    switch (turn) {
    case Turn::Quarter:
        return {h - 1 - y, x};
    case Turn::Half:
        return {w - 1 - x, h - 1 - y};
    case Turn::ThreeQuarters:
        return {y, w - 1 - x};
    }
    return {x, y};
}

// 19 columns: two full strips of 8 and a partial one; for 1-bit planes a partial byte.
constexpr int kW = 19;
// Unequal sides make a missing swap of width and height show up, and after a quarter turn a 1-bit
// row fills less than one byte.
constexpr int kH = 6;

TEST_P(RotatePlane, EveryPixelLandsWhereTheTurnSends)
{
    PixelBufferPtr source(patternBuffer(GetParam(), kW, kH));
    // patternBuffer creates planes at 75, so a different value proves that the resolution is
    // carried over.
    source->resolution = 150;
    for (Turn turn : {Turn::Quarter, Turn::Half, Turn::ThreeQuarters}) {
        SCOPED_TRACE(static_cast<int>(turn));
        // The result is a separate plane; the source must stay unchanged because the next turn
        // starts from it again.
        PixelBufferPtr rotated(rotatePlane(source.get(), turn));
        ASSERT_NE(rotated, nullptr);
        EXPECT_EQ(rotated->type, GetParam());
        EXPECT_EQ(rotated->resolution, 150);
        EXPECT_EQ(rotated->width, turn == Turn::Half ? kW : kH);
        EXPECT_EQ(rotated->height, turn == Turn::Half ? kH : kW);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const Landing to = landing(turn, kW, kH, x, y);
                ASSERT_EQ(pixelAt(rotated.get(), to.x, to.y), pixelAt(source.get(), x, y)) << x << "," << y;
            }
    }
}

TEST_P(RotatePlane, FourThreeQuarterTurnsAndTwoHalfTurnsRestoreThePlane)
{
    PixelBufferPtr source(patternBuffer(GetParam(), kW, kH));
    // Four turns of 270 degrees make three full circles, and two of 180 make one.
    for (auto [turn, times] : {std::pair{Turn::ThreeQuarters, 4}, std::pair{Turn::Half, 2}}) {
        PixelBufferPtr plane(rotatePlane(source.get(), turn));
        // The count starts at 1 because the first turn is already done. reset receives the new
        // plane before it frees the old one, so the argument is still valid during the call.
        for (int i = 1; i < times; ++i)
            plane.reset(rotatePlane(plane.get(), turn));
        ASSERT_NE(plane, nullptr);
        ASSERT_EQ(plane->width, kW);
        ASSERT_EQ(plane->height, kH);
        // Whole rows compare equal, padding bits of 1-bit rows included.
        for (int y = 0; y < kH; ++y)
            ASSERT_EQ(0, std::memcmp(image::pixelPointer(plane.get(), 0, y), image::pixelPointer(source.get(), 0, y),
                                     static_cast<std::size_t>(source->stride)));
    }
}

std::string typeName(const ::testing::TestParamInfo<PixelType>& param)
{
    // The names must follow the order of image::index, and a further pixel type needs an entry
    // both here and in the list below.
    constexpr const char* kNames[] = {"Bilevel", "Gray", "Palette", "Rgb", "Cmyk"};
    return kNames[image::index(param.param)];
}

INSTANTIATE_TEST_SUITE_P(AllPixelTypes, RotatePlane,
                         ::testing::Values(PixelType::Bilevel, PixelType::Gray, PixelType::Palette, PixelType::Rgb,
                                           PixelType::Cmyk),
                         typeName);

TEST(RotatePlaneOf, PaletteTravelsWithThePixels)
{
    image::Palette* palette = image::uniformPalette();
    PixelBufferPtr source(image::createPixelBuffer(PixelType::Palette, palette, 3, 2, 75));
    // The test gives up its own hold at once, so the buffer has to keep the palette usable by
    // itself.
    image::releasePalette(palette);
    image::setFillByte(source.get(), 9);
    PixelBufferPtr rotated(rotatePlane(source.get(), Turn::Quarter));
    ASSERT_NE(rotated, nullptr);
    EXPECT_TRUE(image::palettesEqual(rotated->palette, source->palette));
    EXPECT_EQ(rotatePlane(nullptr, Turn::Half), nullptr);
}

struct AngleCase {
    double angle;
    int turn;
};
// A degree is 65536 units, so 90 degrees is 5898240. A full circle wraps to 0 and -90 becomes 270;
// half a unit off a right angle already gives -1, so nothing is rounded.
constexpr AngleCase kAngles[] = {
    {0.0, 0},          {5898240.0, 90},   {11796480.0, 180}, {17694720.0, 270},
    {23592960.0, 0},   {-5898240.0, 270}, {1000.0, -1},      {5898240.5, -1},
};

TEST(RotatePlaneOf, AnglesInSixtyFourThousandthsOfADegree)
{
    for (auto [angle, turn] : kAngles) {
        SCOPED_TRACE(angle);
        EXPECT_EQ(turnOfAngle(angle), turn);
    }
}

} // namespace
} // namespace transform
