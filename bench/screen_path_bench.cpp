// The engine's side of a repaint: a whole 1920 x 1440 document composed, converted
// and written into the window surface at 24, 8 and 4 bits, read against a memcpy of
// the picture's bytes taken in the same run ("x_memcpy" is the repaint's time over
// the memcpy's, the best run of each). The 1080-row screen shows the part of the
// picture a 16:9 screen shows of a document that does not fit it.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "display/display_info.h"
#include "display/view.h"
#include "image/document.h"
#include "image/pixel_buffer.h"
#include "platform/surface.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1440;
constexpr std::size_t kBytes = static_cast<std::size_t>(kWidth) * kHeight * 3;

// A picture with smooth areas and noise, so that every dither level is reached.
image::Document* newPicture()
{
    image::PixelBuffer* b = image::createPixelBuffer(image::PixelType::Rgb, nullptr, kWidth, kHeight, 75);
    std::uint32_t state = 1;
    for (int y = 0; y < kHeight; ++y) {
        std::uint8_t* row = image::pixelPointer(b, 0, y);
        for (int x = 0; x < kWidth; ++x, row += 3) {
            state = state * 1664525u + 1013904223u;
            int noise = static_cast<int>(state >> 28) - 8;
            row[0] = static_cast<std::uint8_t>(std::clamp(x * 255 / kWidth + noise, 0, 255));
            row[1] = static_cast<std::uint8_t>(std::clamp(y * 255 / kHeight + noise, 0, 255));
            row[2] = static_cast<std::uint8_t>(std::clamp((x + y) * 255 / (kWidth + kHeight) - noise, 0, 255));
        }
    }
    return image::createDocument(nullptr, b, nullptr, nullptr, image::documentKindNumber(image::PixelType::Rgb),
                                 nullptr);
}

// The best of several memcpys of the picture's bytes, in seconds.
double memcpySeconds()
{
    static const double seconds = [] {
        std::vector<std::uint8_t> from(kBytes, 1), to(kBytes, 0);
        double best = 1e9;
        for (int i = 0; i < 30; ++i) {
            auto start = std::chrono::steady_clock::now();
            std::memcpy(to.data(), from.data(), kBytes);
            benchmark::DoNotOptimize(to.data());
            benchmark::ClobberMemory();
            best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        return best;
    }();
    return seconds;
}

void BM_Memcpy(benchmark::State& state)
{
    std::vector<std::uint8_t> from(kBytes, 1), to(kBytes, 0);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), kBytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kBytes));
}
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);

// Args: depth, screen height.
void BM_FullRepaint(benchmark::State& state)
{
    const int depth = static_cast<int>(state.range(0));
    const int screenHeight = static_cast<int>(state.range(1));
    image::Document* d = newPicture();
    platform::Surface surface;
    (void)platform::createSurface(surface, kWidth, screenHeight, depth);
    auto info = display::setupDisplay(surface, 0);
    display::setupDocumentDisplay(*info, d, true);
    display::View view;
    view.document = d;
    view.display = info.get();
    view.surface = &surface;
    view.mapping = display::oneToOneMapping(kWidth, kHeight, 0, 0);
    double best = 1e9;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(display::renderRect(view, surface, nullptr, nullptr));
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    // Both the best of many runs, so that a busy machine does not tilt the ratio.
    state.counters["x_memcpy"] = best / memcpySeconds();
    display::releaseRenderState();
    image::releaseDocument(d);
}
BENCHMARK(BM_FullRepaint)
    ->ArgNames({"depth", "screen_rows"})
    ->Args({24, 1440})
    ->Args({8, 1440})
    ->Args({4, 1440})
    ->Args({24, 1080})
    ->Args({8, 1080})
    ->Args({4, 1080})
    ->Unit(benchmark::kMillisecond);

} // namespace
