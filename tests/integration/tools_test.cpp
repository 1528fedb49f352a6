// The tools as a user meets them: what each bad input or option gives (exit code
// and the first words on stderr), help pages, and outputs written through links,
// FIFOs and standard output.

#include "tests/integration/program.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <thread>

namespace {

using namespace testing_program;
namespace fs = std::filesystem;

// TintFill opaque NORMAL in pure red over the whole picture.
const std::vector<std::uint8_t> kRedFill = {0x0d, 0x00, 0x00, 0x03, 0xff, 0x00, 0x00};

// A piece is named by its stem alone: "evening-lake" becomes evening-lake.bcm in the folder of
// built art.
std::string builtArt(const std::string& name) { return (fs::path(DAUBERY_BUILT_ART) / (name + ".bcm")).string(); }

// Replaces every WORD of the table's command lines with a fixture of the folder.
std::string expand(std::string args, const ScratchFolder& dir)
{
    // The words are replaced in this order over the whole string, values put in earlier included,
    // so a fixture path must not itself hold a later word in capitals. OUT has no extension
    // because the command lines add their own: OUT.png becomes out.png in the scratch folder.
    const std::pair<std::string, std::string> words[] = {
        {"MACRO", dir.file("red.bcm")},   {"CUT", dir.file("cut.bcm")},   {"EMPTY", dir.file("empty.bcm")},
        {"TEXT", dir.file("text.txt")},   {"FOLDER", dir.file("folder")}, {"MISSING", dir.file("missing.bcm")},
        {"OUT", dir.file("out")},         {"LAKE", builtArt("evening-lake")},
    };
    // The next search starts behind the value just put in, so a value that holds its own word
    // cannot loop forever. A word may occur several times in one line, as in "dump MACRO MACRO".
    for (const auto& [word, value] : words)
        for (auto at = args.find(word); at != std::string::npos; at = args.find(word, at + value.size()))
            args.replace(at, word.size(), value);
    return args;
}

// One command line and what it must give. The args are a template for expand(), so they are not
// run as they stand.
struct ToolCase {
    const char* args;
    int exitCode;
    const char* firstWords;  // what stderr starts with ("" for nothing at all)
};

// Every row runs in the same scratch folder, in table order, so an out.png from an earlier row may
// still be there later. The rows therefore judge exit codes and messages, not whether an output
// file exists.
TEST(Tools, BadInputsAndOptionsGiveOneLineAndTheRightExitCode)
{
    ScratchFolder dir;
    writeBytes(dir.file("red.bcm"), kRedFill);
    // The whole fill in front makes the file playable up to the cut: 7 good bytes, then 3 of an
    // unfinished command. That is why the CUT rows expect exit code 0 with a warning rather than a
    // refusal.
    auto cut = kRedFill;
    cut.insert(cut.end(), {0x0d, 0x00, 0x00});  // a TintFill cut short after two bytes
    writeBytes(dir.file("cut.bcm"), cut);
    writeBytes(dir.file("empty.bcm"), {});
    writeText(dir.file("text.txt"), "TintFill transparency=0 mergeMode=0 color=rgb(255,0,0)\n");
    // A folder can be opened but not read as a file, which gives "cannot read" where a missing
    // name gives "cannot open". The name behind MISSING is deliberately left without a file.
    fs::create_directory(dir.file("folder"));
    // No settings of the user's: the art list is the shipped art beside the program.
    ::setenv("XDG_CONFIG_HOME", dir.file("config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", dir.file("data").c_str(), 1);

    // The exit codes fall into three groups: 2 for a command line that is refused, 1 for an input
    // or output that fails, 0 for a run that succeeds, with or without a warning. A percentage out
    // of range is only clamped and warned about, while one that is no number is refused.
    const ToolCase cases[] = {
        // Inputs that are not macros.
        {"render FOLDER -o OUT.png", 1, "daubery render: cannot read \""},
        {"render MISSING -o OUT.png", 1, "daubery render: cannot open \""},
        {"render EMPTY -o OUT.png", 1, "daubery render: \""},
        {"render TEXT -o OUT.png", 1, "daubery render: \""},
        {"render /dev/zero -o OUT.png", 1, "daubery render: cannot read \"/dev/zero\": is larger than 256 MB"},
        {"dump FOLDER", 1, "daubery dump: cannot read \""},
        {"dump EMPTY", 1, "daubery dump: \""},
        {"dump TEXT", 1, "daubery dump: \""},
        {"dump /dev/zero", 1, "daubery dump: cannot read \"/dev/zero\": is larger than"},
        {"dump /dev/urandom", 1, "daubery dump: cannot read \"/dev/urandom\": is larger than"},
        {"asm FOLDER -o OUT.bcm", 1, "daubery asm: cannot read \""},
        {"asm /dev/zero -o OUT.bcm", 1, "daubery asm: cannot read \"/dev/zero\": is larger than"},
        {"asm EMPTY -o OUT.bcm", 1, "daubery asm: \""},
        // A macro that stops early still plays; the warning says where.
        {"render CUT -o OUT.png", 0, "daubery render: warning: \""},
        {"render CUT -o OUT.png --quiet", 0, ""},
        // Screens and percentages.
        {"render MACRO -o OUT.png --screen 1x1", 2, "daubery render: a screen of 1x1 is too small"},
        {"render MACRO -o OUT.png --screen 1x16384", 2, "daubery render: a screen of 1x16384 is too small"},
        {"render MACRO -o OUT.png --screen 0x600", 2, "daubery render: --screen takes"},
        {"render MACRO -o OUT.png --percent 0", 0, "daubery render: warning: --percent 0 is outside 40 to 100; using 40"},
        {"render MACRO -o OUT.png --percent 101", 0, "daubery render: warning: --percent 101 is outside 40 to 100; using 100"},
        {"render MACRO -o OUT.png --percent -5 --quiet", 0, ""},
        {"render MACRO -o OUT.png --percent abc", 2, "daubery render: --percent takes a whole number"},
        // Options without effect, and values out of range.
        {"render MACRO -o OUT.png --depth 8", 2, "daubery render: --depth has no effect"},
        {"render MACRO -o OUT.png --seconds 5", 2, "daubery render: --seconds has no effect"},
        {"render MACRO -o OUT.png --force", 2, "daubery render: --force has no effect"},
        {"render MACRO --frames OUT --fps 0", 2, "daubery render: --fps takes"},
        {"render MACRO --frames OUT --seconds 99999", 2, "daubery render: --seconds takes"},
        {"render MACRO --video OUT.avi", 2, "daubery render: --video makes"},
        {"render MACRO -o -", 2, "daubery render: -o - writes to standard output and needs --format"},
        {"render MACRO -o OUT.gif", 2, "daubery render: cannot tell the picture format"},
        {"render MACRO", 2, "daubery render: no output given"},
        {"render MACRO -o OUT.png --frobnicate", 2, "daubery render: unknown option \"--frobnicate\""},
        {"dump MACRO MACRO", 2, "daubery dump: takes one macro"},
        // Outputs that cannot be written leave one line.
        {"render MACRO -o FOLDER --format png", 1, "daubery render: cannot write \""},
        {"render MACRO -o /nonexistent-folder/x.png", 1, "daubery render: cannot write \""},
        {"render MACRO --video /nonexistent-folder/x.mp4", 1, "daubery render: cannot write \""},
        // Shipped art by its path, its file name or its title (letter case ignored).
        {"render LAKE -o OUT.png --screen 320x240", 0, ""},
        {"render evening-lake -o OUT.png --screen 320x240", 0, ""},
        {"render \"evening lake\" -o OUT.png --screen 320x240", 0, ""},
        {"render \"No Such Piece\" -o OUT.png", 1, "daubery render: cannot open \"No Such Piece\": no such file, and no art"},
    };
    for (const ToolCase& c : cases) {
        std::string args = expand(c.args, dir);
        SCOPED_TRACE(args);
        auto run = runDaubery(args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
        // rfind with position 0 can match only at the start, so this is a prefix test that does
        // not search the rest of the output.
        EXPECT_EQ(run.output.rfind(c.firstWords, 0), 0u) << run.output;
        // The limit is one line and not exactly one, because the quiet and successful rows print
        // nothing.
        EXPECT_LE(std::count(run.output.begin(), run.output.end(), '\n'), 1) << run.output;
        // An empty prefix matches any output, so the rows that expect silence need this separate
        // comparison.
        if (*c.firstWords == '\0') {
            EXPECT_EQ(run.output, "");
        }
    }
}

// No file of this name is made, so each tool must fail with exit code 1 and quote the name in its
// message.
TEST(Tools, NamesAreQuotedOnOneLineInEveryTool)
{
    // A name with a newline and a byte that is not UTF-8, as `ls --quoting-style=c` shows it.
    ScratchFolder dir;
    // The hex escape ends at the dot, which is no hex digit; a letter from a to f right after \xff
    // would be taken into the escape.
    const std::string name = dir.file("two\nlines\xff.bcm");
    // The expected text holds a backslash and an n for the newline, and a backslash with the octal
    // digits 377 for the byte 0xff.
    const std::string shown = "\"" + dir.file("two\\nlines\\377.bcm") + "\"";
    // The single quotes carry the newline and the odd byte through the shell as part of one
    // argument.
    const std::string args[] = {"render '" + name + "' -o " + dir.file("out.png"), "dump '" + name + "'",
                                "asm '" + name + "' -o " + dir.file("out.bcm"),
                                "paint '" + name + "' -o " + dir.file("out.bcm")};
    for (const std::string& a : args) {
        SCOPED_TRACE(a);
        auto run = runDaubery(a);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.output.find(shown), std::string::npos) << run.output;
        // A name printed raw would bring its own newline and make the count 2, so exactly 1 shows
        // that the message stayed on one line.
        EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << run.output;
    }
}

TEST(Tools, TheReasonsNameWhatIsWrong)
{
    ScratchFolder dir;
    // The file is 7 bytes of fill, the byte 4 at offset 7, and 7 more bytes of fill: 15 in all.
    // Playing stops at offset 7, which leaves 15 - 7 = 8 bytes unplayed, the stopping byte
    // included. Both numbers appear in the expected warning.
    auto cut = kRedFill;
    cut.push_back(4);  // OpenFile has no reader: the macro ends there
    cut.insert(cut.end(), kRedFill.begin(), kRedFill.end());
    writeBytes(dir.file("cut.bcm"), cut);
    writeBytes(dir.file("empty.bcm"), {});
    writeText(dir.file("text.txt"), "title \"A text\"\nInvert\n");
    writeBytes(dir.file("not.bcm"), {0x03, 0x01, 0x02});  // Rotate has only a text form

    auto run = runDaubery("render " + dir.file("cut.bcm") + " -o " + dir.file("o.png"));
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.output.find("stopped at offset 7: byte 4 (OpenFile) has no reader; the last 8 bytes are not played"),
              std::string::npos)
        << run.output;
    EXPECT_NE(runDaubery("render " + dir.file("empty.bcm") + " -o x.png").output.find("is empty"), std::string::npos);
    // The same kind of refusal has two wordings: readable text is called a text file, while bytes
    // that start with a command without a binary form are only "not a macro".
    EXPECT_NE(runDaubery("dump " + dir.file("text.txt")).output.find("is a text file, not a macro"), std::string::npos);
    EXPECT_NE(runDaubery("dump " + dir.file("not.bcm")).output.find("is not a macro"), std::string::npos);
}

TEST(Tools, EveryCommandHasHelpWithDefaultsRangesAndExitCodes)
{
    for (const char* command : {"render", "dump", "asm"}) {
        SCOPED_TRACE(command);
        // All three spellings must give the same kind of page on success, starting with the usage
        // line, so nothing may be printed ahead of it.
        for (const std::string& form :
             {std::string("help ") + command, std::string(command) + " --help", std::string(command) + " -h"}) {
            auto run = runDaubery(form);
            EXPECT_EQ(run.exitCode, 0) << form;
            EXPECT_EQ(run.output.rfind(std::string("usage: daubery ") + command, 0), 0u) << run.output;
            EXPECT_NE(run.output.find("Exit status"), std::string::npos);
        }
    }
    auto render = runDaubery("render --help").output;
    // These phrases are matched word for word, so a changed default or range has to change in the
    // help text and here together. The 256 MB is the same limit that the /dev/zero rows of the bad
    // inputs meet.
    for (const char* fact : {"default 800x600", "default 100", "40 to 100", "default 20", "default 30", "256 MB"})
        EXPECT_NE(render.find(fact), std::string::npos) << fact;
    auto overview = runDaubery("--help");
    EXPECT_EQ(overview.exitCode, 0);
    EXPECT_NE(overview.output.find("Exit status"), std::string::npos);
    // An unknown help topic counts as a wrong command line, hence 2 and not 1.
    EXPECT_EQ(runDaubery("help nothing-of-the-kind").exitCode, 2);
}

TEST(Tools, MacrosComeFromPipesAndFifosReadOnce)
{
    ScratchFolder dir;
    writeBytes(dir.file("red.bcm"), kRedFill);
    // The first dash reads the macro from standard input and the second writes the picture to
    // standard output. The shell sends the picture to a file, so run.output holds just the
    // messages.
    auto piped = runDaubery("render - -o - --format ppm < " + dir.file("red.bcm") + " > " + dir.file("p.ppm"));
    EXPECT_EQ(piped.exitCode, 0) << piped.output;
    image::RgbPicture picture;
    ASSERT_TRUE(readPpm(dir.file("p.ppm"), &picture));
    EXPECT_EQ(packedAt(picture, 10, 10), 0xff0000u);

    // A writer that sends the macro once and goes away.
    const std::string fifo = dir.file("macro.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opening a FIFO for writing blocks until a reader opens it, so the writer needs a thread of
    // its own; on this thread the program would never get started. A program that opened the FIFO
    // a second time would find no writer left, which is what this case guards against.
    std::thread writer([&] { writeBytes(fifo, kRedFill); });
    auto run = runDaubery("render " + fifo + " -o " + dir.file("f.ppm"));
    writer.join();
    EXPECT_EQ(run.exitCode, 0) << run.output;
    ASSERT_TRUE(readPpm(dir.file("f.ppm"), &picture));
    EXPECT_EQ(packedAt(picture, 10, 10), 0xff0000u);
}

TEST(Tools, OutputsAreWrittenThroughLinksAndIntoFifosAndNeverReplaced)
{
    ScratchFolder dir;
    writeBytes(dir.file("red.bcm"), kRedFill);
    const std::string macro = dir.file("red.bcm");

    // A link: the target gets the picture, the link stays a link; a link to a file
    // not made yet makes it.
    writeText(dir.file("target.ppm"), "old");
    ::chmod(dir.file("target.ppm").c_str(), 0640);
    // A relative link target is looked up from the folder of the link, not from the working
    // folder, so the bare name leads to the file beside it.
    fs::create_symlink("target.ppm", dir.file("link.ppm"));
    fs::create_symlink("new.ppm", dir.file("dangling.ppm"));
    EXPECT_EQ(runDaubery("render " + macro + " -o " + dir.file("link.ppm")).exitCode, 0);
    EXPECT_EQ(runDaubery("render " + macro + " -o " + dir.file("dangling.ppm")).exitCode, 0);
    EXPECT_TRUE(fs::is_symlink(dir.file("link.ppm")));
    EXPECT_TRUE(fs::is_symlink(dir.file("dangling.ppm")));
    image::RgbPicture picture;
    // The target held the word "old", which is no picture, so a successful read shows that the new
    // content arrived behind the link.
    EXPECT_TRUE(readPpm(dir.file("target.ppm"), &picture));
    EXPECT_TRUE(readPpm(dir.file("new.ppm"), &picture));
    // The mode 0640 was set with chmod after the file was written, so the umask has no say in it.
    // The mask keeps the nine ordinary permission bits for the comparison.
    EXPECT_EQ(fs::status(dir.file("target.ppm")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read)
        << "the replaced file keeps its permissions";

    // A FIFO is written into, not replaced by a file.
    const std::string fifo = dir.file("out.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::vector<std::uint8_t> received;
    // The reader has to be waiting in its own thread, because the program's open for writing
    // blocks until someone reads. It collects bytes until the program closes its end.
    std::thread reader([&] { received = readBytes(fifo); });
    // The name ends in .fifo, which tells no picture format, so the format must be given.
    auto run = runDaubery("render " + macro + " -o " + fifo + " --format ppm");
    // The join must come before received is looked at: it ends the other thread's use of the
    // vector and makes its contents visible here.
    reader.join();
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(fs::is_fifo(fifo));
    ASSERT_GE(received.size(), 2u);
    EXPECT_EQ(received[0], 'P');

    // Standard output, in each format; asm too.
    for (const char* format : {"png", "ppm", "bmp"}) {
        SCOPED_TRACE(format);
        auto out = dir.file(std::string("stdout.") + format);
        EXPECT_EQ(runDaubery("render " + macro + " -o - --format " + format + " > " + out).exitCode, 0);
        // A redirected file exists even if the program writes nothing, so its size is checked and
        // not just its presence.
        EXPECT_GT(fs::file_size(out), 100u);
        EXPECT_FALSE(fs::exists(dir.path / "-"));
    }
    writeText(dir.file("m.txt"), "Invert\n");
    EXPECT_EQ(runDaubery("asm " + dir.file("m.txt") + " -o - > " + dir.file("m.bcm")).exitCode, 0);
    // Invert takes no arguments and the text has no title, so the macro is the single byte 6. The
    // exact comparison also shows that no message was mixed into standard output.
    EXPECT_EQ(readBytes(dir.file("m.bcm")), std::vector<std::uint8_t>{6});

    // Nothing is left beside the outputs.
    for (const auto& entry : fs::directory_iterator(dir.path))
        EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
}

TEST(Tools, BitmapsAreTheSaversExportOfThePictureOrOfTheScreen)
{
    ScratchFolder dir;
    writeBytes(dir.file("red.bcm"), kRedFill);
    // 800 x 600 at 50 %: a 403 x 302 document, rows of 404 bytes.
    ASSERT_EQ(runDaubery("render " + dir.file("red.bcm") + " -o " + dir.file("d.bmp") + " --percent 50").exitCode, 0);
    // The file has one byte per pixel. Its 1078 bytes in front are 14 of file header, 40 of info
    // header and 256 palette entries of 4 bytes. Rows are padded to a multiple of 4, so 403
    // becomes 404, and the total is 1078 + 404 * 302 = 123086.
    auto bmp = readBytes(dir.file("d.bmp"));
    EXPECT_EQ(bmp.size(), 1078u + 404 * 302);
    ASSERT_GT(bmp.size(), 2u);
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    ASSERT_EQ(runDaubery("render " + dir.file("red.bcm") + " -o - --format bmp --view screen --percent 50 > " +
                         dir.file("s.bmp"))
                  .exitCode,
              0);
    // The screen view has the size of the screen whatever the percentage. A row of 800 bytes needs
    // no padding, so the file is 1078 + 480000 = 481078 bytes.
    EXPECT_EQ(readBytes(dir.file("s.bmp")).size(), 1078u + 800 * 600);
}

TEST(Tools, CutShortTitlesGoThroughDumpAndAsmUnchanged)
{
    ScratchFolder dir;
    // Three headers that end early or hold nothing: no length byte, a length of 5 with two letters
    // following, and a length of 0. The dump has to tell them apart in its text, or asm could not
    // give back the same bytes.
    const std::vector<std::vector<std::uint8_t>> files = {{0xFF, 0xFF}, {0xFF, 0xFF, 5, 'E', 'v'}, {0xFF, 0xFF, 0}};
    for (const auto& bytes : files) {
        // The sizes 2, 5 and 3 differ, so the size alone names the failing file.
        SCOPED_TRACE(bytes.size());
        writeBytes(dir.file("a.bcm"), bytes);
        auto dump = runDaubery("dump " + dir.file("a.bcm"));
        ASSERT_EQ(dump.exitCode, 0) << dump.output;
        writeText(dir.file("a.txt"), dump.output);
        auto run = runDaubery("asm " + dir.file("a.txt") + " -o " + dir.file("b.bcm"));
        EXPECT_EQ(run.exitCode, 0) << run.output;
        // A macro without commands is still written with exit code 0; this text is just a warning.
        EXPECT_NE(run.output.find("holds no command"), std::string::npos) << run.output;
        EXPECT_EQ(readBytes(dir.file("b.bcm")), bytes);
    }
}

// Reads four bytes from the given position, highest first, and checks no bounds, so the caller
// makes sure that at + 3 is inside. The bytes 00 00 04 00 give 1024.
std::uint32_t bigEndian(const std::vector<std::uint8_t>& bytes, std::size_t at)
{
    // The first byte is widened to unsigned before the shift; as a plain int, a value of 0x80 or
    // more would be shifted into the sign bit.
    return std::uint32_t{bytes[at]} << 24 | bytes[at + 1] << 16 | bytes[at + 2] << 8 | bytes[at + 3];
}

TEST(Tools, ContactSheetLaysOutEveryPieceWithItsTitle)
{
    ScratchFolder dir;
    const std::string pieces = builtArt("evening-lake") + " " + builtArt("primaries") + " " + builtArt("harbour-lights");
    auto run = runDaubery("render --contact-sheet " + dir.file("sheet.png") + " " + pieces);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    auto png = readBytes(dir.file("sheet.png"));
    // A PNG starts with an 8-byte signature, then the 4-byte length and 4-byte type of the IHDR
    // chunk, so the width is at 16 and the height at 20. Both end within the first 24 bytes. For
    // three pieces the width is 16 + 3 * 336 = 1024.
    ASSERT_GT(png.size(), 24u);
    // Three 320 x 240 pictures in a row, with margins of 16 and a title band of 22.
    EXPECT_EQ(bigEndian(png, 16), 16u + 3 * (320 + 16));
    // Top margin, picture, title band and bottom margin add up to 294.
    EXPECT_EQ(bigEndian(png, 20), 16u + 240 + 22 + 16);

    writeBytes(dir.file("empty.bcm"), {});
    // One good piece comes before the bad one, so the program has work done when it fails; even
    // so, no partial sheet may remain.
    auto bad = runDaubery("render --contact-sheet " + dir.file("bad.png") + " " + builtArt("primaries") + " " +
                          dir.file("empty.bcm"));
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_EQ(bad.output.rfind("daubery render: \"", 0), 0u) << bad.output;
    EXPECT_FALSE(fs::exists(dir.file("bad.png")));
    // The sheet has a fixed layout, so --percent is refused as a wrong command line.
    EXPECT_EQ(runDaubery("render --contact-sheet " + dir.file("s.png") + " " + builtArt("primaries") + " --percent 50")
                  .exitCode,
              2);
}

} // namespace
