#include "paint/painter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "macro/macro_text.h"
#include "tests/paint/replay.h"

namespace paint {
namespace {

constexpr int kResolution = 20; // a 128 x 96 document

// A small scene: a sky fading from blue to pale, a red sun, green ground with a
// dark stripe, so that every layer has edges and flat parts to work on.
image::RgbPicture scene()
{
    image::RgbPicture p = image::makeRgbPicture(paintWidth(kResolution), paintHeight(kResolution));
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

using testing_replay::Played;

Played replay(const std::vector<std::uint8_t>& macro) { return testing_replay::replay(macro, kResolution); }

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
    EXPECT_EQ(played.picture.pixels, painting.picture.pixels);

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

// Candidate strokes are played on as many threads as there are cores; the
// painting must not depend on how many there are.
TEST(Painter, TheSameMacroWhateverTheNumberOfThreads)
{
    for (Style style : {Style::Oil, Style::Watercolor}) {
        SCOPED_TRACE(styleName(style));
        std::vector<std::uint8_t> first;
        for (int threads : {1, 2, 5, 16}) {
            SCOPED_TRACE(threads);
            PaintOptions options;
            options.style = style;
            options.strokes = 150;
            options.resolution = kResolution;
            options.threads = threads;
            Painting painting;
            std::string error;
            ASSERT_TRUE(paintPicture(scene(), options, &painting, &error)) << error;
            if (first.empty())
                first = painting.macro;
            EXPECT_EQ(painting.macro, first);
        }
    }
}

// Rings about the middle: the structure runs round them, so the strokes of the
// layers that follow it run round too, across the radius rather than along it.
TEST(Painter, StrokesRunAlongThePicturesStructure)
{
    image::RgbPicture rings = image::makeRgbPicture(paintWidth(kResolution), paintHeight(kResolution));
    for (int y = 0; y < rings.height; ++y)
        for (int x = 0; x < rings.width; ++x) {
            const bool light = static_cast<int>(std::hypot(x - 64.0, y - 48.0)) / 8 % 2 == 0;
            std::uint8_t* px = rings.at(x, y);
            px[0] = light ? 230 : 30;
            px[1] = light ? 200 : 60;
            px[2] = light ? 90 : 140;
        }
    PaintOptions options;
    options.strokes = 300;
    options.resolution = kResolution;
    Painting painting;
    std::string error;
    ASSERT_TRUE(paintPicture(rings, options, &painting, &error)) << error;

    // Each stroke's direction from its first point to its last, against the radius
    // at its middle: |cos| near 0 when it runs round.
    const std::string text = macro::dumpMacro(painting.macro);
    int strokes = 0;
    int round = 0;
    for (std::size_t at = text.find("points=["); at != std::string::npos; at = text.find("points=[", at + 1)) {
        const std::size_t end = text.find(']', at);
        std::vector<std::pair<double, double>> points;
        for (std::size_t p = text.find('(', at); p < end; p = text.find('(', p + 1)) {
            double x = 0;
            double y = 0;
            if (std::sscanf(text.c_str() + p, "(%lf,%lf)", &x, &y) == 2)
                points.push_back({x / 4, y / 4});
        }
        if (points.size() < 4)
            continue;
        const auto [x0, y0] = points.front();
        const auto [x1, y1] = points.back();
        const auto [mx, my] = points[points.size() / 2];
        const double length = std::hypot(x1 - x0, y1 - y0);
        const double radius = std::hypot(mx - 64.0, my - 48.0);
        if (length < 4 || radius < 8)
            continue;
        ++strokes;
        const double cosine = ((x1 - x0) * (mx - 64.0) + (y1 - y0) * (my - 48.0)) / (length * radius);
        round += std::abs(cosine) < 0.5;
    }
    ASSERT_GT(strokes, 50);
    EXPECT_GT(round, strokes * 3 / 4) << round << " of " << strokes;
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
    EXPECT_FALSE(paintPicture(image::makeRgbPicture(100, 100), options, &painting, &error));
    EXPECT_FALSE(error.empty());
}

} // namespace
} // namespace paint
