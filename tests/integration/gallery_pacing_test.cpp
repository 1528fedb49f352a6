// Every shipped piece as the saver plays it at 800 x 600 on its default painting
// time, sampled on the pacing clock (so the figures are the same on every machine):
// - placeholder load: the share of the screen made of flat 16 x 16 tiles whose
//   colour is far from the finished picture there, the mean over the painting time
//   from the first change on. A flat block laid and left to be painted over later
//   shows here; a picture built up in strokes keeps it near 0.
// - longest still stretch: the longest time the screen shows no change, from the
//   black screen at the start to the end of the painting time, where the logo comes.
// - logo contrast: the share of the logo's ink that stands out from the finished
//   picture under it, at 800 x 600 and where it falls on a 1920 x 1080 screen.
//
// The figures of every piece are printed; art/tools/README.md says how to see them.

#include "host/bitmap_resources.h"
#include "host/engine_setup.h"
#include "host/headless_render.h"
#include "host/picture_layout.h"
#include "platform/window.h"
#include "tests/integration/program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace testing_program;
namespace fs = std::filesystem;

constexpr int kScreenWidth = 800;
constexpr int kScreenHeight = 600;
constexpr double kPaintSeconds = 60.0;  // the saver's default painting time
constexpr int kFps = 20;
constexpr int kTile = 16;
constexpr int kFlatRange = 6;       // a tile is flat when no channel varies more than this
constexpr double kFarColour = 30.0; // and far when its mean colour is this far from the end's

constexpr double kMaxPlaceholderLoad = 0.05;
constexpr double kMaxStillSeconds = 1.0;
constexpr double kMinLogoContrast = 0.9;
constexpr double kInkDistance = 100.0;  // an ink pixel this far from the picture under it stands out

struct TileSummary {
    bool flat = false;
    float mean[3] = {0, 0, 0};
};

std::vector<TileSummary> summarise(const image::RgbPicture& frame)
{
    const int columns = frame.width / kTile;
    const int rows = frame.height / kTile;
    std::vector<TileSummary> tiles(static_cast<std::size_t>(columns * rows));
    for (int ty = 0; ty < rows; ++ty)
        for (int tx = 0; tx < columns; ++tx) {
            int lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
            long sum[3] = {0, 0, 0};
            for (int y = ty * kTile; y < (ty + 1) * kTile; ++y) {
                const std::uint8_t* p = &frame.pixels[(static_cast<std::size_t>(y) * frame.width + tx * kTile) * 3];
                for (int x = 0; x < kTile * 3; x += 3)
                    for (int c = 0; c < 3; ++c) {
                        lo[c] = std::min<int>(lo[c], p[x + c]);
                        hi[c] = std::max<int>(hi[c], p[x + c]);
                        sum[c] += p[x + c];
                    }
            }
            TileSummary& t = tiles[static_cast<std::size_t>(ty * columns + tx)];
            t.flat = true;
            for (int c = 0; c < 3; ++c) {
                t.flat = t.flat && hi[c] - lo[c] <= kFlatRange;
                t.mean[c] = static_cast<float>(sum[c]) / (kTile * kTile);
            }
        }
    return tiles;
}

double distance(const float* a, const float* b)
{
    double d = 0;
    for (int c = 0; c < 3; ++c)
        d += (a[c] - b[c]) * (a[c] - b[c]);
    return std::sqrt(d);
}

