// The longest time the saver goes without looking at its input while it plays: every
// shipped piece and every kept fixture macro, played through the real dispatcher on
// the document and screen of a 1920 x 1080 saver (or the screen given) with the host's message pump, as
// the runner plays them (a pump before and after every command, and the engine's own
// pumps inside long commands). Prints, per macro, the longest gap between two pumps,
// the command it fell in, and the whole playing time. Not a timed benchmark: run it
// by hand, `pump_gap_bench [macro.bcm ...]` (no arguments: the built art and the
// fixtures); `pump_gap_bench [--screen WxH] [--depth 8|4] [macro.bcm ...]` for another
// screen size or a lower depth.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/macro_files.h"
#include "host/engine_setup.h"
#include "host/picture_layout.h"
#include "host/screen_session.h"
#include "image/document.h"
#include "image/host_hooks.h"
#include "macro/command_table.h"
#include "macro/macro_file.h"
#include "macro/player.h"

#ifndef DAUBERY_BUILT_ART
#define DAUBERY_BUILT_ART "art"
#endif
#ifndef DAUBERY_TEST_DATA
#define DAUBERY_TEST_DATA "tests/data"
#endif

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct GapWatch {
    bool (*hostPump)() = nullptr;
    Clock::time_point last;
    double longest = 0;
    std::string longestIn;
    std::string current = "(start)";
    long pumps = 0;
};
GapWatch gWatch;

bool watchedPump()
{
    auto now = Clock::now();
    double gap = std::chrono::duration<double, std::milli>(now - gWatch.last).count();
    if (gap > gWatch.longest) {
        gWatch.longest = gap;
        gWatch.longestIn = gWatch.current;
    }
    ++gWatch.pumps;
    bool stop = gWatch.hostPump ? gWatch.hostPump() : false;
    gWatch.last = Clock::now();
    return stop;
}

struct Played {
    double longest = 0;
    std::string in;
    double seconds = 0;
    long commands = 0;
    long pumps = 0;
};

struct Screen {
    int width = 1920;
    int height = 1080;
    int depth = 24;
};

bool play(const std::string& path, const Screen& screen, Played* out)
{
    host::PictureLayout layout = host::computePictureLayout(screen.width, screen.height, 100);
    image::Document* document = host::newPictureDocument(layout);
    if (!document)
        return false;
    host::ScreenSession session;
    if (!host::openScreenSession(session, document, screen.width, screen.height, screen.depth, layout))
        return false;
    platform::invalidateRect(session.window, nullptr, true);
    host::updateScreen(session);

    gWatch = GapWatch{};
    gWatch.hostPump = image::hostHooks().pumpMessages;
    image::hostHooks().pumpMessages = watchedPump;
    macro::MacroFile file;
    bool opened = macro::openMacroFile(path.c_str(), &file);
    auto start = Clock::now();
    gWatch.last = start;
    long commands = 0;
    if (opened) {
        macro::skipMacroHeader(&file);
        image::CommandContext* context = document->context;
        for (;;) {
            if (image::pumpMessages())
                break;
            macro::ReadResult read = macro::readCommand(&file);
            if (!read.node)
                break;
            const macro::CommandDescriptor* row = macro::commandForId(read.node->commandId);
            // Appended piece by piece: GCC 12 sees a false overlap in "#" + std::string&&.
            gWatch.current = std::to_string(++commands);
            gWatch.current.insert(0, 1, '#');
            gWatch.current += ' ';
            gWatch.current += row ? std::string_view(row->name) : std::string_view("?");
            (void)macro::executeCommand(read.node, context);
            macro::destroyNode(read.node);
            if (image::pumpMessages())
                break;
            gWatch.current = "(between commands)";
        }
        macro::closeMacroFile(&file);
    }
    out->seconds = std::chrono::duration<double>(Clock::now() - start).count();
    out->longest = gWatch.longest;
    out->in = gWatch.longestIn;
    out->commands = commands;
    out->pumps = gWatch.pumps;
    host::closeScreenSession(session);
    // The window's end posts a Quit for the message loop; the next macro gets a new window.
    platform::Message message;
    while (platform::peekMessage(&message)) {
    }
    image::setCurrentDocument(nullptr);
    image::releaseDocument(document);
    return opened;
}

} // namespace

int main(int argc, char** argv)
{
    if (!host::startEngine()) {
        std::fprintf(stderr, "cannot start the engine\n");
        return 1;
    }
    struct Group {
        const char* name;
        double limitMs;
        std::vector<std::string> macros;
    };
    // `--screen WxH` and `--depth 8|4` first, as the saver's screen and --depth.
    Screen screen;
    while (argc > 2 && (std::string(argv[1]) == "--depth" || std::string(argv[1]) == "--screen")) {
        if (std::string(argv[1]) == "--depth")
            screen.depth = std::atoi(argv[2]);
        else if (std::sscanf(argv[2], "%dx%d", &screen.width, &screen.height) != 2)
            return 2;
        argv += 2;
        argc -= 2;
    }
    std::vector<Group> groups;
    if (argc > 1) {
        groups.push_back({"given", 50, {argv + 1, argv + argc}});
    } else {
        groups.push_back({"gallery", 50, bench::macrosIn(DAUBERY_BUILT_ART)});
        // Beyond 1080p the fixtures are held to the gallery's limit too.
        const bool large = static_cast<long long>(screen.width) * screen.height > 1920LL * 1080;
        groups.push_back({"fixtures", large ? 50.0 : 100.0, bench::macrosIn(fs::path(DAUBERY_TEST_DATA) / "crashes")});
    }
    int over = 0;
    for (const Group& group : groups) {
        std::printf("%s (longest gap allowed %.0f ms), %d x %d screen at depth %d:\n", group.name, group.limitMs,
                    screen.width, screen.height, screen.depth);
        for (const std::string& path : group.macros) {
            Played p;
            if (!play(path, screen, &p)) {
                std::printf("  %-48s cannot be played\n", fs::path(path).filename().c_str());
                continue;
            }
            bool tooLong = p.longest > group.limitMs;
            over += tooLong;
            std::printf("  %-48s longest gap %8.1f ms in %-28s %4ld commands %6ld pumps %7.2f s%s\n",
                        fs::path(path).filename().c_str(), p.longest, p.in.c_str(), p.commands, p.pumps, p.seconds,
                        tooLong ? "  OVER" : "");
        }
    }
    return over ? 2 : 0;
}
