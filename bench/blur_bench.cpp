// The feather blur on the garden piece's FeatherMask as a 1920 x 1440 document plays
// it (the lower part of the picture selected, width 24 at 100 pixels per inch, so
// radius 24, level 128), beside two anchors in the same run: the same blur written
// tap by tap as it was first built ("x_faster" is its time over the blur's), and a
// plain running-sum box blur of the same reach over the same work area, the least a
// separable blur of this plane can cost ("x_box" is the blur's time over the box
// blur's, the median of pairs run one after the other, with the pairs' lowest and
// highest ratio).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "mask/blur.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1440;
constexpr int kRadius = 24;
constexpr int kLevel = 128;
// The edges are inclusive, so rows 780 to 1439 make 660 rows of 1920 pixels, or 1,267,200 in all.
constexpr image::Rect kArea{0, 780, kWidth - 1, kHeight - 1};

// A picture of one byte per pixel with a table of row pointers into it. The pointers hold only
// while bytes keeps its buffer, so it must not be resized, and a copied Plane would still point
// into the original.
struct Plane {
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(static_cast<std::size_t>(kWidth) * kHeight, 0);
    std::vector<std::uint8_t*> rows;
    Plane()
    {
        for (int y = 0; y < kHeight; ++y)
            rows.push_back(bytes.data() + static_cast<std::size_t>(y) * kWidth);
    }
    void select()
    {
        // The blur writes its result into the plane, so each run needs the selection made afresh.
        // Filling to the end matches kArea because it spans whole rows down to the last one.
        std::fill(bytes.begin(), bytes.end(), 0);
        std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(kArea.top) * kWidth, bytes.end(), 255);
    }
    mask::PlaneRows view() { return {rows.data(), kWidth, kHeight, 1}; }
};

// One byte per pixel, each tap looked up in the ring of source rows.
void tapByTap(const mask::PlaneRows& plane, const image::Rect& area)
{
    mask::BlurKernel kernel;
    (void)mask::buildBlurKernel(kRadius, kLevel, &kernel);
    const int o = kernel.radius, n = 2 * o + 1;
    // The area grows by the radius and one more pixel on each side, then is cut at the plane's
    // edges. For radius 24 and kArea, the top becomes 780 - 25 = 755, while the other sides stay
    // at the plane's edges.
    image::Rect work{std::max(0, area.left - o - 1), std::max(0, area.top - o - 1),
                     std::min(plane.width - 1, area.right + o + 1), std::min(plane.height - 1, area.bottom + o + 1)};
    const int columns = work.right - work.left + 1;
    // Results overwrite the source rows, yet later rows still need the originals above them. The
    // ring keeps the last n source rows, and since a window spans exactly n rows, no two of them
    // share a slot.
    std::vector<std::vector<std::uint8_t>> ring(n, std::vector<std::uint8_t>(columns));
    std::vector<std::uint8_t> vertical(columns);
    auto slot = [&](int y) -> std::vector<std::uint8_t>& { return ring[((y % n) + n) % n]; };
    auto load = [&](int y) { std::copy_n(plane.rows[y] + work.left, columns, slot(y).begin()); };
    auto byte = [](long long v) { return static_cast<std::uint8_t>(std::clamp(v, 0LL, 255LL)); };
    // Loads all but the last row of the first window; each round of the main loop then adds row y
    // + o. From top 755 with radius 24 this reads 755 to 778, and the first round adds 779.
    for (int y = work.top; y <= std::min(work.bottom, work.top + o - 1); ++y)
        load(y);
    for (int y = work.top; y <= work.bottom; ++y) {
        if (y + o <= work.bottom)
            load(y + o);
        // Taps outside the work area are dropped: in the first row only offsets 0 to o remain, and
        // their smaller weight sum becomes the divisor.
        int first = std::max(-o, work.top - y), last = std::min(o, work.bottom - y);
        long long weightSum = 0;
        for (int i = first; i <= last; ++i)
            weightSum += kernel.fixed[i + o];
        for (int b = 0; b < columns; ++b) {
            // Weights are in 65536ths, so starting at half of that rounds the shift: a sum of
            // 8,355,840, which is 127.5, becomes 8,388,608 and gives 128. The narrow range around
            // 65536 below lets a full kernel with small rounding differences use the shift.
            long long acc = 32768;
            for (int i = first; i <= last; ++i)
                acc += kernel.products[i + o][slot(y + i)[b]];
            vertical[b] = byte(weightSum >= 65534 && weightSum <= 65538 ? acc >> 16
                               : weightSum <= 0                        ? 0
                                                                       : acc / weightSum);
        }
        // Row y can be overwritten now, as its original stays in the ring until row y + n is
        // loaded.
        std::uint8_t* dest = plane.rows[y] + work.left;
        for (int x = 0; x < columns; ++x) {
            int from = std::max(-o, -x), to = std::min(o, columns - 1 - x);
            bool whole = from == -o && to == o;
            long long fixedSum = 0;
            for (int i = from; i <= to; ++i)
                fixedSum += kernel.fixed[i + o];
            long long acc = 32768;
            for (int i = from; i <= to; ++i)
                acc += kernel.products[i + o][vertical[x + i]];
            dest[x] = byte(whole ? acc >> 16 : fixedSum > 0 ? acc / fixedSum : 0);
        }
    }
}

