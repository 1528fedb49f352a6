// The shipped art: each macro is the assembly of its text source and plays to its
// end on the saver's screen.

#include "tests/integration/program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

namespace {

using namespace testing_program;
namespace fs = std::filesystem;

std::vector<fs::path> shippedMacros()
{
    std::vector<fs::path> macros;
    for (const auto& entry : fs::directory_iterator(DAUBERY_SOURCE_ART))
        if (entry.path().extension() == ".bcm")
            macros.push_back(entry.path());
    std::sort(macros.begin(), macros.end());
    return macros;
}

TEST(ShippedArt, EveryMacroIsItsSourceAssembled)
{
    auto macros = shippedMacros();
    ASSERT_FALSE(macros.empty());
    ScratchFolder dir;
    for (const auto& macro : macros) {
        SCOPED_TRACE(macro.string());
        fs::path source = fs::path(DAUBERY_SOURCE_ART) / "src" / (macro.stem().string() + ".txt");
        ASSERT_TRUE(fs::exists(source));
        std::string out = dir.file(macro.filename().string());
        auto run = runDaubery("asm " + source.string() + " -o " + out);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(readBytes(out), readBytes(macro.string())) << "re-assemble the art after editing its source";
    }
}

TEST(ShippedArt, EveryMacroPlaysToItsEndAndPaints)
{
    ScratchFolder dir;
    for (const auto& macro : shippedMacros()) {
        SCOPED_TRACE(macro.string());
        auto dump = runDaubery("dump " + macro.string());
        ASSERT_EQ(dump.exitCode, 0);
        EXPECT_NE(dump.output.find("end of file"), std::string::npos) << dump.output;

        std::string out = dir.file(macro.stem().string() + ".ppm");
        auto run = runDaubery("render " + macro.string() + " -o " + out + " --screen 320x240");
        ASSERT_EQ(run.exitCode, 0) << run.output;
        Picture picture;
        ASSERT_TRUE(readPpm(out, &picture));
        std::set<std::uint32_t> colours;
        for (int y = 0; y < picture.height; y += 7)
            for (int x = 0; x < picture.width; x += 7)
                colours.insert(picture.at(x, y));
        EXPECT_GT(colours.size(), 5u) << "a finished picture has more than a few colours";
    }
}

} // namespace
