// Dab and merge throughput of the brush engine. Round feathered dabs of several
// diameters are laid on an 800 x 600 RGB picture in build-up mode (one dab per
// point of an unconnected stroke) and in coverage mode (connected strokes whose
// points lie one spacing apart). Counters: dabs per second and megapixels of dab
// area per second. When libmypaint's headers are installed (Debian's
// libmypaint-dev) the same run also times mypaint_surface_draw_dab on a fixed tiled
// surface, loaded at run time so that the build needs no extra link flags, and each
// of our benchmarks gives "x_mypaint": its dab rate over libmypaint's at the same
// diameter, both the best of a few runs taken side by side in the same run.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "brush/scatter.h"
#include "brush/stroke.h"
#include "brush/style.h"
#include "image/merge.h"
#include "image/pixel_buffer.h"
#include "image/pixel_store.h"
#include "image/undo.h"
#include "simd/level.h"

#if __has_include(<libmypaint/mypaint-fixed-tiled-surface.h>)
#include <dlfcn.h>
#include <libmypaint/mypaint-fixed-tiled-surface.h>
#define DAUBERY_BENCH_MYPAINT 1
#endif

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kDabsPerRun = 256;

struct Canvas {
    image::PixelStore store{};
    Canvas()
    {
        store.current = image::createPixelBuffer(image::PixelType::Rgb, nullptr, kWidth, kHeight, 75);
        for (int y = 0; y < kHeight; ++y)
            std::memset(image::pixelPointer(store.current, 0, y), 200, kWidth * 3);
    }
    ~Canvas() { image::releaseStore(&store); }
};

std::vector<std::pair<int, int>> dabPositions(int count)
{
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> x(0, kWidth - 1), y(0, kHeight - 1);
    std::vector<std::pair<int, int>> points;
    for (int i = 0; i < count; ++i)
        points.emplace_back(x(rng), y(rng));
    return points;
}

brush::BrushStylePtr roundStyle(int size, bool coverage)
{
    brush::BrushStylePtr s = brush::newBrushStyle();
    s->size = size;
    s->feather = 100;
    s->opacity = 160;
    s->color.r = 200;
    s->color.g = 30;
    s->color.b = 90;
    s->overlap = coverage ? 0 : 1;
    s->unconnected = coverage ? 0 : 1;
    return s;
}

// Dabs per second of libmypaint at this diameter (the faster of hardness 1 and 0.5),
// best of a few runs taken now; 0 without libmypaint.
double myPaintRate(int size);

// Best of a few timed runs of `run`, which lays `dabs` dabs, as dabs per second.
template <typename Run>
double bestRate(Run run, long long dabs)
{
    double best = 0;
    for (int i = 0; i < 7; ++i) {
        auto start = std::chrono::steady_clock::now();
        run();
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        best = std::max(best, static_cast<double>(dabs) / seconds);
    }
    return best;
}

// "x_mypaint": our best rate over libmypaint's, both taken in this run side by side.
template <typename Run>
void setRatio(benchmark::State& state, Run run, long long dabs, int size)
{
    double ours = bestRate(run, dabs);
    double theirs = myPaintRate(size);
    if (theirs > 0)
        state.counters["x_mypaint"] = ours / theirs;
}

void setCounters(benchmark::State& state, long long dabs, int size)
{
    state.counters["dabs/s"] = benchmark::Counter(static_cast<double>(dabs), benchmark::Counter::kIsRate);
    state.counters["MP/s"] =
        benchmark::Counter(static_cast<double>(dabs) * size * size / 1e6, benchmark::Counter::kIsRate);
}

