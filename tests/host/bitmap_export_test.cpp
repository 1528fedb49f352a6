// The exported bitmap: its header fields, rows and palette, and where it goes.

#include "host_fixture.h"

#include "host/bitmap_export.h"
#include "host/bitmap_resources.h"
#include "image/palette.h"
#include "image/pixel_buffer.h"

namespace {

// Encodes small pictures with known pixels as 8-bit bitmap files and checks the result byte by
// byte: the header fields, the colour table from byte 54 and the rows from byte 1078. The
// little-endian readers take fields out of the file, and the picture builder supplies an RGB
// source whose white top row gives away the row order. Separate tests cover palette pictures, the
// export's file name and the folder it lands in.
std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at)
{
    // The top byte is widened before its shift because 128 or more shifted by 24 does not fit in
    // an int; the lower three bytes always fit.
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
std::uint16_t le16(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

// An RGB picture: left half red, right half blue, top row white (rows top first), so
// the row order of the file shows.
image::PixelBufferPtr picture(int width, int height, int resolution)
{
    image::PixelBufferPtr buffer(image::createPixelBuffer(image::PixelType::Rgb, nullptr, width, height, resolution));
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = image::pixelPointer(buffer.get(), 0, y);
        // The white top row takes precedence over the two halves, so a 1 x 1 picture is a single
        // white pixel.
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = row + 3 * x;
            if (y == 0)
                p[0] = p[1] = p[2] = 255;
            else if (x < width / 2)
                p[0] = 255, p[1] = 0, p[2] = 0;
            else
                p[0] = 0, p[1] = 0, p[2] = 255;
        }
    }
    return buffer;
}

