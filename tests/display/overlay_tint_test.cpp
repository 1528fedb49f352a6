/*
 * Runs tintRow in place over short RGB, CMYK and gray rows and compares the resulting bytes, so
 * the rounding of the blend is fixed as well as its direction.
 */
#include <gtest/gtest.h>

#include "display/overlay_tint.h"

namespace display {
namespace {

TEST(OverlayTint, PullsUnselectedPixelsTowardRed)
{
    std::uint8_t rgb[] = {0, 0, 255, 0, 0, 255, 200, 100, 50};
    const std::uint8_t mask[] = {0, 255, 128};
    tintRow(image::PixelType::Rgb, rgb, mask, 3);
    EXPECT_EQ(std::vector<int>(rgb, rgb + 9), (std::vector<int>{126, 0, 127, 0, 0, 254, 212, 75, 37}));

    // In ink, red is magenta plus yellow, so bytes 1 and 2 of the unselected pixel rise from 0 to
    // 126 while cyan and black stay 0.
    std::uint8_t cmyk[] = {0, 0, 0, 0, 255, 255, 255, 255};
    const std::uint8_t cmykMask[] = {0, 255};
    tintRow(image::PixelType::Cmyk, cmyk, cmykMask, 2);
    EXPECT_EQ(std::vector<int>(cmyk, cmyk + 8), (std::vector<int>{0, 126, 126, 0, 254, 254, 254, 254}));

    // Gray treats the mask as a threshold: 127 lifts 0 to 127 but 128 leaves it at 0. Mask 0 lifts
    // 100 to (100 + 255) / 2 = 177, rounded down.
    std::uint8_t gray[] = {0, 0, 100};
    const std::uint8_t grayMask[] = {127, 128, 0};
    tintRow(image::PixelType::Gray, gray, grayMask, 3);
    EXPECT_EQ(std::vector<int>(gray, gray + 3), (std::vector<int>{127, 0, 177}));
}

} // namespace
} // namespace display
