// The Gaussian kernel and the fixed-point blur passes.

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "mask/blur.h"

namespace {

struct Plane {
    int width;
    int height;
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height, 0);
    std::vector<std::uint8_t*> rowTable;

    std::uint8_t& at(int x, int y) { return bytes[static_cast<std::size_t>(y) * width + x]; }
    mask::PlaneRows rows()
    {
        rowTable.clear();
        for (int y = 0; y < height; ++y)
            rowTable.push_back(bytes.data() + static_cast<std::size_t>(y) * width);
        return {rowTable.data(), width, height, 1};
    }
};

TEST(BlurKernel, SmallestRadiusIsAQuarterHalfQuarter)
{
    for (int radius : {0, 1}) {
        SCOPED_TRACE(radius);
        mask::BlurKernel kernel;
        ASSERT_TRUE(mask::buildBlurKernel(radius, 200, &kernel));
        EXPECT_EQ(kernel.radius, 1);
        EXPECT_EQ(kernel.weights, (std::vector<double>{0.25, 0.5, 0.25}));
        EXPECT_EQ(kernel.fixed, (std::vector<int>{16384, 32768, 16384}));
        EXPECT_EQ(kernel.products[1][255], 255 * 32768);
    }
}

TEST(BlurKernel, LargerRadiiAreSymmetricNormalisedAndFallOff)
{
    struct Case { int radius, level; };
    constexpr Case kCases[] = {{2, 1}, {5, 10}, {5, 255}, {24, 1}, {24, 128}, {51, 255}};
    for (auto [radius, level] : kCases) {
        SCOPED_TRACE(testing::Message() << "radius " << radius << " level " << level);
        mask::BlurKernel kernel;
        ASSERT_TRUE(mask::buildBlurKernel(radius, level, &kernel));
        int o = kernel.radius;
        EXPECT_GE(o, 1);
        EXPECT_LE(o, radius);
        ASSERT_EQ(kernel.weights.size(), static_cast<std::size_t>(2 * o + 1));
        EXPECT_NEAR(std::accumulate(kernel.weights.begin(), kernel.weights.end(), 0.0), 1.0, 1e-12);
        for (int i = 0; i < o; ++i) {
            EXPECT_DOUBLE_EQ(kernel.weights[i], kernel.weights[2 * o - i]);
            EXPECT_LE(kernel.weights[i], kernel.weights[i + 1]);
            EXPECT_EQ(kernel.fixed[i], static_cast<int>(kernel.weights[i] * 65536));
        }
        int fixedSum = std::accumulate(kernel.fixed.begin(), kernel.fixed.end(), 0);
        EXPECT_LE(fixedSum, 65536);
        EXPECT_GT(fixedSum, 65536 - 2 * o - 1);
    }
}

TEST(BlurKernel, LowLevelKeepsTheWholeReach)
{
    // At level 1 the 255-scaled Gaussian reaches 1 right at the radius, so the
    // outermost weight is about 1/255 before normalising and nothing is dropped.
    mask::BlurKernel kernel;
    ASSERT_TRUE(mask::buildBlurKernel(24, 1, &kernel));
    EXPECT_EQ(kernel.radius, 24);
}

TEST(BlurPlane, ThreeTapBlurOfOnePixel)
{
    Plane plane{9, 9};
    plane.at(4, 4) = 255;
    ASSERT_EQ(mask::blurPlane(plane.rows(), 255, 1, {4, 4, 4, 4}), mask::Status::Ok);
    // Vertically 64, 128, 64; then across each row with (32768 + sum) >> 16.
    EXPECT_EQ(plane.at(4, 4), 64);
    EXPECT_EQ(plane.at(3, 4), 32);
    EXPECT_EQ(plane.at(4, 3), 32);
    EXPECT_EQ(plane.at(3, 3), 16);
    EXPECT_EQ(plane.at(2, 4), 0);
    EXPECT_EQ(plane.at(4, 6), 0);
}

TEST(BlurPlane, EdgesNormaliseByThePresentWeights)
{
    // A full plane stays full: at the edges only the present taps take part.
    Plane plane{5, 4};
    std::fill(plane.bytes.begin(), plane.bytes.end(), 200);
    ASSERT_EQ(mask::blurPlane(plane.rows(), 1, 1, {0, 0, 4, 3}), mask::Status::Ok);
    for (std::uint8_t v : plane.bytes)
        EXPECT_EQ(v, 200);

    // Only the area grown by radius + 1 changes.
    Plane wide{20, 3};
    for (int x = 0; x < 20; ++x)
        wide.at(x, 1) = x % 2 ? 255 : 0;
    std::vector<std::uint8_t> before = wide.bytes;
    ASSERT_EQ(mask::blurPlane(wide.rows(), 1, 1, {10, 1, 10, 1}), mask::Status::Ok);
    for (int x = 0; x < 20; ++x) {
        SCOPED_TRACE(x);
        if (x < 8 || x > 12)
            EXPECT_EQ(wide.at(x, 1), before[20 + x]);
        else
            EXPECT_NE(wide.at(x, 1), before[20 + x]);
    }
}

TEST(BlurPlane, RefusesPixelsOfTwoBytes)
{
    Plane plane{4, 4};
    mask::PlaneRows rows = plane.rows();
    rows.bytesPerPixel = 2;
    rows.width = 2;
    EXPECT_EQ(mask::blurPlane(rows, 1, 1, {0, 0, 1, 3}), mask::Status::NothingToDo);
}

} // namespace
