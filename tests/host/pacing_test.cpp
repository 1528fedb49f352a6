// The pacing clock: the work a macro holds, and the seconds that work done so far
// stands for.

#include "host/pacing.h"

#include "image/command_args.h"
#include "macro/command_table.h"
#include "macro/macro_text.h"

#include <gtest/gtest.h>

namespace {

// Returns a value, so it checks with EXPECT: GoogleTest's ASSERT macros need a void function.
std::vector<std::uint8_t> assemble(const std::string& text)
{
    auto result = macro::assembleMacro(text);
    EXPECT_TRUE(result.ok) << result.error;
    return result.bytes;
}

TEST(Pacing, MacroWorkCountsCommandsPointsAndFilledPixels)
{
    const std::string brush = "PaintBrush style=3(\"Chalk\") shape=0 customShape=\"\" hasPressure=0 size=18 "
                              "feather=30 resolution=100 transparency=0 mergeMode=0 color=rgb(30,30,30) "
                              "points=[(60,440) (200,430) (340,445) (480,430) (600,440)]\n";
    const std::string fill = "TintFill transparency=0 mergeMode=0 color=rgb(240,230,210)\n";
    auto one = [&](const std::string& body) {
        auto bytes = assemble("title \"T\"\n" + body);
        return host::estimateMacroWork(bytes.data(), bytes.size(), 800, 600);
    };
    EXPECT_DOUBLE_EQ(one("RemoveMask\n"), host::kCommandWork);
    // The five points of the stroke add one unit each.
    EXPECT_DOUBLE_EQ(one(brush), host::kCommandWork + 5);
    EXPECT_DOUBLE_EQ(one(fill), host::kCommandWork + 800.0 * 600 / host::kPixelsPerWorkUnit);
    // The parts add up exactly, so a macro with commands carries no charge of its own.
    EXPECT_DOUBLE_EQ(one(fill + brush + "Rotate180\n"), one(fill) + one(brush) + one("Rotate180\n"));
    // A macro that holds nothing, or bytes that are no macro, still count as some work.
    EXPECT_DOUBLE_EQ(one(""), 1.0);
    // Read as a title header, the third byte promises 255 bytes where two follow. The exact
    // estimate is left open, but it must reach 1.
    const std::uint8_t junk[] = {0xFF, 0xFF, 0xFF, 1, 2};
    EXPECT_GE(host::estimateMacroWork(junk, sizeof junk, 800, 600), 1.0);
    EXPECT_DOUBLE_EQ(host::estimateMacroFileWork("/no/such/file.bcm", 800, 600), 1.0);
}

TEST(Pacing, BrushPointsAreLeftToTheStrokeReports)
{
    image::BrushArgs brush;
    brush.pointCount = 300;
    const int paint = macro::kCommandIdBase + 59;
    EXPECT_DOUBLE_EQ(host::commandWork(paint, &brush, 800, 600), host::kCommandWork + 300);
    // The start of a brush command counts just its fixed part; the 300 points are credited later,
    // as strokes are reported.
    EXPECT_DOUBLE_EQ(host::workAtCommandStart(paint, &brush, 800, 600), host::kCommandWork);
    image::DrawArgs pencil;
    pencil.pointCount = 40;
    const int draw = macro::kCommandIdBase + 73;
    // A pencil command has its 40 points counted at once, at the start.
    EXPECT_DOUBLE_EQ(host::workAtCommandStart(draw, &pencil, 800, 600), host::kCommandWork + 40);
    EXPECT_DOUBLE_EQ(host::commandWork(paint, nullptr, 800, 600), host::kCommandWork);
}

TEST(Pacing, ClockTurnsWorkIntoSeconds)
{
    host::PacingClock clock;
    host::startPacing(clock, 200.0, 60.0);
    EXPECT_DOUBLE_EQ(host::workSeconds(clock), 0.0);
    host::addWork(clock, 50.0);
    // 50 of 200 units is a quarter of the work, so a quarter of the 60 seconds: 15.
    EXPECT_DOUBLE_EQ(host::workSeconds(clock), 15.0);
    host::addWork(clock, -10.0); // ignored
    host::addWork(clock, 500.0);
    EXPECT_DOUBLE_EQ(host::workSeconds(clock), 60.0); // never past the end
    // With a total of 0 the first unit already stands for the full 10 seconds.
    host::startPacing(clock, 0.0, 10.0);
    host::addWork(clock, 1.0);
    EXPECT_DOUBLE_EQ(host::workSeconds(clock), 10.0);
    // Zero seconds means no pacing: half the work still stands for 0 seconds.
    host::startPacing(clock, 100.0, 0.0);
    host::addWork(clock, 50.0);
    EXPECT_DOUBLE_EQ(host::workSeconds(clock), 0.0);
}

} // namespace