void BM_BuildUpDabs(benchmark::State& state)
{
    const int size = static_cast<int>(state.range(0));
    (void)brush::initStrokeEngine();
    Canvas canvas;
    brush::BrushStylePtr style = roundStyle(size, false);
    auto points = dabPositions(kDabsPerRun);
    auto stroke = [&] {
        if (!brush::beginStroke(&canvas.store, 0, 0, style.get(), false, nullptr))
            state.SkipWithError("stroke did not start");
        for (auto [x, y] : points)
            brush::strokePoint(x, y, x, y);
        brush::endStroke();
    };
    long long dabs = 0;
    for (auto _ : state) {
        stroke();
        dabs += kDabsPerRun;
    }
    setCounters(state, dabs, size);
    setRatio(state, stroke, kDabsPerRun, size);
}
BENCHMARK(BM_BuildUpDabs)->Arg(5)->Arg(20)->Arg(50)->Arg(100);

void BM_CoverageStrokes(benchmark::State& state)
{
    const int size = static_cast<int>(state.range(0));
    (void)brush::initStrokeEngine();
    Canvas canvas;
    brush::BrushStylePtr style = roundStyle(size, true);
    const int spacing = std::max(1, (size * style->spacing + 50) / 100);
    // Horizontal strokes, one dab per point.
    std::vector<std::pair<int, int>> points;
    for (int x = size; x < kWidth - size && static_cast<int>(points.size()) < kDabsPerRun; x += spacing)
        points.emplace_back(x, kHeight / 2);
    auto stroke = [&] {
        if (!brush::beginStroke(&canvas.store, 0, 0, style.get(), false, nullptr))
            state.SkipWithError("stroke did not start");
        for (auto [x, y] : points)
            brush::strokePoint(x, y, x, y);
        brush::endStroke();
    };
    long long dabs = 0;
    for (auto _ : state) {
        stroke();
        dabs += static_cast<long long>(points.size());
    }
    setCounters(state, dabs, size);
    setRatio(state, stroke, static_cast<long long>(points.size()), size);
}
BENCHMARK(BM_CoverageStrokes)->Arg(5)->Arg(20)->Arg(50)->Arg(100);