TEST(BitmapExport, HeaderFieldsFollowTheSizeAndResolution)
{
    struct Case {
        int width, height, resolution;
        std::uint32_t stride, perMetre;
    };
    // The stride is the width rounded up to a multiple of 4, so 403 gives 404 and 6 gives 8. Dots
    // per inch become dots per metre by dividing by 0.0254 and dropping the fraction: 75 gives
    // 2952.76, stored as 2952.
    for (auto [width, height, resolution, stride, perMetre] :
         {Case{640, 480, 100, 640, 3937}, Case{403, 302, 63, 404, 2480}, Case{1, 1, 125, 4, 4921},
          Case{6, 2, 75, 8, 2952}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        auto buffer = picture(width, height, resolution);
        auto file = host::encodeBitmapFile(buffer.get());
        ASSERT_TRUE(file);
        const auto& b = *file;
        // 1078 is the 14-byte file header, the 40-byte info header and 256 table entries of 4
        // bytes. For 403 x 302 the rows add 404 * 302 = 122008 bytes.
        ASSERT_EQ(b.size(), 1078 + stride * height);
        EXPECT_EQ(b[0], 'B');
        EXPECT_EQ(b[1], 'M');
        EXPECT_EQ(le32(b, 2), b.size());
        EXPECT_EQ(le32(b, 6), 0u);
        EXPECT_EQ(le32(b, 10), 1078u);
        EXPECT_EQ(le32(b, 14), 40u);
        EXPECT_EQ(le32(b, 18), static_cast<std::uint32_t>(width));
        // A positive height means that the bottom row is stored first.
        EXPECT_EQ(le32(b, 22), static_cast<std::uint32_t>(height));
        EXPECT_EQ(le16(b, 26), 1);
        EXPECT_EQ(le16(b, 28), 8);
        EXPECT_EQ(le32(b, 30), 0u);
        EXPECT_EQ(le32(b, 34), stride * height);
        EXPECT_EQ(le32(b, 38), perMetre);
        EXPECT_EQ(le32(b, 42), perMetre);
        // Zero colours used stands for the full 256 entries at 8 bits, so the table keeps its full
        // length even for a picture with few colours.
        EXPECT_EQ(le32(b, 46), 0u);
        EXPECT_EQ(le32(b, 50), 0u);
        // Padding bytes are zero.
        for (int y = 0; y < height; ++y)
            for (std::uint32_t x = width; x < stride; ++x)
                EXPECT_EQ(b[1078 + y * stride + x], 0);
    }
}

TEST(BitmapExport, PaletteHoldsThePictureWithWhiteAndBlackAndBlackEntriesAfter)
{
    auto buffer = picture(40, 10, 100);
    auto file = host::encodeBitmapFile(buffer.get());
    ASSERT_TRUE(file);
    auto decoded = host::decodeBmp(*file);
    ASSERT_TRUE(decoded);
    // The top row is white and the file stores it last.
    const auto& px = decoded->pixels;
    EXPECT_EQ(std::vector<std::uint8_t>(px.begin(), px.begin() + 3), (std::vector<std::uint8_t>{255, 255, 255}));
    // With 10 rows stored bottom first, the top row is the tenth in the file. A width of 40 needs
    // no padding, so it starts 9 * 40 bytes after the first.
    const std::uint8_t* topRowInFile = file->data() + 1078 + 9 * 40;
    const std::uint8_t* table = file->data() + 54;
    // Table entries are stored blue, green, red, zero, so offset 2 is the red byte.
    EXPECT_EQ(table[4 * topRowInFile[0] + 2], 255);
    bool white = false, black = false;
    for (int i = 0; i < 256; ++i) {
        const std::uint8_t* e = table + 4 * i;
        EXPECT_EQ(e[3], 0);
        white = white || (e[0] == 255 && e[1] == 255 && e[2] == 255);
        black = black || (e[0] == 0 && e[1] == 0 && e[2] == 0);
    }
    EXPECT_TRUE(white);
    EXPECT_TRUE(black);
    // Flat colours come out as their palette colours (within the palette's 5-bit cells).
    auto at = [&](int x, int y) { return &px[(static_cast<std::size_t>(y) * 40 + x) * 3]; };
    // A 5-bit cell spans 8 levels, so full red may come back as 248 to 255 and an absent channel
    // as 0 to 7.
    EXPECT_GE(at(5, 5)[0], 248);
    EXPECT_LE(at(5, 5)[2], 7);
    EXPECT_GE(at(35, 5)[2], 248);
}

TEST(BitmapExport, PalettePictureKeepsItsOwnPalette)
{
    image::Palette palette;
    palette.count = 3;
    palette.entries[0] = {10, 20, 30};
    palette.entries[1] = {200, 100, 50};
    palette.entries[2] = {1, 2, 3};
    image::PixelBufferPtr buffer(image::createPixelBuffer(image::PixelType::Palette, &palette, 5, 3, 100));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            image::pixelPointer(buffer.get(), 0, y)[x] = static_cast<std::uint8_t>((x + y) % 3);
    auto file = host::encodeBitmapFile(buffer.get());
    ASSERT_TRUE(file);
    const std::uint8_t* table = file->data() + 54;
    // Each entry is turned from red, green, blue into blue, green, red, zero: {10, 20, 30} becomes
    // 30, 20, 10, 0.
    EXPECT_EQ((std::vector<std::uint8_t>(table, table + 12)),
              (std::vector<std::uint8_t>{30, 20, 10, 0, 50, 100, 200, 0, 3, 2, 1, 0}));
    // The entries past the palette's count of 3 must be black, from byte 12 to the end of the
    // table.
    for (int i = 3 * 4; i < 1024; ++i)
        EXPECT_EQ(table[i], 0) << i;
    // Indices pass unchanged, bottom row first.
    const std::uint8_t* rows = file->data() + 1078;
    // Five pixels are padded to a stride of 8. File row 0 is picture row 2, so its first index is
    // (0 + 2) % 3 = 2.
    for (int fileRow = 0; fileRow < 3; ++fileRow)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(rows[fileRow * 8 + x], (x + (2 - fileRow)) % 3);
}

TEST(BitmapExport, FileNameAndPlace)
{
    struct Case {
        const char* macro;
        const char* bitmap;
    };
    // Only the last dot of the file name itself counts: "a.b.bcm" keeps its "a.b", the dot in the
    // folder "/my.art" is left alone, and a trailing dot is replaced rather than doubled.
    for (auto [macro, bitmap] : {Case{"/art/sunset.bcm", "/art/sunset.BMP"}, Case{"/art/a.b.bcm", "/art/a.b.BMP"},
                                 Case{"/my.art/sunset", "/my.art/sunset.BMP"}, Case{"sunset.", "sunset.BMP"},
                                 Case{"noext", "noext.BMP"}}) {
        SCOPED_TRACE(macro);
        EXPECT_EQ(host::exportFileName(macro), bitmap);
    }
}

using BitmapPlaceTest = host_test::HostFixture;

TEST_F(BitmapPlaceTest, ExportGoesToTheUsersFolderWhenTheMacrosCannotBeWritten)
{
    host_test::writeFile(path("art/a.bcm"), "x");
    EXPECT_EQ(host::exportPathFor(path("art/a.bcm")), path("art/a.BMP"));
    // A plain file where a folder is needed makes the macro's place unwritable whatever the user's
    // permissions are.
    host_test::writeFile(path("file"), "x");
    EXPECT_EQ(host::exportPathFor(path("file/art/a.bcm")), path("data/daubery/exports/a.BMP"));
    // Asking for the path has already created the fallback folder, so a caller can write there at
    // once.
    EXPECT_TRUE(std::filesystem::is_directory(path("data/daubery/exports")));
    auto buffer = picture(4, 4, 100);
    ASSERT_TRUE(host::writeBitmapFile(path("art/a.BMP"), buffer.get()));
    EXPECT_EQ(std::filesystem::file_size(path("art/a.BMP")), 1078u + 16u);
    EXPECT_FALSE(host::writeBitmapFile(path("file/x.BMP"), buffer.get()));
}

} // namespace
