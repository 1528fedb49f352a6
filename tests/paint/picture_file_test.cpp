/*
 * Checks how picture files become upright 8-bit RGB on white, and how such a picture is cropped
 * and scaled to a document's shape. Most reading tests write their files into a Scratch folder,
 * call readPicture and compare the pixels with the source picture, with a second file that should
 * read the same, or with values worked out by hand. Where host::writePng is not enough, the
 * helpers drive libpng and libjpeg directly to get a chosen colour type, depth, interlace or
 * orientation. Refused files must make readPicture return false and leave a one-line reason in the
 * error string.
 */
#include "paint/picture_file.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include <jpeglib.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/image_file.h"

namespace paint {
namespace {

// A folder that lives as long as the object: made in the constructor, removed with its contents in
// the destructor. Its name depends on the process alone, so two of these alive at once in one
// process would share a folder, and the first to go would delete the other's files. Each test
// therefore holds just one.
struct Scratch {
    std::filesystem::path folder;
    Scratch()
    {
        // The process id keeps test programs that run at the same time out of each other's folder.
        folder = std::filesystem::temp_directory_path() / ("daubery-paint-test-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
    }
    ~Scratch() { std::filesystem::remove_all(folder); }
    std::string file(const char* name) const { return (folder / name).string(); }
};

// A file that cannot be opened gives an empty vector rather than an error, so a caller that needs
// the bytes has to notice that itself.
std::vector<std::uint8_t> readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces what the file held; an empty vector leaves an empty file. On a FIFO the open waits for
// a reader, so the caller must have one running in another thread.
void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A picture whose four quarters differ, so that turns and crops show.
image::RgbPicture quarters(int w, int h)
{
    image::RgbPicture p = image::makeRgbPicture(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* px = p.at(x, y);
            // Red tells left from right and green tells top from bottom, so each quarter has its
            // own pair. The halves are rounded down: at 4 x 3 only row 0 counts as top, since 3 /
            // 2 is 1.
            px[0] = x < w / 2 ? 250 : 10;
            px[1] = y < h / 2 ? 240 : 20;
            px[2] = 128;
        }
    return p;
}

// Writes `p` as a JPEG, with an Exif orientation tag when orientation is not 0.
void writeJpeg(const std::string& path, const image::RgbPicture& p, int orientation)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr err{};
    // libjpeg needs its error handler in place before the compressor is created, as creating it
    // can already report an error.
    info.err = jpeg_std_error(&err);
    jpeg_create_compress(&info);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    jpeg_stdio_dest(&info, f);
    info.image_width = static_cast<JDIMENSION>(p.width);
    info.image_height = static_cast<JDIMENSION>(p.height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on the input colour space, so they come after it; the quality then
    // replaces the default tables.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    if (orientation) {
        const std::uint8_t exif[] = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0,
                                     0x12, 0x01, 3, 0, 1, 0, 0, 0, static_cast<std::uint8_t>(orientation), 0, 0, 0,
                                     0, 0, 0, 0};
        // libjpeg takes extra markers only between jpeg_start_compress and the first scanline, so
        // this cannot move below the loop.
        jpeg_write_marker(&info, JPEG_APP0 + 1, exif, sizeof exif);
    }
    while (info.next_scanline < info.image_height) {
        // libjpeg's row type is not const, but compressing only reads the samples.
        // jpeg_write_scanlines advances next_scanline, which is what ends the loop.
        JSAMPROW row = const_cast<std::uint8_t*>(p.at(0, static_cast<int>(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    // Finishing writes out what libjpeg still has buffered, so the file may be closed only
    // afterwards.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(f);
}

// A tolerance of 0 asks for the exact colour, as the PNG tests do; the JPEG tests allow 12 because
// that coding loses some accuracy.
void expectNear(const std::uint8_t* px, int r, int g, int b, int tolerance)
{
    EXPECT_NEAR(px[0], r, tolerance);
    EXPECT_NEAR(px[1], g, tolerance);
    EXPECT_NEAR(px[2], b, tolerance);
}

TEST(PictureFile, ReadsPngOfEveryKindAsRgbOnWhite)
{
    Scratch scratch;
    const image::RgbPicture p = quarters(8, 6);
    ASSERT_EQ(host::writePng(scratch.file("rgb.png"), p), "");
    image::RgbPicture read;
    std::string error;
    ASSERT_TRUE(readPicture(scratch.file("rgb.png"), &read, &error)) << error;
    EXPECT_EQ(read.pixels, p.pixels);

    // Gray at 16 bits and RGBA with a clear pixel, written by libpng itself.
    std::vector<std::uint16_t> gray(4, 0);
    // Only pixel (1, 0) is white. The samples are linear light, and black and full white are the
    // two values that stay put when converted to the usual 8-bit curve, so the result can be
    // checked exactly.
    gray[1] = 65535;
    png_image g{};
    g.version = PNG_IMAGE_VERSION;
    g.width = 2;
    g.height = 2;
    g.format = PNG_FORMAT_LINEAR_Y;
    // The first 0 keeps the file at 16 bits instead of converting it to 8; the second is the row
    // stride, where 0 means that the rows follow each other without gaps.
    ASSERT_TRUE(png_image_write_to_file(&g, scratch.file("gray16.png").c_str(), 0, gray.data(), 0, nullptr));
    ASSERT_TRUE(readPicture(scratch.file("gray16.png"), &read, &error)) << error;
    ASSERT_EQ(read.width, 2);
    expectNear(read.at(0, 0), 0, 0, 0, 0);
    expectNear(read.at(1, 0), 255, 255, 255, 0);

    // The second pixel is black but fully clear, so it must read as the white behind it. A reader
    // that just dropped the alpha would give black.
    const std::uint8_t rgba[] = {200, 10, 10, 255, 0, 0, 0, 0};
    png_image a{};
    a.version = PNG_IMAGE_VERSION;
    a.width = 2;
    a.height = 1;
    a.format = PNG_FORMAT_RGBA;
    ASSERT_TRUE(png_image_write_to_file(&a, scratch.file("rgba.png").c_str(), 0, rgba, 0, nullptr));
    ASSERT_TRUE(readPicture(scratch.file("rgba.png"), &read, &error)) << error;
    expectNear(read.at(0, 0), 200, 10, 10, 0);
    expectNear(read.at(1, 0), 255, 255, 255, 0);
}

// A PNG of any colour type, depth and interlace, written with libpng's own writer
// from 8-bit samples (one per channel of the type), scaled up to the depth.
void writePngOfKind(const std::string& path, int width, int height, int colorType, int depth, bool interlaced,
                    const std::vector<std::uint8_t>& samples, const std::vector<png_color>& palette = {},
                    const std::vector<png_byte>& paletteAlpha = {})
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    // A fatal assertion returns from this function only, which is why it has to be void; the
    // calling test goes on.
    ASSERT_NE(f, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), depth, colorType,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // The chunks have a fixed order: the header first, then the palette, then its alpha values,
    // all before png_write_info puts them in the file.
    if (!palette.empty())
        png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    if (!paletteAlpha.empty())
        png_set_tRNS(png, info, paletteAlpha.data(), static_cast<int>(paletteAlpha.size()), nullptr);
    png_write_info(png, info);
    if (depth == 16)
        png_set_swap(png); // rows below are in the machine's order
    // The rows below hold one sample per byte even at 1, 2 or 4 bits; this has libpng pack them
    // into shared bytes.
    if (depth < 8)
        png_set_packing(png);
    const int channels = png_get_channels(png, info);
    // Two bytes per sample, enough for 16 bits; at smaller depths the rest of the row is unused.
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * channels * 2);
    // Gives 7 passes for an interlaced file and 1 for a plain one. Each pass is handed every full
    // row, and libpng picks out the pixels that belong to it.
    const int passes = png_set_interlace_handling(png);
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < height; ++y) {
            for (int i = 0; i < width * channels; ++i) {
                const std::uint8_t v = samples[static_cast<std::size_t>(y) * width * channels + i];
                if (depth == 16) {
                    // Multiplying by 257 repeats the byte in both halves, so 0 stays 0, 128
                    // becomes 32896 and 255 becomes 65535, the full 16-bit range.
                    const std::uint16_t wide = static_cast<std::uint16_t>(v * 257);
                    std::memcpy(row.data() + i * 2, &wide, 2);
                } else {
                    // Palette samples are indices and go in as they are. Others keep their top
                    // bits: at depth 2, 170 >> 6 is 2, the third of four levels.
                    row[static_cast<std::size_t>(i)] = colorType == PNG_COLOR_TYPE_PALETTE ? v : v >> (8 - depth);
                }
            }
            png_write_row(png, row.data());
        }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
}

TEST(PictureFile, EveryKindOfPngReadsAsItsEightBitEquivalent)
{
    // Samples on the levels every depth can hold exactly, so that each kind has an
    // 8-bit RGB or RGBA equivalent; read small and shrunk, plain and interlaced.
    Scratch scratch;
    constexpr int kW = 96, kH = 72;
    // Gives a sample that survives the trip through the depth. At depth 2 top is 3 and the levels
    // are 0, 85, 170 and 255; at x = 2, y = 0, c = 0 the step is 6 % 4 = 2, so 170. Depth 16 uses
    // the 8-bit levels, which writePngOfKind then widens.
    auto level = [](int x, int y, int c, int depth) {
        const int top = (1 << std::min(depth, 8)) - 1;
        const int step = (x * 3 + y * 5 + c * 11) % (top + 1);
        return static_cast<std::uint8_t>(step * 255 / top);
    };
    struct Kind {
        const char* name;
        int colorType;
        int channels; // samples per pixel in the file (1 for palette indices)
        int depth;
    };
    const Kind kinds[] = {
        {"gray1", PNG_COLOR_TYPE_GRAY, 1, 1},       {"gray2", PNG_COLOR_TYPE_GRAY, 1, 2},
        {"gray4", PNG_COLOR_TYPE_GRAY, 1, 4},       {"gray8", PNG_COLOR_TYPE_GRAY, 1, 8},
        {"gray16", PNG_COLOR_TYPE_GRAY, 1, 16},     {"grayalpha8", PNG_COLOR_TYPE_GRAY_ALPHA, 2, 8},
        {"grayalpha16", PNG_COLOR_TYPE_GRAY_ALPHA, 2, 16}, {"rgb16", PNG_COLOR_TYPE_RGB, 3, 16},
        {"rgba8", PNG_COLOR_TYPE_RGBA, 4, 8},       {"rgba16", PNG_COLOR_TYPE_RGBA, 4, 16},
        {"palette2", PNG_COLOR_TYPE_PALETTE, 1, 2}, {"palette8", PNG_COLOR_TYPE_PALETTE, 1, 8},
    };
    for (const Kind& kind : kinds)
        for (bool interlaced : {false, true}) {
            SCOPED_TRACE(std::string(kind.name) + (interlaced ? " interlaced" : ""));
            const bool palette = kind.colorType == PNG_COLOR_TYPE_PALETTE;
            // False for the palette kinds, whose transparency sits in a table beside the palette
            // and is handled in their own branch below.
            const bool alpha = kind.colorType & PNG_COLOR_MASK_ALPHA;
            std::vector<png_color> colors;
            std::vector<png_byte> colorAlpha;
            // For other kinds the loop does not run and both tables stay empty, which tells
            // writePngOfKind to leave their chunks out. At 256 entries the products wrap in their
            // bytes, which does no harm as the same tables build the expected colours.
            for (int i = 0; palette && i < (1 << kind.depth); ++i) {
                colors.push_back({static_cast<png_byte>(i * 37), static_cast<png_byte>(255 - i * 11),
                                  static_cast<png_byte>(i * 90)});
                // Mixes opaque and partly clear entries: with four entries the alphas are 255, 60,
                // 120 and 255.
                colorAlpha.push_back(static_cast<png_byte>(i % 3 == 0 ? 255 : i * 60));
            }
            std::vector<std::uint8_t> samples, equivalent;
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x) {
                    std::uint8_t rgba[4];
                    if (palette) {
                        const int index = (x + y * 3) % (1 << kind.depth);
                        samples.push_back(static_cast<std::uint8_t>(index));
                        rgba[0] = colors[index].red;
                        rgba[1] = colors[index].green;
                        rgba[2] = colors[index].blue;
                        rgba[3] = colorAlpha[index];
                    } else {
                        for (int c = 0; c < kind.channels; ++c)
                            samples.push_back(level(x, y, c, kind.depth));
                        // Points at the first sample of the pixel just added. It holds only until
                        // the next push_back, which may move the vector's storage.
                        const std::uint8_t* s = &samples[samples.size() - kind.channels];
                        const bool gray = kind.channels <= 2;
                        // Gray fills all three colours from its one sample; where there is alpha,
                        // it is the pixel's last sample.
                        for (int c = 0; c < 3; ++c)
                            rgba[c] = gray ? s[0] : s[c];
                        rgba[3] = alpha ? s[kind.channels - 1] : 255;
                    }
                    equivalent.insert(equivalent.end(), rgba, rgba + 4);
                }
            writePngOfKind(scratch.file("kind.png"), kW, kH, kind.colorType, kind.depth, interlaced, samples,
                           colors, palette ? colorAlpha : std::vector<png_byte>{});
            writePngOfKind(scratch.file("equivalent.png"), kW, kH, PNG_COLOR_TYPE_RGBA, 8, false, equivalent);
            // 0 asks for the full size. 24 asks for at least 24 x 18, which 96 x 72 meets exactly
            // when shrunk by 4, so blending on white and averaging are checked together.
            for (int atLeastWidth : {0, 24}) {
                image::RgbPicture read, expected;
                std::string error;
                ASSERT_TRUE(readPicture(scratch.file("kind.png"), &read, &error, atLeastWidth, atLeastWidth * 3 / 4))
                    << error;
                ASSERT_TRUE(readPicture(scratch.file("equivalent.png"), &expected, &error, atLeastWidth,
                                        atLeastWidth * 3 / 4))
                    << error;
                ASSERT_EQ(read.width, atLeastWidth ? kW / 4 : kW);
                EXPECT_EQ(read.pixels, expected.pixels) << "read for at least " << atLeastWidth;
            }
        }
}

TEST(PictureFile, ShrinksALargePngWhileReadingIt)
{
    // 100 x 63 read for at least 40 x 30: by a factor of 2, each output pixel the
    // mean of its 2 x 2 block; the odd last block row averages one row only.
    Scratch scratch;
    image::RgbPicture p = image::makeRgbPicture(100, 63);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            p.at(x, y)[0] = static_cast<std::uint8_t>((x % 2) * 100 + (y % 2) * 50);
    ASSERT_EQ(host::writePng(scratch.file("large.png"), p), "");
    image::RgbPicture read;
    std::string error;
    ASSERT_TRUE(readPicture(scratch.file("large.png"), &read, &error, 40, 30)) << error;
    // 100 / 40 is 2.5 and 63 / 30 is 2.1, so 2 is the largest whole factor that keeps both sides
    // large enough. The height rounds up: 63 rows make 31 full pairs and one single row, 32 in
    // all.
    ASSERT_EQ(read.width, 50);
    ASSERT_EQ(read.height, 32);
    EXPECT_EQ(read.at(7, 5)[0], 75);  // (0 + 100 + 50 + 150) / 4
    EXPECT_EQ(read.at(7, 31)[0], 50); // (0 + 100) / 2

    std::vector<std::uint8_t> bytes = readBytes(scratch.file("large.png"));
    // Two thirds of the file keep the header and lose the end, so the damage shows only once rows
    // are being read.
    bytes.resize(bytes.size() * 2 / 3);
    writeBytes(scratch.file("cut.png"), bytes);
    EXPECT_FALSE(readPicture(scratch.file("cut.png"), &read, &error, 40, 30));
    EXPECT_NE(error.find("damaged PNG"), std::string::npos) << error;
}

TEST(PictureFile, ReadsJpegUprightByItsOrientation)
{
    Scratch scratch;
    const image::RgbPicture p = quarters(64, 32);
    writeJpeg(scratch.file("plain.jpg"), p, 0);
    writeJpeg(scratch.file("turned.jpg"), p, 6);
    image::RgbPicture read;
    std::string error;
    ASSERT_TRUE(readPicture(scratch.file("plain.jpg"), &read, &error)) << error;
    ASSERT_EQ(read.width, 64);
    ASSERT_EQ(read.height, 32);
    // Both points lie well inside their quarters, away from the borders where JPEG blurs the
    // colours.
    expectNear(read.at(4, 4), 250, 240, 128, 12);
    expectNear(read.at(60, 28), 10, 20, 128, 12);

    // Orientation 6: shown turned a quarter clockwise, so the top-left quarter
    // (red and green) ends at the top right.
    ASSERT_TRUE(readPicture(scratch.file("turned.jpg"), &read, &error)) << error;
    ASSERT_EQ(read.width, 32);
    ASSERT_EQ(read.height, 64);
    // A clockwise quarter turn moves (x, y) to (31 - y, x) here: (4, 4) goes to (27, 4), in the
    // same quarter as this point, and (60, 28) goes to (3, 60).
    expectNear(read.at(28, 4), 250, 240, 128, 12);
    expectNear(read.at(4, 60), 10, 20, 128, 12);
}

TEST(PictureFile, ReadsALargeProgressiveJpegFromAPipe)
{
    // A progressive JPEG holds all its coefficients until the last scan: for 12
    // million pixels in full colour more than the allowance of a file whose length
    // is not known, which a pipe's is not until its end.
    Scratch scratch;
    constexpr int kW = 4000, kH = 3000;
    {
        std::FILE* f = std::fopen(scratch.file("large.jpg").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        jpeg_compress_struct info{};
        jpeg_error_mgr err{};
        info.err = jpeg_std_error(&err);
        jpeg_create_compress(&info);
        jpeg_stdio_dest(&info, f);
        info.image_width = kW;
        info.image_height = kH;
        info.input_components = 3;
        info.in_color_space = JCS_RGB;
        jpeg_set_defaults(&info);
        // By default libjpeg stores the two colour channels at half width and height. Equal
        // factors keep all three whole: 36 million coefficients of two bytes each, about 72 MB,
        // instead of half that.
        for (int c = 0; c < 3; ++c)
            info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
        // Has to follow the defaults, which set up the components, and come before compression
        // starts.
        jpeg_simple_progression(&info);
        jpeg_start_compress(&info, TRUE);
        std::vector<std::uint8_t> row(kW * 3);
        while (info.next_scanline < info.image_height) {
            for (int x = 0; x < kW; ++x) {
                // Each channel is a slow ramp that ends at 249 (3999 / 16, 2999 / 12 and 6998 /
                // 28), so none wraps in its byte.
                row[x * 3] = static_cast<std::uint8_t>(x / 16);
                row[x * 3 + 1] = static_cast<std::uint8_t>(info.next_scanline / 12);
                row[x * 3 + 2] = static_cast<std::uint8_t>((x + info.next_scanline) / 28);
            }
            JSAMPROW p = row.data();
            jpeg_write_scanlines(&info, &p, 1);
        }
        jpeg_finish_compress(&info);
        jpeg_destroy_compress(&info);
        std::fclose(f);
    }
    image::RgbPicture fromFile, fromPipe;
    std::string error;
    // The same JPEG read from a plain file, whose length is known, is the reference for the pipe.
    ASSERT_TRUE(readPicture(scratch.file("large.jpg"), &fromFile, &error, 800, 600)) << error;

    ASSERT_EQ(::mkfifo(scratch.file("pipe").c_str(), 0600), 0);
    // A reader that gives up early closes the pipe: the writer's error then ends it.
    std::signal(SIGPIPE, SIG_IGN);
    // The write needs a thread of its own: opening a FIFO waits for the other end, and a pipe
    // holds far less than the whole file, so writer and reader must run side by side.
    std::thread writer([&] { writeBytes(scratch.file("pipe"), readBytes(scratch.file("large.jpg"))); });
    const bool read = readPicture(scratch.file("pipe"), &fromPipe, &error, 800, 600);
    // The join comes before the assertion, which would return from the test on failure; destroying
    // a thread that is still joinable ends the whole program.
    writer.join();
    ASSERT_TRUE(read) << error;
    EXPECT_EQ(fromPipe.width, fromFile.width);
    EXPECT_EQ(fromPipe.pixels, fromFile.pixels);
}

TEST(PictureFile, RefusesWhatIsNoPictureWithOneLine)
{
    Scratch scratch;
    ASSERT_EQ(host::writePng(scratch.file("whole.png"), quarters(40, 30)), "");
    writeJpeg(scratch.file("whole.jpg"), quarters(64, 48), 0);
    // Each file is replaced by its own first half: the bytes are read in full, written under
    // another name and moved over the original.
    for (const char* name : {"whole.png", "whole.jpg"}) {
        std::vector<std::uint8_t> bytes = readBytes(scratch.file(name));
        bytes.resize(bytes.size() / 2);
        writeBytes(scratch.file("cut"), bytes);
        std::filesystem::rename(scratch.file("cut"), scratch.file(name));
    }
    // Cut inside its header, where the decoder gives up by its error jump.
    std::vector<std::uint8_t> jpegHead = readBytes(scratch.file("whole.jpg"));
    // The file is already halved by now, but its first 40 bytes are those of the whole one.
    jpegHead.resize(40);
    writeBytes(scratch.file("header-cut.jpg"), jpegHead);
    writeBytes(scratch.file("notes.txt"), {'h', 'e', 'l', 'l', 'o', '\n'});
    writeBytes(scratch.file("empty.png"), {});
    // A few hundred bytes of progressive JPEG declaring 234 million pixels: refused
    // before its decoder takes the half gigabyte such a picture would need.
    std::filesystem::copy_file(DAUBERY_TEST_DATA "/pictures/small-progressive-jpeg-of-234-megapixels.jpg",
                               scratch.file("huge-claim.jpg"));
    // And a baseline one of 247 million pixels whose data stops at a marker after the
    // first rows: refused there, not after decoding every row to gray.
    std::filesystem::copy_file(DAUBERY_TEST_DATA "/pictures/small-jpeg-of-247-megapixels-with-little-data.jpg",
                               scratch.file("little-data.jpg"));

    // A file in the scratch folder and a piece of the reason it must be refused with.
    struct Case {
        const char* name;
        const char* says;
    };
    const Case cases[] = {
        {"whole.png", "damaged PNG"},       {"whole.jpg", "damaged JPEG"},
        {"notes.txt", "not a PNG or JPEG"}, {"empty.png", "not a PNG or JPEG"},
        {"missing.png", "cannot open"},     {"huge-claim.jpg", "far too small"},
        {"little-data.jpg", "ends before the picture does"},
        {"header-cut.jpg", "damaged JPEG"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        image::RgbPicture read;
        // Fresh for each case, so a message left from the one before cannot satisfy the search.
        std::string error;
        EXPECT_FALSE(readPicture(scratch.file(c.name), &read, &error));
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos);
    }
}

TEST(PictureFile, FitsThePictureToTheDocumentsShape)
{
    // Wide: the middle is kept. 400 x 100 cut to 133 x 100 around x = 200.
    image::RgbPicture wide = image::makeRgbPicture(400, 100);
    // The cut runs from about 133.3 to 266.7, inside the bright band from 130 to 269. A cut more
    // than a few columns off centre would bring in black and lower a pixel at one edge.
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 400; ++x)
            wide.at(x, y)[0] = x >= 130 && x < 270 ? 200 : 0;
    const image::RgbPicture fromWide = fitPicture(wide, 40, 30);
    for (int x = 0; x < 40; ++x)
        EXPECT_EQ(fromWide.at(x, 15)[0], 200) << x;

    // Tall: 90 x 300 cut to 90 x 67.5 starting a third of the way into the spare rows.
    image::RgbPicture tall = image::makeRgbPicture(90, 300);
    // Green rises evenly from 0 to 255 down the picture, so a pixel's value tells which source row
    // it came from.
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 90; ++x)
            tall.at(x, y)[1] = static_cast<std::uint8_t>(y * 255 / 299);
    const image::RgbPicture fromTall = fitPicture(tall, 40, 30);
    // At 4:3 a width of 90 gives a height of 67.5. That leaves 232.5 spare rows, and a third of
    // them, 77.5, is cut off above.
    const double top = (300 - 67.5) / 3.0;
    // Each of the 30 output rows covers 67.5 / 30 = 2.25 source rows, so the first is centred
    // about 1.1 below the cut's top and the last as far above its bottom. That gives green of
    // about 67 and 123.
    EXPECT_NEAR(fromTall.at(20, 0)[1], (top + 1.1) * 255 / 299, 2);
    EXPECT_NEAR(fromTall.at(20, 29)[1], (top + 67.5 - 1.1) * 255 / 299, 2);

    // Growing keeps the corners' colours and blends between them.
    const image::RgbPicture grown = fitPicture(quarters(4, 3), 40, 30);
    // 4 x 3 already has the right shape, so nothing is cropped. The outermost output pixels are
    // centred beyond the centres of the source's corner pixels, with no neighbour to blend with,
    // hence the tolerance of 0.
    expectNear(grown.at(0, 0), 250, 240, 128, 0);
    expectNear(grown.at(39, 29), 10, 20, 128, 0);
}

} // namespace
} // namespace paint