// The scatter over one dab's alpha block (the smear styles' density 191), with the
// wide loop (second argument 1) and the plain one (0).
void BM_ScatterBlock(benchmark::State& state)
{
    const int size = static_cast<int>(state.range(0));
    simd::ScopedLevel at(state.range(1) != 0 ? simd::machineLevel() : simd::Level::Plain);
    std::vector<std::uint8_t> alpha(static_cast<std::size_t>(size) * size);
    std::vector<std::int16_t> error(static_cast<std::size_t>(size) + 1);
    for (auto _ : state) {
        std::fill(alpha.begin(), alpha.end(), 200);
        brush::scatterBlock(alpha.data(), size, size, size, 191, error.data());
        benchmark::DoNotOptimize(alpha.data());
    }
    state.counters["pixels_per_second"] = benchmark::Counter(static_cast<double>(size) * size,
                                                             benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ScatterBlock)->ArgsProduct({{32, 65, 130}, {1, 0}});

void BM_MergeRow(benchmark::State& state)
{
    const auto mode = static_cast<image::MergeMode>(state.range(0));
    image::MergeOperation op = image::mergeOperation(mode, image::PixelType::Rgb);
    std::mt19937 rng(3);
    std::vector<std::uint8_t> dest(kWidth * 3), paint(kWidth * 3), alpha(kWidth);
    for (auto& v : dest)
        v = static_cast<std::uint8_t>(rng());
    for (auto& v : paint)
        v = static_cast<std::uint8_t>(rng());
    for (auto& v : alpha)
        v = static_cast<std::uint8_t>(rng());
    for (auto _ : state) {
        op(dest.data(), paint.data(), alpha.data(), kWidth);
        benchmark::DoNotOptimize(dest.data());
    }
    state.counters["pixels/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kWidth, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MergeRow)->DenseRange(0, 19);

#ifdef DAUBERY_BENCH_MYPAINT
struct MyPaint {
    void* library = nullptr;
    decltype(&mypaint_fixed_tiled_surface_new) newSurface = nullptr;
    decltype(&mypaint_fixed_tiled_surface_interface) surfaceOf = nullptr;
    decltype(&mypaint_surface_draw_dab) drawDab = nullptr;
    decltype(&mypaint_surface_begin_atomic) beginAtomic = nullptr;
    decltype(&mypaint_surface_end_atomic) endAtomic = nullptr;
    decltype(&mypaint_surface_unref) unref = nullptr;

    MyPaint()
    {
        setenv("OMP_NUM_THREADS", "1", 0); // one thread, as our engine runs
        library = dlopen("libmypaint.so", RTLD_NOW);
        if (!library)
            library = dlopen("libmypaint-1.5.so.1", RTLD_NOW);
        if (!library)
            return;
        newSurface = reinterpret_cast<decltype(newSurface)>(dlsym(library, "mypaint_fixed_tiled_surface_new"));
        surfaceOf = reinterpret_cast<decltype(surfaceOf)>(dlsym(library, "mypaint_fixed_tiled_surface_interface"));
        drawDab = reinterpret_cast<decltype(drawDab)>(dlsym(library, "mypaint_surface_draw_dab"));
        beginAtomic = reinterpret_cast<decltype(beginAtomic)>(dlsym(library, "mypaint_surface_begin_atomic"));
        endAtomic = reinterpret_cast<decltype(endAtomic)>(dlsym(library, "mypaint_surface_end_atomic"));
        unref = reinterpret_cast<decltype(unref)>(dlsym(library, "mypaint_surface_unref"));
    }
    bool ready() const { return newSurface && surfaceOf && drawDab && beginAtomic && endAtomic && unref; }
};

void BM_MyPaintDabs(benchmark::State& state)
{
    static MyPaint mypaint;
    if (!mypaint.ready()) {
        state.SkipWithError("libmypaint could not be loaded");
        return;
    }
    const int size = static_cast<int>(state.range(0));
    const float hardness = static_cast<float>(state.range(1)) / 100.0f;
    MyPaintFixedTiledSurface* fixed = mypaint.newSurface(kWidth, kHeight);
    MyPaintSurface* surface = mypaint.surfaceOf(fixed);
    auto points = dabPositions(kDabsPerRun);
    long long dabs = 0;
    for (auto _ : state) {
        mypaint.beginAtomic(surface);
        for (auto [x, y] : points)
            mypaint.drawDab(surface, static_cast<float>(x), static_cast<float>(y), size / 2.0f, 0.8f, 0.1f, 0.35f,
                            0.63f, hardness, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f);
        MyPaintRectangle roi{};
        mypaint.endAtomic(surface, &roi);
        dabs += kDabsPerRun;
    }
    mypaint.unref(surface);
    setCounters(state, dabs, size);
}
BENCHMARK(BM_MyPaintDabs)->ArgsProduct({{5, 20, 50, 100}, {100, 50}});

double myPaintRate(int size)
{
    static MyPaint mypaint;
    if (!mypaint.ready())
        return 0;
    MyPaintFixedTiledSurface* fixed = mypaint.newSurface(kWidth, kHeight);
    MyPaintSurface* surface = mypaint.surfaceOf(fixed);
    auto points = dabPositions(kDabsPerRun);
    double best = 0;
    for (float hardness : {1.0f, 0.5f})
        best = std::max(best, bestRate(
                                  [&] {
                                      mypaint.beginAtomic(surface);
                                      for (auto [x, y] : points)
                                          mypaint.drawDab(surface, static_cast<float>(x), static_cast<float>(y),
                                                          size / 2.0f, 0.8f, 0.1f, 0.35f, 0.63f, hardness, 1.0f,
                                                          1.0f, 0.0f, 0.0f, 0.0f);
                                      MyPaintRectangle roi{};
                                      mypaint.endAtomic(surface, &roi);
                                  },
                                  kDabsPerRun));
    mypaint.unref(surface);
    return best;
}
#else
double myPaintRate(int) { return 0; }
#endif

} // namespace