// The share of the logo's ink that stands out from the finished picture under it,
// where the saver stamps it on a screen of screenWidth x screenHeight. `picture` is
// the finished picture as it fills the 800 x 600 screen; on another screen the
// picture is the same one scaled, so each ink pixel is compared with the pixel at its
// place in the picture.
double logoContrast(const image::RgbPicture& picture, int screenWidth, int screenHeight)
{
    static const image::RgbPicture logo = host::bitmapResource(host::kLogoBitmap);
    const host::PictureLayout layout = host::computePictureLayout(screenWidth, screenHeight, 100);
    const double scale = double(picture.width) / (layout.right - layout.left - 1);
    int ink = 0, standing = 0;
    for (int y = 0; y < logo.height; ++y)
        for (int x = 0; x < logo.width; ++x) {
            const std::uint8_t* l = &logo.pixels[(static_cast<std::size_t>(y) * logo.width + x) * 3];
            if (l[0] == 0 && l[1] == 255 && l[2] == 0)
                continue;
            const int px = static_cast<int>((layout.right - logo.width + x - layout.left) * scale);
            const int py = static_cast<int>((layout.bottom - logo.height + y - layout.top) * scale);
            if (px < 0 || py < 0 || px >= picture.width || py >= picture.height)
                continue;
            const std::uint8_t* p = &picture.pixels[(static_cast<std::size_t>(py) * picture.width + px) * 3];
            const float a[3] = {float(l[0]), float(l[1]), float(l[2])};
            const float b[3] = {float(p[0]), float(p[1]), float(p[2])};
            ++ink;
            standing += distance(a, b) >= kInkDistance;
        }
    return ink ? double(standing) / ink : 0.0;
}

struct PacingFigures {
    double placeholderLoad = 1.0;
    double longestStill = kPaintSeconds;  // seconds, an upper bound
    double logoContrast = 0.0;      // at 800 x 600
    double wideLogoContrast = 0.0;  // at 1920 x 1080
    double stillFrom = 0.0;       // where the longest still stretch starts, seconds
    double worstLoad = 0.0;       // the highest load of one sample
    double worstLoadAt = 0.0;     // and when it is, seconds
};

PacingFigures measure(const std::vector<std::uint8_t>& bytes)
{
    std::vector<std::vector<TileSummary>> summaries;
    image::RgbPicture previous, beforeLogo;
    int frames = 0, unchangedRun = 0, longestRun = 0, longestEnd = 0, firstChange = -1;
    std::vector<int> summaryFrames;
    const int paintingFrames = static_cast<int>(kPaintSeconds * kFps);  // frame k is at k / kFps seconds

    host::TimeLapse timeLapse;
    timeLapse.seconds = kPaintSeconds;
    timeLapse.fps = kFps;
    timeLapse.everySample = true;
    timeLapse.frame = [&](const image::RgbPicture& frame) -> std::string {
        const int k = frames++;
        if (k > paintingFrames + 1)
            return {};  // the hold
        if (k == paintingFrames + 1) {
            beforeLogo = previous;
            previous = frame;
            return {};
        }
        const bool same = k > 0 && frame.pixels == previous.pixels;
        unchangedRun = same ? unchangedRun + 1 : 0;
        if (unchangedRun > longestRun) {
            longestRun = unchangedRun;
            longestEnd = k;
        }
        if (!same && k > 0 && firstChange < 0)
            firstChange = k;
        // The load is taken twice a second, which is plenty for a mean.
        if (firstChange >= 0 && k % (kFps / 2) == 0) {
            summaries.push_back(summarise(frame));
            summaryFrames.push_back(k);
        }
        previous = frame;
        return {};
    };
    host::RenderOptions options;
    options.macro = bytes;
    options.screenWidth = kScreenWidth;
    options.screenHeight = kScreenHeight;
    options.view = host::RenderView::Screen;
    options.format = host::ImageFileKind::Unknown;
    options.timeLapse = &timeLapse;
    host::RenderReport report = host::renderMacro(options);
    EXPECT_EQ(report.result, host::RenderResult::Played) << report.error;
    EXPECT_TRUE(report.stoppedEarly.empty()) << report.stoppedEarly;

    PacingFigures figures;
    if (frames < paintingFrames + 2 || summaries.empty()) {
        ADD_FAILURE() << "only " << frames << " frames";
        return figures;
    }
    // A run of n unchanged intervals lies between two changes less than n + 2 frames apart.
    figures.longestStill = double(longestRun + 2) / kFps;
    figures.stillFrom = double(longestEnd - longestRun) / kFps;

    const std::vector<TileSummary> finished = summarise(beforeLogo);
    double load = 0;
    for (std::size_t s = 0; s < summaries.size(); ++s) {
        const auto& tiles = summaries[s];
        int placeholders = 0;
        for (std::size_t i = 0; i < tiles.size(); ++i)
            if (tiles[i].flat && distance(tiles[i].mean, finished[i].mean) > kFarColour)
                ++placeholders;
        const double share = double(placeholders) / double(tiles.size());
        load += share;
        if (std::getenv("DAUBERY_PACING_TRACE"))
            std::printf("%s%.0f%s", s ? " " : "load per half second: ", 100 * share,
                        s + 1 == summaries.size() ? "\n" : "");
        if (share > figures.worstLoad) {
            figures.worstLoad = share;
            figures.worstLoadAt = double(summaryFrames[s]) / kFps;
        }
    }
    figures.placeholderLoad = load / double(summaries.size());

    figures.logoContrast = logoContrast(beforeLogo, kScreenWidth, kScreenHeight);
    figures.wideLogoContrast = logoContrast(beforeLogo, 1920, 1080);
    return figures;
}

