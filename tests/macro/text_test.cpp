/*
 * Checks the text form of macros against their bytes in both directions: assembleMacro turns text
 * into bytes, dumpMacro turns bytes back into text, and countCommands walks the bytes with the
 * reader. The round trips compare bytes, so a dump may add comments as long as it assembles to the
 * same stream. Two tables cover the other ways out: streams that stop early, and text that cannot
 * be assembled.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "macro/macro_text.h"
#include "macro/player.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A file that cannot be opened gives an empty string rather than an error, so a wrong data path
// shows up only as a wrong command count in the caller.
std::string readText(const std::string& name)
{
    std::ifstream in(std::string(DAUBERY_TEST_DATA) + "/macro/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// EXPECT rather than ASSERT, because a function that returns a value cannot use the fatal form;
// after a failure the test goes on with the failed result's empty bytes.
Bytes assembleOk(std::string_view text)
{
    macro::AssembleResult result = macro::assembleMacro(text);
    EXPECT_TRUE(result.ok) << result.error;
    return result.bytes;
}

// Commands the player reads from the bytes, and where its reading ends.
int countCommands(const Bytes& bytes, macro::StreamEnd* end = nullptr)
{
    macro::MacroFile file = macro::macroFromBytes(bytes);
    macro::skipMacroHeader(&file);
    int n = 0;
    macro::ReadResult read;
    // A null node ends the loop, and the same result then tells why in read.end. A node that was
    // read is this loop's to free.
    while ((read = macro::readCommand(&file)).node) {
        ++n;
        macro::destroyNode(read.node);
    }
    if (end)
        *end = read.end;
    return n;
}

TEST(MacroText, EveryCommandRoundTripsByteForByte)
{
    Bytes bytes = assembleOk(readText("every_command.txt"));
    macro::StreamEnd end{};
    EXPECT_EQ(countCommands(bytes, &end), 47); // every readable row but Rotate90, whose byte 0 ends a macro
    // The count alone could hide an early stop; this shows that reading ended because the bytes
    // ran out, not at a byte the reader rejects.
    EXPECT_EQ(end, macro::StreamEnd::EndOfFile);
    std::string dump = macro::dumpMacro(bytes);
    EXPECT_EQ(assembleOk(dump), bytes) << dump;
    // The dump of the dump's bytes is the same text.
    EXPECT_EQ(macro::dumpMacro(assembleOk(dump)), dump);
}

TEST(MacroText, LongPointListsWrapAndRoundTrip)
{
    std::string text = "DrawFreehand points=[";
    for (int i = 0; i < 20; ++i)
        text.append("(").append(std::to_string(i * 3 - 30)).append(",").append(std::to_string(i)).append(")\n  ");
    text += "]\n";
    Bytes bytes = assembleOk(text);
    EXPECT_EQ(countCommands(bytes), 1);
    std::string dump = macro::dumpMacro(bytes);
    // Point 7 is 7 x 3 - 30 = -9 and point 8 is -6, so the dump breaks its line after the eighth
    // point. It indents by four spaces where the input used two, so the match cannot be the
    // input's own layout.
    EXPECT_NE(dump.find("(-9,7)\n    (-6,8)"), std::string::npos) << dump;
    EXPECT_EQ(assembleOk(dump), bytes);
}

TEST(MacroText, AssemblesTheExampleRecords)
{
    EXPECT_EQ(assembleOk("TintFill transparency=0 mergeMode=0 color=rgb(255,0,0)\n"),
              (Bytes{0x0D, 0x00, 0x00, 0x03, 0xFF, 0x00, 0x00}));
    EXPECT_EQ(assembleOk("title \"\"\n"), (Bytes{0xFF, 0xFF, 0x00}));
    // The length byte counts the bytes after the escapes are decoded: H, i, the zero and the quote
    // make 4. The zero is part of the title and does not end it.
    EXPECT_EQ(assembleOk("title \"Hi\\x00\\\"\"\nInvert # trailing comment\n"),
              (Bytes{0xFF, 0xFF, 0x04, 'H', 'i', 0x00, '"', 0x06}));
    // Omitted fields take their defaults; the count comes from the points.
    EXPECT_EQ(assembleOk("FreehandMask points=[(1,2),(-1,10)]"),
              (Bytes{29, 2, 0, 0, 0, 2, 0, 1, 0, 2, 0, 0xFF, 0xFF, 0x0A, 0x00}));
    EXPECT_EQ(assembleOk("SmartMask color=gray(128,high=127,space=7)"),
              (Bytes{30, 0, 0, 0, 0, 0, 0, 7, 0x80, 0x7F, 0, 0, 0, 0, 0, 0, 0, 0}));
    // A pressure flag left out follows the points.
    Bytes brush = assembleOk("PaintBrush style=\"Chalk\" points=[(1,2,3)]");
    // The last 6 bytes are one point of three two-byte values. The size is asserted because the
    // indexing below would run outside a shorter result.
    ASSERT_EQ(brush.size(), 1u + 11 + 5 + 6);
    EXPECT_EQ(brush[1], 3); // "Chalk"
    EXPECT_EQ(brush[4], 1); // point count, low byte
    EXPECT_EQ(brush[6], 1); // has pressure
    EXPECT_EQ(assembleOk("# nothing\n\n   \n"), Bytes{});
}

TEST(MacroText, DumpShowsFieldsAsStored)
{
    Bytes bytes = assembleOk(
        "PaintBrush style=40 shape=1 customShape=\"x\" size=3 feather=4 resolution=5 transparency=120 mergeMode=6 "
        "color=cmyk(1,2,3,4) points=[(1,-2)]\n");
    std::string dump = macro::dumpMacro(bytes);
    EXPECT_NE(dump.find("PaintBrush style=40(\"Solid\") shape=1 customShape=\"x\" hasPressure=0 size=3 feather=4 "
                        "resolution=5 transparency=120 mergeMode=6 color=cmyk(1,2,3,4) points=[(1,-2)]\n"),
              std::string::npos)
        << dump;
    EXPECT_NE(dump.find("# end at offset " + std::to_string(bytes.size()) + ": end of file\n"), std::string::npos);
}

struct EndCase {
    const char* name;
    Bytes bytes;
    const char* comment;
    std::size_t kept; // bytes that assembling the dump gives back
};

TEST(MacroText, DumpSaysWhereAndWhyTheStreamEnds)
{
    // In the zero byte row Invert takes offset 0, and the 0 at offset 1 counts among the 2 unread
    // bytes. In the cut short row the whole TintFill is dropped, so 1 byte is kept. An incomplete
    // title is kept in full, since the text form can give a length that differs from the text or
    // is missing.
    const EndCase cases[] = {
        {"empty", {}, "# end at offset 0: end of file\n", 0},
        {"zero byte", {6, 0, 6}, "# end at offset 1: command byte 0 ends the macro\n# 2 bytes from there on are not read\n", 1},
        {"no reader", {0xFF, 0xFF, 0, 6, 4}, "# end at offset 4: byte 4 (OpenFile) has no reader\n", 4},
        {"text only", {3, 1, 2}, "# end at offset 0: byte 3 (Rotate) has arguments only in the text form\n", 0},
        {"no row", {0xFF, 0x00}, "# end at offset 0: byte 255 names no command\n", 0},
        {"cut short", {6, 13, 0, 0, 3, 1}, "# end at offset 1: byte 13 (TintFill) is cut short: its arguments end after 4 bytes\n", 1},
        {"no title length", {0xFF, 0xFF}, "# end at offset 2: the title header has no length byte\n", 2},
        {"title cut", {0xFF, 0xFF, 5, 'a'}, "the title is cut short (5 bytes given, 1 present)", 4},
        {"title cut before its text", {0xFF, 0xFF, 5}, "the title is cut short (5 bytes given, 0 present)", 3},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string dump = macro::dumpMacro(c.bytes);
        EXPECT_NE(dump.find(c.comment), std::string::npos) << dump;
        EXPECT_EQ(assembleOk(dump), Bytes(c.bytes.begin(), c.bytes.begin() + static_cast<long>(c.kept)));
    }
}

// Lines and columns count from 1, and message is a part of the error, not the whole.
struct ErrorCase {
    const char* text;
    int line;
    int column;
    const char* message;
};

TEST(MacroText, AssemblerErrorsNameLineAndColumn)
{
    // The position is that of the offending word or value: where mergeMode is given twice, the
    // second name starts at column 22, while the range error for 256 points at the value in column
    // 20. A title declared longer than its text, or without a length, stands for a stream that
    // stops inside the header, so a command after it is refused.
    const ErrorCase cases[] = {
        {"Invert\nFrobnicate\n", 2, 1, "unknown command 'Frobnicate'"},
        {"OpenFile\n", 1, 1, "has no binary form"},
        {"Rotate\n", 1, 1, "has no binary form"},
        {"Invert x=1\n", 1, 8, "takes no fields"},
        {"TintFill colour=gray(1)\n", 1, 10, "has no field 'colour'"},
        {"TintFill mergeMode=1 mergeMode=2\n", 1, 22, "given twice"},
        {"TintFill mergeMode=256\n", 1, 20, "must be 0..255"},
        {"TintFill color=rgb(1,2)\n", 1, 23, "expected ','"},
        {"TintFill color=red\n", 1, 16, "expected a colour"},
        {"SmartMask color=gray(1,space=3)\n", 1, 30, "not gray"},
        {"Invert\ntitle \"late\"\n", 2, 1, "before the first command"},
        {"title \"a\"\ntitle \"b\"\n", 2, 1, "one title"},
        {"title \"open\n", 1, 7, "not closed"},
        {"title \"\\q\"\n", 1, 8, "unknown escape"},
        {"title \"ab\" length=5\nInvert\n", 2, 1, "nothing can follow"},
        {"title length=none\nInvert\n", 2, 1, "nothing can follow"},
        {"title \"abc\" length=2\n", 1, 20, "must be 3..255"},
        {"title \"abc\" length=none\n", 1, 20, "expected the title's length"},
        {"PaintBrush style=3(\"Solid\")\n", 1, 20, "style 3 is \"Chalk\""},
        {"PaintBrush style=\"Nope\"\n", 1, 18, "has no style"},
        {"PaintBrush hasPressure=1 points=[(1,2)]\n", 1, 33, "(x,y,pressure)"},
        {"FreehandMask points=[(1,2,3)]\n", 1, 21, "points are (x,y)"},
        {"FreehandMask points=[(1,2) (1,2,3)]\n", 1, 28, "same number of values"},
        {"FreehandMask points=[(1)]\n", 1, 22, "two or three values"},
        {"FreehandMask points=[(70000,1)]\n", 1, 23, "-32768..65535"},
        {"FreehandMask pointCount=3\n", 1, 14, "has no field 'pointCount'"},
        {"TintFill\n  mergeMode=x\n", 2, 13, "expected a byte value"},
        {"Invert @\n", 1, 8, "unexpected character \"@\""},
        {"Invert\n  Invert\n", 2, 3, "takes no fields"},
        {"Rotate90\n", 1, 1, "ends a macro"},
        {"= 1\n", 1, 1, "expected a command name"},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.text);
        macro::AssembleResult result = macro::assembleMacro(c.text);
        EXPECT_FALSE(result.ok);
        // A failed assembly hands out no bytes, even where an earlier command was valid, as in the
        // first row.
        EXPECT_TRUE(result.bytes.empty());
        EXPECT_EQ(result.line, c.line);
        EXPECT_EQ(result.column, c.column);
        EXPECT_NE(result.error.find(c.message), std::string::npos) << result.error;
        // Searching backwards from position 0 can match only at the start, so this checks that the
        // error begins with its position, such as 2:1: for the first row.
        EXPECT_EQ(result.error.rfind(std::to_string(c.line) + ":" + std::to_string(c.column) + ": ", 0), 0u)
            << result.error;
    }
}

} // namespace
