/*
 * Checks the four commands that move the selected objects up, down, to the top or to the bottom of
 * the stack. A table gives the stack before and after as strings, bottom first, and one loop
 * builds each document, runs the command and compares the order and the reported area. A separate
 * test selects the base as well and expects it to stay lowest.
 */
#include <gtest/gtest.h>

#include "objects/commands.h"
#include "tests/objects/fixture.h"

namespace objects {
namespace {

using image::Rect;
using namespace objects::testing;

struct OrderCase {
    const char* name;
    // Takes the base type CommandArgs, though the loop passes an OrderObjectsArgs whose towardTop
    // and oneStep must match the command in the same row.
    int (*execute)(image::Document*, image::CommandArgs*);
    int towardTop;
    int oneStep;
    const char* before; // lower case unselected, upper case selected
    const char* after;
};
// B is the base; the objects are a, S (1), b, T (2) and so on.
const OrderCase kOrders[] = {
    {"up", executeOrderObjectsUp, 1, 1, "aSbT", "BabST"},
    {"to bottom", executeOrderObjectsToBottom, 0, 0, "aSbT", "BSTab"},
    {"down", executeOrderObjectsDown, 0, 1, "aSbT", "BSaTb"},
    {"to top", executeOrderObjectsToTop, 1, 0, "aSbT", "BabST"},
    {"down above the base", executeOrderObjectsDown, 0, 1, "Sab", "BSab"},
    {"up at the top", executeOrderObjectsUp, 1, 1, "abS", "BabS"},
    {"up keeps a run together", executeOrderObjectsUp, 1, 1, "STab", "BaSTb"},
    {"down keeps a run together", executeOrderObjectsDown, 0, 1, "abST", "BaSTb"},
    {"to top from the bottom", executeOrderObjectsToTop, 1, 0, "STab", "BabST"},
    {"nothing selected", executeOrderObjectsUp, 1, 1, "ab", "Bab"},
};

TEST(OrderObjects, StackingExamples)
{
    for (const OrderCase& c : kOrders) {
        SCOPED_TRACE(c.name);
        DocumentPtr d = makeDocument(image::PixelType::Gray, 20, 20, 0);
        // Collects the union of the selected rectangles. With nothing selected it stays
        // kEmptyRect, and the command is still expected to return 1 and report that rectangle.
        Rect bounds = image::kEmptyRect;
        int x = 0;
        for (const char* p = c.before; *p; ++p, ++x) {
            const bool selected = *p >= 'A' && *p <= 'Z';
            // Each object sits one pixel further along the diagonal, so the union shows which
            // objects were counted: in "aSbT", S and T give {1, 1, 4, 4}.
            const Rect r = image::rectOfSize(x, x, 2, 2);
            addObject(d.get(), *p, r, 0, selected);
            if (selected)
                bounds = image::unite(bounds, r);
        }
        image::OrderObjectsArgs args;
        args.towardTop = c.towardTop;
        args.oneStep = c.oneStep;
        ASSERT_EQ(c.execute(d.get(), &args), 1);
        EXPECT_EQ(order(d.get()), c.after);
        EXPECT_EQ(args.updateFlags, image::kUpdateRectFlag);
        EXPECT_EQ(args.updateRect, bounds);
    }
}

TEST(OrderObjects, SelectedBaseNeverMoves)
{
    DocumentPtr d = makeDocument(image::PixelType::Gray, 4, 4, 0);
    image::baseObject(d.get())->selected = 1;
    addObject(d.get(), 'a', image::rectOfSize(0, 0, 1, 1), 0);
    addObject(d.get(), 'S', image::rectOfSize(0, 0, 1, 1), 0, true);
    image::OrderObjectsArgs args;
    args.towardTop = 0;
    args.oneStep = 0;
    ASSERT_EQ(executeOrderObjectsToBottom(d.get(), &args), 1);
    EXPECT_EQ(order(d.get()), "BSa");
    // towardTop is still 0, so the arguments now describe one step down. S already lies directly
    // above the base and must not pass below it.
    args.oneStep = 1;
    ASSERT_EQ(executeOrderObjectsDown(d.get(), &args), 1);
    EXPECT_EQ(order(d.get()), "BSa");
}

} // namespace
} // namespace objects
