// Throughput of the area fills on a screen-sized RGB picture, beside memset and
// memcpy of the same number of bytes so that the figures can be read against the
// machine they were taken on.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "fill/commands.h"
#include "image/color.h"
#include "image/command_args.h"
#include "image/document.h"
#include "image/mask.h"
#include "image/palette.h"
#include "image/pixel_buffer.h"

namespace {

// Each fill benchmark builds one document before the timed loop, runs the same command on it again
// and again, and releases it after the rates are set. Later iterations therefore paint over the
// result of earlier ones, not over a fresh picture. The memset and memcpy loops report through the
// same rate helper as the fills, so their counters compare directly with those of the RGB fills.
constexpr int kWidth = 1920;
constexpr int kHeight = 1440;
constexpr std::int64_t kPixels = static_cast<std::int64_t>(kWidth) * kHeight;
// 1920 x 1440 is 2,764,800 pixels, so three bytes each give 8,294,400 bytes.
constexpr std::size_t kBytes = static_cast<std::size_t>(kPixels) * 3;

// The caller ends the picture's life with releaseDocument alone; the pixel buffer made here is not
// released separately.
image::Document* newPicture(image::PixelType type = image::PixelType::Rgb)
{
    image::Palette* palette = type == image::PixelType::Palette ? image::uniformPalette() : nullptr;
    image::PixelBuffer* b = image::createPixelBuffer(type, palette, kWidth, kHeight, 75);
    // The palette stays null for every type but Palette, so RGB and CMYK pictures have nothing to
    // release here.
    if (palette != nullptr)
        image::releasePalette(palette);
    // Whole strides are written, so the loop suits any pixel size; in a palette picture the 40 is
    // a palette index, not a grey level.
    for (int y = 0; y < kHeight; ++y)
        std::memset(image::pixelPointer(b, 0, y), 40, static_cast<std::size_t>(b->stride));
    return image::createDocument(nullptr, b, nullptr, nullptr, image::documentKindNumber(type), nullptr);
}

// A selection mask over the whole picture: a soft-edged ellipse, so that every row
// is read through the mask and most pixels blend.
void selectEllipse(image::Document* d)
{
    image::Mask* m = image::maskOrCreate(d, false, false, nullptr);
    for (int y = 0; y < kHeight; ++y) {
        std::uint8_t* row = image::pixelPointer(m->pixels.current, 0, y);
        for (int x = 0; x < kWidth; ++x) {
            const double u = (x - kWidth / 2.0) / (kWidth / 2.0);
            const double v = (y - kHeight / 2.0) / (kHeight / 2.0);
            const double r = u * u + v * v;
            // At the centre r is 0 and the mask 255; at x = 1440, y = 720, u is 0.5, r is 0.25 and
            // the value 191. Corners have r = 2, and without the cut at 1 a negative double would
            // be converted to a byte, which is undefined.
            row[x] = static_cast<std::uint8_t>(r >= 1 ? 0 : 255 * (1 - r));
        }
    }
    // The bounds are inclusive, hence the minus one, and are set by hand because the rows above
    // were written directly.
    m->bounds = {0, 0, kWidth - 1, kHeight - 1};
}

image::ColorSpec rgb(int r, int g, int b)
{
    image::ColorSpec c;
    c.r = static_cast<std::uint8_t>(r);
    c.g = static_cast<std::uint8_t>(g);
    c.b = static_cast<std::uint8_t>(b);
    // Runs last, since it works from the three components set above.
    image::completeColor(c, image::kSpaceRgb);
    return c;
}

void setRates(benchmark::State& state)
{
    // The value is per iteration: the library multiplies it by the iteration count and divides by
    // time, so 100 fills in one second show about 276 Mpx/s.
    state.counters["Mpx"] =
        benchmark::Counter(static_cast<double>(kPixels) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kBytes));
}

void BM_Memset(benchmark::State& state)
{
    // The vector zeroes its bytes on construction, so its pages are already touched before timing
    // starts.
    std::vector<std::uint8_t> to(kBytes);
    for (auto _ : state) {
        std::memset(to.data(), static_cast<int>(state.iterations() & 0xFF), kBytes);
        // This and the clobber below make the stores observable; otherwise the compiler could drop
        // a memset whose result is never read.
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    setRates(state);
}
BENCHMARK(BM_Memset);

void BM_Memcpy(benchmark::State& state)
{
    std::vector<std::uint8_t> from(kBytes, 7);
    std::vector<std::uint8_t> to(kBytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), kBytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    setRates(state);
}
BENCHMARK(BM_Memcpy);

void tintFill(benchmark::State& state, bool masked)
{
    image::Document* d = newPicture();
    if (masked)
        selectEllipse(d);
    image::TintFillArgs args;
    args.id = 30332;
    args.opacity = 255;
    args.color = rgb(200, 120, 30);
    for (auto _ : state) {
        // The same args object is passed by pointer every time, so the flags are cleared to start
        // each run alike.
        args.updateFlags = 0;
        benchmark::DoNotOptimize(fill::executeTintFill(d, &args));
    }
    setRates(state);
    image::releaseDocument(d);
}

void BM_TintFillOpaque(benchmark::State& state) { tintFill(state, false); }
BENCHMARK(BM_TintFillOpaque);

void BM_TintFillMasked(benchmark::State& state) { tintFill(state, true); }
BENCHMARK(BM_TintFillMasked);

// The end points are picture pixels, and both lie inside the 1920 x 1440 area in every call below.
void gradient(benchmark::State& state, int type, int x0, int y0, int x1, int y1,
              image::PixelType pixels = image::PixelType::Rgb)
{
    image::Document* d = newPicture(pixels);
    image::GradientArgs args;
    args.id = 30330;
    args.type = type;
    args.startX = x0;
    args.startY = y0;
    args.endX = x1;
    args.endY = y1;
    args.startColor = rgb(10, 40, 200);
    args.endColor = rgb(250, 200, 20);
    for (auto _ : state) {
        args.updateFlags = 0;
        benchmark::DoNotOptimize(fill::executeGradient(d, &args));
    }
    setRates(state);
    image::releaseDocument(d);
}

void BM_GradientLinear(benchmark::State& state) { gradient(state, 13001, 100, 200, 1700, 1300); }
BENCHMARK(BM_GradientLinear);

void BM_GradientRadial(benchmark::State& state) { gradient(state, 13002, 960, 720, 1800, 1400); }
BENCHMARK(BM_GradientRadial);

// The same over palette and CMYK pictures (the Mpx figures count pixels, the bytes
// those of an RGB picture).
void BM_GradientRadialPalette(benchmark::State& state)
{
    gradient(state, 13002, 960, 720, 1800, 1400, image::PixelType::Palette);
}
BENCHMARK(BM_GradientRadialPalette);

void BM_GradientRadialCmyk(benchmark::State& state)
{
    gradient(state, 13002, 960, 720, 1800, 1400, image::PixelType::Cmyk);
}
BENCHMARK(BM_GradientRadialCmyk);

} // namespace
