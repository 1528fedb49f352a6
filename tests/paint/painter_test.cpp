#include "paint/painter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "brush/scatter.h"
#include "brush/stroke.h"
#include "fill/noise.h"
#include "image/document.h"
#include "image/pixel_buffer.h"
#include "macro/macro_file.h"
#include "macro/macro_text.h"
#include "macro/player.h"
#include "paint/canvas.h"

namespace paint {
namespace {

constexpr int kResolution = 20; // a 128 x 96 document

// A small scene: a sky fading from blue to pale, a red sun, green ground with a
// dark stripe, so that every layer has edges and flat parts to work on.
Picture scene()
{
    Picture p = makePicture(paintWidth(kResolution), paintHeight(kResolution));
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            std::uint8_t* px = p.at(x, y);
            if (y < p.height * 3 / 5) {
                px[0] = static_cast<std::uint8_t>(60 + y * 2);
                px[1] = static_cast<std::uint8_t>(110 + y);
                px[2] = 230;
            } else {
                px[0] = 40;
                px[1] = static_cast<std::uint8_t>(150 - (y - 60));
                px[2] = 50;
            }
            if (std::hypot(x - 90.0, y - 25.0) < 12.0) {
                px[0] = 230;
                px[1] = 60;
                px[2] = 30;
            }
            if (y > 75 && y < 82 && x > 10 && x < 100) {
                px[0] = px[1] = px[2] = 20;
            }
        }
    return p;
}

struct Played {
    bool toTheEnd = false;
    int strokes = 0;
    Picture picture;
};

// Plays a macro as `daubery render` does: a fresh black document of the painter's
// size, the registers at their start values, the commands through the player.
Played replay(const std::vector<std::uint8_t>& macro)
{
    Played out;
    Picture blank = makePicture(paintWidth(kResolution), paintHeight(kResolution));
    Canvas canvas;
    if (!canvas.open(kResolution, &blank))
        return out;
    brush::resetScatter();
    fill::resetGradientNoise();
    macro::MacroFile file = macro::macroFromBytes(macro);
    macro::skipMacroHeader(&file);
    out.toTheEnd = true;
    while (macro::remainingBytes(file) > 0) {
        macro::ReadResult read = macro::readCommand(&file);
        if (!read.node) {
            out.toTheEnd = false;
            break;
        }
        const int byte = read.node->commandId - 32600;
        out.strokes += byte == 59 || byte == 60 || byte == 63;
        if (!macro::executeCommand(read.node, canvas.document()->context))
            out.toTheEnd = false;
        macro::destroyNode(read.node);
    }
    out.picture = makePicture(canvas.width(), canvas.height());
    for (int y = 0; y < canvas.height(); ++y)
        std::memcpy(out.picture.at(0, y), canvas.row(y), static_cast<std::size_t>(canvas.width()) * 3);
    return out;
}

Painting paintScene(Style style, int strokes, std::uint64_t seed = 1)
{
    PaintOptions options;
    options.style = style;
    options.strokes = strokes;
    options.seed = seed;
    options.resolution = kResolution;
    Painting painting;
    std::string error;
    EXPECT_TRUE(paintPicture(scene(), options, &painting, &error)) << error;
    return painting;
}

double meanError(const double e[3]) { return (e[0] + e[1] + e[2]) / 3.0; }

class EveryStyle : public testing::TestWithParam<Style> {};

// What the saver would show is what the painter measured: the macro plays to its
// end, within its budget, and gives the painter's own picture pixel for pixel,
// while the error falls with every step.
TEST_P(EveryStyle, MacroPlaysBackToThePaintersPicture)
{
    const Painting painting = paintScene(GetParam(), 120);
    const Played played = replay(painting.macro);
    EXPECT_TRUE(played.toTheEnd);
    EXPECT_EQ(played.strokes, painting.strokes);
    EXPECT_LE(painting.strokes, 120);
    EXPECT_GT(painting.strokes, 30);
    EXPECT_EQ(played.picture.rgb, painting.picture.rgb);

    ASSERT_GE(painting.steps.size(), 3u);
    for (std::size_t i = 1; i < painting.steps.size(); ++i) {
        SCOPED_TRACE(painting.steps[i].name);
        EXPECT_LE(meanError(painting.steps[i].error), meanError(painting.steps[i - 1].error));
    }
    EXPECT_LT(meanError(painting.steps.back().error), 0.7 * meanError(painting.steps.front().error));
}

INSTANTIATE_TEST_SUITE_P(Styles, EveryStyle,
                         testing::Values(Style::Oil, Style::Pastel, Style::Watercolor, Style::Chalk, Style::Marker),
                         [](const testing::TestParamInfo<Style>& row) {
                             return std::string(styleName(row.param));
                         });

TEST(Painter, StaysWithinItsStrokeBudget)
{
    for (int budget : {1, 7, 40}) {
        SCOPED_TRACE(budget);
        const Painting painting = paintScene(Style::Oil, budget);
        const Played played = replay(painting.macro);
        EXPECT_TRUE(played.toTheEnd);
        EXPECT_EQ(played.strokes, painting.strokes);
        EXPECT_LE(painting.strokes, budget);
        EXPECT_GE(painting.strokes, 1);
    }
}

TEST(Painter, TheSameSeedGivesTheSameMacro)
{
    const Painting first = paintScene(Style::Chalk, 60, 7);
    const Painting again = paintScene(Style::Chalk, 60, 7);
    const Painting other = paintScene(Style::Chalk, 60, 8);
    EXPECT_EQ(first.macro, again.macro);
    EXPECT_NE(first.macro, other.macro);
}

// The scene's sky is one smooth run of tone: it is laid in at once, selected with
// SmartMask on the canvas and filled with a gradient, then the selection removed.
TEST(Painter, LaysTheSkyInWithSmartMaskAndAGradient)
{
    const Painting painting = paintScene(Style::Oil, 200);
    const auto sky = std::find_if(painting.steps.begin(), painting.steps.end(),
                                  [](const LayerReport& s) { return s.name == "sky"; });
    ASSERT_NE(sky, painting.steps.end());
    EXPECT_EQ(sky->commands, 1);
    EXPECT_LT(meanError(sky->error), meanError((sky - 1)->error));
    const std::string text = macro::dumpMacro(painting.macro);
    const auto select = text.find("\nSmartMask ");
    ASSERT_NE(select, std::string::npos);
    EXPECT_EQ(text.find("\nGradient ", select), text.find('\n', select + 1));
    EXPECT_NE(text.find("\nRemoveMask", select), std::string::npos);
}

TEST(Painter, WritesTheTitleHeader)
{
    PaintOptions options;
    options.resolution = kResolution;
    options.strokes = 5;
    options.title = "Sun over the field";
    Painting painting;
    std::string error;
    ASSERT_TRUE(paintPicture(scene(), options, &painting, &error)) << error;
    ASSERT_GT(painting.macro.size(), 21u);
    EXPECT_EQ(painting.macro[0], 0xFF);
    EXPECT_EQ(painting.macro[1], 0xFF);
    EXPECT_EQ(painting.macro[2], options.title.size());
    EXPECT_EQ(std::string(painting.macro.begin() + 3, painting.macro.begin() + 21), options.title);
    EXPECT_TRUE(replay(painting.macro).toTheEnd);
}

TEST(Painter, RefusesAPictureOfTheWrongSize)
{
    PaintOptions options;
    options.resolution = kResolution;
    Painting painting;
    std::string error;
    EXPECT_FALSE(paintPicture(makePicture(100, 100), options, &painting, &error));
    EXPECT_FALSE(error.empty());
}

} // namespace
} // namespace paint
