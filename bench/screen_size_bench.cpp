// What playing costs as the screen grows: every shipped piece played headless, as
// `daubery render` plays it but without encoding a picture, on the screens of
// 800 x 600, 1920 x 1080, 2560 x 1440 and 3840 x 2160 (the document is the saver's
// 4:3 picture filling the screen's height). Each play runs in a child process of its
// own, so that its peak resident memory is its own. A round plays every size of
// every piece one after the other, so the noise of a shared machine falls on all of
// them alike; the figures are taken over the rounds.
//
// Per piece and size: the median playing time with the lowest and highest, the
// ratio to the 1920 x 1080 play of the same round (median, lowest, highest) beside
// the pixel ratio, and the peak resident memory beside the budget of three times the
// document's bytes plus 32 MiB. The anchor of each size is a memcpy of the
// document's bytes, timed in the same run. Not a timed test: run it by hand,
//   screen_size_bench [--rounds N] [macro.bcm ...]   (default: 5 rounds, the built art)
// Exits with 2 when a piece goes over the time ratio (pixel ratio + 10%) or the
// memory budget.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bench/macro_files.h"
#include "host/engine_setup.h"
#include "host/headless_render.h"
#include "host/picture_layout.h"
#include "host/screen_session.h"
#include "image/document.h"

#ifndef DAUBERY_BUILT_ART
#define DAUBERY_BUILT_ART "art"
#endif

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Size {
    int width, height;
};
constexpr Size kSizes[] = {{800, 600}, {1920, 1080}, {2560, 1440}, {3840, 2160}};
constexpr int kReference = 1; // 1920 x 1080
constexpr int kSizeCount = static_cast<int>(std::size(kSizes));

struct Play {
    double seconds = 0;
    long peakKiB = 0;
    bool ok = false;
};

// Plays the macro in a child; its wall time comes back through a pipe, its peak
// resident memory from wait4.
Play playInChild(const std::vector<std::uint8_t>& macro, Size size)
{
    Play play;
    int fds[2];
    if (pipe(fds) != 0)
        return play;
    const pid_t child = fork();
    if (child < 0) {
        close(fds[0]);
        close(fds[1]);
        return play;
    }
    if (child == 0) {
        close(fds[0]);
        host::RenderOptions options;
        options.macro = macro;
        options.screenWidth = size.width;
        options.screenHeight = size.height;
        options.format = host::ImageFileKind::Unknown;
        const auto start = Clock::now();
        const host::RenderReport report = host::renderMacro(options);
        double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (report.result != host::RenderResult::Played)
            seconds = -1;
        (void)!write(fds[1], &seconds, sizeof seconds);
        _exit(0);
    }
    close(fds[1]);
    double seconds = -1;
    const bool read = ::read(fds[0], &seconds, sizeof seconds) == static_cast<ssize_t>(sizeof seconds);
    close(fds[0]);
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || !read || seconds < 0)
        return play;
    play.seconds = seconds;
    play.peakKiB = usage.ru_maxrss;
    play.ok = true;
    return play;
}

long long documentBytes(Size size)
{
    const host::PictureLayout layout = host::computePictureLayout(size.width, size.height, 100);
    image::Document* document = host::newPictureDocument(layout);
    if (!document)
        return 0;
    const long long bytes = 3LL * document->width * document->height;
    image::setCurrentDocument(nullptr);
    image::releaseDocument(document);
    return bytes;
}

