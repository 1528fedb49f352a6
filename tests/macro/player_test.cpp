/*
 * Checks the macro player from single records up to whole runs: bytes become command nodes, nodes
 * are executed against the current document, and runMacro does both in a loop. The host is
 * replaced by hooks that count message pumps, answer whether to stop and whether there is a
 * window, and record the rectangles drawn. Tests read these counts to tell how far a macro got and
 * what was repainted. The hooks and the current document are shared by the whole process, so the
 * fixture resets them before and after each test.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <iterator>
#include <vector>

#include "brush/stroke.h"
#include "image/command_args.h"
#include "image/document.h"
#include "image/host_hooks.h"
#include "image/new_image.h"
#include "macro/command_table.h"
#include "macro/player.h"
#include "macro/records.h"
#include "tests/support/live_heap.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// These numbers serve two ways: as the command byte in a macro's stream and as the row of the
// command table that idOf() turns into an id.
constexpr int kInvert = 6;
constexpr int kClear = 14;
constexpr int kTintFill = 13;
constexpr int kGroupObjects = 37;

int idOf(int row) { return macro::kCommandIdBase + row; }

// What the player asked of the host during one test.
struct HostLog {
    int pumps = 0;
    int stopAtPump = -1; // the pump call (1-based) that reports stop
    bool window = true;
    // Rectangles are appended in drawing order and stay until a test clears them.
    std::vector<image::Rect> shown;
};
// The hook lambdas capture nothing, so they reach the running test's log through this pointer. It
// is valid from SetUp to TearDown, which removes the hooks before clearing it.
HostLog* gLog = nullptr;

class PlayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gLog = &log;
        image::hostHooks() = {};
        // The counter goes up before the comparison, so the first call is number 1 and the default
        // of -1 matches no call. The test is for equality, so the host says stop at one call and
        // no longer at the next; tests of a held stop depend on that.
        image::hostHooks().pumpMessages = [] { return ++gLog->pumps == gLog->stopAtPump; };
        image::hostHooks().windowExists = [] { return gLog->window; };
        image::hostHooks().showDocumentRect = [](image::Document*, const image::Rect& r) { gLog->shown.push_back(r); };
        image::resetDocumentState();
        // The process id in the name keeps test programs that run at the same time out of each
        // other's folders.
        dir = std::filesystem::temp_directory_path() / ("macro_player_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
    }

    void TearDown() override
    {
        // The document is released first, while currentDocument() still leads to it, and the
        // shared state is reset afterwards.
        if (image::Document* d = image::currentDocument())
            image::releaseDocument(d);
        image::resetDocumentState();
        image::hostHooks() = {};
        gLog = nullptr;
        std::filesystem::remove_all(dir);
    }

    // An RGB document of w x h pixels at 72 ppi, white.
    void makeDocument(int w, int h)
    {
        image::NewImageArgs args;
        args.pixelType = 3;
        args.resolution = 72;
        // The size is given in inches, so the pixels are divided by the resolution: 8 pixels are 8
        // / 72 inch. The divisor is a floating-point number because integer division would make
        // every size below 72 zero.
        args.widthInches = w / 72.0;
        args.heightInches = h / 72.0;
        args.color[0] = args.color[1] = args.color[2] = 255;
        // A failed ASSERT leaves just this helper, not the test that called it, so the test would
        // go on without a document.
        ASSERT_EQ(image::executeNewImage(nullptr, &args), 1);
        ASSERT_NE(image::currentDocument(), nullptr);
    }

    // Every call overwrites the same file, so a returned path stands for the latest bytes.
    std::string writeMacro(const Bytes& bytes)
    {
        std::string path = (dir / "test.bcm").string();
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before its path is returned.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    // Commands played: the runner pumps once before each read and once after each command.
    int commandsPlayed() const { return (log.pumps - 1) / 2; }

    HostLog log;
    std::filesystem::path dir;
};

TEST_F(PlayerTest, NodesFromOneRecordShareItUntilTheLastIsDestroyed)
{
    image::CommandArgs* args = macro::allocateRecord(sizeof(image::CommandArgs));
    ASSERT_NE(args, nullptr);
    // Without the copy flag a node takes the given record itself and adds a reference to it, so
    // two nodes bring the count to 2.
    macro::CommandNode* first = macro::createNode(idOf(kInvert), args, false);
    macro::CommandNode* second = macro::createNode(idOf(kInvert), args, false);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->args, args);
    EXPECT_EQ(second->args, args);
    EXPECT_EQ(first->result, 1);
    EXPECT_EQ(args->referenceCount, 2);
    macro::destroyNode(first);
    // Still alive (the sanitizer build would see a use after free).
    EXPECT_EQ(args->referenceCount, 1);
    macro::destroyNode(second);
}

TEST_F(PlayerTest, CopiedNodesOwnTheirRecordAndArrays)
{
    // The reader is called directly, so the command byte 29 is not among these bytes. The last
    // eight are the points (1, 2) and (3, 4), each coordinate a 16-bit number with its low byte
    // first.
    Bytes bytes{2, 0, 0, 0, 2, 0, 1, 0, 2, 0, 3, 0, 4, 0}; // FreehandMask with two points
    macro::MacroFile file = macro::macroFromBytes(bytes);
    image::CommandArgs* args = macro::commandRow(29)->reader(nullptr, &file);
    ASSERT_NE(args, nullptr);
    macro::CommandNode* original = macro::createNode(idOf(29), args, false);
    // With the copy flag the node gets a record of its own with its own count of 1, and the count
    // of the source record is not shared.
    macro::CommandNode* copy = macro::createNode(idOf(29), args, true);
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy->args, args);
    auto* copied = static_cast<image::FreehandMaskArgs*>(copy->args);
    EXPECT_EQ(copied->referenceCount, 1);
    ASSERT_EQ(copied->pointCount, 2);
    EXPECT_NE(copied->points, static_cast<image::FreehandMaskArgs*>(args)->points);
    EXPECT_EQ(copied->points[1].y, 4);
    // The original goes first, taking its record and points with it. The read that follows would
    // touch freed memory if the copy had kept the old array pointer, which a flat copy of the
    // record would do.
    macro::destroyNode(original);
    EXPECT_EQ(copied->points[1].x, 3);
    macro::destroyNode(copy);

    // With the copy flag and no record, a blank record of the row's size.
    macro::CommandNode* blank = macro::createNode(idOf(kTintFill), nullptr, true);
    ASSERT_NE(blank, nullptr);
    ASSERT_NE(blank->args, nullptr);
    EXPECT_EQ(blank->args->referenceCount, 1);
    macro::destroyNode(blank);
}

TEST_F(PlayerTest, IdsOutsideTheTableNameNoRow)
{
    // 32599 and 32710 lie just outside the table on either side, and the extremes would overflow
    // if the row were worked out carelessly. Creating a node gives null, and releasing arguments
    // must simply return.
    for (int id : {32599, 32710, 0, -1, INT_MIN, INT_MAX}) {
        EXPECT_EQ(macro::createNode(id, nullptr, false), nullptr) << id;
        macro::releaseArgs(id, nullptr);
    }
    EXPECT_EQ(macro::commandForId(32709)->name, "DiscardUndo");
    // Row 23 is inside the table but has an empty name, so being in the table does not mean that a
    // command has a name.
    EXPECT_EQ(macro::commandForId(32600 + 23)->name, "");
}

TEST_F(PlayerTest, DestroyNodeListFreesEveryNode)
{
    auto makeAndDestroy = [] {
        macro::CommandNode* nodes[3];
        // The loop variable is a reference to the pointer, so the new node is stored in the array.
        // Each node gets a record of its own, so a lost record shows up as well as a lost node.
        for (auto*& node : nodes)
            node = macro::createNode(idOf(kInvert), macro::allocateRecord(sizeof(image::CommandArgs)), false);
        nodes[0]->next = nodes[1];
        nodes[1]->previous = nodes[0];
        nodes[1]->next = nodes[2];
        nodes[2]->previous = nodes[1];
        macro::destroyNodeList(nodes[0]);
    };
    makeAndDestroy(); // the first run may fill caches that live as long as the process
    // The measurement starts after the warm-up run and before the second, so any growth comes from
    // the second run alone.
    const std::size_t before = testing_support::liveHeap();
    makeAndDestroy();
    EXPECT_EQ(testing_support::liveHeap(), before) << "a node or its record was not freed";
}

struct StreamCase {
    const char* name;
    Bytes bytes; // after the header
    // Counts the commands read completely before the end; the one that ends the stream is not
    // included.
    int commands;
    macro::StreamEnd end;
};

TEST_F(PlayerTest, ReadCommandEndsTheStreamCleanly)
{
    // A zero byte ends the stream even if commands follow: of Invert, 45, 0, Invert two are read.
    // A TintFill has six argument bytes, as the last row shows; with four of them present it gives
    // no node, so the cut-short row counts just the Invert before it.
    const StreamCase cases[] = {
        {"empty", {}, 0, macro::StreamEnd::EndOfFile},
        {"zero byte", {0}, 0, macro::StreamEnd::ZeroByte},
        {"zero after commands", {kInvert, 45, 0, kInvert}, 2, macro::StreamEnd::ZeroByte},
        {"no reader mid-file", {kInvert, 4, kInvert}, 1, macro::StreamEnd::NoReader},
        {"text-only row", {kInvert, 3, 0, 0}, 1, macro::StreamEnd::TextOnly},
        {"byte 110", {kInvert, 110}, 1, macro::StreamEnd::NoSuchRow},
        {"byte 255", {255}, 0, macro::StreamEnd::NoSuchRow},
        {"cut-short arguments", {kInvert, kTintFill, 0, 0, 3, 255}, 1, macro::StreamEnd::CutShort},
        {"complete TintFill", {kTintFill, 0, 0, 3, 255, 0, 0}, 1, macro::StreamEnd::EndOfFile},
    };
    for (const StreamCase& c : cases) {
        SCOPED_TRACE(c.name);
        macro::MacroFile file = macro::macroFromBytes(c.bytes);
        int commands = 0;
        // Declared outside the loop because the last read, the one without a node, carries the
        // reason for the end that is checked afterwards.
        macro::ReadResult read;
        while ((read = macro::readCommand(&file)).node) {
            EXPECT_EQ(read.status, macro::ReadStatus::Read);
            ++commands;
            // The caller owns each node that was read and destroys it, since nothing links the
            // nodes here.
            macro::destroyNode(read.node);
        }
        EXPECT_EQ(commands, c.commands);
        EXPECT_EQ(read.status, macro::ReadStatus::EndOfMacro);
        EXPECT_EQ(read.end, c.end);
    }
}

TEST_F(PlayerTest, HeaderIsSkippedOnlyWhenBothBytesAreFF)
{
    struct HeaderCase {
        Bytes bytes;
        std::uint64_t firstCommand;
    };
    // The header is two FF bytes, a length and that many letters, so the first command is at 3 +
    // length: 8 for five letters and 3 for none. Where the second FF is missing, the position must
    // go back to 0, so that the first byte is read as a command.
    const HeaderCase cases[] = {
        {{0xFF, 0xFF, 0x00, kInvert}, 3},
        {{0xFF, 0xFF, 0x05, 'a', 'b', 'c', 'd', 'e', kInvert}, 8},
        {{0xFF, 0x00}, 0},
        {{kInvert}, 0},
        {{0xFF}, 0},
    };
    for (const HeaderCase& c : cases) {
        macro::MacroFile file = macro::macroFromBytes(c.bytes);
        EXPECT_EQ(macro::skipMacroHeader(&file), c.firstCommand);
        EXPECT_EQ(file.position, c.firstCommand);
    }
}

TEST_F(PlayerTest, ExecuteResetsTheHeaderAndTheContext)
{
    makeDocument(8, 6);
    image::CommandContext* context = image::currentDocument()->context;
    // Values left over from an earlier command are planted in the context here and in the record
    // below, so that the zeros checked later can come from the dispatcher alone.
    context->flags = 99;
    context->updateRect = {1, 1, 2, 2};
    // A row without an executor is dispatched without effect and succeeds.
    image::CommandArgs* args = macro::allocateRecord(sizeof(image::CommandArgs));
    args->work2 = 7;
    args->updateFlags = 5;
    macro::CommandNode* node = macro::createNode(idOf(3), args, false);
    // The return value and node->result say different things: the dispatch succeeded, hence 1, but
    // no executor ran, hence a result of 0.
    EXPECT_EQ(macro::executeCommand(node, context), 1);
    EXPECT_EQ(node->result, 0);
    EXPECT_EQ(context->flags, 0);
    EXPECT_TRUE(image::isEmpty(context->updateRect));
    EXPECT_EQ(args->work2, 0);
    EXPECT_EQ(args->updateFlags, 0);
    macro::destroyNode(node);

    // The header gets the row's id number before the executor runs.
    macro::CommandNode* group = macro::createNode(idOf(kGroupObjects), macro::allocateRecord(sizeof(image::CommandArgs)), false);
    (void)macro::executeCommand(group, context);
    // This is a second number of the row, not the commandId that found it, which is the base plus
    // 37.
    EXPECT_EQ(group->args->id, 30443);
    macro::destroyNode(group);

    macro::CommandNode* bad = macro::createNode(idOf(kInvert), nullptr, false);
    // An id that leads to no row makes the dispatch fail with 0. The right id is put back before
    // the node is destroyed, so that it is released as the command it was made for.
    bad->commandId = 5;
    EXPECT_EQ(macro::executeCommand(bad, context), 0);
    bad->commandId = idOf(kInvert);
    macro::destroyNode(bad);
}

TEST_F(PlayerTest, ClearRepaintsTheWholeDocumentAtOnce)
{
    makeDocument(8, 6);
    image::CommandContext* context = image::currentDocument()->context;
    Bytes bytes{kClear};
    macro::MacroFile file = macro::macroFromBytes(bytes);
    macro::ReadResult read = macro::readCommand(&file);
    ASSERT_NE(read.node, nullptr);
    EXPECT_EQ(macro::executeCommand(read.node, context), 1);
    EXPECT_EQ(read.node->result, 1);
    EXPECT_TRUE(image::reportsRect(context->flags));
    ASSERT_EQ(log.shown.size(), 1u);
    EXPECT_EQ(log.shown[0], context->updateRect);
    image::Rect whole = image::documentRect(image::currentDocument());
    // Uniting with the whole document changes nothing, so the shown rectangle contains it. This
    // tests containment, as the rectangle may be larger.
    EXPECT_EQ(image::unite(log.shown[0], whole), log.shown[0]);
    macro::destroyNode(read.node);

    // Without a window nothing is drawn.
    log.window = false;
    // Reading moved the position to the end, so the bytes are opened afresh for the second Clear.
    file = macro::macroFromBytes(bytes);
    read = macro::readCommand(&file);
    (void)macro::executeCommand(read.node, context);
    // The count is still 1 from the first Clear, so this one added nothing.
    EXPECT_EQ(log.shown.size(), 1u);
    macro::destroyNode(read.node);
}

struct RepaintCase {
    const char* name;
    Bytes bytes;
    int flag;          // the update flag the command reports
    image::Rect shown; // the one rectangle repainted, or empty for none
};

TEST_F(PlayerTest, TheDispatcherRepaintsWhatTheUpdateFlagsReport)
{
    makeDocument(8, 6);
    image::CommandContext* context = image::currentDocument()->context;
    const RepaintCase cases[] = {
        // A changed mask rectangle (bit 4) is repainted like a changed picture (bit 0).
        {"ShapeMask", {28, 0, 2, 0, 0, 1, 0, 2, 0, 3, 0, 4, 0}, image::kUpdateMaskRectFlag, {1, 2, 3, 4}},
        {"EditUndo", {53}, 0, image::kEmptyRect},
    };
    for (const RepaintCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The log adds up over the cases, so it is emptied to judge each command on its own.
        log.shown.clear();
        macro::MacroFile file = macro::macroFromBytes(c.bytes);
        macro::ReadResult read = macro::readCommand(&file);
        ASSERT_NE(read.node, nullptr);
        EXPECT_NE(macro::executeCommand(read.node, context), 0);
        EXPECT_EQ(context->flags & (image::kUpdateRectFlag | image::kUpdateMaskRectFlag), c.flag);
        // An empty expected rectangle means that no drawing call may come at all, not that an
        // empty rectangle is drawn.
        if (image::isEmpty(c.shown)) {
            EXPECT_TRUE(log.shown.empty());
        } else {
            ASSERT_EQ(log.shown.size(), 1u);
            EXPECT_EQ(image::unite(log.shown[0], c.shown), log.shown[0]);
            EXPECT_EQ(log.shown[0], context->updateRect);
        }
        macro::destroyNode(read.node);
    }
}

TEST_F(PlayerTest, BrushStrokesAreNotRepaintedByTheDispatcher)
{
    makeDocument(40, 30);
    // The stroke engine has to be set up before a brush command runs and is released at the end of
    // the test.
    ASSERT_TRUE(brush::initStrokeEngine());
    image::CommandContext* context = image::currentDocument()->context;
    // PaintBrush "Solid", size 5, opaque red, three points inside the picture.
    Bytes bytes{59, 0, 0, 0, 3, 0, 0, 5, 0, 0, 0, 0, 0, 0, 3, 255, 0, 0,
                5, 0, 5, 0, 20, 0, 10, 0, 30, 0, 20, 0};
    macro::MacroFile file = macro::macroFromBytes(bytes);
    macro::ReadResult read = macro::readCommand(&file);
    ASSERT_NE(read.node, nullptr);
    (void)macro::executeCommand(read.node, context);
    EXPECT_NE(read.node->result, 0);
    EXPECT_TRUE(image::reportsRect(context->flags));
    EXPECT_FALSE(image::isEmpty(read.node->args->updateRect));
    // The area painted is recorded in the command's own record while the context's rectangle stays
    // empty, so the flag is set but the dispatcher draws nothing itself.
    EXPECT_TRUE(image::isEmpty(context->updateRect));
    macro::destroyNode(read.node);
    brush::releaseStrokeEngine();
}

TEST_F(PlayerTest, RunMacroWithoutPathDocumentOrFile)
{
    // A missing or empty path counts as success even before there is a document, so the path is
    // looked at first. A path that is given needs both a document and a readable file.
    EXPECT_TRUE(macro::runMacro(nullptr));
    EXPECT_TRUE(macro::runMacro(""));
    EXPECT_FALSE(macro::runMacro(writeMacro({kInvert}).c_str())); // no current document
    makeDocument(4, 4);
    EXPECT_FALSE(macro::runMacro((dir / "missing.bcm").string().c_str()));
    // None of these calls got as far as the loop, which pumps before its first read.
    EXPECT_EQ(log.pumps, 0);
}

struct PlayCase {
    const char* name;
    Bytes bytes;
    int commands;
};

TEST_F(PlayerTest, RunMacroPlaysTheCommandsBeforeTheEnd)
{
    // Every row returns true, because a macro that ends early is no failure. In the FF 00 row the
    // FF is taken as a command byte without a row, so the Invert behind it is not reached.
    const PlayCase cases[] = {
        {"empty file", {}, 0},
        {"single zero byte", {0}, 0},
        {"title then commands", {0xFF, 0xFF, 0x05, 'T', 'i', 't', 'l', 'e', kInvert, kInvert}, 2},
        {"empty title", {0xFF, 0xFF, 0x00, kInvert}, 1},
        {"FF 00 has no header", {0xFF, 0x00, kInvert}, 0},
        {"byte 4 mid-file", {kInvert, kClear, 4, kInvert}, 2},
        {"cut short", {kClear, kTintFill, 0, 0, 3}, 1},
        {"title cut short", {0xFF, 0xFF, 0x09, 'a'}, 0},
    };
    makeDocument(4, 4);
    for (const PlayCase& c : cases) {
        SCOPED_TRACE(c.name);
        log.pumps = 0;
        EXPECT_TRUE(macro::runMacro(writeMacro(c.bytes).c_str()));
        // Two commands take two pumps each and one more before the read that finds the end: 5
        // pumps, and (5 - 1) / 2 = 2.
        EXPECT_EQ(commandsPlayed(), c.commands);
    }
}

TEST_F(PlayerTest, RunMacroStops)
{
    makeDocument(4, 4);
    std::string path = writeMacro({kInvert, kInvert, kInvert});
    // A stop before a command is read ends the macro successfully.
    log.stopAtPump = 1;
    EXPECT_TRUE(macro::runMacro(path.c_str()));
    EXPECT_EQ(log.pumps, 1);
    // A stop right after a command fails the run.
    log.pumps = 0;
    // Pump 1 comes before the first read, 2 after the first command, 3 before the second read and
    // 4 after the second command. The third Invert is not played.
    log.stopAtPump = 4;
    EXPECT_FALSE(macro::runMacro(path.c_str()));
    EXPECT_EQ(log.pumps, 4);
}

TEST_F(PlayerTest, RunMacroShowsTheLastChangeAgainAtTheEnd)
{
    makeDocument(5, 3);
    EXPECT_TRUE(macro::runMacro(writeMacro({kClear}).c_str()));
    ASSERT_EQ(log.shown.size(), 2u); // once by the dispatcher, once when the macro ends
    // The final repaint uses the same rectangle as the command's own, not a new one for the whole
    // document.
    EXPECT_EQ(log.shown[0], log.shown[1]);
    log.shown.clear();
    log.window = false;
    EXPECT_TRUE(macro::runMacro(writeMacro({kClear}).c_str()));
    EXPECT_TRUE(log.shown.empty());
}

TEST_F(PlayerTest, AStopAskedInsideACommandEndsTheMacroAfterIt)
{
    // A clock of the test's, stepped by hand.
    static std::int64_t now = 1000;
    // The clock is a static variable, so the lambda can use it without a capture.
    image::hostHooks().milliseconds = [] { return now; };
    log.pumps = 0;
    EXPECT_FALSE(image::pumpMessages());
    // The full pump has just run at 1000, so one millisecond short of the interval must not reach
    // the host; the count stays at 1. One more millisecond makes the pump due.
    now += image::kPumpIntervalMs - 1;
    EXPECT_FALSE(image::pumpWhenDue()) << "not due yet";
    EXPECT_EQ(log.pumps, 1);
    now += 1;
    log.stopAtPump = 2;
    EXPECT_TRUE(image::pumpWhenDue());
    EXPECT_EQ(log.pumps, 2);
    EXPECT_TRUE(image::pumpWhenDue()) << "the stop holds for the rest of the command";
    // The second call answers from the held stop without asking the host, so the count does not
    // move.
    EXPECT_EQ(log.pumps, 2);
    // The host is asked a third time and answers no, yet the held stop is reported. This call also
    // uses the stop up, so the next pump is false again.
    EXPECT_TRUE(image::pumpMessages()) << "the runner's pump after the command says stop";
    EXPECT_FALSE(image::pumpMessages());
    EXPECT_EQ(log.pumps, 4);
}

TEST_F(PlayerTest, AStrokeOfHugeDabsListensToThePumpAndEndsTheMacro)
{
    // Seconds of dabs a whole picture wide, then an Invert that must not play.
    std::ifstream in(std::string(DAUBERY_TEST_DATA) + "/crashes/paintbrush-large-scattered-tip-hangs.bcm",
                     std::ios::binary);
    // The extra parentheses around the first argument keep this from being read as the declaration
    // of a function.
    Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty());
    bytes.push_back(kInvert);
    makeDocument(160, 120);
    ASSERT_TRUE(brush::initStrokeEngine());
    // Pump 1 is the runner's, before it reads the command. The host says stop at pump 2 alone, so
    // the run can fail at pump 3 only if the stop was held until the stroke returned. Had the
    // Invert played, there would be more than 3 pumps.
    log.stopAtPump = 2; // the first pump inside the stroke
    EXPECT_FALSE(macro::runMacro(writeMacro(bytes).c_str()));
    EXPECT_EQ(log.pumps, 3) << "the runner's pump after the stroke ends the macro";
    brush::releaseStrokeEngine();
}

} // namespace
