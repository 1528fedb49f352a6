/*
 * Checks the buffer that stores image rows, from creation to reading, writing and exchanging rows.
 * Two mechanisms shape most cases. A fill byte is applied to a row only when pixelPointer first
 * touches it, tracked by one flag per row. Bilevel rows, stored as one bit per pixel, are edited
 * through an unpacked copy with one byte per pixel, which is packed back by a later call to
 * rowPixels or by flushUnpackedRow. Until then the stored bits are out of date, so the order of
 * calls matters.
 */
#include "image/pixel_buffer.h"

#include <climits>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "image/memory.h"

namespace image {
namespace {

// Creation depends on the shared memory limits, which some tests lower, so each test starts and
// ends with the defaults.
class PixelBufferTest : public ::testing::Test {
protected:
    void SetUp() override { resetMemoryState(); }
    void TearDown() override { resetMemoryState(); }
};

// Nine columns make the rounding visible: 9 bits need 2 bytes, while the other types take 9 times
// their pixel size with no padding.
struct TypeCase {
    PixelType type;
    int bytesPerPixel;
    int strideOf9;
};
constexpr TypeCase kTypes[] = {{PixelType::Bilevel, 0, 2}, {PixelType::Gray, 1, 9}, {PixelType::Palette, 1, 9},
                               {PixelType::Rgb, 3, 27}, {PixelType::Cmyk, 4, 36}};

TEST_F(PixelBufferTest, CreatesEveryTypeWithPackedRows)
{
    for (auto [type, bytes, stride] : kTypes) {
        SCOPED_TRACE(index(type));
        PixelBufferPtr buffer(createPixelBuffer(type, nullptr, 9, 4, 0));
        ASSERT_TRUE(buffer);
        EXPECT_EQ(bufferType(buffer.get()), index(type));
        EXPECT_EQ(bufferBytesPerPixel(buffer.get()), bytes);
        EXPECT_EQ(bufferWidth(buffer.get()), 9);
        EXPECT_EQ(bufferHeight(buffer.get()), 4);
        EXPECT_EQ(bufferStride(buffer.get()), stride);
        // A resolution of 0 was passed in, which selects the default of 75.
        EXPECT_EQ(bufferResolution(buffer.get()), 75);
        EXPECT_EQ(buffer->fillByte, kNoFill);
        // -1 means that no unpacked row is waiting to be packed back.
        EXPECT_EQ(buffer->unpackedRow, -1);
        EXPECT_EQ(pixelPointer(buffer.get(), 0, 1) - pixelPointer(buffer.get(), 0, 0), stride);
        // A bilevel buffer reports 0 bytes per pixel, yet pixelPointer moves one byte per column
        // for it, hence the lower limit of 1.
        EXPECT_EQ(pixelPointer(buffer.get(), 2, 1) - pixelPointer(buffer.get(), 0, 1), 2 * std::max(bytes, 1));
        // Only PALETTE buffers carry a palette: an empty one when none is given.
        EXPECT_EQ(bufferPalette(buffer.get()) != nullptr, type == PixelType::Palette);
        if (type == PixelType::Palette) {
            EXPECT_EQ(bufferPalette(buffer.get())->count, 0);
        }
        EXPECT_EQ(bufferFormat(buffer.get()).type, type);
    }
}

TEST_F(PixelBufferTest, NullBufferAccessorsGiveMinusOne)
{
    EXPECT_EQ(bufferType(nullptr), -1);
    EXPECT_EQ(bufferBytesPerPixel(nullptr), -1);
    EXPECT_EQ(bufferWidth(nullptr), -1);
    EXPECT_EQ(bufferHeight(nullptr), -1);
    EXPECT_EQ(bufferStride(nullptr), -1);
    EXPECT_EQ(bufferResolution(nullptr), -1);
    // -1 stands in for the previous resolution, which a successful call returns.
    EXPECT_EQ(setResolution(nullptr, 300), -1);
    EXPECT_EQ(bufferPalette(nullptr), nullptr);
    EXPECT_EQ(index(bufferFormat(nullptr).type), -1);
    EXPECT_EQ(bufferFormat(nullptr).palette, nullptr);
    EXPECT_EQ(pixelPointer(nullptr, 0, 0), nullptr);
    releasePixelBuffer(nullptr);
}

TEST_F(PixelBufferTest, ResolutionAndPalette)
{
    PixelBufferPtr buffer(createPixelBuffer(PixelType::Rgb, nullptr, 2, 2, 300));
    EXPECT_EQ(bufferResolution(buffer.get()), 300);
    // The setter returns the old value, 300, so a caller can restore it later.
    EXPECT_EQ(setResolution(buffer.get(), 150), 300);
    EXPECT_EQ(bufferResolution(buffer.get()), 150);
    PixelBufferPtr negative(createPixelBuffer(PixelType::Rgb, nullptr, 2, 2, -5));
    EXPECT_EQ(bufferResolution(negative.get()), 75);

    Palette* given = newPalette();
    given->count = 2;
    given->entries[1] = {1, 2, 3};
    PixelBufferPtr indexed(createPixelBuffer(PixelType::Palette, given, 2, 2, 0));
    ASSERT_TRUE(indexed);
    EXPECT_NE(bufferPalette(indexed.get()), given);  // a copy of its own
    EXPECT_TRUE(palettesEqual(bufferPalette(indexed.get()), given));
    // The buffer made its own copy, so the original still belongs to the test and is released
    // separately.
    releasePalette(given);
}

TEST_F(PixelBufferTest, RefusesBadSizes)
{
    EXPECT_EQ(createPixelBuffer(PixelType::Gray, nullptr, 0, 5, 0), nullptr);
    EXPECT_EQ(createPixelBuffer(PixelType::Gray, nullptr, 5, 0, 0), nullptr);
    EXPECT_EQ(createPixelBuffer(PixelType::Gray, nullptr, -3, 5, 0), nullptr);
    EXPECT_EQ(createPixelBuffer(static_cast<PixelType>(5), nullptr, 5, 5, 0), nullptr);
    // Sizes whose product overflows 32 bits, or even the stride of an int width.
    EXPECT_EQ(createPixelBuffer(PixelType::Rgb, nullptr, 1000000, 1000000, 0), nullptr);
    // The stride alone, 4 x INT_MAX, no longer fits in an int, so the size has to be computed in a
    // wider type before it is compared. For bilevel, even adding 7 to round the width up to whole
    // bytes would overflow.
    EXPECT_EQ(createPixelBuffer(PixelType::Cmyk, nullptr, INT_MAX, INT_MAX, 0), nullptr);
    EXPECT_EQ(createPixelBuffer(PixelType::Bilevel, nullptr, INT_MAX, INT_MAX, 0), nullptr);
}

TEST_F(PixelBufferTest, ABufferThatDoesNotFitIsRefusedWithTheReserveKept)
{
    // 1.5 MB free with the 1 MB reserve leaves 0.5 MB for the buffer and its header.
    memoryState().availableOverride = 1536 * 1024;
    // 512 x 1000 = 512000 bytes leave 12288 of the 524288 for the header. The next size takes all
    // 524288 and leaves nothing for it.
    PixelBufferPtr fits(createPixelBuffer(PixelType::Gray, nullptr, 512, 1000, 0));
    EXPECT_TRUE(fits);
    EXPECT_EQ(createPixelBuffer(PixelType::Gray, nullptr, 512, 1024, 0), nullptr);
    setMemoryReserve(0);
    PixelBufferPtr withoutReserve(createPixelBuffer(PixelType::Gray, nullptr, 512, 1024, 0));
    EXPECT_TRUE(withoutReserve);
}

TEST_F(PixelBufferTest, LazyFillReadsTheFillByteWithoutTouchingRows)
{
    PixelBufferPtr buffer(createPixelBuffer(PixelType::Gray, nullptr, 5, 4, 0));
    // Writing to the array directly bypasses pixelPointer, so no row is marked as filled.
    std::memset(buffer->pixels, 0x5A, 20);  // whatever the allocator left
    setFillByte(buffer.get(), 255);
    for (int y = 0; y < 4; ++y)
        EXPECT_EQ(buffer->rowFlags[y], 0);
    EXPECT_EQ(buffer->pixels[7], 0x5A);  // nothing filled yet

    // Row 1 starts at byte 5, so column 2 is byte 7. This access fills bytes 5 to 9 and sets the
    // flag of that row alone; byte 10 in row 2 keeps its old value.
    std::uint8_t* row = pixelPointer(buffer.get(), 2, 1);
    EXPECT_EQ(row - buffer->pixels, 7);
    EXPECT_EQ(buffer->rowFlags[1], 1);
    EXPECT_EQ(buffer->rowFlags[2], 0);
    for (int x = 0; x < 5; ++x)
        EXPECT_EQ(buffer->pixels[5 + x], 255);
    EXPECT_EQ(buffer->pixels[10], 0x5A);

    // A written row is not filled again.
    row[0] = 7;
    EXPECT_EQ(*pixelPointer(buffer.get(), 2, 1), 7);

    // Row 3 has not been touched yet, so it takes the new fill byte and not the earlier 255.
    setFillByte(buffer.get(), 0);
    EXPECT_EQ(*pixelPointer(buffer.get(), 4, 3), 0);
}

TEST_F(PixelBufferTest, RowsOutsideGiveTheScratchRowUnoffset)
{
    PixelBufferPtr buffer(createPixelBuffer(PixelType::Rgb, nullptr, 4, 3, 0));
    // This changes the fill byte for the real rows only; the scratch row keeps what it was given
    // at creation, as the loop at the end checks.
    setFillByte(buffer.get(), 0);
    // The extreme values would overflow if the row were multiplied by the stride before it was
    // checked.
    for (int y : {-1, 3, INT_MIN, INT_MAX}) {
        SCOPED_TRACE(y);
        // Column 2 is ignored: the pointer is the start of the scratch row, so a full row of 12
        // bytes fits behind it.
        EXPECT_EQ(pixelPointer(buffer.get(), 2, y), buffer->scratchRow);
    }
    // The scratch row holds the fill byte of creation.
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(buffer->scratchRow[i], kNoFill);
}

TEST_F(PixelBufferTest, BilevelViewUnpacksTheBytesOfTheRun)
{
    PixelBufferPtr buffer(createPixelBuffer(PixelType::Bilevel, nullptr, 9, 2, 0));
    ASSERT_EQ(bufferStride(buffer.get()), 2);
    // The highest bit is the leftmost pixel, so these two bytes set columns 0, 7 and 8.
    buffer->pixels[0] = 0b10000001;
    buffer->pixels[1] = 0b10000000;
    int available = 0;
    // Columns 7 and 8 lie in different bytes, so both bytes are unpacked, 16 columns in all, and
    // the view points at column 7 among them.
    std::uint8_t* view = rowPixels(buffer.get(), 7, 0, false, 2, &available);
    EXPECT_EQ(available, 2);
    EXPECT_EQ(view, buffer->unpackArea + 7);
    const std::uint8_t expected[16] = {255, 0, 0, 0, 0, 0, 0, 255, 255, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(buffer->unpackArea, expected, 16), 0);
    EXPECT_EQ(buffer->unpackedRow, -1);  // read only: nothing to pack back

    // A count of 0 asks for the rest of the row: 9 - 3 = 6 columns.
    rowPixels(buffer.get(), 3, 1, false, 0, &available);
    EXPECT_EQ(available, 6);
    // Column 9 is one past the last, so there is nothing to view and the count is set to 0.
    EXPECT_EQ(rowPixels(buffer.get(), 9, 1, false, 0, &available), nullptr);
    EXPECT_EQ(available, 0);
    EXPECT_EQ(rowPixels(buffer.get(), 2, 1, false, 100, &available), buffer->unpackArea + 2);
    EXPECT_EQ(available, 7);
}

TEST_F(PixelBufferTest, BilevelRunIsPackedBackByTheNextCall)
{
    PixelBufferPtr buffer(createPixelBuffer(PixelType::Bilevel, nullptr, 12, 3, 0));
    std::memset(buffer->pixels, 0, 6);
    int available = 0;
    // Twelve columns take 2 bytes per row, so row 1 is stored in bytes 2 and 3.
    std::uint8_t* run = rowPixels(buffer.get(), 1, 1, true, 3, &available);
    ASSERT_EQ(available, 3);
    run[0] = 128;  // 128 and more become a set bit
    run[1] = 127;
    run[2] = 255;
    EXPECT_EQ(buffer->pixels[2], 0);  // not yet packed

    // The same run again gives the unpacked copy with the writes in it.
    EXPECT_EQ(rowPixels(buffer.get(), 1, 1, true, 3, &available), run);
    EXPECT_EQ(run[0], 128);
    EXPECT_EQ(buffer->pixels[2], 0);

    // Asking for a different row packs the pending one first. Columns 1 and 3 held 128 and 255, so
    // they become set bits, while the 127 in column 2 becomes a clear one.
    rowPixels(buffer.get(), 0, 2, false, 0, &available);
    EXPECT_EQ(buffer->pixels[2], 0b01010000);
    EXPECT_EQ(buffer->pixels[3], 0);
    EXPECT_EQ(buffer->unpackedRow, -1);

    // A run written outside the buffer is never recorded, so nothing is packed anywhere.
    run = rowPixels(buffer.get(), 0, 7, true, 8, &available);
    std::memset(run, 255, 8);
    EXPECT_EQ(buffer->unpackedRow, -1);
    rowPixels(buffer.get(), 8, 0, true, 4, &available);
    // The repeated request returns the same pending copy, so a caller may ask again before it
    // writes.
    run = rowPixels(buffer.get(), 8, 0, true, 4, &available);
    std::memset(run, 255, 4);
    // A direct flush packs without needing another view. Columns 8 to 11 fill the upper half of
    // byte 1; the unused lower bits stay clear.
    flushUnpackedRow(buffer.get());
    EXPECT_EQ(buffer->pixels[1], 0b11110000);
    EXPECT_EQ(buffer->pixels[0], 0);
}

// The source pixels count from 1, so a 0 in the expected row means the column was not written.
struct SpanCase {
    const char* name;
    int x, destinationCount, sourceCount;
    std::vector<int> row;  // the 8 columns after writing source pixels 1, 2, 3, ... over zeros
};

const SpanCase kWriteSpans[] = {
    {"same size", 2, 3, 3, {0, 0, 1, 2, 3, 0, 0, 0}},
    {"clipped right", 4, 10, 10, {0, 0, 0, 0, 1, 2, 3, 4}},
    {"stretched", 1, 4, 2, {0, 1, 1, 2, 2, 0, 0, 0}},
    {"shrunk", 0, 3, 7, {2, 4, 6, 0, 0, 0, 0, 0}},        // floor(7/3 x (t + 0.5)) = 1, 3, 5
    {"clipped left", -2, 5, 5, {3, 4, 5, 0, 0, 0, 0, 0}}, // column c takes source c - x
    {"outside", 8, 3, 3, {0, 0, 0, 0, 0, 0, 0, 0}},
};

TEST_F(PixelBufferTest, WriteSpanResamplesAndClips)
{
    for (const SpanCase& c : kWriteSpans) {
        SCOPED_TRACE(c.name);
        PixelBufferPtr buffer(createPixelBuffer(PixelType::Gray, nullptr, 8, 2, 0));
        setFillByte(buffer.get(), 0);
        std::vector<std::uint8_t> source(static_cast<std::size_t>(c.sourceCount));
        for (int i = 0; i < c.sourceCount; ++i)
            source[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i + 1);
        // The target is row 1, so the check of row 0 below would catch a write to the wrong row.
        ASSERT_TRUE(writeSpan(buffer.get(), c.x, 1, c.destinationCount, source.data(), c.sourceCount));
        const std::uint8_t* row = pixelPointer(buffer.get(), 0, 1);
        EXPECT_EQ(std::vector<int>(row, row + 8), c.row);
        EXPECT_EQ(*pixelPointer(buffer.get(), 0, 0), 0);
    }
}

TEST_F(PixelBufferTest, WriteSpanOutsideRowsWritesNothing)
{
    PixelBufferPtr buffer(createPixelBuffer(PixelType::Gray, nullptr, 4, 2, 0));
    const std::uint8_t source[4] = {9, 9, 9, 9};
    std::uint8_t before = buffer->scratchRow[0];
    // A row outside the buffer is not an error: the call succeeds and writes nothing, not even to
    // the scratch row. Only an empty span or a null buffer gives false.
    EXPECT_TRUE(writeSpan(buffer.get(), 0, -1, 4, source, 4));
    EXPECT_TRUE(writeSpan(buffer.get(), 0, 2, 4, source, 4));
    EXPECT_EQ(buffer->scratchRow[0], before);
    EXPECT_FALSE(writeSpan(buffer.get(), 0, 0, 0, source, 4));
    EXPECT_FALSE(writeSpan(nullptr, 0, 0, 4, source, 4));
}

TEST_F(PixelBufferTest, ReadSpanResamplesAndLeavesOutsidePixels)
{
    PixelBufferPtr buffer(createPixelBuffer(PixelType::Rgb, nullptr, 4, 1, 0));
    std::uint8_t* row = pixelPointer(buffer.get(), 0, 0);
    for (int i = 0; i < 12; ++i)
        row[i] = static_cast<std::uint8_t>(10 * (i / 3) + i % 3);  // pixel p = (10p, 10p + 1, 10p + 2)

    std::uint8_t out[12];
    // Two pixels spread over four outputs repeat each one twice, and the three channels of a pixel
    // stay together.
    ASSERT_TRUE(readSpan(buffer.get(), 0, 0, 2, out, 4));
    const std::uint8_t stretched[12] = {0, 1, 2, 0, 1, 2, 10, 11, 12, 10, 11, 12};
    EXPECT_EQ(std::memcmp(out, stretched, 12), 0);

    // 0xEE does not occur in the row, so it marks output bytes that the call left alone.
    std::memset(out, 0xEE, sizeof out);
    ASSERT_TRUE(readSpan(buffer.get(), 2, 0, 4, out, 4));  // columns 4 and 5 do not exist
    const std::uint8_t clipped[12] = {20, 21, 22, 30, 31, 32, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_EQ(std::memcmp(out, clipped, 12), 0);

    std::memset(out, 0xEE, sizeof out);
    ASSERT_TRUE(readSpan(buffer.get(), 0, 0, 4, out, 2));  // floor(2 x (i + 0.5)) = 1, 3
    const std::uint8_t shrunk[6] = {10, 11, 12, 30, 31, 32};
    EXPECT_EQ(std::memcmp(out, shrunk, 6), 0);

    std::memset(out, 0xEE, sizeof out);
    // Row 5 does not exist. As with writing, this succeeds and leaves the output as it was, so
    // callers must set up their buffer first.
    ASSERT_TRUE(readSpan(buffer.get(), 0, 5, 4, out, 4));
    EXPECT_EQ(out[0], 0xEE);
}

TEST_F(PixelBufferTest, BilevelSpansGoThroughTheByteView)
{
    PixelBufferPtr buffer(createPixelBuffer(PixelType::Bilevel, nullptr, 10, 1, 0));
    setFillByte(buffer.get(), 0);
    const std::uint8_t source[3] = {255, 0, 200};
    // This puts 255, 0, 200 into columns 6 to 8 of the unpacked copy. The stored bits have not
    // changed yet.
    ASSERT_TRUE(writeSpan(buffer.get(), 6, 0, 3, source, 3));
    std::uint8_t out[4] = {};
    // The same bytes as the written run: read from the unpacked copy, not yet thresholded.
    ASSERT_TRUE(readSpan(buffer.get(), 5, 0, 4, out, 4));
    const std::uint8_t expected[4] = {0, 255, 0, 200};
    EXPECT_EQ(std::memcmp(out, expected, 4), 0);
    // Packing reduces 200 to a set bit, so reading it back gives 255. Column 6 is bit 1 of byte 0,
    // and column 8 is the highest bit of byte 1.
    flushUnpackedRow(buffer.get());
    EXPECT_EQ(buffer->pixels[0], 0b00000010);
    EXPECT_EQ(buffer->pixels[1], 0b10000000);
    ASSERT_TRUE(readSpan(buffer.get(), 5, 0, 4, out, 4));
    const std::uint8_t packed[4] = {0, 255, 0, 255};
    EXPECT_EQ(std::memcmp(out, packed, 4), 0);
}

TEST_F(PixelBufferTest, FillPixelsStoresThePackedValue)
{
    PixelBufferPtr cmyk(createPixelBuffer(PixelType::Cmyk, nullptr, 3, 1, 0));
    std::uint8_t* row = pixelPointer(cmyk.get(), 0, 0);
    std::memset(row, 0, 12);
    // The lowest byte of the value goes to the first channel. The pointer starts at pixel 1 and
    // the count is in pixels, so pixel 0 keeps its zeros.
    fillPixels(cmyk.get(), 0x04030201u, row + 4, 2);
    const std::uint8_t expected[12] = {0, 0, 0, 0, 1, 2, 3, 4, 1, 2, 3, 4};
    EXPECT_EQ(std::memcmp(row, expected, 12), 0);

    PixelBufferPtr rgb(createPixelBuffer(PixelType::Rgb, nullptr, 2, 1, 0));
    row = pixelPointer(rgb.get(), 0, 0);
    fillPixels(rgb.get(), 0x00302010u, row, 2);
    const std::uint8_t rgbExpected[6] = {0x10, 0x20, 0x30, 0x10, 0x20, 0x30};
    EXPECT_EQ(std::memcmp(row, rgbExpected, 6), 0);

    PixelBufferPtr gray(createPixelBuffer(PixelType::Gray, nullptr, 3, 1, 0));
    row = pixelPointer(gray.get(), 0, 0);
    // With one byte per pixel only the low byte, 0x34, is stored and the higher bits are dropped.
    fillPixels(gray.get(), 0x1234u, row, 3);
    EXPECT_EQ(row[0], 0x34);
    EXPECT_EQ(row[2], 0x34);
}

TEST_F(PixelBufferTest, CopyAndSwapRows)
{
    PixelBufferPtr a(createPixelBuffer(PixelType::Rgb, nullptr, 2, 2, 0));
    // Two RGB pixels and six gray ones both take 6 bytes. Rows are moved as raw bytes, so the
    // stride has to match and the pixel type does not.
    PixelBufferPtr b(createPixelBuffer(PixelType::Gray, nullptr, 6, 2, 0));  // same stride
    setFillByte(a.get(), 10);
    setFillByte(b.get(), 20);
    // Neither row has been touched yet, so each must take its own fill byte before the exchange.
    // Otherwise the values 10 and 20 would not change places.
    ASSERT_TRUE(swapRow(a.get(), b.get(), 1));
    EXPECT_EQ(*pixelPointer(a.get(), 0, 1), 20);
    EXPECT_EQ(*pixelPointer(b.get(), 5, 1), 10);
    EXPECT_EQ(*pixelPointer(a.get(), 0, 0), 10);
    // The first buffer is the source and the second the destination.
    ASSERT_TRUE(copyRow(a.get(), b.get(), 0));
    EXPECT_EQ(*pixelPointer(b.get(), 0, 0), 10);

    // This one fails on its stride of 5 against 6. The next has the right stride but a different
    // height, and is refused even though row 0 exists in both.
    PixelBufferPtr narrow(createPixelBuffer(PixelType::Gray, nullptr, 5, 2, 0));
    PixelBufferPtr shorter(createPixelBuffer(PixelType::Gray, nullptr, 6, 1, 0));
    EXPECT_FALSE(copyRow(a.get(), narrow.get(), 0));
    EXPECT_FALSE(swapRow(b.get(), shorter.get(), 0));
    EXPECT_FALSE(copyRow(nullptr, b.get(), 0));
}

} // namespace
} // namespace image
