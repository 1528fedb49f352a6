// Which display server a saver mode runs on: --wayland and --x11 force one; else
// Wayland only where WAYLAND_DISPLAY is set and DISPLAY is not. The preview and
// --root draw into X windows whatever the environment says.

#include "app/saver_command.h"

#include <gtest/gtest.h>

namespace {

// Tables of command lines go through app::parseSaverCommand; an accepted request then goes with
// the two display variables to app::runsOnWayland, while a refused one must leave its exact
// message in the error string. The variables are passed in as plain pointers, so the test's own
// environment plays no part.
struct ChoiceCase {
    std::vector<const char*> args;
    const char* waylandDisplay;
    const char* display;
    bool wayland;
};

TEST(DisplayServerChoice, FollowsTheOptionsThenTheEnvironment)
{
    // An empty variable counts as unset, like nullptr: "wayland-1" with "" gives Wayland, "" with
    // nullptr does not. An option wins over both, and one dash works as well as two.
    const ChoiceCase cases[] = {
        {{"/s"}, "wayland-1", nullptr, true},
        {{"/s"}, "wayland-1", "", true},
        {{"/s"}, "wayland-1", ":0", false},
        {{"/s"}, nullptr, ":0", false},
        {{"/s"}, "", nullptr, false},
        {{"/s"}, nullptr, nullptr, false},
        {{"--window", "--wayland"}, nullptr, ":0", true},
        {{"/s", "--x11"}, "wayland-1", nullptr, false},
        {{"-wayland", "--window"}, "wayland-1", ":0", true},
        {{"--root"}, "wayland-1", nullptr, false},
        {{"/p", "12"}, "wayland-1", nullptr, false},
    };
    for (const auto& c : cases) {
        std::vector<std::string_view> args(c.args.begin(), c.args.end());
        std::string trace;
        for (auto a : args)
            trace.append(a).append(" ");
        // A null pointer cannot be appended to a string, so "-" stands for it; an empty value
        // prints as nothing.
        SCOPED_TRACE(trace + (c.waylandDisplay ? c.waylandDisplay : "-") + " " + (c.display ? c.display : "-"));
        std::string error;
        auto request = app::parseSaverCommand(args, nullptr, &error);
        // Must stop the test here, since the next line dereferences request.
        ASSERT_TRUE(request) << error;
        EXPECT_EQ(app::runsOnWayland(*request, c.waylandDisplay, c.display), c.wayland);
    }
}

TEST(DisplayServerChoice, MistakesGiveOneClearLine)
{
    const std::pair<std::vector<std::string_view>, const char*> cases[] = {
        {{"/s", "--wayland", "--x11"}, "--wayland and --x11 cannot both be given"},
        {{"--root", "--wayland"}, "--wayland cannot show a preview or --root: those draw into X windows"},
        {{"/p", "7", "--wayland"}, "--wayland cannot show a preview or --root: those draw into X windows"},
        {{"/s", "--x11=1"}, "--x11 takes no value"},
    };
    for (const auto& [args, message] : cases) {
        // Fresh for each case, so an earlier message cannot satisfy the comparison.
        std::string error;
        EXPECT_FALSE(app::parseSaverCommand(args, nullptr, &error));
        EXPECT_EQ(error, message);
    }
}

} // namespace
