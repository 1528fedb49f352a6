// What the heaviest macros cost on the saver's largest picture: a 1920 x 1440
// screen, the document filling it. Each benchmark plays one generated macro through
// the whole player, once with the repaints of a real screen and once with no window
// (what remains once repaints are cheap), and reports the slowest command and the
// peak memory besides the total time.
//
// Cases: long runs of one-byte object and mask commands over a few floating objects;
// brushes, pencil lines and mask figures at the extremes of their encodings (a size
// of 65535 at resolution 1, 65535 points far outside the picture); gradients, masks,
// feathering and the colour selection over huge rectangles.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "image/host_hooks.h"
#include "macro/macro_file.h"
#include "macro/player.h"
#include "tests/fuzz/fuzz_player.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1440;

struct Writer {
    Bytes out;
    void byte(int b) { out.push_back(static_cast<std::uint8_t>(b)); }
    void word(int w)
    {
        byte(w & 0xFF);
        byte((w >> 8) & 0xFF);
    }
    void rgb(int r, int g, int b)
    {
        byte(3);
        byte(r);
        byte(g);
        byte(b);
    }
    void points(int count, int x, int y, bool spread)
    {
        for (int i = 0; i < count; ++i) {
            word(spread ? (x + i * 7) & 0xFFFF : x);
            word(spread ? (y - i * 5) & 0xFFFF : y);
        }
    }
    // A brush command of one of the six brush rows with the common block.
    void brush(int row, int style, int size, int resolution, int count, int x, int y, bool spread)
    {
        byte(row);
        byte(style);
        byte(0);      // round tip
        byte(0);      // no custom shape
        word(count);
        byte(0);      // no pressure
        word(size);
        byte(50);     // feather
        word(resolution);
        if (row == 65 || row == 66) {
            word(50); // pressure
        } else {
            byte(0);  // opaque
            byte(0);  // NORMAL
            if (row != 63)
                rgb(200, 40, 40);
        }
        points(count, x, y, spread);
    }
    void pencil(int row, int fillMode, int size, int resolution, int count, int x, int y, bool spread)
    {
        byte(row);
        byte(fillMode);
        byte(0);
        byte(0);
        byte(0);
        word(size);
        byte(20);
        byte(0);
        byte(0);
        rgb(0, 0, 200);
        rgb(200, 200, 0);
        word(resolution);
        word(count);
        points(count, x, y, spread);
    }
    void shapeMask(int figure, int mode, int resolution, int x0, int y0, int x1, int y1)
    {
        byte(28);
        byte(figure);
        byte(mode);
        word(resolution);
        word(x0);
        word(y0);
        word(x1);
        word(y1);
    }
    void freehandMask(int resolution, int count, int x, int y, bool spread)
    {
        byte(29);
        byte(2);
        byte(0);
        word(resolution);
        word(count);
        points(count, x, y, spread);
    }
    void gradient(int type, int resolution, int sx, int sy, int ex, int ey, int repetitions)
    {
        byte(12);
        byte(0);
        byte(0);
        word(resolution);
        word(sx);
        word(sy);
        word(ex);
        word(ey);
        rgb(255, 0, 0);
        rgb(0, 0, 255);
        byte(type);
        word(repetitions);
        byte(1);
        word(128);
        word(0);
    }
    void feather(int row, int kind, int resolution, int width)
    {
        byte(row);
        word(kind);
        word(resolution);
        word(width);
        word(128);
    }
    void smartMask(int resolution, int x, int y, int mode)
    {
        byte(30);
        word(resolution);
        word(x);
        word(y);
        rgb(128, 128, 128);
        word(mode);
        word(255);
        word(255);
        word(1);
    }
};

// Plays `bytes` and times each command; false when the player could not be made.
struct Timing {
    std::array<double, 256> rowSeconds{}; // by command byte
    std::array<int, 256> rowCount{};
    double totalSeconds = 0;
    double slowestSeconds = 0;
    int slowestCommand = -1;
    int commands = 0;
};

Timing play(const Bytes& bytes, bool repaint)
{
    Timing timing;
    fuzz::Player player(kScreenWidth, kScreenHeight, 24);
    if (!player.ready())
        return timing;
    if (!repaint)
        image::hostHooks().windowExists = [] { return false; };
    image::Document* document = image::currentDocument();
    macro::MacroFile file = macro::macroFromBytes(bytes);
    macro::skipMacroHeader(&file);
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    for (;;) {
        const auto before = Clock::now();
        macro::ReadResult read = macro::readCommand(&file);
        if (read.node == nullptr)
            break;
        (void)macro::executeCommand(read.node, document->context);
        macro::destroyNode(read.node);
        const double seconds = std::chrono::duration<double>(Clock::now() - before).count();
        timing.rowSeconds[static_cast<std::size_t>(read.commandByte)] += seconds;
        ++timing.rowCount[static_cast<std::size_t>(read.commandByte)];
        if (seconds > timing.slowestSeconds) {
            timing.slowestSeconds = seconds;
            timing.slowestCommand = read.commandByte;
        }
        ++timing.commands;
    }
    timing.totalSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    return timing;
}

long peakMegabytes()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6)) / 1024;
    return 0;
}

