// The shipped art: every text source is assembled into a macro that dumps back to
// the same bytes and plays to its end on the saver's screen.

#include "tests/integration/program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

namespace {

using namespace testing_program;
namespace fs = std::filesystem;

std::vector<std::string> artNames()
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(DAUBERY_SOURCE_ART))
        if (entry.path().extension() == ".txt")
            names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string builtMacro(const std::string& name) { return (fs::path(DAUBERY_BUILT_ART) / (name + ".bcm")).string(); }

TEST(ShippedArt, EverySourceIsAssembledAndDumpsBackToTheSameBytes)
{
    auto names = artNames();
    ASSERT_FALSE(names.empty());
    ScratchFolder dir;
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(fs::exists(builtMacro(name)));
        auto dump = runDaubery("dump " + builtMacro(name));
        ASSERT_EQ(dump.exitCode, 0);
        EXPECT_NE(dump.output.find("end of file"), std::string::npos) << dump.output;
        writeText(dir.file(name + ".txt"), dump.output);
        auto run = runDaubery("asm " + dir.file(name + ".txt") + " -o " + dir.file(name + ".bcm"));
        ASSERT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(readBytes(dir.file(name + ".bcm")), readBytes(builtMacro(name)));
    }
}

TEST(ShippedArt, EveryMacroPlaysToItsEndAndPaints)
{
    ScratchFolder dir;
    for (const auto& name : artNames()) {
        SCOPED_TRACE(name);
        std::string out = dir.file(name + ".ppm");
        auto run = runDaubery("render " + builtMacro(name) + " -o " + out + " --screen 320x240");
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
