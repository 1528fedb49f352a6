// `daubery render`, `dump` and `asm` driven as a user drives them.

#include "tests/integration/program.h"

#include <gtest/gtest.h>

namespace {

using namespace testing_program;

// TintFill opaque NORMAL in pure red over the whole picture.
const std::vector<std::uint8_t> kRedFill = {0x0d, 0x00, 0x00, 0x03, 0xff, 0x00, 0x00};

// Checks the size and fill of a rendered picture. At 63 pixels per inch, 6.4 x 4.8 inches comes to
// 403.2 x 302.4, hence 403 x 302 rather than the 400 x 300 that half of 800x600 would suggest.
TEST(Render, PlaysOnTheDocumentTheSaverWouldMake)
{
    ScratchFolder dir;
    writeBytes(dir.file("red.bcm"), kRedFill);
    auto run = runDaubery(dir.file("red.bcm") + " -o " + dir.file("red.ppm"));
    EXPECT_EQ(run.exitCode, 2) << "the subcommand is required";

    run = runDaubery("render " + dir.file("red.bcm") + " -o " + dir.file("red.ppm") + " --screen 800x600 --percent 50");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    image::RgbPicture picture;
    ASSERT_TRUE(readPpm(dir.file("red.ppm"), &picture));
    EXPECT_EQ(picture.width, 403);
    EXPECT_EQ(picture.height, 302);
    // The two opposite corners, the last at width - 1 and height - 1, show that the fill reaches
    // every edge.
    EXPECT_EQ(packedAt(picture, 0, 0), 0xff0000u);
    EXPECT_EQ(packedAt(picture, 402, 301), 0xff0000u);
}

TEST(Render, WritesPngAndKeepsCommandsBeforeAnUnreadableOne)
{
    ScratchFolder dir;
    auto bytes = kRedFill;
    bytes.push_back(4);  // a command without a binary form ends the macro here
    // A blue fill after the unreadable byte. If reading skipped that byte and went on, blue would
    // cover the red and the pixel check below would fail.
    bytes.insert(bytes.end(), {0x0d, 0x00, 0x00, 0x03, 0x00, 0x00, 0xff});
    writeBytes(dir.file("cut.bcm"), bytes);
    auto run = runDaubery("render " + dir.file("cut.bcm") + " -o " + dir.file("cut.ppm"));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    image::RgbPicture picture;
    ASSERT_TRUE(readPpm(dir.file("cut.ppm"), &picture));
    // Without --screen or --percent the picture comes out 800 wide, so (400, 300) lies near its
    // middle.
    EXPECT_EQ(picture.width, 800);
    EXPECT_EQ(packedAt(picture, 400, 300), 0xff0000u);

    // Same macro and options; only the extension of the output name selects PNG.
    run = runDaubery("render " + dir.file("cut.bcm") + " -o " + dir.file("cut.png"));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    auto png = readBytes(dir.file("cut.png"));
    // Stops the test before the indexing below if the file is shorter than the 8-byte PNG
    // signature, whose second to fourth bytes spell PNG.
    ASSERT_GE(png.size(), 8u);
    EXPECT_EQ(png[1], 'P');
    EXPECT_EQ(png[2], 'N');
}

// One command line and its expected exit code: 2 when the arguments themselves are wrong, 1 when
// they are valid but a file cannot be opened or written. MACRO, MISSING and OUT in args stand for
// paths that exist only once the scratch folder does.
struct UsageCase {
    const char* args;
    int exitCode;
};

TEST(Render, ErrorsAreOneLineWithTheRightExitCode)
{
    ScratchFolder dir;
    writeBytes(dir.file("m.bcm"), kRedFill);
    const std::string m = dir.file("m.bcm");
    const UsageCase cases[] = {
        {"render", 2},
        {"render MACRO", 2},                                // no -o
        {"render MACRO -o OUT.gif", 2},                      // unknown picture format
        {"render MACRO -o OUT.png --screen 800", 2},         // malformed screen
        {"render MACRO -o OUT.png --depth 16", 2},
        {"render MACRO -o OUT.png --view sideways", 2},
        {"render MACRO -o OUT.png --frobnicate", 2},
        {"render MISSING -o OUT.png", 1},                    // cannot be opened
        {"render MACRO -o /nonexistent-dir/OUT.png", 1},     // cannot be written
    };
    for (const auto& c : cases) {
        std::string args = c.args;
        // Replaces the first occurrence only and does nothing when the word is absent, so each
        // case may use any subset of the placeholders.
        auto replace = [&](const std::string& from, const std::string& to) {
            if (auto at = args.find(from); at != std::string::npos)
                args.replace(at, from.size(), to);
        };
        replace("MACRO", m);
        replace("MISSING", dir.file("missing.bcm"));
        // The extension stays outside the placeholder, so OUT.gif becomes a scratch path ending in
        // out.gif. In the /nonexistent-dir case the whole scratch path is appended to that folder,
        // which still leaves it unwritable.
        replace("OUT", dir.file("out"));
        SCOPED_TRACE(args);
        auto run = runDaubery(args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
        // stdout and stderr are collected together, so one newline means the message is the entire
        // output, with no usage text after it.
        EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << run.output;
    }
}

TEST(Render, AFailedWriteLeavesAnEarlierPictureWhole)
{
    ScratchFolder dir;
    writeBytes(dir.file("m.bcm"), kRedFill);
    ASSERT_EQ(runDaubery("render " + dir.file("m.bcm") + " -o " + dir.file("keep.ppm")).exitCode, 0);
    auto before = readBytes(dir.file("keep.ppm"));
    // A macro that cannot be opened must not touch the picture already there.
    EXPECT_EQ(runDaubery("render " + dir.file("none.bcm") + " -o " + dir.file("keep.ppm")).exitCode, 1);
    // Comparing all bytes also catches an output file that was opened and emptied before the macro
    // failed to open.
    EXPECT_EQ(readBytes(dir.file("keep.ppm")), before);
}

TEST(MacroText, DumpThenAsmGivesTheFileBack)
{
    ScratchFolder dir;
    auto bytes = std::vector<std::uint8_t>{0xff, 0xff, 0x04, 'T', 'e', 's', 't'};
    bytes.insert(bytes.end(), kRedFill.begin(), kRedFill.end());
    bytes.push_back(14);  // Clear
    writeBytes(dir.file("a.bcm"), bytes);
    auto dump = runDaubery("dump " + dir.file("a.bcm"));
    ASSERT_EQ(dump.exitCode, 0) << dump.output;
    EXPECT_NE(dump.output.find("TintFill"), std::string::npos);
    // The captured output goes to asm unchanged, so anything dump printed besides the macro text,
    // even on stderr, would become part of the source.
    writeText(dir.file("a.txt"), dump.output);
    auto assembled = runDaubery("asm " + dir.file("a.txt") + " -o " + dir.file("b.bcm"));
    ASSERT_EQ(assembled.exitCode, 0) << assembled.output;
    EXPECT_EQ(readBytes(dir.file("b.bcm")), bytes);
}

TEST(MacroText, AsmErrorsNameTheLineAndColumnAndWriteNothing)
{
    ScratchFolder dir;
    writeText(dir.file("bad.txt"), "Clear\nTintFill transparency=0 mergeMode=0 color=purple(1)\n");
    auto run = runDaubery("asm " + dir.file("bad.txt") + " -o " + dir.file("bad.bcm"));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.output.find("bad.txt:2:"), std::string::npos) << run.output;
    EXPECT_FALSE(std::filesystem::exists(dir.file("bad.bcm")));
    // The text is still bad, which alone would give 1. Expecting 2 means the missing -o is
    // reported ahead of errors in the text.
    EXPECT_EQ(runDaubery("asm " + dir.file("bad.txt")).exitCode, 2);
    EXPECT_EQ(runDaubery("dump " + dir.file("missing.bcm")).exitCode, 1);
}

} // namespace