void report(benchmark::State& state, const Bytes& bytes, bool repaint)
{
    Timing timing;
    for (auto _ : state) {
        timing = play(bytes, repaint);
        state.SetIterationTime(timing.totalSeconds);
    }
    state.counters["commands"] = timing.commands;
    state.counters["slowest_s"] = timing.slowestSeconds;
    state.counters["slowest_row"] = timing.slowestCommand;
    state.counters["macro_kb"] = static_cast<double>(bytes.size()) / 1024.0;
    state.counters["peak_mb"] = static_cast<double>(peakMegabytes());
    // Where the time went, by command row, for the rows that took a tenth of a second
    // or more in all.
    std::fprintf(stderr, "time by row:");
    for (std::size_t row = 0; row < timing.rowSeconds.size(); ++row)
        if (timing.rowSeconds[row] >= 0.1)
            std::fprintf(stderr, " row %zu: %d x %.2f ms = %.1f s;", row, timing.rowCount[row],
                         1000.0 * timing.rowSeconds[row] / timing.rowCount[row], timing.rowSeconds[row]);
    std::fprintf(stderr, "\n");
}

// A few floating objects and a selection mask, then `count` one-byte commands drawn
// from the object and mask rows (not the rotations and mirrors, which a real long
// macro would not repeat by the thousand).
Bytes oneByteCommands(int count, std::uint32_t seed)
{
    static constexpr std::uint8_t kRows[] = {36, 37, 38, 39, 44, 45, 49, 50, 53, 54, 55, 77,
                                             78, 79, 80, 82, 83, 89, 94, 95, 96, 100};
    Writer w;
    w.shapeMask(1, 2, 0, 100, 100, 700, 500);
    w.byte(94);
    w.shapeMask(0, 2, 0, 900, 300, 1500, 900);
    w.byte(94);
    w.byte(38);
    std::mt19937 random(seed);
    for (int i = 0; i < count; ++i) {
        // Now and then a new selection, so ObjectFromMask and the mask commands have
        // something to work on.
        if (random() % 64 == 0)
            w.shapeMask(random() % 2, 2, 0, random() % 1920, random() % 1440, random() % 1920, random() % 1440);
        else
            w.byte(kRows[random() % std::size(kRows)]);
    }
    return w.out;
}

void BM_OneByteObjectAndMaskCommands(benchmark::State& state)
{
    report(state, oneByteCommands(static_cast<int>(state.range(0)), 11), state.range(1) != 0);
}
// The longest run takes most of an hour even without repaints: almost every one of
// its commands composes or copies an area the size of the picture. Pick it with
// --benchmark_filter when that is the question.
BENCHMARK(BM_OneByteObjectAndMaskCommands)
    ->ArgsProduct({{26 * 1024, 1400 * 1024}, {1, 0}})
    ->ArgNames({"commands", "repaint"})
    ->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

// Every brush row with a size of 65535 at resolution 1 (a tip far beyond any
// machine) and at the document's own resolution (a tip of 65535 pixels), over a
// handful of points on the picture.
void BM_HugeBrushSizes(benchmark::State& state)
{
    Writer w;
    const int row = static_cast<int>(state.range(0));
    w.brush(row, 0, 65535, static_cast<int>(state.range(1)), 4, 10, 10, true);
    report(state, w.out, false);
}
BENCHMARK(BM_HugeBrushSizes)->ArgsProduct({{59, 60, 63, 64, 65, 66}, {1, 0}})->ArgNames({"row", "resolution"})
    ->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

// 65535 points far outside the picture: brushes, pencil lines, freehand figures and
// freehand masks, spread out or all on one far point.
void BM_FarPoints(benchmark::State& state)
{
    Writer w;
    const bool spread = state.range(1) != 0;
    switch (state.range(0)) {
    case 0: w.brush(59, 0, 20, 0, 65535, 0x7F00, 0x7F00, spread); break;
    case 1: w.pencil(73, 0, 20, 0, 65535, 0x8100, 0x7F00, spread); break;
    case 2: w.pencil(72, 2, 20, 0, 65535, 0x8100, 0x7F00, spread); break;
    case 3: w.freehandMask(0, 65535, 0x7F00, 0x8100, spread); break;
    case 4: w.pencil(72, 2, 65535, 1, 65535, 0x8100, 0x7F00, spread); break;
    }
    report(state, w.out, false);
}
BENCHMARK(BM_FarPoints)->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1}})->ArgNames({"kind", "spread"})
    ->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

// Gradients, mask figures, feathering and the colour selection over rectangles far
// larger than the picture (word coordinates at resolution 1).
void BM_HugeRectangles(benchmark::State& state)
{
    Writer w;
    switch (state.range(0)) {
    case 0: w.gradient(0, 1, 0, 0, 65535, 65535, 65535); break;      // linear, most repetitions
    case 1: w.gradient(2, 1, 32768, 32768, 65535, 0, 1); break;       // a circle about a far centre
    case 2: w.gradient(5, 1, 0, 0, 65535, 65535, 1); break;
    case 3: w.shapeMask(1, 2, 1, 0, 0, 65535, 65535); break;          // ellipse
    case 4: w.shapeMask(0, 2, 1, 0, 0, 65535, 65535); w.feather(46, 0, 1, 65535); break;
    case 5: w.shapeMask(1, 2, 1, 0, 0, 65535, 65535); w.byte(94); w.feather(47, 1, 1, 65535); break;
    case 6: w.smartMask(1, 65535, 65535, 0); w.smartMask(0, 10, 10, 2); break;
    case 7: w.shapeMask(1, 2, 1, 0, 0, 65535, 65535); w.byte(89); w.byte(45); w.byte(86); break;
    }
    report(state, w.out, false);
}
BENCHMARK(BM_HugeRectangles)->ArgName("kind")->DenseRange(0, 7)
    ->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
