// `daubery render --view screen`: the whole saver screen after the macro, as a
// device of 24, 8 or 4 bits shows it.

#include "tests/integration/program.h"

#include "display/display_info.h"
#include "platform/surface.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace {

using namespace testing_program;

// TintFill opaque NORMAL: a mid-tone that no small palette holds exactly.
const std::vector<std::uint8_t> kFill = {0x0d, 0x00, 0x00, 0x03, 0x80, 0x50, 0x30};

std::uint32_t packed(const platform::Rgb& c) { return c.r << 16 | c.g << 8 | c.b; }

// The colours a device of the given depth can show for an RGB document.
std::set<std::uint32_t> deviceColours(int depth)
{
    std::set<std::uint32_t> colours;
    if (depth == 4) {
        for (const auto& c : platform::sixteenColours())
            colours.insert(packed(c));
        return colours;
    }
    platform::Surface surface;
    EXPECT_TRUE(platform::createSurface(surface, 8, 8, depth));
    auto info = display::setupDisplay(surface, 0);
    for (const auto& c : info->colourPalette.entries)
        colours.insert(packed(c));
    return colours;
}


// 800 x 600 at 50 %: the picture rectangle starts at (200, 150); the document is 403 x 302.
image::RgbPicture renderScreen(const std::vector<std::uint8_t>& macro, int depth)
{
    ScratchFolder dir;
    writeBytes(dir.file("m.bcm"), macro);
    auto run = runDaubery("render " + dir.file("m.bcm") + " -o " + dir.file("s.ppm") +
                          " --view screen --screen 800x600 --percent 50 --depth " + std::to_string(depth));
    EXPECT_EQ(run.exitCode, 0) << run.output;
    image::RgbPicture picture;
    EXPECT_TRUE(readPpm(dir.file("s.ppm"), &picture));
    return picture;
}

TEST(ScreenView, PictureRectangleBorderAndColoursAtEachDepth)
{
    for (int depth : {24, 8, 4}) {
        SCOPED_TRACE(depth);
        image::RgbPicture screen = renderScreen(kFill, depth);
        ASSERT_EQ(screen.width, 800);
        ASSERT_EQ(screen.height, 600);
        std::set<std::uint32_t> inside;
        bool borderBlack = true;
        for (int y = 0; y < 600; ++y) {
            for (int x = 0; x < 800; ++x) {
                // The logo, half size (172 x 23), sits in the lower right corner of
                // the picture rectangle (200, 150)-(601, 451), past its edge.
                if (x >= 601 - 172 && x < 601 && y >= 451 - 23 && y < 451)
                    continue;
                bool in = x >= 200 && x < 603 && y >= 150 && y < 452;
                if (in)
                    inside.insert(packedAt(screen, x, y));
                else
                    borderBlack = borderBlack && packedAt(screen, x, y) == 0;
            }
        }
        EXPECT_TRUE(borderBlack);
        if (depth == 24) {
            EXPECT_EQ(inside, std::set<std::uint32_t>{0x805030u});
            continue;
        }
        auto allowed = deviceColours(depth);
        for (auto c : inside)
            EXPECT_TRUE(allowed.count(c)) << std::hex << c;
        EXPECT_GE(inside.size(), 2u) << "a colour between palette entries is dithered";
    }
}

TEST(ScreenView, AQuarterTurnShowsTheNewShape)
{
    auto macro = kFill;
    macro.push_back(2);  // Rotate270: the document becomes 302 x 403
    image::RgbPicture screen = renderScreen(macro, 24);
    EXPECT_EQ(packedAt(screen, 200, 150), 0x805030u);
    EXPECT_EQ(packedAt(screen, 200 + 301, 150 + 402), 0x805030u);
    EXPECT_EQ(packedAt(screen, 200 + 302, 150), 0u) << "what the old shape covered is black again";
    EXPECT_EQ(packedAt(screen, 200, 150 + 403), 0u);
}

TEST(ScreenView, TheLogoIsStampedAsTheSaverWindowShowsIt)
{
    image::RgbPicture screen = renderScreen(kFill, 24);
    std::set<std::uint32_t> logo;
    for (int y = 451 - 23; y < 451; ++y)
        for (int x = 601 - 172; x < 601; ++x)
            logo.insert(packedAt(screen, x, y));
    EXPECT_GE(logo.size(), 2u) << "the logo's ink over the picture";
    EXPECT_TRUE(logo.count(0x805030u)) << "the logo's key lets the picture through";
}

} // namespace
