// A macro file that changes under the player: cut short, or its folder removed,
// between two of its commands. The player ends cleanly at the cut (or plays on from
// what it already holds open) and the document stays usable.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "image/document.h"
#include "image/host_hooks.h"
#include "image/pixel_buffer.h"
#include "macro/player.h"
#include "tests/fuzz/fuzz_player.h"

namespace {

namespace fs = std::filesystem;

// Command i is an opaque tint of the colour (i & 255, i >> 8, 7), seven bytes.
constexpr int kCommands = 3000;
constexpr int kCommandBytes = 7;

std::vector<std::uint8_t> tints()
{
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < kCommands; ++i)
        for (int b : {13, 0, 0, 3, i & 255, i >> 8, 7})
            bytes.push_back(static_cast<std::uint8_t>(b));
    return bytes;
}

// The command whose tint the picture shows now, or -1 for a colour none of them lays.
int lastTint()
{
    const std::uint8_t* p = image::pixelPointer(image::baseBuffer(image::currentDocument()), 5, 5);
    return p[2] == 7 ? p[0] | p[1] << 8 : -1;
}

struct Scratch {
    fs::path folder = fs::temp_directory_path() / ("daubery-changes-" + std::to_string(::getpid()));
    fs::path macro = folder / "art" / "tints.bcm";
    Scratch()
    {
        fs::create_directories(macro.parent_path());
        const std::vector<std::uint8_t> bytes = tints();
        std::ofstream(macro, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    ~Scratch() { fs::remove_all(folder); }
};

// What the pump does to the file at its n-th call; the runner pumps before and after
// every command.
struct Change {
    static inline int calls = 0;
    static inline int at = 0;
    static inline void (*act)() = nullptr;
    static bool pump()
    {
        if (++calls == at && act != nullptr)
            act();
        return false;
    }
};

Scratch* gScratch = nullptr;
constexpr std::uintmax_t kCutAt = 1000 * kCommandBytes + 3; // inside command 1000

TEST(MacroFileChanges, AMacroCutShortWhilePlayingEndsAtTheCut)
{
    Scratch scratch;
    gScratch = &scratch;
    fuzz::Player player(160, 120, 24);
    ASSERT_TRUE(player.ready());
    Change::calls = 0;
    Change::at = 20; // after command 9
    Change::act = [] { fs::resize_file(gScratch->macro, kCutAt); };
    image::hostHooks().pumpMessages = Change::pump;
    EXPECT_TRUE(macro::runMacro(scratch.macro.c_str()));
    // What the reader had taken in before the cut may still play; nothing after it
    // that was never read can, and what plays is whole commands.
    const int last = lastTint();
    EXPECT_GE(last, 999);
    EXPECT_LT(last, 999 + 4096 / kCommandBytes + 2);
    EXPECT_TRUE(macro::runMacro(scratch.macro.c_str()));
    EXPECT_EQ(lastTint(), 999) << "played again, the cut file ends before command 1000";
}

TEST(MacroFileChanges, AnArtFolderRemovedWhilePlayingLetsTheOpenMacroFinish)
{
    Scratch scratch;
    gScratch = &scratch;
    fuzz::Player player(160, 120, 24);
    ASSERT_TRUE(player.ready());
    Change::calls = 0;
    Change::at = 20;
    Change::act = [] { fs::remove_all(gScratch->macro.parent_path()); };
    image::hostHooks().pumpMessages = Change::pump;
    EXPECT_TRUE(macro::runMacro(scratch.macro.c_str()));
    EXPECT_EQ(lastTint(), kCommands - 1);
    EXPECT_FALSE(fs::exists(scratch.macro));
    EXPECT_FALSE(macro::runMacro(scratch.macro.c_str())) << "gone: it cannot be played, and says so";
    EXPECT_EQ(lastTint(), kCommands - 1);
}

} // namespace
