#include "host/headless_render.h"
#include "host/image_file.h"
#include "macro/macro_file.h"
#include "macro/player.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <unistd.h>
#include <vector>

namespace {

bool firstCommandReads(const std::vector<std::uint8_t>& bytes)
{
    macro::MacroFile file = macro::macroFromBytes(bytes);
    macro::skipMacroHeader(&file);
    macro::ReadResult read = macro::readCommand(&file);
    if (!read.node)
        return false;
    macro::destroyNode(read.node);
    return true;
}

TEST(MacroCheck, NoFileWhoseFirstCommandReadsIsRefused)
{
    // Short files of printable bytes, as a text file would hold: every one of them
    // whose first command reads is a macro that plays, however text-like it looks.
    std::mt19937 random(23);
    int playable = 0;
    for (int attempt = 0; attempt < 400000 && playable < 40; ++attempt) {
        std::vector<std::uint8_t> bytes(4 + random() % 17);
        for (std::uint8_t& b : bytes)
            b = static_cast<std::uint8_t>(0x20 + random() % 0x5F);
        if (attempt % 2)
            bytes[0] = bytes[1] = 0; // as a file without a title starts
        if (!firstCommandReads(bytes))
            continue;
        ++playable;
        EXPECT_EQ(host::checkMacroBytes(bytes), "") << testing::PrintToString(bytes);
    }
    EXPECT_GE(playable, 40);
}

TEST(ToolInput, AFileOverTheLimitIsRefusedByItsSizeBeforeAnyOfItIsRead)
{
    const auto path = std::filesystem::temp_directory_path() / ("daubery-large-" + std::to_string(::getpid()));
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    std::filesystem::resize_file(path, 8u << 20); // sparse: no disk taken
    std::vector<std::uint8_t> bytes;
    EXPECT_EQ(host::readInputFile(path.string(), &bytes, 1u << 20), "is larger than 256 MB");
    EXPECT_EQ(bytes.capacity(), 0u) << "nothing was read into memory";
    std::filesystem::remove(path);
}

} // namespace
