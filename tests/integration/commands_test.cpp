// Painting commands played through `daubery render`, from macros in the text form,
// with the pixels that show each command's effect checked in the written picture.

#include "tests/integration/program.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace {

using namespace testing_program;

// A 640 x 480 screen gives a 640 x 480 document at 100 pixels per inch, the
// resolution the macros below are recorded at, so no coordinate is scaled.
constexpr const char* kWhite = "TintFill transparency=0 mergeMode=0 color=rgb(255,255,255)\n";

// A pixel to look up in the rendered picture and the colour expected there, packed as 0xRRGGBB.
struct PixelCheck {
    int x, y;
    std::uint32_t rgb;
    int tolerance;  // per channel
};

// A macro in text form with the pixels that prove its effect. The name is shown in the trace when
// a check fails.
struct CommandCase {
    const char* name;
    std::string text;
    std::vector<PixelCheck> checks;
};

// Compares the red, green and blue bytes one at a time, so a difference in one channel cannot
// carry into the next. The bytes are cast to int because an unsigned subtraction would wrap when b
// is larger. The tolerance is inclusive: 0x80 against 0x88 passes at 8.
bool near(std::uint32_t a, std::uint32_t b, int tolerance)
{
    for (int shift : {16, 8, 0})
        if (std::abs(static_cast<int>((a >> shift) & 255) - static_cast<int>((b >> shift) & 255)) > tolerance)
            return false;
    return true;
}

// Most cases begin with a white fill so that untouched pixels have a known colour, and probe one
// pixel that the command should change and one that it should not.
std::vector<CommandCase> commandCases()
{
    const std::string white = kWhite;
    // Mask corners are inclusive, so x 0 to 319 is exactly half of the 640 columns. The mask is
    // removed at the end, or the commands appended to this text would be confined to the left
    // half.
    const std::string redLeftHalf = white + "ShapeMask figure=0 maskMode=2 resolution=100 x0=0 y0=0 x1=319 y1=479\n"
                                            "TintFill transparency=0 mergeMode=0 color=rgb(255,0,0)\nRemoveMask\n";
    // Probes are chosen to tell similar results apart. Pixel (105, 105) lies inside the ellipse's
    // bounding box but outside the ellipse, so a rectangle would fail there. After the half turn,
    // (630, 470) shows what was at (9, 9); after mirroring, (630, 10) shows what was at (9, 10).
    // Flat fills must match exactly, and only the gradient has a tolerance, since its steps need
    // not fall on exact values.
    return {
        // Opacity 255 + (-255 * 50 - 50) / 100 = 127, weight 127: (127 * 0 + 129 * 255 + 128) >> 8 = 128.
        {"half transparent tint", white + "TintFill transparency=50 mergeMode=0 color=rgb(255,0,0)\n",
         {{0, 0, 0xff8080, 0}, {639, 479, 0xff8080, 0}}},
        {"tint inside a rectangle mask",
         white + "ShapeMask figure=0 maskMode=2 resolution=100 x0=100 y0=100 x1=199 y1=199\n"
                 "TintFill transparency=0 mergeMode=0 color=rgb(0,0,255)\n",
         {{150, 150, 0x0000ff, 0}, {50, 50, 0xffffff, 0}, {250, 150, 0xffffff, 0}}},
        {"inverted mask paints outside",
         white + "ShapeMask figure=0 maskMode=2 resolution=100 x0=100 y0=100 x1=199 y1=199\nInvertMask\n"
                 "TintFill transparency=0 mergeMode=0 color=rgb(0,255,0)\n",
         {{150, 150, 0xffffff, 0}, {50, 50, 0x00ff00, 0}}},
        {"ellipse mask", white + "ShapeMask figure=1 maskMode=2 resolution=100 x0=100 y0=100 x1=299 y1=199\n"
                                 "TintFill transparency=0 mergeMode=0 color=rgb(0,0,0)\n",
         {{200, 150, 0x000000, 0}, {105, 105, 0xffffff, 0}, {200, 250, 0xffffff, 0}}},
        {"invert", white + "Invert\n", {{10, 10, 0x000000, 0}, {600, 400, 0x000000, 0}}},
        {"linear gradient left to right",
         "Gradient transparency=0 mergeMode=0 resolution=100 startX=0 startY=0 endX=639 endY=0\n"
         "    startColor=rgb(0,0,0) endColor=rgb(255,255,255) type=0 repetitions=1 mirror=0 midpoint=128 hslFlag=0\n",
         {{0, 240, 0x000000, 6}, {639, 240, 0xffffff, 6}, {320, 240, 0x808080, 8}}},
        {"rotate half turn", redLeftHalf + "Rotate180\n", {{10, 10, 0xffffff, 0}, {630, 470, 0xff0000, 0}}},
        {"mirror horizontally", redLeftHalf + "MirrorHorizontally\n",
         {{10, 10, 0xffffff, 0}, {630, 10, 0xff0000, 0}}},
        {"paint brush stroke",
         white + "PaintBrush style=0(\"Solid\") shape=0 customShape=\"\" hasPressure=0 size=20 feather=0\n"
                 "    resolution=100 transparency=0 mergeMode=0 color=rgb(0,0,128) points=[(100,240) (500,240)]\n",
         {{300, 240, 0x000080, 0}, {300, 100, 0xffffff, 0}}},
        {"freehand filled triangle",
         white + "DrawFreehand fillMode=1 style=0(\"Solid\") shape=0 customShape=\"\" size=0 feather=0\n"
                 "    transparency=0 mergeMode=0 fillColor=rgb(0,128,0) outlineColor=rgb(0,0,0) resolution=100\n"
                 "    points=[(100,400) (300,100) (500,400)]\n",
         {{300, 300, 0x008000, 0}, {120, 120, 0xffffff, 0}}},
        // The floated square is the only selected object, so the fill paints it alone;
        // combining lays it into the picture for good.
        {"float a selection, paint it and combine it",
         white + "ShapeMask figure=0 maskMode=2 resolution=100 x0=100 y0=100 x1=199 y1=199\nObjectFromMask\n"
                 "TintFill transparency=0 mergeMode=0 color=rgb(0,0,255)\nCombineObjects\n",
         {{150, 150, 0x0000ff, 0}, {50, 50, 0xffffff, 0}, {250, 250, 0xffffff, 0}}},
        {"deleting a floated copy leaves the picture",
         redLeftHalf + "ShapeMask figure=0 maskMode=2 resolution=100 x0=0 y0=0 x1=639 y1=479\nObjectFromMask\n"
                       "TintFill transparency=0 mergeMode=0 color=rgb(0,0,0)\nDeleteObjects\n",
         {{10, 10, 0xff0000, 0}, {630, 10, 0xffffff, 0}}},
        {"smart mask selects the connected colour",
         redLeftHalf + "SmartMask resolution=100 seedX=100 seedY=100 color=rgb(0,0,0) mode=2 tolerance=10\n"
                       "    softness=0 colorModel=0\nTintFill transparency=0 mergeMode=0 color=rgb(0,0,255)\n",
         {{100, 100, 0x0000ff, 0}, {500, 100, 0xffffff, 0}}},
    };
}

