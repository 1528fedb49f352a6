// Quality and speed of daubery paint on photographs, on every core: every style on
// each of python3-skimage's astronaut.png, coffee.png, chelsea.png and rocket.jpg,
// painted at the defaults (the saver's 800 x 600 document, 3000 strokes), and the
// oil style with 16,000 strokes on a 1200 x 900 document (resolution 188).
// Counters: mae (mean absolute error per channel, 0..255, of the played painting
// against the photograph scaled to the document), psnr (dB), edge (the mean error
// on the strongest tenth of the edges), strokes, and seconds for reading, scaling
// and painting. One more run paints the astronaut enlarged to 8000 x 6000 pixels,
// for the time from a large input. Run through bench/paint_bench.sh, which
// installs the photographs; DAUBERY_PHOTOS names another folder that holds them.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "host/image_file.h"
#include "paint/measures.h"
#include "paint/painter.h"
#include "paint/picture_file.h"

namespace {

constexpr const char* kPhotos[] = {"astronaut.png", "coffee.png", "chelsea.png", "rocket.jpg"};

std::string photoFolder()
{
    const char* folder = std::getenv("DAUBERY_PHOTOS");
    return folder ? folder : "/usr/lib/python3/dist-packages/skimage/data";
}

void paintFile(benchmark::State& state, const std::string& path, paint::Style style,
               int strokes = paint::kDefaultStrokes, int resolution = paint::kDefaultResolution)
{
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const int w = paint::paintWidth(resolution);
        const int h = paint::paintHeight(resolution);
        image::RgbPicture picture;
        std::string error;
        if (!paint::readPicture(path, &picture, &error, w, h)) {
            state.SkipWithError(error.c_str());
            return;
        }
        const image::RgbPicture target = paint::fitPicture(picture, w, h);
        paint::PaintOptions options;
        options.style = style;
        options.strokes = strokes;
        options.resolution = resolution;
        paint::Painting painting;
        if (!paint::paintPicture(target, options, &painting, &error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        const double* e = painting.steps.back().error;
        state.counters["mae"] = (e[0] + e[1] + e[2]) / 3.0;
        state.counters["psnr"] = paint::psnr(target, painting.picture);
        state.counters["edge"] = paint::edgeError(target, painting.picture);
        state.counters["strokes"] = painting.strokes;
        state.counters["seconds"] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
}

void BM_PaintPhoto(benchmark::State& state)
{
    const std::string path = photoFolder() + "/" + kPhotos[state.range(0)];
    const auto style = static_cast<paint::Style>(state.range(1));
    state.SetLabel(std::string(kPhotos[state.range(0)]) + " " + std::string(paint::styleName(style)));
    paintFile(state, path, style);
}
BENCHMARK(BM_PaintPhoto)
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1, 2, 3, 4}})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

// 16,000 strokes on a 1200 x 900 document.
void BM_Paint16000Strokes(benchmark::State& state)
{
    const std::string path = photoFolder() + "/" + kPhotos[state.range(0)];
    state.SetLabel(std::string(kPhotos[state.range(0)]) + " oil, 16000 strokes at resolution 188");
    paintFile(state, path, paint::Style::Oil, 16000, 188);
}
BENCHMARK(BM_Paint16000Strokes)->DenseRange(0, 3)->Iterations(1)->Unit(benchmark::kSecond);

void BM_PaintLargePhoto(benchmark::State& state)
{
    const std::string large = (std::filesystem::temp_directory_path() / "daubery-bench-large.png").string();
    image::RgbPicture picture;
    std::string error;
    if (!paint::readPicture(photoFolder() + "/astronaut.png", &picture, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    if (std::string why = host::writePng(large, paint::fitPicture(picture, 8000, 6000)); !why.empty()) {
        state.SkipWithError(why.c_str());
        return;
    }
    state.SetLabel("astronaut.png at 8000 x 6000, oil");
    paintFile(state, large, paint::Style::Oil);
    std::filesystem::remove(large);
}
BENCHMARK(BM_PaintLargePhoto)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
