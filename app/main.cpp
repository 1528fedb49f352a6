// The daubery program: the saver modes and the headless tools.

#include "app/art_commands.h"
#include "app/command_help.h"
#include "app/config_launch.h"
#include "app/idle_command.h"
#include "app/paint_command.h"
#include "app/saver_command.h"
#include "app/tools.h"

#include <csignal>
#include <cstdio>
#include <exception>
#include <new>
#include <string_view>

namespace {

// Picks the mode in a fixed order: the config dialog, the saver, then the named tools. The first
// two judge the whole command line, so a line they claim never reaches the command names below.
int run(int argc, char** argv)
{
    if (app::isConfigCommandLine(argc, argv))
        return app::launchConfigDialog();
    std::vector<std::string_view> all(argv + 1, argv + argc);
    if (app::isSaverCommandLine(all))
        return app::saverCommand(all);
    // Guards the read of argv[1] below. It stands after the saver test, which therefore also gets
    // to judge an empty argument list.
    if (argc < 2) {
        app::printProgramHelp(stderr);
        return 2;
    }
    std::string_view command = argv[1];
    if (command == "--version") {
        std::printf("daubery %s\n", DAUBERY_VERSION);
        return 0;
    }
    if (command == "--help" || command == "-h") {
        app::printProgramHelp(stdout);
        return 0;
    }
    if (command == "help") {
        if (argc == 2) {
            app::printProgramHelp(stdout);
            return 0;
        }
        // A false result means that no page was printed, and control falls to the error below.
        if (argc == 3 && app::printCommandHelp(argv[2], stdout))
            return 0;
        std::fprintf(stderr, "daubery help: no command '%s' (see daubery --help)\n", argv[2]);
        return 2;
    }
    // When there is no page for the command, dispatch goes on, so an unknown name still ends in
    // the message at the bottom.
    if (app::asksForHelp(argc, argv) && app::printCommandHelp(command, stdout))
        return 0;
    // Drops the program and command names, so each command sees only its own arguments. The views
    // point into argv.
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
    if (command == "idle")
        return app::idleCommand(args);
    std::fprintf(stderr, "daubery: unknown command '%s' (see daubery --help)\n", argv[1]);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    // A closed pipe on an output is reported as a failed write, not a silent death.
    std::signal(SIGPIPE, SIG_IGN);
    // bad_alloc derives from std::exception, so its handler has to come first to be reached. Each
    // handler falls through to exit code 1.
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fputs("daubery: out of memory\n", stderr);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "daubery: %s\n", e.what());
    } catch (...) {
        std::fputs("daubery: unexpected error\n", stderr);
    }
    return 1;
}
