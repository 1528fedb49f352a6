/*
 * Plays a sample macro, then 300 damaged copies of it, and passes if the process survives.
 * seedMacro assembles the text sample into bytes, and play takes them through read, execute and
 * destroy on a new document, which it releases afterwards. The generator's seed is fixed, so a
 * failing round can be repeated. The stroke engine must be running before the first play.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "brush/stroke.h"
#include "image/document.h"
#include "image/host_hooks.h"
#include "image/new_image.h"
#include "macro/macro_text.h"
#include "macro/player.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes seedMacro()
{
    std::ifstream in(std::string(DAUBERY_TEST_DATA) + "/macro/every_command.txt");
    std::stringstream text;
    text << in.rdbuf();
    return macro::assembleMacro(text.str()).bytes;
}

// Plays the bytes on a fresh small document, command by command as runMacro does.
void play(const Bytes& bytes)
{
    image::NewImageArgs args;
    args.pixelType = 3;
    args.resolution = 72;
    // 48 / 72.0 inches at 72 pixels per inch gives 48 pixels, and the height gives 32.
    args.widthInches = 48 / 72.0;
    args.heightInches = 32 / 72.0;
    // A failed assertion only leaves play itself, so the loop in the test asks HasFatalFailure
    // before going on.
    ASSERT_EQ(image::executeNewImage(nullptr, &args), 1);
    image::Document* document = image::currentDocument();
    macro::MacroFile file = macro::macroFromBytes(bytes);
    macro::skipMacroHeader(&file);
    for (macro::ReadResult read = macro::readCommand(&file); read.node; read = macro::readCommand(&file)) {
        (void)macro::executeCommand(read.node, document->context);
        macro::destroyNode(read.node);
    }
    image::releaseDocument(document);
    image::resetDocumentState();
}

// Every executor gets the records the reader makes of damaged macros; none may crash.
TEST(MacroPlaybackFuzz, DamagedMacrosPlayWithoutCrashing)
{
    image::hostHooks() = {};
    image::resetDocumentState();
    ASSERT_TRUE(brush::initStrokeEngine());
    const Bytes seed = seedMacro();
    ASSERT_FALSE(seed.empty());
    play(seed);
    std::mt19937 random(9120);
    for (int round = 0; round < 300; ++round) {
        Bytes bytes = seed;
        for (int e = 0; e < 3; ++e) {
            std::size_t at = random() % bytes.size();
            bytes[at] = static_cast<std::uint8_t>(random());
        }
        SCOPED_TRACE(round);
        play(bytes);
        if (HasFatalFailure())
            break;
    }
    brush::releaseStrokeEngine();
}

} // namespace
