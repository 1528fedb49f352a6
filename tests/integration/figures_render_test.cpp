// Mask figures, hole filling and the drawing commands played from a macro by the
// real program, through the reader, the dispatcher and the headless renderer.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "tests/integration/program.h"

namespace {

using testing_program::packedAt;
using testing_program::readPpm;

// Runs the program through the shell and discards its output. The value is the raw status from
// std::system, so callers only compare it with 0 for success.
int run(const std::string& arguments)
{
    return std::system((std::string(DAUBERY_BINARY) + " " + arguments + " > /dev/null 2>&1").c_str());
}

// Draws four separate shapes in one macro and probes both sides of their edges, where an error of
// one pixel would show.
TEST(RenderMacro, FiguresMasksAndLines)
{
    const std::string base = testing::TempDir() + "figures_render";
    {
        // The enclosing block closes the stream, so the text is completely on disk before the
        // assembler reads it.
        std::ofstream text(base + ".txt");
        text << "title \"figures\"\n"
                "TintFill transparency=0 mergeMode=0 color=rgb(255,255,255)\n"
                // A square selection painted red, then dropped.
                "ShapeMask figure=0 maskMode=2 resolution=0 x0=10 y0=10 x1=19 y1=19\n"
                "TintFill transparency=0 mergeMode=0 color=rgb(255,0,0)\n"
                "RemoveMask\n"
                // A ring whose hole RemoveHoles fills: a full yellow square.
                "FreehandMask maskMode=2 option=0 resolution=0 points=[(70,10) (90,10) (90,30) (70,30)]\n"
                "ShapeMask figure=0 maskMode=3 resolution=0 x0=75 y0=15 x1=84 y1=24\n"
                "RemoveHoles\n"
                "TintFill transparency=0 mergeMode=0 color=rgb(255,255,0)\n"
                "RemoveMask\n"
                // A filled blue polygon and a green pencil line.
                "DrawFreehand fillMode=1 style=0(\"Solid\") shape=0 customShape=\"\" size=0 feather=0 "
                "transparency=0 mergeMode=0 fillColor=rgb(0,0,255) outlineColor=rgb(0,0,0) resolution=0 "
                "points=[(40,10) (60,10) (60,30) (40,30)]\n"
                "DrawPencil fillMode=0 style=0(\"Solid\") shape=0 customShape=\"\" size=1 feather=0 "
                "transparency=0 mergeMode=0 fillColor=rgb(0,255,0) outlineColor=rgb(0,0,0) resolution=0 "
                "points=[(0,50) (99,50)]\n";
    }
    // Rendering needs the file made by this step, so a failure ends the test here.
    ASSERT_EQ(run("asm " + base + ".txt -o " + base + ".bcm"), 0);
    ASSERT_EQ(run("render " + base + ".bcm -o " + base + ".ppm --screen 100x75"), 0);
    image::RgbPicture picture;
    ASSERT_TRUE(readPpm(base + ".ppm", &picture));
    // The probes reach x 99 and y 51, so the picture must be at least 100 by 52 before they are
    // read.
    ASSERT_GE(picture.width, 100);
    ASSERT_GE(picture.height, 52);

    constexpr std::uint32_t white = 0xffffff, red = 0xff0000, yellow = 0xffff00, blue = 0x0000ff, green = 0x00ff00;
    struct Probe { int x, y; std::uint32_t color; };
    // A ShapeMask includes its last corner, so (19, 19) is red and (20, 19) white. A freehand
    // outline drawn to 90 ends one pixel earlier: (89, 29) is yellow and (90, 29) white. Pixel
    // (80, 20) lies in the hole cut from 75 to 84, so it is yellow only if RemoveHoles filled it.
    // The pencil line covers both end points but not the row below.
    const Probe kProbes[] = {{10, 10, red},    {19, 19, red},    {20, 19, white},  {9, 10, white},
                             {70, 10, yellow}, {80, 20, yellow}, {89, 29, yellow}, {90, 29, white},
                             {40, 10, blue},   {59, 29, blue},   {60, 29, white},  {0, 50, green},
                             {99, 50, green},  {50, 51, white}};
    for (const Probe& p : kProbes) {
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
        EXPECT_EQ(packedAt(picture, p.x, p.y), p.color);
    }
}

} // namespace
