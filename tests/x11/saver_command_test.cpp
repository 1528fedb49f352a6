// The saver's command line: every mode, the window ids, the overrides, and one clear
// line for each mistake.

#include "app/saver_command.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using app::SaverMode;

// The views don't own their characters, so each word, such as a `dir.c_str()`, must outlive the
// returned vector.
std::vector<std::string_view> argv(std::initializer_list<const char*> words) { return {words.begin(), words.end()}; }

struct ModeCase {
    std::vector<const char*> args;
    // Handed to the parser as its second argument; null stands for no value at all. With `--root`,
    // an empty string gives the same result as null: window 0.
    const char* screensaverWindow;
    SaverMode mode;
    // 0 where no window is to be used, which includes `/a 99`: the password mode accepts the
    // number but does not report it here.
    unsigned long windowId;
};

TEST(SaverCommand, ModesAndWindowIds)
{
    // A mode letter may follow a slash, a dash or nothing, in either case, and its id may be a
    // separate word, attached, or after a colon: `/P:0x1f` gives window 31. Ids are read as
    // decimal or hex, so `4194312` and `0x400008` name the same window.
    const ModeCase cases[] = {
        {{"/s"}, nullptr, SaverMode::FullScreen, 0},
        {{"-S"}, nullptr, SaverMode::FullScreen, 0},
        {{"s"}, nullptr, SaverMode::FullScreen, 0},
        {{"/p", "1234"}, nullptr, SaverMode::Preview, 1234},
        {{"/P:0x1f"}, nullptr, SaverMode::Preview, 0x1f},
        {{"-l", "0x200001"}, nullptr, SaverMode::Preview, 0x200001},
        {{"/p1234"}, nullptr, SaverMode::Preview, 1234},
        {{"--root"}, nullptr, SaverMode::Root, 0},
        {{"--root"}, "", SaverMode::Root, 0},
        {{"--root"}, "0x400008", SaverMode::Root, 0x400008},
        {{"-root"}, "4194312", SaverMode::Root, 4194312},
        // The settings program's preview: both, for one window; the id wins.
        {{"--root", "--window-id", "0x200EE5"}, "0x200EE5", SaverMode::Preview, 0x200ee5},
        {{"-window-id", "77"}, nullptr, SaverMode::Preview, 77},
        {{"--window-id=0x10"}, nullptr, SaverMode::Preview, 16},
        {{"--window"}, nullptr, SaverMode::Trial, 0},
        {{"-window"}, nullptr, SaverMode::Trial, 0},
        {{"/a", "99"}, nullptr, SaverMode::Password, 0},
        {{"/A"}, nullptr, SaverMode::Password, 0},
    };
    for (const auto& c : cases) {
        std::vector<std::string_view> args(c.args.begin(), c.args.end());
        // The joined words identify the row when a check fails, since the rows have no names.
        std::string trace;
        for (auto a : args)
            trace.append(a).append(" ");
        SCOPED_TRACE(trace);
        EXPECT_TRUE(app::isSaverCommandLine(args));
        std::string error;
        auto request = app::parseSaverCommand(args, c.screensaverWindow, &error);
        // Has to be an ASSERT, because the lines below dereference `request`; a row that fails
        // here also ends the test before the later rows.
        ASSERT_TRUE(request) << error;
        EXPECT_EQ(request->mode, c.mode);
        EXPECT_EQ(request->windowId, c.windowId);
    }
}

TEST(SaverCommand, OverridesForOneRun)
{
    // `--art` refuses a path that is not a folder, so the test needs one that exists on whatever
    // machine runs it.
    auto folder = std::filesystem::temp_directory_path();
    std::string dir = folder.string();
    std::string error;
    // Mixes the accepted spellings: a value as the next word or after `=`, and a long option with
    // one dash or two.
    auto request = app::parseSaverCommand(argv({"--root", "--percent", "30", "--delay", "0", "--paint-seconds=5",
                                                "--art", dir.c_str(), "-art", dir.c_str(), "--depth", "8"}),
                                          nullptr, &error);
    ASSERT_TRUE(request) << error;
    EXPECT_EQ(request->percent, 30) << "taken as given; the saver clamps it";
    EXPECT_EQ(request->delaySeconds, 0);
    EXPECT_EQ(request->paintSeconds, 5);
    // A repeated `--art` adds to the list in the order given, and a duplicate is kept.
    EXPECT_EQ(request->artFolders, (std::vector<std::string>{dir, dir}));
    EXPECT_EQ(request->depth, 8);

    request = app::parseSaverCommand(argv({"/s"}), nullptr, &error);
    ASSERT_TRUE(request);
    EXPECT_FALSE(request->percent || request->delaySeconds || request->paintSeconds);
    EXPECT_TRUE(request->artFolders.empty());
    // 0 means no depth was asked for; it can't be confused with a choice, as the option takes only
    // 24, 8 or 4.
    EXPECT_EQ(request->depth, 0);
}