namespace {

struct ScreenCase {
    const char* screen;
    int percent;
    int width, height;
};

// The document the saver makes: 6.4 x 4.8 inches at the resolution the picture
// rectangle gives, so its size follows the screen and the percentage.
constexpr ScreenCase kScreens[] = {
    {"800x600", 100, 800, 600},  {"800x600", 50, 403, 302},  {"1280x1024", 100, 1280, 960},
    {"768x1024", 100, 768, 576}, {"1920x1080", 100, 1440, 1080}, {"152x112", 100, 154, 115},
    {"800x600", 30, 320, 240},   {"800x600", 120, 800, 600},
};

// At 1920x1080 the height is the limit: 1080 / 4.8 is 225 pixels per inch, and 6.4 x 225 gives
// 1440. At 152x112, 24 per inch gives 153.6 x 115.2, rounded to 154 x 115, slightly larger than
// the screen. The last two rows cover percentages at the extremes: 30 still gives 320 x 240, and
// 120 gives the same size as 100.
TEST(Render, DocumentSizeFollowsTheScreenAndPercentage)
{
    ScratchFolder dir;
    writeBytes(dir.file("m.bcm"), {14});  // Clear
    for (const auto& c : kScreens) {
        SCOPED_TRACE(std::string(c.screen) + " at " + std::to_string(c.percent));
        auto run = runDaubery("render " + dir.file("m.bcm") + " -o " + dir.file("m.ppm") + " --screen " + c.screen +
                              " --percent " + std::to_string(c.percent));
        // Each pass writes to the same m.ppm, so a failed run must stop here, or the picture of
        // the previous case would be measured instead.
        ASSERT_EQ(run.exitCode, 0) << run.output;
        image::RgbPicture picture;
        ASSERT_TRUE(readPpm(dir.file("m.ppm"), &picture));
        EXPECT_EQ(picture.width, c.width);
        EXPECT_EQ(picture.height, c.height);
    }
}

} // namespace