// The engine, ready for one more render in this process: the window of a render
// before leaves its Quit message behind, which would stop the next one at once.
bool readyToRender()
{
    platform::Message leftover;
    while (platform::peekMessage(&leftover)) {
    }
    return host::startEngine() != 0;
}

std::vector<std::string> pieceNames() { return fileStemsIn(DAUBERY_SOURCE_ART, ".txt"); }

struct GalleryPacing : ::testing::TestWithParam<std::string> {};

TEST_P(GalleryPacing, PaintsWithoutPlaceholdersOrPausesAndLeavesTheLogoReadable)
{
    ASSERT_TRUE(readyToRender());
    const std::string path = (fs::path(DAUBERY_BUILT_ART) / (GetParam() + ".bcm")).string();
    PacingFigures f = measure(readBytes(path));
    std::printf("%-24s placeholder load %5.2f %% (at most %4.1f %% at %4.1f s), longest still %4.2f s (from %4.1f s), "
                "logo contrast %5.1f %% (1920 x 1080: %5.1f %%)\n",
                GetParam().c_str(), 100 * f.placeholderLoad, 100 * f.worstLoad, f.worstLoadAt, f.longestStill,
                f.stillFrom, 100 * f.logoContrast, 100 * f.wideLogoContrast);
    EXPECT_LE(f.placeholderLoad, kMaxPlaceholderLoad);
    EXPECT_LE(f.longestStill, kMaxStillSeconds);
    EXPECT_GE(f.logoContrast, kMinLogoContrast);
    EXPECT_GE(f.wideLogoContrast, kMinLogoContrast) << "at 1920 x 1080";
}

// The measure itself: a grey ground left standing while nothing happens, then
// painted over in blue, is a placeholder and a pause.
TEST(GalleryPacingMeasure, SeesAFlatGroundLeftStandingAndAPause)
{
    ASSERT_TRUE(readyToRender());
    ScratchFolder dir;
    std::string text = "TintFill color=rgb(128,128,128)\n";
    for (int i = 0; i < 100; ++i)
        text += "RemoveMask\n";
    for (int y = 0; y <= 480; y += 40) {
        text += "PaintBrush style=0 size=60 resolution=100 color=rgb(30,60,200) points=[";
        for (int x = -20; x <= 660; x += 20) {
            char point[32];
            std::snprintf(point, sizeof point, "(%d,%d) ", x, y);
            text += point;
        }
        text += "]\n";
    }
    writeText(dir.file("block.txt"), text);
    auto run = runDaubery("asm " + dir.file("block.txt") + " -o " + dir.file("block.bcm"));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    PacingFigures f = measure(readBytes(dir.file("block.bcm")));
    EXPECT_GT(f.placeholderLoad, 0.5);
    EXPECT_GT(f.longestStill, 10.0);
    EXPECT_LT(f.stillFrom, 1.0);
}

INSTANTIATE_TEST_SUITE_P(Pieces, GalleryPacing, ::testing::ValuesIn(pieceNames()),
                         [](const ::testing::TestParamInfo<std::string>& param) {
                             std::string name = param.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

} // namespace
