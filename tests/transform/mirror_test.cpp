/*
 * Runs the mirror commands on whole documents and checks the pixels, the return value and the
 * update area reported in the arguments. Each test builds a document, may add a selection mask or
 * selected objects, and then executes a command. With no object selected the base picture is
 * flipped; a selected object is flipped instead of it. Expected colours are computed from the
 * letter's source coordinates, so no second picture has to be kept.
 */
#include <gtest/gtest.h>

#include <array>

#include "image/command_args.h"
#include "tests/transform/fixture.h"
#include "transform/commands.h"
#include "transform/planes.h"

namespace transform {
namespace {

using image::ImageObject;
using image::PixelType;
using image::Rect;
using namespace transform::testing;

// A red F on blue: every flip and every swap of channels shows at a glance.
constexpr std::array<const char*, 7> kLetterF = {
    "########", "##......", "##......", "######..", "##......", "##......", "##......",
};
// Both sizes must match kLetterF, because letterAt indexes the strings without a range check.
constexpr int kW = 8;
constexpr int kH = 7;
constexpr std::uint32_t kRed = 0x0000FF;
constexpr std::uint32_t kBlue = 0xFF0000;

// The row comes first in the index, since each string is one row of the picture.
std::uint32_t letterAt(int x, int y) { return kLetterF[y][x] == '#' ? kRed : kBlue; }

DocumentPtr letterDocument()
{
    DocumentPtr d = documentOver(filledBuffer(PixelType::Rgb, kW, kH, kBlue));
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            setPixel(image::baseBuffer(d.get()), x, y, letterAt(x, y));
    return d;
}

// Horizontal swaps left and right, vertical swaps top and bottom; executeMirror is one function
// for all directions and takes them from here.
image::MirrorArgs mirrorArgs(bool horizontal, bool vertical)
{
    image::MirrorArgs args;
    args.id = 30365;
    args.horizontal = horizontal ? 1 : 0;
    args.vertical = vertical ? 1 : 0;
    return args;
}

// The two flags serve twice: they fill the command's arguments and they choose the source
// coordinates for the expected pixels.
struct FlipCase {
    const char* name;
    int (*execute)(image::Document*, image::CommandArgs*);
    bool horizontal;
    bool vertical;
};
const FlipCase kFlips[] = {
    {"horizontally", executeMirrorHorizontally, true, false},
    {"vertically", executeMirrorVertically, false, true},
    {"diagonally", executeMirrorDiagonally, true, true},
};

TEST(Mirror, FlipsTheWholePictureWithoutSelection)
{
    for (const FlipCase& flip : kFlips) {
        SCOPED_TRACE(flip.name);
        // A fresh document for each case keeps one flip from being the input of the next.
        DocumentPtr d = letterDocument();
        image::MirrorArgs args = mirrorArgs(flip.horizontal, flip.vertical);
        ASSERT_EQ(flip.execute(d.get(), &args), 1);
        EXPECT_EQ(args.updateFlags, image::kUpdateRectFlag);
        // The rectangle's right and bottom edges are inclusive, hence 7 and 6 for an 8 x 7
        // picture.
        EXPECT_EQ(args.updateRect, (Rect{0, 0, kW - 1, kH - 1}));
        // In the diagonal case pixel (0, 0) must show what was at (7, 6), which is blue, and (7,
        // 6) the red of (0, 0).
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                ASSERT_EQ(pixelAt(image::baseBuffer(d.get()), x, y),
                          letterAt(flip.horizontal ? kW - 1 - x : x, flip.vertical ? kH - 1 - y : y))
                    << x << "," << y;
    }
}

TEST(Mirror, LeftHalfSelectionFlipsOnlyThatHalfAboutItsOwnCentre)
{
    DocumentPtr d = letterDocument();
    // Columns 0 to 3 are selected, so column 0 trades with 3 and 1 with 2. Row 1 turns from
    // "##......" into "..##....", whereas a flip about the picture's centre would bring in column
    // 7.
    image::setDocumentMask(d.get(), maskOf(kW, kH, [](int x, int) { return x < kW / 2 ? 255 : 0; }));
    image::MirrorArgs args = mirrorArgs(true, false);
    ASSERT_EQ(executeMirror(d.get(), &args), 1);
    EXPECT_EQ(args.updateRect, (Rect{0, 0, kW / 2 - 1, kH - 1}));
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            ASSERT_EQ(pixelAt(image::baseBuffer(d.get()), x, y), letterAt(x < kW / 2 ? kW / 2 - 1 - x : x, y))
                << x << "," << y;
}

TEST(Mirror, PartlySelectedPixelsBlendThroughTheFlippedMask)
{
    // The pointer is kept after the document takes the buffer, so the checks below rely on the
    // command changing these pixels in place.
    image::PixelBuffer* row = filledBuffer(PixelType::Gray, 4, 1, 0);
    for (int x = 0; x < 4; ++x)
        setPixel(row, x, 0, 10 * (x + 1));
    DocumentPtr d = documentOver(row);
    constexpr int kMask[] = {255, 255, 128, 255};
    image::setDocumentMask(d.get(), maskOf(4, 1, [&](int x, int) { return kMask[x]; }));
    image::MirrorArgs args = mirrorArgs(true, false);
    ASSERT_EQ(executeMirror(d.get(), &args), 1);
    // The selection mask flips first, to 255 128 255 255; the reversed row 40 30 20 10
    // is laid in through it: (129 x 30 + 127 x 20 + 128) >> 8 = 25.
    EXPECT_EQ(pixelAt(row, 0, 0), 40u);
    EXPECT_EQ(pixelAt(row, 1, 0), 25u);
    // Full replacement here shows that the mask was flipped before it was used: unflipped, its 128
    // would still lie on this column and blend it.
    EXPECT_EQ(pixelAt(row, 2, 0), 20u);
    EXPECT_EQ(pixelAt(row, 3, 0), 10u);
    // The document's own selection is changed as well: its 128 has moved from column 2 to column
    // 1.
    EXPECT_EQ(image::maskValueAt(image::documentMask(d.get()), 1, 0), 128);
}

TEST(Mirror, SelectedObjectFlipsWithItsOwnMaskInsideItsRectangle)
{
    DocumentPtr d = letterDocument();
    // The object covers columns 5 to 7 of row 2, and this same rectangle must come back as the
    // update area.
    const Rect r = image::rectOfSize(5, 2, 3, 1);
    image::PixelBuffer* pixels = filledBuffer(PixelType::Rgb, 3, 1, 0);
    for (int x = 0; x < 3; ++x)
        setPixel(pixels, x, 0, static_cast<std::uint32_t>(x + 1));
    ImageObject* o = image::appendObject(d.get(), pixels, maskOf(3, 1, [](int x, int) { return 50 * (x + 1); }), &r);
    o->selected = 1;
    image::MirrorArgs args = mirrorArgs(true, false);
    ASSERT_EQ(executeMirror(d.get(), &args), 1);
    EXPECT_EQ(args.updateRect, r);
    for (int x = 0; x < 3; ++x) {
        EXPECT_EQ(pixelAt(pixels, x, 0), static_cast<std::uint32_t>(3 - x));
        // The mask 50, 100, 150 becomes 150, 100, 50. It moves along with the pixels and does not
        // blend them, since the colours above arrive unmixed.
        EXPECT_EQ(image::maskValueAt(o->mask, x, 0), 50 * (3 - x));
    }
    EXPECT_EQ(pixelAt(image::baseBuffer(d.get()), 0, 0), letterAt(0, 0)); // the base is not selected
}

TEST(Mirror, FirstSelectedObjectOutsideTheSelectionStopsTheWalk)
{
    DocumentPtr d = letterDocument();
    image::setDocumentMask(d.get(), maskOf(kW, kH, [](int x, int y) { return x < 2 && y < 2 ? 255 : 0; }));
    const Rect outside = image::rectOfSize(5, 5, 2, 2);
    const Rect inside = image::rectOfSize(0, 0, 2, 2);
    // The order of these two calls matters: the object outside the selection has to come before
    // the one inside for the test to show that the second is not reached.
    ImageObject* a = image::appendObject(d.get(), patternBuffer(PixelType::Rgb, 2, 2), nullptr, &outside);
    ImageObject* b = image::appendObject(d.get(), patternBuffer(PixelType::Rgb, 2, 2), nullptr, &inside);
    a->selected = 1;
    b->selected = 1;
    image::MirrorArgs args = mirrorArgs(true, true);
    EXPECT_EQ(executeMirror(d.get(), &args), 0);
    EXPECT_EQ(args.updateFlags, 0);
    // Pixel (0, 0) still holds 0x550101; a flip both ways would have put 0x550202 from (1, 1)
    // there.
    EXPECT_EQ(pixelAt(b->pixels.current, 0, 0), patternValue(PixelType::Rgb, 0, 0));
}

} // namespace
} // namespace transform