// A box blur of 2 radius + 1 taps a side, kept as running sums: a vertical pass into
// a second plane, then a horizontal pass back, each output the sum times the
// inverse of the taps present.
struct BoxBlur {
    std::vector<std::uint8_t> between;
    std::vector<std::int32_t> sums;

    void run(const mask::PlaneRows& plane, int radius, const image::Rect& area)
    {
        const image::Rect work{std::max(0, area.left - radius - 1), std::max(0, area.top - radius - 1),
                               std::min(plane.width - 1, area.right + radius + 1),
                               std::min(plane.height - 1, area.bottom + radius + 1)};
        const int columns = work.right - work.left + 1, rows = work.bottom - work.top + 1;
        between.resize(static_cast<std::size_t>(columns) * rows);
        sums.assign(static_cast<std::size_t>(columns), 0);
        auto source = [&](int y) { return plane.rows[work.top + y] + work.left; };
        for (int y = 0; y < std::min(radius, rows); ++y)
            for (int x = 0; x < columns; ++x)
                sums[x] += source(y)[x];
        for (int y = 0; y < rows; ++y) {
            if (y + radius < rows)
                for (int x = 0; x < columns; ++x)
                    sums[x] += source(y + radius)[x];
            if (y - radius - 1 >= 0)
                for (int x = 0; x < columns; ++x)
                    sums[x] -= source(y - radius - 1)[x];
            const int taps = std::min(rows - 1, y + radius) - std::max(0, y - radius) + 1;
            const int inverse = 65536 / taps;
            std::uint8_t* out = between.data() + static_cast<std::size_t>(y) * columns;
            for (int x = 0; x < columns; ++x)
                out[x] = static_cast<std::uint8_t>((sums[x] * inverse + 32768) >> 16);
        }
        for (int y = 0; y < rows; ++y) {
            const std::uint8_t* in = between.data() + static_cast<std::size_t>(y) * columns;
            std::uint8_t* out = source(y);
            int sum = 0;
            for (int x = 0; x < std::min(radius, columns); ++x)
                sum += in[x];
            auto edge = [&](int x) {
                if (x + radius < columns)
                    sum += in[x + radius];
                if (x - radius - 1 >= 0)
                    sum -= in[x - radius - 1];
                const int taps = std::min(columns - 1, x + radius) - std::max(0, x - radius) + 1;
                out[x] = static_cast<std::uint8_t>((sum * (65536 / taps) + 32768) >> 16);
            };
            // Columns whose taps are all present add one and drop one at a fixed scale.
            const int innerFirst = radius + 1, innerLast = columns - 1 - radius;
            const int inverse = 65536 / (2 * radius + 1);
            int x = 0;
            for (; x < std::min(innerFirst, columns); ++x)
                edge(x);
            for (; x <= innerLast; ++x) {
                sum += in[x + radius] - in[x - radius - 1];
                out[x] = static_cast<std::uint8_t>((sum * inverse + 32768) >> 16);
            }
            for (; x < columns; ++x)
                edge(x);
        }
    }
};

// Takes the shortest of the runs, the one least disturbed by other load on the machine. The
// selection is renewed outside the timed part.
template <typename Blur>
double secondsPerBlur(Blur blur, int runs)
{
    Plane plane;
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        plane.select();
        auto start = std::chrono::steady_clock::now();
        blur(plane.view());
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

void BM_FeatherBlur(benchmark::State& state)
{
    const double before = secondsPerBlur([](const mask::PlaneRows& p) { tapByTap(p, kArea); }, 3);
    Plane plane;
    BoxBlur box;
    std::vector<double> blurs, boxes, ratios;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        plane.select();
        auto start = Clock::now();
        benchmark::DoNotOptimize(mask::blurPlane(plane.view(), kLevel, kRadius, kArea));
        const double blur = std::chrono::duration<double>(Clock::now() - start).count();
        state.PauseTiming();
        plane.select();
        start = Clock::now();
        box.run(plane.view(), kRadius, kArea);
        const double boxed = std::chrono::duration<double>(Clock::now() - start).count();
        state.ResumeTiming();
        blurs.push_back(blur);
        boxes.push_back(boxed);
        ratios.push_back(blur / boxed);
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    const double now = median(blurs);
    state.counters["blur_ms"] = now * 1000;
    state.counters["box_ms"] = median(boxes) * 1000;
    state.counters["tap_by_tap_ms"] = before * 1000;
    state.counters["x_faster"] = before / now;
    state.counters["x_box"] = median(ratios);
    state.counters["x_box_lo"] = *std::min_element(ratios.begin(), ratios.end());
    state.counters["x_box_hi"] = *std::max_element(ratios.begin(), ratios.end());
}
BENCHMARK(BM_FeatherBlur)->Unit(benchmark::kMillisecond)->Iterations(60);

} // namespace
