// Pushing finished rows to the X server, against a memcpy of the picture's 24-bit
// bytes in the same run. Each push follows drawing the whole picture into the
// window's surface as the screen path does (rows written, damage reported band by
// band) and ends when the server has taken it (XSync); the drawing itself is not
// timed. "Time" is the wall time of a push, "CPU" our process's share of it;
// wall_x_memcpy and cpu_x_memcpy are the same over the memcpy's mean. serverOnly
// pushes an unchanged picture through the shared image: what the server's own copy
// costs. Runs on a private Xvfb (1920 x 1080, 24 bits) that it starts itself.

#include <benchmark/benchmark.h>

#include "platform/surface.h"
#include "platform/x11/backend.h"
#include "tests/x11/xvfb.h"

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

namespace {

const std::string& benchDisplay()
{
    static testing_x11::Xvfb server;
    static std::string display = [] {
        std::string why;
        if (!server.start("1920x1080x24", &why))
            return std::string();
        setenv("DISPLAY", server.display().c_str(), 1);
        return server.display();
    }();
    return display;
}

double processSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

double wallSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::size_t pictureBytes(int w, int h) { return static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3; }

void copyOnce(std::vector<std::uint8_t>& to, const std::vector<std::uint8_t>& from)
{
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
}

// The mean of many memcpys of a w x h picture's 24-bit bytes, in seconds.
double memcpySeconds(int w, int h)
{
    static std::map<std::pair<int, int>, double> known;
    auto [at, added] = known.try_emplace({w, h}, 0.0);
    if (added) {
        std::vector<std::uint8_t> from(pictureBytes(w, h), 1), to(pictureBytes(w, h), 0);
        copyOnce(to, from);
        constexpr int kRuns = 200;
        double start = wallSeconds();
        for (int i = 0; i < kRuns; ++i)
            copyOnce(to, from);
        at->second = (wallSeconds() - start) / kRuns;
    }
    return at->second;
}

void memcpyPicture(benchmark::State& state)
{
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    std::vector<std::uint8_t> from(pictureBytes(w, h), 1), to(pictureBytes(w, h));
    for (auto _ : state)
        copyOnce(to, from);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * pictureBytes(w, h)));
}

// Two pictures of w x h pixel words, drawn in turn, so that every push shows new rows.
std::vector<platform::Pixel> frame(int w, int h, unsigned seed)
{
    std::vector<platform::Pixel> pixels(static_cast<std::size_t>(w) * h);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<platform::Pixel>((i * 2654435761u + seed) >> 5) & 0xffffffu;
    return pixels;
}

enum class Push { Shm, Plain, ServerOnly };

void pushPicture(benchmark::State& state, Push kind)
{
    if (benchDisplay().empty()) {
        state.SkipWithError("Xvfb could not be started");
        return;
    }
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    platform::x11::Target target;
    target.mode = platform::x11::WindowMode::Trial;
    target.width = w;
    target.height = h;
    target.useShm = kind != Push::Plain;
    std::string error;
    auto session = platform::x11::openSession(target, &error);
    if (!session) {
        state.SkipWithError(error.c_str());
        return;
    }
    platform::Surface surface;
    (void)platform::createSurface(surface, w, h, 24);
    platform::x11::attachWindow(*session, nullptr, &surface);
    platform::x11::flushDrawing(*session);
    platform::x11::syncDisplay(*session);
    if (platform::x11::sessionUsesShm(*session) != target.useShm) {
        state.SkipWithError("MIT-SHM is not offered");
        return;
    }
    const std::vector<platform::Pixel> frames[2] = {frame(w, h, 1), frame(w, h, 77)};
    constexpr int kBandRows = 64; // as the screen path reports its bands
    const double copySeconds = memcpySeconds(w, h);
    double wall = 0, cpu = 0;
    long pushes = 0;
    for (auto _ : state) {
        if (kind != Push::ServerOnly) {
            state.PauseTiming();
            const platform::Pixel* from = frames[pushes % 2].data();
            for (int y = 0; y < h; ++y)
                std::memcpy(platform::surfaceRow(surface, y), from + static_cast<std::size_t>(y) * w,
                            sizeof(platform::Pixel) * w);
            state.ResumeTiming();
        }
        double wall0 = wallSeconds(), cpu0 = processSeconds();
        if (kind == Push::ServerOnly) {
            platform::x11::pushRect(*session, {0, 0, w, h});
        } else {
            for (int top = 0; top < h; top += kBandRows)
                platform::markDamaged(surface, {0, top, w, std::min(h, top + kBandRows)});
            platform::x11::flushDrawing(*session);
        }
        platform::x11::syncDisplay(*session);
        wall += wallSeconds() - wall0;
        cpu += processSeconds() - cpu0;
        ++pushes;
    }
    state.counters["wall_x_memcpy"] = wall / static_cast<double>(pushes) / copySeconds;
    state.counters["cpu_x_memcpy"] = cpu / static_cast<double>(pushes) / copySeconds;
    state.counters["zero_copy"] = platform::x11::sessionSharesPixels(*session) ? 1 : 0;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(pictureBytes(w, h)));
}

void pushShm(benchmark::State& state) { pushPicture(state, Push::Shm); }
void serverOnly(benchmark::State& state) { pushPicture(state, Push::ServerOnly); }
void pushPlain(benchmark::State& state) { pushPicture(state, Push::Plain); }

#define SIZES Args({800, 600})->Args({1920, 1080})->Unit(benchmark::kMicrosecond)
BENCHMARK(memcpyPicture)->SIZES;
BENCHMARK(pushShm)->SIZES;
BENCHMARK(serverOnly)->SIZES;
BENCHMARK(pushPlain)->SIZES;

} // namespace
