// Every allocation of a representative macro is made to fail in turn. Whatever
// fails, nothing may be freed twice or leaked (the sanitizer build checks both), the
// document must stay whole, the commands after the failing one must still play, and
// a command played afterwards must still work.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "image/document.h"
#include "image/mask.h"
#include "image/memory.h"
#include "macro/macro_file.h"
#include "macro/macro_text.h"
#include "macro/player.h"
#include "tests/fuzz/fuzz_player.h"
#include "tests/support/live_heap.h"

#if defined(__SANITIZE_ADDRESS__)
#define DAUBERY_LEAK_CHECKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DAUBERY_LEAK_CHECKS 1
#endif
#endif
#ifdef DAUBERY_LEAK_CHECKS
#include <sanitizer/lsan_interface.h>
#endif

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes assembled(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    macro::AssembleResult result = macro::assembleMacro(text.str());
    EXPECT_TRUE(result.ok) << path << ": " << result.error;
    return result.bytes;
}

// What went wrong with the document, or "" when it is whole: the list linked both
// ways, every object's pixels and mask the size of its rectangle, the base object
// the size of the document.
std::string wholeness(const image::Document* d)
{
    if (d == nullptr || d->objects.first == nullptr)
        return "no document or no base object";
    const image::ImageObject* previous = nullptr;
    int count = 0;
    for (const image::ImageObject* o = d->objects.first; o != nullptr; o = o->next, ++count) {
        if (o->previous != previous)
            return "object " + std::to_string(count) + " is linked back to another";
        const image::PixelBuffer* b = o->pixels.current;
        if (b == nullptr)
            return "object " + std::to_string(count) + " has no pixels";
        if (b->width != image::rectWidth(o->rect) || b->height != image::rectHeight(o->rect))
            return "object " + std::to_string(count) + " is not the size of its rectangle";
        if (o->pixels.undoPlane != nullptr &&
            (o->pixels.undoPlane->width != b->width || o->pixels.undoPlane->height != b->height))
            return "object " + std::to_string(count) + " has an undo plane of another size";
        if (o->mask != nullptr) {
            const image::PixelBuffer* m = o->mask->pixels.current;
            if (m == nullptr || m->width != b->width || m->height != b->height)
                return "object " + std::to_string(count) + " has a mask of another size";
        }
        if (o == d->objects.first && o->deleted)
            return "the base object is deleted";
        previous = o;
    }
    if (d->objects.last != previous)
        return "the list's last object is not its end";
    if ((d->savedObjects.first == nullptr) != (d->savedObjects.last == nullptr))
        return "half a saved list";
    const image::ImageObject* base = d->savedObjects.first != nullptr ? d->savedObjects.first : d->objects.first;
    if (base->pixels.current->width != d->width || base->pixels.current->height != d->height)
        return "the base object is not the size of the document";
    return "";
}

// The commands of `bytes`, read as the player reads them.
std::vector<macro::CommandNode*> readAll(const Bytes& bytes)
{
    macro::MacroFile file = macro::macroFromBytes(bytes);
    macro::skipMacroHeader(&file);
    std::vector<macro::CommandNode*> nodes;
    for (;;) {
        macro::ReadResult read = macro::readCommand(&file);
        if (read.node == nullptr)
            break;
        nodes.push_back(read.node);
    }
    return nodes;
}

// Executes every node on the current document as the player does, then frees them.
void executeAll(std::vector<macro::CommandNode*>& nodes)
{
    image::Document* document = image::currentDocument();
    for (macro::CommandNode* node : nodes) {
        (void)macro::executeCommand(node, document->context);
        macro::destroyNode(node);
        ASSERT_EQ(image::currentDocument(), document);
    }
    nodes.clear();
}

// A command after the macro: an opaque tint over whatever the painting enumeration
// holds now, which must succeed and report what it painted.
void probeStillPlays()
{
    macro::AssembleResult probe = macro::assembleMacro("TintFill transparency=0 mergeMode=0 color=rgb(1,2,3)\n");
    ASSERT_TRUE(probe.ok) << probe.error;
    macro::MacroFile file = macro::macroFromBytes(probe.bytes);
    macro::ReadResult read = macro::readCommand(&file);
    ASSERT_NE(read.node, nullptr);
    image::Document* document = image::currentDocument();
    EXPECT_EQ(macro::executeCommand(read.node, document->context), 1);
    EXPECT_FALSE(image::isEmpty(document->context->updateRect));
    macro::destroyNode(read.node);
}

// Nothing of the run is still held: the live heap is back at `before` (every
// build), and the leak checker finds nothing unreachable (sanitizer build).
void leakCheck(std::size_t before)
{
    EXPECT_EQ(testing_support::liveHeap(), before) << "the run kept memory";
#ifdef DAUBERY_LEAK_CHECKS
    ASSERT_EQ(__lsan_do_recoverable_leak_check(), 0);
#endif
}

// Reading: a record or point array that cannot be had ends the macro there, and
// what was read before it stays usable.
void failEveryReadAllocation(const Bytes& bytes)
{
    image::memoryState().allocations = 0;
    std::vector<macro::CommandNode*> nodes = readAll(bytes);
    const std::uint64_t total = image::memoryState().allocations;
    const std::size_t commands = nodes.size();
    for (macro::CommandNode* node : nodes)
        macro::destroyNode(node);
    ASSERT_GT(total, 0u);
    for (std::uint64_t n = 1; n <= total; ++n) {
        SCOPED_TRACE("read allocation " + std::to_string(n) + " of " + std::to_string(total));
        const std::size_t before = testing_support::liveHeap();
        {
            image::memoryState().allocations = 0;
            image::memoryState().failAllocation = n;
            std::vector<macro::CommandNode*> read = readAll(bytes);
            image::memoryState().failAllocation = 0;
            EXPECT_LT(read.size(), commands);
            for (macro::CommandNode* node : read)
                macro::destroyNode(node);
        }
        leakCheck(before);
        if (::testing::Test::HasFailure())
            return;
    }
}

// Playing: each allocation of every executor fails in turn.
void failEveryPlayAllocation(const Bytes& bytes)
{
    std::uint64_t total = 0;
    {
        fuzz::Player player(160, 120, 24);
        ASSERT_TRUE(player.ready());
        std::vector<macro::CommandNode*> nodes = readAll(bytes);
        image::memoryState().allocations = 0;
        executeAll(nodes);
        total = image::memoryState().allocations;
    }
    ASSERT_GT(total, 10u);
    for (std::uint64_t n = 1; n <= total; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n) + " of " + std::to_string(total));
        const std::size_t before = testing_support::liveHeap();
        {
            fuzz::Player player(160, 120, 24);
            ASSERT_TRUE(player.ready());
            std::vector<macro::CommandNode*> nodes = readAll(bytes);
            image::memoryState().allocations = 0;
            image::memoryState().failAllocation = n;
            executeAll(nodes);
            image::memoryState().failAllocation = 0;
            ASSERT_EQ(wholeness(image::currentDocument()), "");
            probeStillPlays();
        }
        leakCheck(before);
        if (::testing::Test::HasFailure())
            return;
    }
}

void failEveryAllocation(const Bytes& bytes)
{
    failEveryReadAllocation(bytes);
    failEveryPlayAllocation(bytes);
}

TEST(FailingAllocator, EveryCommandOnce)
{
    failEveryAllocation(assembled(DAUBERY_TEST_DATA "/macro/every_command.txt"));
}

TEST(FailingAllocator, ObjectsAndMasks)
{
    failEveryAllocation(assembled(DAUBERY_TEST_DATA "/macro/objects_and_masks.txt"));
}

} // namespace
