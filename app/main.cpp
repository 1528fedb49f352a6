// The daubery program: the saver modes and the headless tools.

#include "app/art_commands.h"
#include "app/paint_command.h"
#include "app/tools.h"

#include <cstdio>
#include <string_view>

namespace {

void printUsage(std::FILE* out)
{
    std::fputs("usage: daubery render MACRO.bcm -o OUT [--screen WxH] [--percent P]\n"
               "                      [--view document|screen] [--depth 24|8|4]\n"
               "                      [--frames DIR [--frame-every N]]\n"
               "       daubery dump MACRO.bcm\n"
               "       daubery asm TEXT -o MACRO.bcm\n"
               "       daubery list\n"
               "       daubery config [--select NAME...] [--deselect NAME...] [--select-all]\n"
               "                      [--deselect-all] [--percent P] [--delay S] [--paint-seconds S]\n"
               "       daubery paint PICTURE -o OUT.bcm [--style oil|pastel|watercolor|chalk|marker]\n"
               "                     [--strokes N] [--title T] [--seed S] [--report]\n"
               "       daubery --help | --version\n"
               "\n"
               "render  plays a macro headless and writes the picture (.png, .ppm)\n"
               "dump    prints a macro in its text form\n"
               "asm     writes a macro from its text form\n"
               "list    prints the art: display name, selected flag (1 or 0) and path\n"
               "config  changes the settings as the configuration dialog's OK does\n"
               "paint   writes a macro that paints a PNG or JPEG picture\n",
               out);
}

} // namespace

int main(int argc, char** argv)
{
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
    if (command == "paint")
        return app::paintCommand(args);
    std::fprintf(stderr, "daubery: unknown command '%s' (see daubery --help)\n", argv[1]);
    return 2;
}