struct ErrorCase {
    std::vector<const char*> args;
    const char* screensaverWindow;
    // Compared as a whole, so rewording a message in the parser means changing it here too.
    const char* message;
};

TEST(SaverCommand, MistakesGiveOneClearLine)
{
    // Several rows sit just past a limit: 86401 seconds is one over a day, and 4294967296 is 2^32,
    // one more than 32 bits hold. An id of 0 is refused, and so is a number with trailing
    // characters such as `010x`.
    const ErrorCase cases[] = {
        {{"--root", "--percent", "x"}, nullptr, "--percent takes a whole number (used between 40 and 100), not \"x\""},
        {{"--root", "--percent"}, nullptr, "--percent needs a value"},
        {{"--root", "--delay", "-1"}, nullptr, "--delay takes whole seconds from 0 to 86400, not \"-1\""},
        {{"--root", "--delay", "86401"}, nullptr, "--delay takes whole seconds from 0 to 86400, not \"86401\""},
        {{"--root", "--paint-seconds", "1.5"}, nullptr, "--paint-seconds takes whole seconds from 0 to 86400, not \"1.5\""},
        {{"--root", "--art", "/no/such/folder"}, nullptr, "--art: \"/no/such/folder\" is not a folder"},
        {{"--root", "--depth", "16"}, nullptr, "--depth takes 24, 8 or 4, not \"16\""},
        {{"--root", "--window=1"}, nullptr, "--window takes no value"},
        {{"--window-id", "0xzz"}, nullptr, "--window-id takes a window id, decimal or 0x hex, not \"0xzz\""},
        {{"--window-id", "0"}, nullptr, "--window-id takes a window id, decimal or 0x hex, not \"0\""},
        {{"--window-id", "010x"}, nullptr, "--window-id takes a window id, decimal or 0x hex, not \"010x\""},
        {{"--window-id", "4294967296"}, nullptr, "--window-id takes a window id, decimal or 0x hex, not \"4294967296\""},
        {{"/p"}, nullptr, "/p needs the id of the window to preview in"},
        {{"/p", "12", "--window-id", "13"}, nullptr, "two different windows given (--window-id)"},
        {{"--percent", "50"}, nullptr, "no saver mode given; choose one of /s, --root, --window-id ID, --window"},
        {{"/s", "--window"}, nullptr,
         "more than one saver mode given; choose one of /s, --root, --window-id ID, --window, /a"},
        {{"--root"}, "junk", "XSCREENSAVER_WINDOW holds \"junk\", not a window id (decimal or 0x hex)"},
        {{"--root", "--bogus"}, nullptr, "unknown option \"--bogus\" (see daubery --help)"},
        {{"/s", "/c"}, nullptr, "the configuration dialog (/c) takes no other arguments"},
    };
    for (const auto& c : cases) {
        std::vector<std::string_view> args(c.args.begin(), c.args.end());
        SCOPED_TRACE(c.message);
        // Fresh for each row, so a message left by the previous one can't satisfy the comparison.
        std::string error;
        EXPECT_FALSE(app::parseSaverCommand(args, c.screensaverWindow, &error));
        EXPECT_EQ(error, c.message);
    }
}

TEST(SaverCommand, ToolsDialogAndNothingAreNotSaverModes)
{
    for (const char* word : {"render", "dump", "asm", "paint", "list", "config", "/c", "-C", "c", "--help"}) {
        SCOPED_TRACE(word);
        EXPECT_FALSE(app::isSaverCommandLine(argv({word})));
    }
    EXPECT_FALSE(app::isSaverCommandLine({}));
    // Being a saver command line does not make it a valid one: `--percent` alone counts here, yet
    // `--percent 50` without a mode is a mistake for the parser to report, and `-p` still lacks
    // its window id.
    for (const char* word : {"/s", "-p", "/l:12", "/a", "--root", "-window-id", "--window", "--percent"}) {
        SCOPED_TRACE(word);
        EXPECT_TRUE(app::isSaverCommandLine(argv({word})));
    }
}

} // namespace
