// Processor time the saver takes while a finished picture is shown: the wait between
// macros blocks on the window's queue, so the figure "cpu_percent" (processor time
// over wall time) should stay near 0. And while it paints at the default pace (the
// macro's work spread over PaintSeconds, 60): a headless saver on a 1920 x 1080 and
// a 3840 x 2160 screen paints one piece (DAUBERY_PIECE, default the gallery's
// colour-fields, among its heaviest) and "cpu_percent" is its processor time over
// the wall time from start until the finished picture was shown for DelayTime 1
// and cleared; the push to a display server is not in it. Run by hand:
//   build/release/saver_idle_bench

#include <benchmark/benchmark.h>

#include "host/saver.h"
#include "host/settings.h"
#include "platform/window.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <fstream>
#include <sys/resource.h>
#include <unistd.h>

namespace {

double processSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double wallSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void reportCpu(benchmark::State& state, double cpu, double wall)
{
    state.counters["cpu_percent"] = wall > 0 ? 100.0 * cpu / wall : 0.0;
}

// One second of waitSeconds on a window with nothing to do.
void BM_WaitSeconds(benchmark::State& state)
{
    platform::resetWindows();
    platform::createWindow(800, 600, platform::defaultWindowProc, nullptr);
    double cpu = 0, wall = 0;
    for (auto _ : state) {
        double c0 = processSeconds(), w0 = wallSeconds();
        benchmark::DoNotOptimize(host::waitSeconds(1));
        cpu += processSeconds() - c0;
        wall += wallSeconds() - w0;
    }
    reportCpu(state, cpu, wall);
    platform::resetWindows();
}
BENCHMARK(BM_WaitSeconds)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// A headless saver in a home of its own (DelayTime 1, the art of `artFolder` only),
// run until `cleared` pictures were cleared: its processor time over wall time.
template <int Cleared>
void runHeadlessSaver(benchmark::State& state, const host::SaverShell& shell, const std::filesystem::path& home,
                      const std::filesystem::path& artFolder)
{
    std::filesystem::create_directories(home / "config" / "daubery");
    ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    ::setenv("XDG_STATE_HOME", (home / "state").c_str(), 1);
    std::ofstream(home / "config" / "daubery" / "settings.reg")
        << "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Quenvale\\Festovia\\Daubery]\n\"DelayTime\"=dword:00000001\n";
    host::resetSettingsStore();
    host::SaverOverrides overrides;
    overrides.artFolders = {artFolder.string()};
    double cpu = 0, wall = 0;
    for (auto _ : state) {
        platform::resetWindows();
        platform::Backend backend;
        backend.collectEvents = [] {
            if (host::hostState().picturesCleared >= Cleared)
                platform::requestClose();
        };
        platform::installBackend(backend);
        double c0 = processSeconds(), w0 = wallSeconds();
        benchmark::DoNotOptimize(host::runSaver(shell, overrides));
        cpu += processSeconds() - c0;
        wall += wallSeconds() - w0;
    }
    reportCpu(state, cpu, wall);
    state.counters["cpu_seconds"] = cpu;
    platform::resetWindows();
    std::filesystem::remove_all(home);
}

std::filesystem::path benchHome(const char* name)
{
    return std::filesystem::temp_directory_path() / (std::string(name) + "-" + std::to_string(::getpid()));
}

// A whole headless saver with nothing selected: it waits and clears a black picture,
// DelayTime 1, until three pictures were cleared.
void BM_SaverShowingAPicture(benchmark::State& state)
{
    const auto home = benchHome("daubery-idle-bench");
    runHeadlessSaver<3>(state, {}, home, home / "no-art");
}
BENCHMARK(BM_SaverShowingAPicture)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

#ifndef DAUBERY_BUILT_ART
#define DAUBERY_BUILT_ART "art"
#endif

void BM_SaverPaintingAtTheDefaultPace(benchmark::State& state)
{
    const char* piece = std::getenv("DAUBERY_PIECE");
    const std::filesystem::path from =
        piece ? std::filesystem::path(piece) : std::filesystem::path(DAUBERY_BUILT_ART) / "colour-fields.bcm";
    const auto home = benchHome("daubery-pace-bench");
    std::filesystem::create_directories(home / "art");
    std::filesystem::copy_file(from, home / "art" / from.filename(),
                               std::filesystem::copy_options::overwrite_existing);
    host::SaverShell shell;
    shell.width = static_cast<int>(state.range(0));
    shell.height = static_cast<int>(state.range(1));
    runHeadlessSaver<1>(state, shell, home, home / "art");
}
BENCHMARK(BM_SaverPaintingAtTheDefaultPace)
    ->Args({1920, 1080})
    ->Args({3840, 2160})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
