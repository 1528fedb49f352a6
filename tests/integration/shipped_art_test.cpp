// The shipped art: every text source is assembled into a macro that dumps back to
// the same bytes and plays to its end on the saver's screen, and the gallery as a
// whole plays every command a macro file can carry with every style it can name.

#include "macro/command_table.h"
#include "macro/style_names.h"
#include "tests/integration/program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

namespace {

using namespace testing_program;
namespace fs = std::filesystem;

std::vector<std::string> artNames() { return fileStemsIn(DAUBERY_SOURCE_ART, ".txt"); }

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
        image::RgbPicture picture;
        ASSERT_TRUE(readPpm(out, &picture));
        std::map<std::uint32_t, int> colours;
        int samples = 0;
        for (int y = 0; y < picture.height; y += 7)
            for (int x = 0; x < picture.width; x += 7, ++samples)
                ++colours[packedAt(picture, x, y)];
        int commonest = 0;
        for (const auto& [colour, count] : colours)
            commonest = std::max(commonest, count);
        EXPECT_GT(colours.size(), 64u) << "a finished picture has more than a few colours";
        EXPECT_LT(commonest * 2, samples) << "no one colour covers half of a finished picture";

        // What the viewer is left with on the screen is the picture itself: nothing
        // floats above it unmerged and nothing (a turn, say) is left unshown.
        std::string screen = dir.file(name + "-screen.ppm");
        run = runDaubery("render " + builtMacro(name) + " -o " + screen + " --screen 320x240 --view screen");
        ASSERT_EQ(run.exitCode, 0) << run.output;
        image::RgbPicture shown;
        ASSERT_TRUE(readPpm(screen, &shown));
        // The logo is stamped over the lower right corner, over 344 x 47 pixels at
        // most, and only on the screen; everywhere else the two agree.
        ASSERT_TRUE(shown.width == picture.width && shown.height == picture.height);
        int differing = 0;
        for (int y = 0; y < shown.height; ++y)
            for (int x = 0; x < shown.width; ++x)
                if (!(x >= shown.width - 344 && y >= shown.height - 47) && packedAt(shown, x, y) != packedAt(picture, x, y))
                    ++differing;
        EXPECT_EQ(differing, 0) << "the screen differs from the finished picture";
    }
}

// What the dumps of the built macros name: the commands, and per command byte the
// style indices given.
struct GalleryUse {
    std::set<std::string> commands;
    std::map<int, std::set<int>> styleIndices;
    std::vector<std::string> untitled;
};

GalleryUse galleryUse()
{
    GalleryUse use;
    for (const auto& name : artNames()) {
        auto dump = runDaubery("dump " + builtMacro(name));
        std::istringstream lines(dump.output);
        std::string line;
        bool titled = false;
        while (std::getline(lines, line)) {
            if (line.rfind("title \"", 0) == 0 && line.size() > std::string("title \"\"").size())
                titled = true;
            if (line.empty() || line[0] < 'A' || line[0] > 'Z')
                continue;
            std::string command = line.substr(0, line.find(' '));
            use.commands.insert(command);
            auto at = line.find(" style=");
            const macro::CommandDescriptor* row = macro::commandByName(command);
            if (at != std::string::npos && row)
                use.styleIndices[row->row].insert(std::stoi(line.substr(at + 7)));
        }
        if (!titled)
            use.untitled.push_back(name);
    }
    return use;
}

TEST(ShippedArt, TheGalleryPlaysEveryCarriedCommandAndEveryStyleAndTitlesEachPiece)
{
    GalleryUse use = galleryUse();
    EXPECT_TRUE(use.untitled.empty()) << use.untitled.front() << " has no title";
    // Byte 0 (Rotate90) ends a macro, so no file can play it.
    int carried = 0;
    for (int b = 1; b < macro::kCommandCount; ++b) {
        const macro::CommandDescriptor* row = macro::commandRow(b);
        if (row->form != macro::BinaryForm::Arguments && row->form != macro::BinaryForm::NoArguments)
            continue;
        ++carried;
        EXPECT_TRUE(use.commands.count(std::string(row->name))) << row->name << " is played by no piece";
        std::set<std::string_view> named;
        for (int index : use.styleIndices[b])
            named.insert(macro::styleNameFor(b, index));
        for (std::string_view style : macro::styleNames(b))
            EXPECT_TRUE(named.count(style))
                << row->name << " never paints with \"" << style << "\"";
    }
    EXPECT_EQ(carried, 47);
}

} // namespace
