/*
 * Checks how readMaskRun, maskRow, maskValueAt and the bounds functions treat one byte per pixel,
 * where 0 is unselected and 255 is fully selected. Most cases build a small mask with createMask,
 * write bytes through pixelPointer, call the function under test and then release the mask. Run
 * reads combine the mask with bytes already in the caller's buffer, so the starting contents of
 * that buffer are part of each expectation. Bounds are inclusive rectangles stored in the mask;
 * writing pixels does not refresh them, and recomputeMaskBounds has to be called for that. The
 * document case checks that a selection mask can be created, found again and detached.
 */
#include "image/mask.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "image/document.h"
#include "image/memory.h"
#include "image/undo.h"

namespace image {
namespace {

// A 6 x 3 mask whose row 1 holds 0, 1, 127, 128, 200, 255.
Mask* sampleMask()
{
    Mask* mask = createMask(nullptr, 6, 3, false, false);
    const std::uint8_t values[6] = {0, 1, 127, 128, 200, 255};
    // pixelPointer fills a row on first access, so the values must be copied in afterwards through
    // the pointer it returns.
    std::copy(values, values + 6, pixelPointer(mask->pixels.current, 0, 1));
    return mask;
}

// complement is passed to the read while inverted is set on the mask. Each turns m into 255 - m,
// so with both set they cancel: 200 becomes 55 and then 200 again.
struct CombineCase {
    const char* name;
    MaskCombine mode;
    bool complement;
    bool inverted;
    std::array<int, 6> expected;  // out starts as 100 everywhere
};

// Mode 4: w = m + (m >= 128), o = (w 100 + 128) >> 8.
constexpr CombineCase kCombineCases[] = {
    {"replace", MaskCombine::Replace, false, false, {0, 1, 127, 128, 200, 255}},
    {"replace complemented", MaskCombine::Replace, true, false, {255, 254, 128, 127, 55, 0}},
    {"replace inverted", MaskCombine::Replace, false, true, {255, 254, 128, 127, 55, 0}},
    {"complement of inverted", MaskCombine::Replace, true, true, {0, 1, 127, 128, 200, 255}},
    {"or", MaskCombine::Or, false, false, {100, 101, 127, 228, 236, 255}},
    {"and", MaskCombine::And, false, false, {0, 0, 100, 0, 64, 100}},
    {"xor", MaskCombine::Xor, false, false, {100, 101, 27, 228, 172, 155}},
    {"scale", MaskCombine::Scale, false, false, {0, 0, 50, 50, 79, 100}},
    {"scale complemented", MaskCombine::Scale, true, false, {100, 100, 50, 50, 21, 0}},
};

TEST(MaskRun, CombineModes)
{
    for (const CombineCase& c : kCombineCases) {
        SCOPED_TRACE(c.name);
        Mask* mask = sampleMask();
        mask->inverted = c.inverted;
        std::array<std::uint8_t, 6> out;
        // The combining modes read this buffer as well as the mask. With 100 in it, OR with 200
        // gives 236, AND gives 64 and XOR gives 172.
        out.fill(100);
        ASSERT_EQ(readMaskRun(mask, 0, 1, 6, out.data(), c.complement, c.mode), 1);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(out[i], c.expected[i]) << "pixel " << i;
        releaseMask(mask);
    }
}

TEST(MaskRun, ScaleByMaskWeights)
{
    Mask* mask = createMask(nullptr, 3, 1, false, false);
    std::uint8_t* row = pixelPointer(mask->pixels.current, 0, 0);
    row[0] = 128;
    row[1] = 255;
    row[2] = 0;
    // Weight 255 must be exact for every byte: it becomes 256, and (256 o + 128) >> 8 is o again.
    // Weight 128 becomes 129, so o = 200 gives (25800 + 128) >> 8 = 101. Weight 0 leaves only the
    // rounding term, 128 >> 8 = 0.
    for (int o = 0; o < 256; ++o) {
        // Scaling happens in place, so the three bytes are set up again for each o.
        std::uint8_t out[3] = {std::uint8_t(o), std::uint8_t(o), std::uint8_t(o)};
        ASSERT_EQ(readMaskRun(mask, 0, 0, 3, out, false, MaskCombine::Scale), 1);
        EXPECT_EQ(out[0], (129 * o + 128) >> 8);
        EXPECT_EQ(out[1], o);
        EXPECT_EQ(out[2], 0);
    }
    releaseMask(mask);
}

TEST(MaskRun, WithoutAMaskEverythingIsSelected)
{
    // The 7s differ from both possible results, so a call that wrote nothing would show.
    std::uint8_t out[4] = {7, 7, 7, 7};
    ASSERT_EQ(readMaskRun(nullptr, 0, 0, 4, out, false, MaskCombine::Replace), 1);
    EXPECT_EQ(std::vector<int>(out, out + 4), (std::vector<int>{255, 255, 255, 255}));
    // The complement applies to the implied full selection too, which turns 255 into 0.
    ASSERT_EQ(readMaskRun(nullptr, 0, 0, 4, out, true, MaskCombine::Replace), 1);
    EXPECT_EQ(std::vector<int>(out, out + 4), (std::vector<int>{0, 0, 0, 0}));
}

TEST(MaskRun, PartsOutsideThePlane)
{
    Mask* mask = sampleMask();
    // Starting at x = -3 for 10 pixels: three outside, six values, one outside.
    std::uint8_t out[10];
    ASSERT_EQ(readMaskRun(mask, -3, 1, 10, out, false, MaskCombine::Replace), 1);
    // Columns outside the plane count as selected in Replace mode, just as a null mask does.
    EXPECT_EQ(std::vector<int>(out, out + 10), (std::vector<int>{255, 255, 255, 0, 1, 127, 128, 200, 255, 255}));
    ASSERT_EQ(readMaskRun(mask, -3, 1, 10, out, true, MaskCombine::Replace), 1);
    // The outside columns are complemented along with the stored values, so they become 0 here.
    EXPECT_EQ(std::vector<int>(out, out + 10), (std::vector<int>{0, 0, 0, 255, 254, 128, 127, 55, 0, 0}));

    // The other modes leave the outside bytes alone.
    std::fill(out, out + 10, 9);
    // Only columns 4 and 5 exist. 9 | 200 = 201 and 9 | 255 = 255, while the last two bytes keep
    // their 9.
    ASSERT_EQ(readMaskRun(mask, 4, 1, 4, out, false, MaskCombine::Or), 1);
    EXPECT_EQ(std::vector<int>(out, out + 4), (std::vector<int>{201, 255, 9, 9}));

    // A run wholly outside: Replace fills, the others fail and change nothing.
    for (auto [x, y] : {std::pair{0, -1}, {0, 3}, {6, 0}, {-4, 0}}) {
        // Each start just misses the 6 x 3 plane: the row above, the row below, the first column
        // past the right edge, and a run of four that ends at column -1.
        SCOPED_TRACE(testing::Message() << x << ", " << y);
        std::fill(out, out + 10, 9);
        // The return value 0 is how a caller learns that a combining mode had nothing to combine
        // with.
        EXPECT_EQ(readMaskRun(mask, x, y, 4, out, false, MaskCombine::And), 0);
        EXPECT_EQ(out[0], 9);
        ASSERT_EQ(readMaskRun(mask, x, y, 4, out, false, MaskCombine::Replace), 1);
        EXPECT_EQ(out[3], 255);
    }
    releaseMask(mask);
}

TEST(MaskRun, HugeRunsDoNotOverflowTheColumnArithmetic)
{
    Mask* mask = sampleMask();
    std::uint8_t out[2] = {5, 5};
    // The end column x + count does not fit in an int here. If it wrapped to a negative number the
    // clipping could take the run for one that overlaps the plane, so the result must be 0 with
    // the buffer unchanged.
    EXPECT_EQ(readMaskRun(mask, 2147483647, 1, 2, out, false, MaskCombine::Xor), 0);
    EXPECT_EQ(out[0], 5);
    releaseMask(mask);
}

TEST(Mask, NewMasksAreLazy)
{
    for (bool allSet : {false, true}) {
        SCOPED_TRACE(allSet);
        Mask* mask = createMask(nullptr, 30, 20, allSet, true);
        ASSERT_NE(mask, nullptr);
        const PixelBuffer* buffer = mask->pixels.current;
        EXPECT_EQ(buffer->type, PixelType::Gray);
        // No buffer was passed in, so the new plane takes the default resolution of 75.
        EXPECT_EQ(buffer->resolution, 75);
        // A flag of 0 means the row has not been filled yet. The count comes before the value
        // lookup below because touching a row can fill it.
        EXPECT_EQ(std::count(buffer->rowFlags, buffer->rowFlags + 20, 0), 20);
        EXPECT_EQ(mask->width, 30);
        EXPECT_TRUE(mask->pixels.noUndoPlane);
        // The bounds are known without scanning: the whole plane when all is set, otherwise the
        // empty rectangle. Right and bottom are inclusive, so 30 x 20 ends at 29, 19.
        EXPECT_EQ(mask->bounds, allSet ? (Rect{0, 0, 29, 19}) : kEmptyRect);
        EXPECT_EQ(maskValueAt(mask, 29, 19), allSet ? 255 : 0);
        releaseMask(mask);
    }
}

TEST(Mask, AdoptsAGrayBufferOnly)
{
    PixelBuffer* gray = createPixelBuffer(PixelType::Gray, nullptr, 4, 5, 75);
    setFillByte(gray, 0);
    // The size arguments are 0 because the dimensions come from the buffer.
    Mask* mask = createMask(gray, 0, 0, false, false);
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(mask->pixels.current, gray);
    // The buffer holds only zeros, yet the bounds cover all of it: adopting a buffer does not scan
    // its values.
    EXPECT_EQ(mask->bounds, (Rect{0, 0, 3, 4}));
    // Releasing the mask is the only release here, since the adopted gray buffer belongs to it.
    releaseMask(mask);

    PixelBuffer* rgb = createPixelBuffer(PixelType::Rgb, nullptr, 4, 5, 75);
    EXPECT_EQ(createMask(rgb, 0, 0, false, false), nullptr);
    // A refused buffer stays with the caller, who has to release it.
    releasePixelBuffer(rgb);
}

TEST(Mask, CreationFailsWhenMemoryRunsOut)
{
    // The memory state is shared by the whole test program and this test has no fixture to reset
    // it, so it is reset before and after.
    resetMemoryState();
    memoryState().availableOverride = 1;
    EXPECT_EQ(createMask(nullptr, 100, 100, true, false), nullptr);
    resetMemoryState();
}

TEST(Mask, RecomputedBoundsEncloseTheNonZeroValues)
{
    Mask* mask = createMask(nullptr, 20, 10, false, false);
    Rect bounds{};
    // A mask without any non-zero value gives false, but both the output and the stored bounds
    // become the whole plane rather than an empty rectangle.
    EXPECT_FALSE(recomputeMaskBounds(mask, &bounds));
    EXPECT_EQ(bounds, (Rect{0, 0, 19, 9}));
    EXPECT_EQ(mask->bounds, (Rect{0, 0, 19, 9}));

    // A single value of 1 is enough to count, and it gives a rectangle of one pixel whose edges
    // coincide.
    pixelPointer(mask->pixels.current, 0, 4)[7] = 1;
    EXPECT_TRUE(recomputeMaskBounds(mask, &bounds));
    EXPECT_EQ(bounds, (Rect{7, 4, 7, 4}));
    EXPECT_EQ(mask->bounds, (Rect{7, 4, 7, 4}));

    // Each edge comes from a different pixel: top 2 from (9, 2), left 2 from (2, 3), right 15 and
    // bottom 8 from (15, 8).
    pixelPointer(mask->pixels.current, 0, 2)[9] = 30;
    pixelPointer(mask->pixels.current, 0, 3)[2] = 30;
    pixelPointer(mask->pixels.current, 0, 8)[15] = 30;
    EXPECT_TRUE(recomputeMaskBounds(mask, &bounds));
    EXPECT_EQ(bounds, (Rect{2, 2, 15, 8}));
    releaseMask(mask);

    Mask* full = createMask(nullptr, 20, 10, true, false);
    // The rectangle equals that of the all-zero mask above, so only the return value tells the two
    // apart.
    EXPECT_TRUE(recomputeMaskBounds(full, &bounds));
    EXPECT_EQ(bounds, (Rect{0, 0, 19, 9}));
    releaseMask(full);
}

TEST(Mask, BoundsOfInvertedClampedAndEmpty)
{
    Rect bounds{};
    EXPECT_FALSE(maskBoundsOf(nullptr, &bounds));
    EXPECT_EQ(bounds, kEmptyRect);

    Mask* mask = createMask(nullptr, 10, 10, false, false);
    // Stored bounds may reach past the plane. Clamping to 10 x 10 moves left from -5 to 0 and
    // right from 40 to 9, and leaves the rows alone.
    mask->bounds = Rect{-5, 3, 40, 4};
    EXPECT_TRUE(maskBoundsOf(mask, &bounds));
    EXPECT_EQ(bounds, (Rect{0, 3, 9, 4}));
    // The stored bounds enclose the values before inversion. Inverted, everything outside them is
    // selected, so the answer has to be the whole plane.
    mask->inverted = 1;
    EXPECT_TRUE(maskBoundsOf(mask, &bounds));
    EXPECT_EQ(bounds, (Rect{0, 0, 9, 9}));
    releaseMask(mask);

    // Empty bounds stay empty, even where clamping would turn them into a pixel.
    Mask* tiny = createMask(nullptr, 1, 1, false, false);
    // The result is true because a mask exists, even though nothing in it is selected.
    EXPECT_TRUE(maskBoundsOf(tiny, &bounds));
    EXPECT_TRUE(isEmpty(bounds));
    releaseMask(tiny);
}

TEST(Mask, SelectionMaskOfADocument)
{
    PixelBuffer* buffer = createPixelBuffer(PixelType::Rgb, nullptr, 12, 9, 150);
    setFillByte(buffer, 0);
    Document* document = createDocument(nullptr, buffer, nullptr, nullptr, 5025, nullptr);
    ASSERT_NE(document, nullptr);

    Rect bounds{};
    // Without a mask the document reports its full image area, unlike maskBoundsOf with null,
    // which reports an empty one.
    EXPECT_FALSE(maskBounds(document, &bounds));
    EXPECT_EQ(bounds, (Rect{0, 0, 11, 8}));

    bool created = false;
    // The new mask takes its size and resolution from the document's buffer, 12 x 9 at 150.
    Mask* mask = maskOrCreate(document, false, false, &created);
    ASSERT_NE(mask, nullptr);
    EXPECT_TRUE(created);
    EXPECT_EQ(documentMask(document), mask);
    EXPECT_EQ(mask->pixels.current->width, 12);
    EXPECT_EQ(mask->pixels.current->height, 9);
    EXPECT_EQ(mask->pixels.current->resolution, 150);
    EXPECT_TRUE(maskBounds(document, &bounds));
    EXPECT_TRUE(isEmpty(bounds));
    // An existing mask is returned as it is, whatever the other arguments say, and created is set
    // back to false.
    EXPECT_EQ(maskOrCreate(document, true, false, &created), mask);
    EXPECT_FALSE(created);

    // Detaching does not release the mask, so the test releases it itself. It must be detached
    // first, or the document would still refer to it when it is released in turn.
    setDocumentMask(document, nullptr);
    EXPECT_EQ(documentMask(document), nullptr);
    releaseMask(mask);
    releaseDocument(document);
}

TEST(Mask, RowsAndValues)
{
    Mask* mask = sampleMask();
    EXPECT_EQ(maskValueAt(mask, 4, 1), 200);
    // A single value outside the plane, or of a null mask, reads as 0, whereas a Replace run gives
    // 255 there.
    EXPECT_EQ(maskValueAt(mask, 6, 1), 0);
    EXPECT_EQ(maskValueAt(mask, 0, -1), 0);
    EXPECT_EQ(maskValueAt(nullptr, 0, 0), 0);
    // The pointer starts at column 2 of the live row, so writing through it changes the mask
    // itself.
    std::uint8_t* row = maskRow(mask, kCurrentPlane, 2, 1, true);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row[0], 127);
    row[0] = 60;
    EXPECT_EQ(maskValueAt(mask, 2, 1), 60);
    // Row 3 is one past the last, and a negative column is refused as well. There is no scratch
    // row here as there is with pixelPointer, so callers must check for null.
    EXPECT_EQ(maskRow(mask, kCurrentPlane, 0, 3, false), nullptr);
    EXPECT_EQ(maskRow(mask, kCurrentPlane, -1, 0, false), nullptr);
    EXPECT_EQ(maskRow(mask, kUndoPlane, 0, 0, false), nullptr);  // no undo plane
    releaseMask(mask);
}

} // namespace
} // namespace image
