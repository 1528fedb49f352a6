/*
 * Checks how one row of pixels is composed from a base object and the objects lying above it, and
 * how whole regions are rendered. The helpers build a document with a one-colour base and lay
 * one-colour rectangles on it, so expected bytes can be worked out by hand from the rounding
 * formulas. grayRow runs composeRow and returns the bytes as numbers. Tests that pass a hook call
 * releaseComposeRows at their end, after their documents are gone. Calls of the recording hook are
 * gathered in a global list that has to be cleared before each run that is checked.
 */
#include "image/compose.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "image/color.h"
#include "image/document.h"
#include "image/mask.h"
#include "image/pixel_buffer.h"

namespace image {
namespace {

// Lets unique_ptr release a document through releaseDocument instead of delete. Pointers that
// addObject returns are borrowed and must not be used after their DocumentPtr is gone.
struct DocumentDeleter {
    void operator()(Document* d) const { releaseDocument(d); }
};
using DocumentPtr = std::unique_ptr<Document, DocumentDeleter>;

// Builds a one-colour buffer. For Rgb the packed colour has red in its lowest byte: 0x102030 gives
// the bytes 0x30, 0x20, 0x10. The raw pointer is handed on to createDocument or appendObject.
PixelBuffer* filled(PixelType type, int w, int h, std::uint32_t packed)
{
    PixelBuffer* b = createPixelBuffer(type, nullptr, w, h, 75);
    // Going through pixelPointer for each row avoids any assumption about how far apart the rows
    // lie in memory.
    for (int y = 0; y < h; ++y)
        fillPixels(b, packed, pixelPointer(b, 0, y), w);
    return b;
}

// The filled buffer becomes the base object, at the bottom of the stack; the document kind is
// derived from the pixel type so that the two agree.
DocumentPtr makeDocument(PixelType type, int w, int h, std::uint32_t packed)
{
    return DocumentPtr(createDocument(nullptr, filled(type, w, h, packed), nullptr, nullptr,
                                      documentKindNumber(type), nullptr));
}

// A floating w x h object of one colour at (x, y), with a mask of one value or none.
ImageObject* addObject(Document* d, int x, int y, int w, int h, std::uint32_t packed, int maskValue = -1)
{
    // Without a mask the object's weight comes from its opacity alone, which is a different case
    // from a mask full of 255.
    Mask* mask = nullptr;
    if (maskValue >= 0) {
        mask = createMask(nullptr, w, h, false, true);
        for (int row = 0; row < h; ++row)
            std::memset(pixelPointer(mask->pixels.current, 0, row), maskValue, static_cast<std::size_t>(w));
    }
    const Rect r = rectOfSize(x, y, w, h);
    // The object takes the document's own pixel type, so one packed colour means the same for base
    // and object.
    return appendObject(d, filled(documentFormat(d).type, w, h, packed), mask, &r);
}

// Composes n pixels from (x, y) and returns them as ints, which print readably when a comparison
// fails. It reserves one byte per pixel, so it suits Gray and Bilevel documents but not Rgb.
std::vector<int> grayRow(Document* d, int x, int y, int n, ComposeHook hook = nullptr, bool selectedOnly = false)
{
    std::vector<std::uint8_t> out(static_cast<std::size_t>(n), 0);
    EXPECT_TRUE(composeRow(d, nullptr, x, y, n, out.data(), hook, selectedOnly));
    return {out.begin(), out.end()};
}

TEST(ComposeRow, OpaqueNormalObjectReplacesBaseOnlyUnderItsRectangle)
{
    DocumentPtr d = makeDocument(PixelType::Gray, 10, 4, 20);
    // Covers columns 3 to 6 of rows 1 and 2.
    addObject(d.get(), 3, 1, 4, 2, 200);
    EXPECT_EQ(grayRow(d.get(), 0, 1, 10), (std::vector<int>{20, 20, 20, 200, 200, 200, 200, 20, 20, 20}));
    EXPECT_EQ(grayRow(d.get(), 0, 0, 10), std::vector<int>(10, 20)); // row above the object
    EXPECT_EQ(grayRow(d.get(), 0, 2, 3), std::vector<int>(3, 20));   // run left of the object
    // The run of columns 5 to 7 starts inside the object and ends one column past its right edge,
    // so clipping on both sides of a run is covered.
    EXPECT_EQ(grayRow(d.get(), 5, 2, 3), (std::vector<int>{200, 200, 20}));
}

// The alpha of an object is its mask scaled by ((o + 1) a) >> 8, or its opacity
// without a mask; painting 255 over 0 in NORMAL shows the weight a + (a >> 7).
struct AlphaCase {
    int opacity;
    int maskValue; // -1: no mask
    int alpha;
};
// For opacity 127 and mask 128: (128 x 128) >> 8 = 64. The + 1 lets opacity 255 leave the mask
// unchanged, (256 x 200) >> 8 = 200, while opacity 0 still ends at 0, since 255 >> 8 = 0.
constexpr AlphaCase kAlphaCases[] = {
    {127, 255, 127}, {255, 200, 200}, {255, 255, 255}, {100, -1, 100}, {127, 128, 64}, {0, 255, 0}, {255, 0, 0},
};

TEST(ComposeRow, ObjectAlphaFromMaskAndOpacity)
{
    for (auto [opacity, maskValue, alpha] : kAlphaCases) {
        SCOPED_TRACE(testing::Message() << "opacity " << opacity << " mask " << maskValue);
        DocumentPtr d = makeDocument(PixelType::Gray, 4, 1, 0);
        addObject(d.get(), 0, 0, 4, 1, 255, maskValue)->opacity = static_cast<std::uint8_t>(opacity);
        // Adding the top bit turns alpha 255 into 256, so that full alpha gives exactly 255: (256
        // x 255 + 128) >> 8. Alpha 200 becomes 201 and shows as 200.
        const int weight = alpha + (alpha >> 7);
        EXPECT_EQ(grayRow(d.get(), 0, 0, 4), std::vector<int>(4, (weight * 255 + 128) >> 8));
    }
}

TEST(ComposeRow, DeletedAndHiddenObjectsContributeNothing)
{
    // The two objects cover one half of the row each, so a failure shows which of the two flags
    // was missed.
    DocumentPtr d = makeDocument(PixelType::Gray, 4, 1, 10);
    addObject(d.get(), 0, 0, 2, 1, 90)->deleted = 1;
    addObject(d.get(), 2, 0, 2, 1, 90)->hidden = 1;
    EXPECT_EQ(grayRow(d.get(), 0, 0, 4), std::vector<int>(4, 10));
}

TEST(ComposeRow, MergeModeOfTheObjectAndListOrder)
{
    DocumentPtr d = makeDocument(PixelType::Gray, 3, 1, 200);
    // With 128 over 200: (129 x 200 + 128) >> 8 = 25928 >> 8 = 101.
    addObject(d.get(), 0, 0, 3, 1, 128)->mergeMode = 17; // MULTIPLY: ((s + (s >> 7)) d + 128) >> 8
    // Objects appended later lie higher, so in column 2 the 7 replaces the product instead of
    // being multiplied.
    addObject(d.get(), 2, 0, 1, 1, 7);                   // above it, NORMAL
    EXPECT_EQ(grayRow(d.get(), 0, 0, 3), (std::vector<int>{101, 101, 7}));
}

TEST(ComposeRow, SelectedOnlyLeavesOutUnselectedObjects)
{
    DocumentPtr d = makeDocument(PixelType::Gray, 2, 1, 0);
    addObject(d.get(), 0, 0, 1, 1, 50);
    addObject(d.get(), 1, 0, 1, 1, 60)->selected = 1;
    // The base is drawn although it is not selected: column 0 shows its 0 once the object of 50 is
    // left out.
    EXPECT_EQ(grayRow(d.get(), 0, 0, 2, nullptr, true), (std::vector<int>{0, 60}));
    EXPECT_EQ(grayRow(d.get(), 0, 0, 2, nullptr, false), (std::vector<int>{50, 60}));
}

// The hook sees the start object (when it is in the painting enumeration) and the
// selected objects, each on a copy; it records where it was called.
std::vector<std::vector<int>> gHookCalls;
// Adds 1 to each pixel so that its work shows in the composed row. It steps through single bytes
// and therefore suits Gray only.
void recordingHook(int x, int y, int n, const PixelFormat&, std::uint8_t*, std::uint8_t* pixels, std::uint8_t*, Mask*)
{
    gHookCalls.push_back({x, y, n});
    for (int i = 0; i < n; ++i)
        pixels[i] = static_cast<std::uint8_t>(pixels[i] + 1);
}

TEST(ComposeRow, HookChangesCopiesOfThePaintingEnumeration)
{
    {
        DocumentPtr d = makeDocument(PixelType::Gray, 4, 1, 10);
        ImageObject* o = addObject(d.get(), 1, 0, 2, 1, 40);
        gHookCalls.clear();
        // Nothing selected: the base object is the painting enumeration.
        EXPECT_EQ(grayRow(d.get(), 0, 0, 4, recordingHook), (std::vector<int>{11, 40, 40, 11}));
        // One call for the whole run. The base goes from 10 to 11, and the object above still
        // covers it with its unhooked 40.
        EXPECT_EQ(gHookCalls, (std::vector<std::vector<int>>{{0, 0, 4}}));

        // With a selection the base is no longer part of the enumeration: it stays 10, and the
        // hook runs once, on the part of the run that the object covers, from column 1 for 2
        // pixels.
        o->selected = 1;
        gHookCalls.clear();
        EXPECT_EQ(grayRow(d.get(), 0, 0, 4, recordingHook), (std::vector<int>{10, 41, 41, 10}));
        EXPECT_EQ(gHookCalls, (std::vector<std::vector<int>>{{1, 0, 2}}));
        EXPECT_EQ(*pixelPointer(o->pixels.current, 0, 0), 40); // the object itself is untouched
    }
    // Comes after the inner scope so that the document is released first.
    releaseComposeRows();
}

// The alpha row is filled after the hook has run, so a hook cannot change how an
// object is weighted.
void clearingHook(int, int, int n, const PixelFormat&, std::uint8_t*, std::uint8_t*, std::uint8_t* alpha, Mask*)
{
    // If the alpha were taken as the hook leaves it, the object would vanish and the row would
    // read 10, 10, 10.
    std::memset(alpha, 0, static_cast<std::size_t>(n));
}

TEST(ComposeRow, HookRunsBeforeTheAlphaRowIsFilled)
{
    {
        DocumentPtr d = makeDocument(PixelType::Gray, 3, 1, 10);
        addObject(d.get(), 1, 0, 2, 1, 40)->selected = 1;
        EXPECT_EQ(grayRow(d.get(), 0, 0, 3, clearingHook), (std::vector<int>{10, 40, 40}));
    }
    releaseComposeRows();
}

// A hook that changes nothing makes composeRow merge every object; without one it may
// begin at an object that hides the whole run. Both must give the same bytes for a
// stack whose middle object is or is almost such a cover.
void unchangingHook(int, int, int, const PixelFormat&, std::uint8_t*, std::uint8_t*, std::uint8_t*, Mask*) {}

// One stack to compose in two ways. The fields describe the middle object and how it falls short
// of hiding the whole run.
struct CoverCase {
    const char* name;
    int maskValue;   // of the middle object; -1: no mask
    // Needs maskValue to be 0 or more, because the test writes through the middle object's mask.
    int shortPixel;  // a pixel of its mask set to 200, or -1
    int opacity;
    int mergeMode;   // 0 NORMAL, 17 MULTIPLY
    // The object is made w - left columns wide, so it always ends at the right edge of the run.
    int left;        // its left column (0 covers the run)
    bool hidden;
    bool translucentPair; // two translucent objects above it hide it from the search
};
// The first two objects hide the run completely. The next five each break one condition, so a
// search that accepted them as covers would lose what lies below. In the last the cover is whole
// but lies under two translucent objects.
constexpr CoverCase kCoverCases[] = {
    {"opaque mask", 255, -1, 255, 0, 0, false, false},
    {"no mask", -1, -1, 255, 0, 0, false, false},
    {"one pixel short", 255, 2, 255, 0, 0, false, false},
    {"opacity 254", 255, -1, 254, 0, 0, false, false},
    {"multiply", 255, -1, 255, 17, 0, false, false},
    {"one column short", 255, -1, 255, 0, 1, false, false},
    {"hidden", 255, -1, 255, 0, 0, true, false},
    {"under two translucent", 255, -1, 255, 0, 0, false, true},
};

TEST(ComposeRow, MergingFromAnOpaqueCoverGivesTheBytesOfMergingEveryObject)
{
    for (PixelType type : {PixelType::Gray, PixelType::Rgb}) {
        for (const CoverCase& c : kCoverCases) {
            SCOPED_TRACE(testing::Message() << c.name << (type == PixelType::Rgb ? " rgb" : " gray"));
            const int w = 40;
            DocumentPtr d = makeDocument(type, w, 1, 0x406080);
            // The lowest object is translucent and multiplies, so merging it or skipping it
            // changes the bytes wherever the middle object lets something through.
            addObject(d.get(), 0, 0, w, 1, 0x2040F0, 90)->mergeMode = 17;
            ImageObject* middle = addObject(d.get(), c.left, 0, w - c.left, 1, 0xC0A010, c.maskValue);
            middle->opacity = static_cast<std::uint8_t>(c.opacity);
            middle->mergeMode = static_cast<std::uint8_t>(c.mergeMode);
            middle->hidden = c.hidden ? 1 : 0;
            if (c.shortPixel >= 0)
                *pixelPointer(middle->mask->pixels.current, c.shortPixel, 0) = 200;
            // A half-transparent object over columns 5 to 14 has to be merged above the cover in
            // both runs.
            addObject(d.get(), 5, 0, 10, 1, 0x10F030, 128);
            if (c.translucentPair)
                addObject(d.get(), 0, 0, w, 1, 0xFFFFFF, 100);
            const int bytes = w * bytesPerPixelOf(type);
            std::vector<std::uint8_t> fast(static_cast<std::size_t>(bytes)), full(fast.size());
            ASSERT_TRUE(composeRow(d.get(), nullptr, 0, 0, w, fast.data(), nullptr, false));
            ASSERT_TRUE(composeRow(d.get(), nullptr, 0, 0, w, full.data(), unchangingHook, false));
            // The two ways are compared with each other and not with fixed numbers, so the test
            // holds for both pixel types without worked values.
            EXPECT_EQ(fast, full);
        }
    }
    releaseComposeRows();
}

TEST(ComposeRow, WithoutDocumentFollowsTheLinks)
{
    DocumentPtr d = makeDocument(PixelType::Gray, 3, 1, 5);
    addObject(d.get(), 1, 0, 1, 1, 77);
    std::uint8_t out[3] = {};
    // With no document given, the start object's own links lead to the object above it, whose 77
    // must appear.
    ASSERT_TRUE(composeRow(nullptr, baseObject(d.get()), 0, 0, 3, out, nullptr, false));
    EXPECT_EQ(std::vector<int>(out, out + 3), (std::vector<int>{5, 77, 5}));
    // Neither a document nor a start object: there is nothing to begin from, and the call reports
    // failure.
    EXPECT_FALSE(composeRow(nullptr, nullptr, 0, 0, 3, out, nullptr, false));
}

TEST(ComposeRow, BilevelComposesOneBytePerPixel)
{
    PixelBuffer* b = createPixelBuffer(PixelType::Bilevel, nullptr, 12, 1, 75);
    // Bilevel buffers hold eight pixels to a byte, so the fill byte 0 makes all of them black and
    // 255 makes them white.
    setFillByte(b, 0);
    DocumentPtr d(createDocument(nullptr, b, nullptr, nullptr, documentKindNumber(PixelType::Bilevel), nullptr));
    PixelBuffer* white = createPixelBuffer(PixelType::Bilevel, nullptr, 3, 1, 75);
    setFillByte(white, 255);
    // The object covers columns 9 to 11. The run starts at column 8, so its first byte comes from
    // the base and the other three from the object.
    const Rect r = rectOfSize(9, 0, 3, 1);
    ImageObject* o = appendObject(d.get(), white, createMask(nullptr, 3, 1, true, true), &r);
    o->opacity = 10; // any non-zero alpha replaces a bit
    EXPECT_EQ(grayRow(d.get(), 8, 0, 4), (std::vector<int>{0, 255, 255, 255}));
}

TEST(ComposeRowOver, LaysTheRunOnTheBackgroundWhereItLeavesTheStartObject)
{
    DocumentPtr d = makeDocument(PixelType::Rgb, 2, 1, 0x0000FF); // red
    ColorSpec green{};
    green.g = 255;
    completeColor(green, kSpaceRgb);
    std::uint8_t out[12] = {};
    // The run covers columns -1 to 2 of an image two pixels wide: the first and last pixels fall
    // outside and take the green background.
    ASSERT_TRUE(composeRowOver(d.get(), nullptr, -1, 0, 4, out, false, false, &green));
    EXPECT_EQ(std::vector<int>(out, out + 12), (std::vector<int>{0, 255, 0, 255, 0, 0, 255, 0, 0, 0, 255, 0}));
}

TEST(ComposeRowOver, SelectionModeComposesTheEnumerationWithHardMasks)
{
    DocumentPtr d = makeDocument(PixelType::Gray, 3, 1, 100);
    ImageObject* unselected = addObject(d.get(), 0, 0, 3, 1, 30);
    // Mask value 2 tells the two modes apart: hardened it gives full cover, scaled it hardly
    // shows.
    ImageObject* selected = addObject(d.get(), 0, 0, 3, 1, 200, 2);
    selected->mergeMode = 17;
    selected->selected = 1;
    ColorSpec black{};
    completeColor(black, kSpaceGray);
    std::uint8_t out[3] = {};
    // Only the selected object, NORMAL, its mask value 2 taken as 255, on the background.
    ASSERT_TRUE(composeRowOver(d.get(), nullptr, 0, 0, 3, out, true, false, &black));
    // MULTIPLY over black would give 0, so the 200 also shows that the merge mode is set aside
    // here.
    EXPECT_EQ(std::vector<int>(out, out + 3), std::vector<int>(3, 200));
    // Normal mode: every object above the start, masks scaled by opacity.
    ASSERT_TRUE(composeRowOver(d.get(), nullptr, 0, 0, 3, out, false, false, &black));
    // The unselected object has already replaced the base 100 with 30, so the product is (201 x 30
    // + 128) >> 8 = 24.
    const int multiplied = ((200 + 1) * 30 + 128) >> 8;
    // The mask value 2 at opacity 255 stays 2, a weight of 2 in 256: (48 + 7620 + 128) >> 8 = 30.
    const int blended = (2 * multiplied + 254 * 30 + 128) >> 8;
    EXPECT_EQ(std::vector<int>(out, out + 3), std::vector<int>(3, blended));
    (void)unselected;
}

TEST(ComposeRowOver, OpaqueStartUsesTheStartObjectsMask)
{
    DocumentPtr d = makeDocument(PixelType::Gray, 2, 1, 255);
    Mask* selection = createMask(nullptr, 2, 1, false, true);
    setFillByte(selection->pixels.current, 128);
    setDocumentMask(d.get(), selection);
    ColorSpec black{};
    completeColor(black, kSpaceGray);
    std::uint8_t out[2] = {};
    ASSERT_TRUE(composeRowOver(d.get(), nullptr, 0, 0, 2, out, true, true, &black));
    // Mask 128 gives the weight 129, and (129 x 255 + 128) >> 8 = 128 over the black background.
    EXPECT_EQ(out[0], (129 * 255 + 128) >> 8);
    ASSERT_TRUE(composeRowOver(d.get(), nullptr, 0, 0, 2, out, true, false, &black));
    // Without the last flag the same mask has no effect and the base shows in full.
    EXPECT_EQ(out[0], 255);
}

TEST(RenderRegion, PaintsWhiteWhereNoObjectCovers)
{
    DocumentPtr d = makeDocument(PixelType::Rgb, 2, 2, 0x102030);
    addObject(d.get(), 2, 0, 1, 1, 0x000000);
    // The edges of a Rect are inclusive: columns 1 to 3 and rows 0 to 2 make a buffer of 3 x 3.
    const Rect region{1, 0, 3, 2};
    PixelBufferPtr out(renderRegion(d.get(), nullptr, &region));
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(out->width, 3);
    ASSERT_EQ(out->height, 3);
    // Takes positions within the rendered buffer: (0, 0) there is (1, 0) in the document.
    auto pixel = [&](int x, int y) {
        const std::uint8_t* p = pixelPointer(out.get(), x, y);
        return std::vector<int>{p[0], p[1], p[2]};
    };
    EXPECT_EQ(pixel(0, 0), (std::vector<int>{0x30, 0x20, 0x10}));
    // The object lies outside the 2 x 2 base and is painted all the same. The column to its right
    // and the row below the base have nothing on them and come out white.
    EXPECT_EQ(pixel(1, 0), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(pixel(2, 0), (std::vector<int>{255, 255, 255}));
    EXPECT_EQ(pixel(0, 2), (std::vector<int>{255, 255, 255}));
    EXPECT_EQ(pixel(0, 1), (std::vector<int>{0x30, 0x20, 0x10}));
}

TEST(RenderRegion, DefaultsToTheSelectionMaskBounds)
{
    DocumentPtr d = makeDocument(PixelType::Gray, 8, 8, 42);
    Mask* selection = createMask(nullptr, 8, 8, false, true);
    // Columns 2 to 4 and rows 3 to 6, both ends included, give the width 3 and the height 4
    // expected below.
    selection->bounds = Rect{2, 3, 4, 6};
    setDocumentMask(d.get(), selection);
    PixelBufferPtr out(renderRegion(d.get(), nullptr, nullptr));
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->width, 3);
    EXPECT_EQ(out->height, 4);
    EXPECT_EQ(*pixelPointer(out.get(), 2, 3), 42);
    const Rect empty = kEmptyRect;
    // An empty region gives no buffer at all, so callers have to check for null.
    EXPECT_EQ(renderRegion(d.get(), nullptr, &empty), nullptr);
}

} // namespace
} // namespace image
