// daubery paint on photographs, at the defaults: astronaut.png (public domain),
// coffee.png and chelsea.png (CC0) from Debian's python3-skimage, with its
// rocket.jpg (a launch photograph released into the public domain) and, dense in
// fine detail, hubble_deep_field.jpg (NASA, public domain). They are read where
// Debian puts them (scripts/install-deps.sh installs the package); DAUBERY_PHOTOS
// names another folder that holds them.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>

#include "host/pacing.h"
#include "paint/measures.h"
#include "paint/painter.h"
#include "paint/picture_file.h"
#include "tests/paint/replay.h"

namespace paint {
namespace {

// The sanitizers make the engine many times slower: the limits at the defaults are
// checked in the plain build, the threads and the replay in both.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

std::string photoPath(const std::string& name)
{
    const char* folder = std::getenv("DAUBERY_PHOTOS");
    return std::string(folder ? folder : "/usr/lib/python3/dist-packages/skimage/data") + "/" + name;
}

// The photograph as daubery paint fits it to the document of a resolution.
image::RgbPicture photo(const std::string& name, int resolution)
{
    image::RgbPicture read;
    std::string error;
    EXPECT_TRUE(readPicture(photoPath(name), &read, &error)) << error;
    return fitPicture(read, paintWidth(resolution), paintHeight(resolution));
}

Painting paint(const image::RgbPicture& target, const PaintOptions& options)
{
    Painting painting;
    std::string error;
    EXPECT_TRUE(paintPicture(target, options, &painting, &error)) << error;
    return painting;
}

// The mean difference of the played picture from the finished painting: at the
// start (the black document) and when a quarter of the time-lapse's work is done.
struct Spread {
    double atStart = 0;
    double atAQuarter = 0;
};

struct Photograph {
    const char* file;
    // Whether its strongest edges are within the finest brush's reach: the launch
    // tower's lattice in rocket.jpg is a pixel or two wide.
    bool edgesWithinReach;
};

void PrintTo(const Photograph& photograph, std::ostream* out) { *out << photograph.file; }

class AtTheDefaults : public testing::TestWithParam<Photograph> {};

// Everyday photographs at 3,000 strokes on the 800 x 600 document: close to the
// picture overall and on its edges, broad strokes that are long, a time-lapse
// that the strokes carry all through, and a macro that plays back to the
// painter's own picture.
TEST_P(AtTheDefaults, ReachesTheAccuracyLimitsWithStrokesThatReadAsStrokes)
{
    if (kSanitized)
        GTEST_SKIP() << "the painter at the defaults is measured in the plain build";
    const image::RgbPicture target = photo(GetParam().file, kDefaultResolution);
    ASSERT_EQ(target.width, 800);
    const Painting painting = paint(target, PaintOptions{});
    EXPECT_LE(painting.strokes, kDefaultStrokes);

    const double mean = meanError(target, painting.picture);
    EXPECT_LT(mean, 10.0);
    EXPECT_GE(psnr(target, painting.picture), 26.0);
    if (GetParam().edgesWithinReach) {
        EXPECT_LE(edgeError(target, painting.picture), 2.0 * mean);
    }

    const StylePlan& plan = stylePlan(Style::Oil);
    int broad = 0;
    for (const LayerPlan& layer : plan.layers) {
        if (!layer.broad)
            continue;
        for (const LayerReport& step : painting.steps)
            if (step.name.starts_with(layer.name) && step.strokes > 0) {
                SCOPED_TRACE(step.name);
                ++broad;
                EXPECT_GE(step.medianLength, 5.0 * step.medianWidth);
            }
    }
    EXPECT_GE(broad, 4);

    const double total = host::estimateMacroWork(painting.macro.data(), painting.macro.size(), target.width,
                                                 target.height);
    double work = 0;
    Spread spread;
    spread.atStart = meanError(image::makeRgbPicture(target.width, target.height), painting.picture);
    spread.atAQuarter = spread.atStart;
    const testing_replay::Played played = testing_replay::replay(
        painting.macro, kDefaultResolution, [&](const macro::CommandNode& node, const Canvas& canvas) {
            const double before = work;
            work += host::commandWork(node.commandId, node.args, target.width, target.height);
            if (before < total / 4 && work >= total / 4 && before > 0)
                return; // this command crosses the quarter: the last state before it counts
            if (work < total / 4)
                spread.atAQuarter = meanError(testing_replay::canvasPicture(canvas), painting.picture);
        });
    EXPECT_TRUE(played.toTheEnd);
    EXPECT_EQ(played.strokes, painting.strokes);
    EXPECT_EQ(played.picture.pixels, painting.picture.pixels);
    EXPECT_GT(spread.atAQuarter, spread.atStart / 2) << spread.atStart;
}

INSTANTIATE_TEST_SUITE_P(Photographs, AtTheDefaults,
                         testing::Values(Photograph{"astronaut.png", true}, Photograph{"coffee.png", true},
                                         Photograph{"chelsea.png", true}, Photograph{"rocket.jpg", false}),
                         [](const testing::TestParamInfo<Photograph>& row) {
                             std::string name = row.param.file;
                             return name.substr(0, name.find('.'));
                         });

// A photograph dense in fine detail (faint galaxies and stars on black) stays
// within the limit for every photograph.
TEST(PhotoPaint, FineDetailStaysBelowTwelve)
{
    if (kSanitized)
        GTEST_SKIP() << "the painter at the defaults is measured in the plain build";
    const image::RgbPicture target = photo("hubble_deep_field.jpg", kDefaultResolution);
    const Painting painting = paint(target, PaintOptions{});
    EXPECT_LT(meanError(target, painting.picture), 12.0);
}

// The threads only share the work: any number of them paints the same macro.
TEST(PhotoPaint, TheSameMacroWhateverTheNumberOfThreads)
{
    const image::RgbPicture target = photo("chelsea.png", 40);
    std::vector<std::uint8_t> first;
    for (int threads : {1, 3, 11}) {
        SCOPED_TRACE(threads);
        PaintOptions options;
        options.style = Style::Pastel;
        options.resolution = 40;
        options.strokes = 400;
        options.threads = threads;
        const Painting painting = paint(target, options);
        if (first.empty())
            first = painting.macro;
        EXPECT_EQ(painting.macro, first);
    }
}

} // namespace
} // namespace paint