double memcpySeconds(long long bytes)
{
    std::vector<std::uint8_t> from(static_cast<std::size_t>(bytes), 1), to(static_cast<std::size_t>(bytes), 2);
    std::vector<double> times;
    for (int i = 0; i < 21; ++i) {
        const auto start = Clock::now();
        std::memcpy(to.data(), from.data(), from.size());
        times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        from[static_cast<std::size_t>(i)] = to[static_cast<std::size_t>(bytes - 1 - i)];
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    int rounds = 5;
    std::vector<std::string> macros;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else
            macros.push_back(argv[i]);
    }
    if (macros.empty())
        macros = bench::macrosIn(DAUBERY_BUILT_ART);
    if (!host::startEngine()) {
        std::fprintf(stderr, "cannot start the engine\n");
        return 1;
    }
    std::vector<std::vector<std::uint8_t>> bytesOf;
    for (const std::string& path : macros) {
        std::ifstream in(path, std::ios::binary);
        bytesOf.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // plays[piece][size][round]
    std::vector<std::vector<std::vector<Play>>> plays(
        macros.size(), std::vector<std::vector<Play>>(kSizeCount, std::vector<Play>(static_cast<std::size_t>(rounds))));
    for (int r = 0; r < rounds; ++r)
        for (std::size_t m = 0; m < macros.size(); ++m)
            for (int s = 0; s < kSizeCount; ++s)
                plays[m][s][static_cast<std::size_t>(r)] = playInChild(bytesOf[m], kSizes[s]);

    // The anchors after the plays, so that nothing the parent allocated lies in the
    // children's memory.
    long long bytes[kSizeCount];
    std::printf("size        document bytes  budget MiB  memcpy ms\n");
    for (int s = 0; s < kSizeCount; ++s) {
        bytes[s] = documentBytes(kSizes[s]);
        std::printf("%4dx%-6d %14lld %11.1f %10.3f\n", kSizes[s].width, kSizes[s].height, bytes[s],
                    (3.0 * bytes[s] + 32.0 * 1024 * 1024) / (1024.0 * 1024), memcpySeconds(bytes[s]) * 1000);
    }

    int over = 0;
    std::printf("\n%d rounds; time: median [lowest, highest] s; ratio to 1920x1080 of the same round: median "
                "[lowest, highest] (pixel ratio); peak RSS: highest MiB of the rounds / budget\n",
                rounds);
    for (std::size_t m = 0; m < macros.size(); ++m) {
        std::printf("%s\n", fs::path(macros[m]).filename().c_str());
        for (int s = 0; s < kSizeCount; ++s) {
            std::vector<double> times, ratios;
            long peak = 0;
            bool ok = true;
            for (int r = 0; r < rounds; ++r) {
                const Play& p = plays[m][s][static_cast<std::size_t>(r)];
                const Play& ref = plays[m][kReference][static_cast<std::size_t>(r)];
                ok = ok && p.ok && ref.ok;
                times.push_back(p.seconds);
                ratios.push_back(ref.seconds > 0 ? p.seconds / ref.seconds : 0);
                peak = std::max(peak, p.peakKiB);
            }
            if (!ok) {
                std::printf("  %4dx%-5d cannot be played\n", kSizes[s].width, kSizes[s].height);
                ++over;
                continue;
            }
            const double pixels = static_cast<double>(bytes[s]) / static_cast<double>(bytes[kReference]);
            const double budgetMiB = (3.0 * bytes[s] + 32.0 * 1024 * 1024) / (1024.0 * 1024);
            const double peakMiB = peak / 1024.0;
            const bool slow = s > kReference && median(ratios) > pixels * 1.1;
            const bool large = peakMiB > budgetMiB;
            over += slow || large;
            std::printf("  %4dx%-5d %7.3f [%7.3f, %7.3f] s   x%5.2f [%5.2f, %5.2f] (x%4.2f)   %6.1f / %5.1f MiB%s%s\n",
                        kSizes[s].width, kSizes[s].height, median(times),
                        *std::min_element(times.begin(), times.end()), *std::max_element(times.begin(), times.end()),
                        median(ratios), *std::min_element(ratios.begin(), ratios.end()),
                        *std::max_element(ratios.begin(), ratios.end()), pixels, peakMiB, budgetMiB,
                        slow ? "  SLOW" : "", large ? "  OVER" : "");
        }
    }
    return over ? 2 : 0;
}
