// The daubery program: the saver modes and the headless tools.

#include "app/art_commands.h"
#include "app/saver_command.h"
#include "app/tools.h"

#include <cstdio>
#include <string_view>

namespace {

void printUsage(std::FILE* out)
{
    std::fputs("usage: daubery /s | /p ID | --root | --window-id ID | --window\n"
               "                      [--percent P] [--delay S] [--paint-seconds S] [--art DIR]...\n"
               "                      [--depth 8|4]\n"
               "       daubery render MACRO.bcm -o OUT [--screen WxH] [--percent P]\n"
               "                      [--view document|screen] [--depth 24|8|4]\n"
               "                      [--frames DIR [--frame-every N]]\n"
               "       daubery dump MACRO.bcm\n"
               "       daubery asm TEXT -o MACRO.bcm\n"
               "       daubery list\n"
               "       daubery config [--select NAME...] [--deselect NAME...] [--select-all]\n"
               "                      [--deselect-all] [--percent P] [--delay S] [--paint-seconds S]\n"
               "       daubery --help | --version\n"
               "\n"
               "/s      the saver, full screen; --root: on XSCREENSAVER_WINDOW or the root window;\n"
               "        --window-id ID, /p ID: the preview in that window; --window: in a window\n"
               "render  plays a macro headless and writes the picture (.png, .ppm)\n"
               "dump    prints a macro in its text form\n"
               "asm     writes a macro from its text form\n"
               "list    prints the art: display name, selected flag (1 or 0) and path\n"
               "config  changes the settings as the configuration dialog's OK does\n",
               out);
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string_view> all(argv + 1, argv + argc);
    if (app::isSaverCommandLine(all))
        return app::saverCommand(all);
    if (argc < 2) {
        printUsage(stderr);
        return 2;
    }
    std::string_view command = argv[1];
    if (command == "--version") {
        std::printf("daubery %s\n", DAUBERY_VERSION);
        return 0;
    }
    if (command == "--help" || command == "-h" || command == "help") {
        printUsage(stdout);
        return 0;
    }
    std::vector<std::string_view> args(argv + 2, argv + argc);
    if (command == "render")
        return app::renderCommand(args);
    if (command == "dump")
        return app::dumpCommand(args);
    if (command == "asm")
        return app::asmCommand(args);
    if (command == "list")
        return app::listCommand(args);
    if (command == "config")
        return app::configCommand(args);
    std::fprintf(stderr, "daubery: unknown command '%s' (see daubery --help)\n", argv[1]);
    return 2;
}
