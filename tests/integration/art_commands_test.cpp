// `daubery list` and `daubery config` on the real program, against a settings file
// of the test's own.

#include "program.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

using namespace testing_program;
namespace fs = std::filesystem;

// Gives each test its own config, data and state folders by pointing the XDG variables into a
// scratch folder. The program started by runDaubery inherits them, so the user's real settings
// stay out of the tests. Three small macros form the art collection.
struct ArtCommands : ::testing::Test {
    ScratchFolder dir;
    // Path of the settings file. SetUp does not create it, so its existence later shows that a
    // command wrote it.
    std::string settings;
    void SetUp() override
    {
        ::setenv("XDG_CONFIG_HOME", dir.file("config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", dir.file("data").c_str(), 1);
        ::setenv("XDG_STATE_HOME", dir.file("state").c_str(), 1);
        fs::create_directories(dir.file("config/daubery"));
        fs::create_directories(dir.file("art"));
        // Points the program at the scratch art folder, where the three macros are written next.
        writeText(dir.file("config/daubery/daubery.ini"), "[Daubery]\nInstallPath=" + dir.file("art") + "\n");
        settings = dir.file("config/daubery/settings.reg");
        // Two macros with titles, one without.
        writeBytes(dir.file("art/lake.bcm"), {0xFF, 0xFF, 12, 'E', 'v', 'e', 'n', 'i', 'n', 'g', ' ', 'L', 'a', 'k', 'e', 14});
        // The third byte is the title's length, 7 for Harbour and 12 for Evening Lake, and must be
        // changed along with the title.
        writeBytes(dir.file("art/harbour.bcm"), {0xFF, 0xFF, 7, 'H', 'a', 'r', 'b', 'o', 'u', 'r', 14});
        // With no title, this one is listed by its file name without the extension.
        writeBytes(dir.file("art/plain.bcm"), {14});
    }
    // Reads the file again on each call, so it shows what the latest command left behind.
    std::string settingsText() const
    {
        auto bytes = readBytes(settings);
        return {bytes.begin(), bytes.end()};
    }
};

TEST_F(ArtCommands, ListShowsTheArtAndWritesNothing)
{
    auto run = runDaubery("list");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // Each line holds title, selection flag and path, separated by tabs. The order follows the
    // file names harbour, lake and plain; sorted by title, Evening Lake would come first. With no
    // settings file each piece counts as selected.
    EXPECT_EQ(run.output, "Harbour\t1\t" + dir.file("art/harbour.bcm") + "\nEvening Lake\t1\t" +
                              dir.file("art/lake.bcm") + "\nplain\t1\t" + dir.file("art/plain.bcm") + "\n");
    EXPECT_FALSE(fs::exists(settings));
    EXPECT_EQ(runDaubery("list extra").exitCode, 2);
}

TEST_F(ArtCommands, ConfigWritesWhatTheDialogsOkWrites)
{
    // Starts from a file with one value that the command must change, iMacroNum, and one it has no
    // option for, Custom, which must survive the rewrite.
    writeText(settings, "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Quenvale\\Festovia\\Daubery]\n"
                        "\"iMacroNum\"=dword:00000002\n\"Custom\"=hex:01,02,03,04,05,06,07,08\n");
    // The inner quotes make the shell pass the two-word title as one argument. Both names are in
    // lower case, so this also covers matching without regard to case.
    auto run = runDaubery("config --deselect harbour 'evening lake' --percent 70 --delay 5 --paint-seconds 0 "
                          "--idle-minutes 30 --same-picture on");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    std::string text = settingsText();
    // Numbers are stored as eight hexadecimal digits: 70 percent is 46 and 30 minutes is 1e.
    for (const char* expected :
         {"\"iMacroNum\"=dword:00000000", "\"iPercent\"=dword:00000046", "\"DelayTime\"=dword:00000005",
          "\"PaintSeconds\"=dword:00000000", "\"IdleMinutes\"=dword:0000001e", "\"SamePicture\"=dword:00000001",
          "\"Custom\"=hex:01,02,03,04,05,06,07,08"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    // A separate run has to read the selection back from the file, which shows that it was saved
    // and not just accepted.
    auto list = runDaubery("list");
    EXPECT_NE(list.output.find("Harbour\t0\t"), std::string::npos) << list.output;
    EXPECT_NE(list.output.find("Evening Lake\t0\t"), std::string::npos) << list.output;
    EXPECT_NE(list.output.find("plain\t1\t"), std::string::npos) << list.output;

    // Both selection options are given together: everything is selected and then plain is taken
    // out. Harbour, deselected above, must come back.
    ASSERT_EQ(runDaubery("config --select-all --deselect plain --same-picture off").exitCode, 0);
    EXPECT_NE(settingsText().find("\"SamePicture\"=dword:00000000"), std::string::npos) << settingsText();
    list = runDaubery("list");
    EXPECT_NE(list.output.find("Harbour\t1\t"), std::string::npos) << list.output;
    EXPECT_NE(list.output.find("plain\t0\t"), std::string::npos) << list.output;
}

TEST_F(ArtCommands, ConfigAloneShowsTheSettingsAndWritesNothing)
{
    // Builds the whole expected output, so any change in wording or spacing fails the test. Titles
    // are padded to the longest one, the 12 letters of Evening Lake, plus two spaces.
    auto expected = [&](const std::string& percent, const std::string& painting, const std::string& pause, char harbour,
                        char lake, char plain) {
        return "Settings file: " + settings + "\nPercentage of the screen: " + percent +
               "\nPainting time: " + painting + "\nPause after each picture: " + pause +
               "\nSame piece on every monitor: off\nIdle minutes before daubery idle starts the saver: 10\nArt folders:\n  " +
               dir.file("art") + "/\n  " + dir.file("data") + "/daubery/art/\nPieces (1: selected, 0: left out):\n  " +
               harbour + "  Harbour       " + dir.file("art/harbour.bcm") + "\n  " + lake + "  Evening Lake  " +
               dir.file("art/lake.bcm") + "\n  " + plain + "  plain         " + dir.file("art/plain.bcm") + "\n";
    };
    auto run = runDaubery("config");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // These are the defaults without a settings file, and showing them must not create one.
    EXPECT_EQ(run.output, expected("100", "60 seconds", "15 seconds", '1', '1', '1'));
    EXPECT_FALSE(fs::exists(settings));

    // Only the given options change, so the percentage stays at 100.
    ASSERT_EQ(runDaubery("config --deselect harbour plain --delay 3 --paint-seconds 0").exitCode, 0);
    EXPECT_EQ(runDaubery("config").output,
              expected("100", "0 seconds (as fast as possible)", "3 seconds", '0', '1', '0'));
    // A stored percentage outside the saver's range shows what the saver uses.
    writeText(settings, "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Quenvale\\Festovia\\Daubery]\n"
                        "\"iPercent\"=dword:0000001e\n");
    // The stored 1e is 30, which is displayed next to the 40 actually used. The comparison below
    // makes sure that showing the settings does not write the corrected value back.
    std::string before = settingsText();
    EXPECT_EQ(runDaubery("config").output, expected("30 (used as 40)", "60 seconds", "15 seconds", '1', '1', '1'));
    EXPECT_EQ(settingsText(), before);
}

TEST_F(ArtCommands, ConfigRefusesWhatTheDialogRefuses)
{
    struct Case {
        const char* args;
        int exitCode;
        const char* message;
    };
    // Malformed or out-of-range arguments exit with 2, while a well-formed name that matches no
    // art exits with 1. The values 101, 0 and 1441 lie just outside their ranges.
    const Case cases[] = {
        {"--percent 30", 2, "Screen percentage set below minimum value."},
        {"--percent 101", 2, "Screen percentage set above maximum value."},
        {"--percent many", 2, "--percent takes a whole number"},
        {"--select nothing-like-it", 1, "no art named 'nothing-like-it'"},
        {"--delay -1", 2, "--delay takes 0 or more seconds"},
        {"--idle-minutes 0", 2, "--idle-minutes takes 1 to 1440 minutes"},
        {"--idle-minutes 1441", 2, "--idle-minutes takes 1 to 1440 minutes"},
        {"--same-picture yes", 2, "--same-picture takes on or off"},
        {"stray", 2, "unexpected 'stray'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        auto run = runDaubery(std::string("config ") + c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
        // The file need not exist, so its existence is tested before it is read. The cases share
        // one folder, so a percentage saved by one of them would also show in those after it.
        EXPECT_FALSE(fs::exists(settings) && settingsText().find("iPercent") != std::string::npos);
    }
}

TEST_F(ArtCommands, SettingsThatCannotBeSavedFailTheCommand)
{
    // A plain file stands where the configuration folder should be, so no folder can be created
    // beneath it.
    writeText(dir.file("blocked"), "not a folder");
    ::setenv("XDG_CONFIG_HOME", dir.file("blocked").c_str(), 1);
    auto run = runDaubery("config --delay 5");
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("daubery config: the settings were not saved: cannot make the folder"), std::string::npos)
        << run.output;
    // Listing saves nothing, so it still succeeds under the same blocked path.
    EXPECT_EQ(runDaubery("list").exitCode, 0);
}

TEST_F(ArtCommands, AnUnreadableSettingsFileIsKeptAndSaidOnce)
{
    // The bad value is on the third line, which is the line number the message has to give.
    const std::string broken = "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Quenvale\\Festovia\\Daubery]\n\"iPercent\"=dword:nope\n";
    writeText(settings, broken);
    auto run = runDaubery("config --percent 60");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("line 3"), std::string::npos) << run.output;
    // The first and last occurrence being the same position means the prefix is printed once, not
    // again for each read of the file.
    EXPECT_EQ(run.output.find("daubery:"), run.output.rfind("daubery:")) << run.output;
    // The unreadable text must be kept byte for byte in the backup before the new file, with 60
    // stored as 3c, takes its place.
    auto backup = readBytes(settings + ".bak");
    EXPECT_EQ(std::string(backup.begin(), backup.end()), broken);
    EXPECT_NE(settingsText().find("\"iPercent\"=dword:0000003c"), std::string::npos);
}

} // namespace
