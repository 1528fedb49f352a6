// Pushing finished rows to the X server: a whole saver window's surface converted
// to the visual and put on the window, through MIT-SHM and through plain XPutImage,
// against a memcpy of the picture's 24-bit bytes in the same run. Runs on a private
// Xvfb (1920 x 1080, 24 bits) that it starts itself.

#include <benchmark/benchmark.h>

#include "platform/surface.h"
#include "platform/x11_backend.h"
#include "tests/x11/xvfb.h"

#include <cstdlib>
#include <cstring>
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

void fillPicture(platform::Surface& surface)
{
    for (std::size_t i = 0; i < surface.pixels.size(); ++i)
        surface.pixels[i] = static_cast<std::uint8_t>(i * 7 + (i >> 9));
}

void memcpyPicture(benchmark::State& state)
{
    const auto bytes = static_cast<std::size_t>(state.range(0) * state.range(1) * 3);
    std::vector<std::uint8_t> from(bytes, 1), to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void pushPicture(benchmark::State& state, bool shm)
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
    target.useShm = shm;
    std::string error;
    auto session = platform::x11::openSession(target, &error);
    if (!session) {
        state.SkipWithError(error.c_str());
        return;
    }
    platform::Surface surface;
    (void)platform::createSurface(surface, w, h, 24);
    fillPicture(surface);
    platform::x11::attachWindow(*session, nullptr, &surface);
    platform::x11::flushDrawing(*session);
    platform::x11::syncDisplay(*session);
    if (platform::x11::sessionUsesShm(*session) != shm) {
        state.SkipWithError("MIT-SHM is not offered");
        return;
    }
    for (auto _ : state) {
        platform::x11::pushRect(*session, {0, 0, w, h});
        platform::x11::syncDisplay(*session);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * w * h * 3);
}

void pushShm(benchmark::State& state) { pushPicture(state, true); }
void pushPlain(benchmark::State& state) { pushPicture(state, false); }

#define SIZES Args({800, 600})->Args({1920, 1080})->Unit(benchmark::kMicrosecond)
BENCHMARK(memcpyPicture)->SIZES;
BENCHMARK(pushShm)->SIZES;
BENCHMARK(pushPlain)->SIZES;

} // namespace
