// The picture rectangle and document resolution for the screens people have.

#include "host/picture_layout.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct LayoutCase {
    int width, height, percent;
    int left, top, right, bottom, resolution, clampedPercent;
    int documentWidth, documentHeight;
};

// Document sizes are round(6.4 R) x round(4.8 R), halves away from zero.
constexpr LayoutCase kLayouts[] = {
    {800, 600, 100, 0, 0, 801, 601, 125, 100, 800, 600},
    {800, 600, 50, 200, 150, 601, 451, 63, 50, 403, 302},
    {1280, 1024, 100, 0, 0, 1281, 1025, 200, 100, 1280, 960},
    {768, 1024, 100, 0, 0, 769, 577, 120, 100, 768, 576},
    // Wider than 4:3: a 4:3 picture of the full height, centred, wholly on the screen.
    {1920, 1080, 100, 240, 0, 1681, 1081, 225, 100, 1440, 1080},
    {1920, 1080, 50, 600, 270, 1321, 811, 113, 50, 723, 542},
    {1366, 768, 100, 171, 0, 1196, 769, 160, 100, 1024, 768},
    {2560, 1080, 100, 560, 0, 2001, 1081, 225, 100, 1440, 1080},
    {152, 112, 100, 1, 0, 151, 113, 24, 100, 154, 115}, // a preview a little wider than 4:3
    {800, 600, 30, 240, 180, 561, 421, 50, 40, 320, 240},
    {800, 600, 120, 0, 0, 801, 601, 125, 100, 800, 600},
};

TEST(PictureLayout, ScreensAndPercentages)
{
    for (const auto& c : kLayouts) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " at " + std::to_string(c.percent));
        auto layout = host::computePictureLayout(c.width, c.height, c.percent);
        EXPECT_EQ(layout.left, c.left);
        EXPECT_EQ(layout.top, c.top);
        EXPECT_EQ(layout.right, c.right);
        EXPECT_EQ(layout.bottom, c.bottom);
        EXPECT_EQ(layout.resolution, c.resolution);
        EXPECT_EQ(layout.percent, c.clampedPercent);
        EXPECT_EQ(std::lround(host::kDocumentWidthInches * layout.resolution), c.documentWidth);
        EXPECT_EQ(std::lround(host::kDocumentHeightInches * layout.resolution), c.documentHeight);
    }
}

} // namespace