// Takes each case through the full path: text is written, assembled into a macro, rendered to a
// picture and read back for the pixel checks.
TEST(Commands, PlayedThroughTheRenderTool)
{
    ScratchFolder dir;
    for (const auto& c : commandCases()) {
        SCOPED_TRACE(c.name);
        // Every case reuses the same three file names. The assertions below end the test at the
        // first failed step, so no case goes on to check the picture left by the one before.
        writeText(dir.file("m.txt"), c.text);
        auto assembled = runDaubery("asm " + dir.file("m.txt") + " -o " + dir.file("m.bcm"));
        ASSERT_EQ(assembled.exitCode, 0) << assembled.output;
        // The screen size has to stay 640x480, because the macros' coordinates and the probes rely
        // on an unscaled document.
        auto run = runDaubery("render " + dir.file("m.bcm") + " -o " + dir.file("m.ppm") + " --screen 640x480");
        ASSERT_EQ(run.exitCode, 0) << run.output;
        image::RgbPicture picture;
        ASSERT_TRUE(readPpm(dir.file("m.ppm"), &picture));
        // The size is settled before any pixel is looked up, as the probes reach as far as (639,
        // 479).
        ASSERT_EQ(picture.width, 640);
        ASSERT_EQ(picture.height, 480);
        // A wrong pixel does not stop the loop, so one run reports all the failing probes of a
        // case.
        for (const auto& check : c.checks)
            EXPECT_TRUE(near(packedAt(picture, check.x, check.y), check.rgb, check.tolerance))
                << "at (" << check.x << ", " << check.y << "): " << std::hex << packedAt(picture, check.x, check.y)
                << " instead of " << check.rgb;
    }
}

} // namespace
