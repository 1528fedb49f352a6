/*
 * Feeds random and damaged macros to the reader, the dump and the assembler and checks that the
 * three agree. readAll counts the commands that can be read and notes where the last one ends;
 * checkBytes then dumps the same bytes, compares the number of command lines and assembles the
 * dump back into exactly the part that was read. Damaged text goes to the assembler alone, which
 * must accept it or say where it failed. The random generators have fixed seeds, so a failing
 * round comes back under the same number.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "macro/macro_text.h"
#include "macro/player.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// What the player makes of some bytes: how many commands it reads and where the
// last one ends (the header counts as read).
struct Reading {
    int commands = 0;
    std::uint64_t end = 0;
};

Reading readAll(const Bytes& bytes)
{
    Reading reading;
    macro::MacroFile file = macro::macroFromBytes(bytes);
    std::uint64_t header = macro::skipMacroHeader(&file);
    bool titled = bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xFF;
    // Catches bytes that end inside the header: FF FF 5 'E' 'v' is 5 bytes long but needs 3 + 5 =
    // 8. bytes[2] is looked at only once titled has shown that it exists.
    if (header > 0 && (!titled || bytes.size() < 3u + bytes[2])) {
        // A cut-short header leaves nothing to play; it is the whole file, and the
        // text form gives it back as it stands.
        reading.end = bytes.size();
        return reading;
    }
    reading.end = header;
    for (;;) {
        macro::ReadResult read = macro::readCommand(&file);
        if (!read.node)
            break;
        ++reading.commands;
        // Taken only after a successful read, so a command that is cut short does not move the
        // end.
        reading.end = file.position;
        macro::destroyNode(read.node);
    }
    return reading;
}

int commandLines(const std::string& dump)
{
    int n = 0;
    std::istringstream lines(dump);
    // Counts on each command starting its own line with a capital letter, and on other lines, such
    // as the title, not doing so.
    for (std::string line; std::getline(lines, line);)
        n += !line.empty() && line[0] >= 'A' && line[0] <= 'Z';
    return n;
}

// Reading, dumping and assembling the dump agree on any bytes.
void checkBytes(const Bytes& bytes)
{
    Reading reading = readAll(bytes);
    std::string dump = macro::dumpMacro(bytes);
    ASSERT_EQ(commandLines(dump), reading.commands) << dump;
    macro::AssembleResult again = macro::assembleMacro(dump);
    ASSERT_TRUE(again.ok) << again.error << "\n" << dump;
    // Bytes behind the last whole command are not in the dump, so only the part up to reading.end
    // can come back.
    ASSERT_EQ(again.bytes, Bytes(bytes.begin(), bytes.begin() + static_cast<long>(reading.end))) << dump;
}

Bytes seedMacro()
{
    std::ifstream in(std::string(DAUBERY_TEST_DATA) + "/macro/every_command.txt");
    std::stringstream text;
    text << in.rdbuf();
    return macro::assembleMacro(text.str()).bytes;
}

TEST(MacroFuzz, RandomBytesNeverUpsetTheReaderOrTheDump)
{
    std::mt19937 random(20261220);
    // Command bytes are drawn mostly from rows with arguments, so that reads go deep.
    const std::uint8_t likely[] = {12, 13, 28, 29, 30, 46, 47, 59, 60, 63, 64, 65, 66, 72, 73, 6, 14, 0xFF};
    for (int round = 0; round < 3000; ++round) {
        Bytes bytes(random() % 160);
        for (auto& b : bytes)
            b = (random() % 4 == 0) ? likely[random() % std::size(likely)] : static_cast<std::uint8_t>(random());
        if (round % 5 == 0 && bytes.size() >= 2)
            bytes[0] = bytes[1] = 0xFF;
        SCOPED_TRACE(round);
        checkBytes(bytes);
        // An ASSERT in checkBytes leaves only that function, so the loop has to look for the
        // failure and stop by itself.
        if (HasFatalFailure())
            return;
    }
}

TEST(MacroFuzz, MutatedMacrosNeverUpsetTheReaderOrTheDump)
{
    const Bytes seed = seedMacro();
    // Without this check an empty seed would let every round pass on no bytes at all.
    ASSERT_FALSE(seed.empty());
    std::mt19937 random(4501);
    for (int round = 0; round < 2000; ++round) {
        Bytes bytes = seed;
        int edits = 1 + static_cast<int>(random() % 4);
        // Erasing or cutting can use up the bytes, and random() % 0 is undefined.
        for (int e = 0; e < edits && !bytes.empty(); ++e) {
            std::size_t at = random() % bytes.size();
            switch (random() % 4) {
            case 0: bytes[at] = static_cast<std::uint8_t>(random()); break;
            case 1: bytes.erase(bytes.begin() + static_cast<long>(at)); break;
            case 2: bytes.insert(bytes.begin() + static_cast<long>(at), static_cast<std::uint8_t>(random())); break;
            case 3: bytes.resize(at); break;
            }
        }
        SCOPED_TRACE(round);
        checkBytes(bytes);
        if (HasFatalFailure())
            return;
    }
}

TEST(MacroFuzz, MutatedTextEitherAssemblesOrNamesItsLine)
{
    const std::string seed = macro::dumpMacro(seedMacro());
    const char alphabet[] = "()[],=\"\\#-0x9 \n\tazAZ_\x01\xFF";
    std::mt19937 random(77);
    for (int round = 0; round < 1500; ++round) {
        std::string text = seed;
        for (int e = 0; e < 3; ++e) {
            std::size_t at = random() % text.size();
            // sizeof counts the closing zero of the string, which is left out of the draw.
            char ch = alphabet[random() % (sizeof alphabet - 1)];
            if (random() % 2)
                text[at] = ch;
            else
                text.insert(text.begin() + static_cast<long>(at), ch);
        }
        macro::AssembleResult result = macro::assembleMacro(text);
        if (result.ok)
            continue;
        SCOPED_TRACE(round);
        // Lines and columns count from 1, and a failed assembly must hand out no partial macro.
        EXPECT_GE(result.line, 1);
        EXPECT_GE(result.column, 1);
        EXPECT_TRUE(result.bytes.empty());
    }
}

TEST(MacroFuzz, HugeCountsAreRefusedWithoutAllocatingThem)
{
    // Every point count at its largest, with the file ending right after the count.
    const Bytes cases[] = {
        {29, 2, 0, 0, 0, 0xFF, 0xFF},
        {59, 0, 0, 0, 0xFF, 0xFF, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0},
        {73, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0xFF, 0xFF},
    };
    for (const Bytes& bytes : cases) {
        Reading reading = readAll(bytes);
        // The points announced are not there, so no command is complete.
        EXPECT_EQ(reading.commands, 0);
        checkBytes(bytes);
    }
}

} // namespace
