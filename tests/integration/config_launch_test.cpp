// `daubery /c` and `daubery` alone start the configuration dialog; without a display
// they say in one line where to turn instead.

#include "tests/integration/program.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace testing_program;

// Runs the program with the display variables of the test's choosing only.
RunResult runWithDisplay(const std::string& display, const std::string& args)
{
    return runCommand("env -u DISPLAY -u WAYLAND_DISPLAY " + display + " " + DAUBERY_BINARY + " " + args +
                      " 2>&1 </dev/null");
}

TEST(ConfigLaunch, WithoutADisplayPointsToTheConfigCommand)
{
    ScratchFolder runtime;
    // No display at all, an X display nobody serves, a Wayland name with no socket.
    const std::string displays[] = {"", "DISPLAY=:7913", "XDG_RUNTIME_DIR=" + runtime.path.string() +
                                                          " WAYLAND_DISPLAY=wayland-7913"};
    // The configuration switch in the forms the saver's shell accepts, and no argument.
    const char* commandLines[] = {"", "/c", "-c", "/C", "c", "-/c", "/c:1234", "/c 1234"};
    for (const std::string& display : displays) {
        for (const char* args : commandLines) {
            SCOPED_TRACE(display + " | " + args);
            RunResult run = runWithDisplay(display, args);
            EXPECT_EQ(run.exitCode, 1);
            EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << run.output;
            EXPECT_NE(run.output.find("'daubery config'"), std::string::npos) << run.output;
        }
    }
}

TEST(ConfigLaunch, WordsThatOnlyStartWithCAreNotTheSwitch)
{
    for (const char* args : {"/cx", "-config-me", "cat"}) {
        SCOPED_TRACE(args);
        RunResult run = runWithDisplay("", args);
        EXPECT_EQ(run.output.find("'daubery config'"), std::string::npos) << run.output;
    }
}

} // namespace
