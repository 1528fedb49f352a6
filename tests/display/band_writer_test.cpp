/*
 * Sends rows through a BandWriter onto an in-memory surface and reads the pixels back. Screen
 * supplies the surface and its DisplayInfo and logs one damage rectangle per transfer, so a test
 * can count the bands. The order is beginBands, putRow for each row from the top, then endBands,
 * which also gives back the shared band buffer and the surface's earlier palette. The rectangles
 * passed in include their last row and column, while the damage rectangles exclude theirs.
 */
#include <gtest/gtest.h>

#include <vector>

#include "display/band_writer.h"

namespace display {
namespace {

struct Screen {
    platform::Surface surface;
    std::unique_ptr<DisplayInfo> info;
    std::vector<platform::Rect> transfers; // one damage report per band

    explicit Screen(int depth, int width = 400, int height = 400)
    {
        EXPECT_TRUE(platform::createSurface(surface, width, height, depth));
        info = setupDisplay(surface, 0);
        // The callback keeps the address of this Screen, so the object has to stay where it was
        // built; moved elsewhere, it would log into the old one.
        surface.onDamage = [this](const platform::Rect& r) { transfers.push_back(r); };
    }
};

BandSource rgbSource(const DisplayInfo& info)
{
    BandSource source;
    source.type = image::PixelType::Rgb;
    // The palette is chosen for colour sources in general, which lets the CMYK test change only
    // the pixel type.
    source.shown = defaultShownPalette(info, SourceKind::Colour);
    return source;
}

TEST(BandArithmetic, RowsPerBand)
{
    struct Case {
        int width;
        int bits;
        image::PixelType type;
        long long stride;
        long long rows;
    };
    // Strides round up to 4 bytes: 5 pixels at 4 bits need 3 bytes and take 4. The two RGB cases
    // of width 2000 differ only in stride, yet give 9 and 10 rows, so device rows meet a tighter
    // limit than source rows. A result of 0 means that not even one row fits.
    constexpr Case kCases[] = {
        {100, 24, image::PixelType::Rgb, 300, 20},
        {2000, 24, image::PixelType::Rgb, 6000, 9},
        {2000, 8, image::PixelType::Rgb, 2000, 10}, // the source row (6,000 bytes) decides
        {2000, 8, image::PixelType::Gray, 2000, 20},
        {5, 4, image::PixelType::Gray, 4, 20},
        {21833, 24, image::PixelType::Rgb, 65500, 0},
    };
    for (auto [width, bits, type, stride, rows] : kCases) {
        SCOPED_TRACE(width);
        EXPECT_EQ(platform::dibStride(width, bits), stride);
        EXPECT_EQ(rowsPerBand(stride, sourceRowSize(type, width), kRowsPerBandLimit), rows);
    }
}

TEST(BandWriter, TallRectangleGoesOutInBandsOfTwentyRows)
{
    Screen screen(24);
    BandWriter writer;
    ASSERT_TRUE(beginBands(writer, screen.surface, *screen.info, {10, 20, 109, 319}, 0, 0, rgbSource(*screen.info),
                           kRowsPerBandLimit));
    // Columns 10 to 109 are 100 pixels of 3 bytes.
    std::vector<std::uint8_t> row(300);
    for (int y = 0; y < 300; ++y) {
        std::fill(row.begin(), row.end(), static_cast<std::uint8_t>(y));
        putRow(writer, row.data());
    }
    endBands(writer);
    // 300 rows in bands of 20 make 15 transfers, the last of them a full band too.
    ASSERT_EQ(screen.transfers.size(), 15u);
    EXPECT_EQ(screen.transfers[0].top, 20);
    EXPECT_EQ(screen.transfers[0].bottom, 40);
    EXPECT_EQ(screen.transfers[14].bottom, 320);
    // Rows land top to bottom in the order they were put, though stored bottom first.
    for (int y : {0, 19, 20, 137, 299})
        EXPECT_EQ(platform::pixelAt(screen.surface, 50, 20 + y).g, y % 256);
    EXPECT_EQ(platform::pixelAt(screen.surface, 9, 20).g, 0);
    EXPECT_EQ(screen.info->bandBufferUses, 0);
}

TEST(BandWriter, PartialBandAndOffsetAndPaletteRestored)
{
    Screen screen(8);
    platform::Palette before;
    screen.surface.palette = &before;
    BandWriter writer;
    ASSERT_TRUE(beginBands(writer, screen.surface, *screen.info, {0, 0, 2, 2}, 5, 7, rgbSource(*screen.info), 20));
    EXPECT_EQ(screen.surface.palette, &screen.info->colourPalette);
    // Bytes left out are zero, so the second row is all black and the third is white only in its
    // first pixel. Three rows stay below the limit of 20 and go out as one partial band.
    const std::uint8_t rows[3][9] = {{255, 255, 255, 0, 0, 0, 255, 255, 255}, {0, 0, 0}, {255, 255, 255}};
    for (const auto& r : rows)
        putRow(writer, r);
    endBands(writer);
    EXPECT_EQ(screen.surface.palette, &before);
    ASSERT_EQ(screen.transfers.size(), 1u);
    EXPECT_EQ(screen.transfers[0].left, 5);
    EXPECT_EQ(screen.transfers[0].top, 7);
    EXPECT_EQ(platform::pixelAt(screen.surface, 5, 7), platform::kWhite);
    EXPECT_EQ(platform::pixelAt(screen.surface, 6, 7), platform::kBlack);
    EXPECT_EQ(platform::pixelAt(screen.surface, 5, 9), platform::kWhite);
    // One realization serves the whole run, although the palette is switched and then switched
    // back.
    EXPECT_EQ(screen.surface.realizeCount, 1);
}

TEST(BandWriter, CmykRowsAreShownAsRgb)
{
    Screen screen(24);
    BandSource source = rgbSource(*screen.info);
    source.type = image::PixelType::Cmyk;
    BandWriter writer;
    ASSERT_TRUE(beginBands(writer, screen.surface, *screen.info, {0, 0, 1, 0}, 0, 0, source, 20));
    // With a fourth byte of 0, each channel is 255 minus its byte: 255, 0, 55 becomes 0, 255, 200.
    // In the first pixel the fourth byte alone darkens all three channels.
    const std::uint8_t row[8] = {0, 0, 0, 128, 255, 0, 55, 0};
    putRow(writer, row);
    endBands(writer);
    EXPECT_EQ(platform::pixelAt(screen.surface, 0, 0), (platform::Rgb{128, 128, 128}));
    EXPECT_EQ(platform::pixelAt(screen.surface, 1, 0), (platform::Rgb{0, 255, 200}));
}

TEST(BandWriter, NestedWriterTakesAPrivateBuffer)
{
    Screen screen(24);
    BandWriter outer, inner;
    ASSERT_TRUE(beginBands(outer, screen.surface, *screen.info, {0, 0, 0, 1}, 0, 0, rgbSource(*screen.info), 20));
    // Begun while the outer writer still holds the shared buffer, so this one has to bring its
    // own. Sharing would let the blue row overwrite the red one waiting there.
    ASSERT_TRUE(beginBands(inner, screen.surface, *screen.info, {1, 0, 1, 0}, 0, 0, rgbSource(*screen.info), 20));
    EXPECT_TRUE(outer.sharedBand);
    EXPECT_FALSE(inner.sharedBand);
    EXPECT_EQ(screen.info->bandBufferUses, 1);
    const std::uint8_t red[3] = {255, 0, 0};
    const std::uint8_t blue[3] = {0, 0, 255};
    putRow(outer, red);
    putRow(inner, blue);
    endBands(inner);
    // The outer band has to survive the inner writer's end: its second row is put only now and
    // still lands in row 1.
    putRow(outer, red);
    endBands(outer);
    EXPECT_EQ(screen.info->bandBufferUses, 0);
    EXPECT_EQ(platform::pixelAt(screen.surface, 0, 1), (platform::Rgb{255, 0, 0}));
    EXPECT_EQ(platform::pixelAt(screen.surface, 1, 0), (platform::Rgb{0, 0, 255}));
}

TEST(BandWriter, RefusesRowsWiderThanABand)
{
    Screen screen(24, 8, 8);
    BandWriter writer;
    // 30,000 RGB pixels need 90,000 bytes a row, for which rowsPerBand has no room.
    EXPECT_FALSE(beginBands(writer, screen.surface, *screen.info, {0, 0, 29999, 0}, 0, 0, rgbSource(*screen.info), 20));
    EXPECT_FALSE(beginBands(writer, screen.surface, *screen.info, image::kEmptyRect, 0, 0, rgbSource(*screen.info), 20));
    // After a refused begin, putRow has to return before it touches the row, and endBands must not
    // lower a use count that was never raised.
    putRow(writer, nullptr);
    endBands(writer);
    EXPECT_EQ(screen.info->bandBufferUses, 0);
}

} // namespace
} // namespace display
