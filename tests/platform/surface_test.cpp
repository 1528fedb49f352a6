#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/surface.h"
#include "simd/level.h"

namespace platform {
namespace {

constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kGreen{0, 255, 0};
constexpr Rgb kBlue{0, 0, 255};

// EXPECT is used because a fatal assertion can return only from a void function. A failed creation
// is therefore reported and the test carries on.
Surface surfaceOf(int w, int h, Rgb fill, int depth = 24)
{
    Surface s;
    EXPECT_TRUE(createSurface(s, w, h, depth));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            setPixel(s, x, y, fill);
    return s;
}

TEST(Surface, CreateChecksSizeAndDepth)
{
    Surface s;
    EXPECT_FALSE(createSurface(s, 0, 5, 24));
    EXPECT_FALSE(createSurface(s, 5, -1, 24));
    EXPECT_FALSE(createSurface(s, 5, 5, 16));
    // Ten thousand million pixels do not fit a 32-bit count, so the size has to be refused before
    // it is multiplied out or allocated.
    EXPECT_FALSE(createSurface(s, 100000, 100000, 24));
    ASSERT_TRUE(createSurface(s, 3, 2, 8));
    // One element is held for each pixel even at 8 bits, with no padding at the row ends: 3 * 2 =
    // 6.
    EXPECT_EQ(s.pixels.size(), 6u);
    EXPECT_EQ(pixelAt(s, 2, 1), kBlack);
    EXPECT_EQ(pixelAt(s, 3, 0), kBlack); // outside
    EXPECT_TRUE(isVisible(s, 2, 1));
    // A new surface starts out black and wholly visible, and creating it does not count as damage.
    EXPECT_TRUE(isEmpty(takeDamage(s)));
}

TEST(Surface, RasterOperations)
{
    struct Case {
        RasterOp op;
        Rgb result;
    };
    constexpr Rgb kDest{0xF0, 0x0F, 0x55};
    constexpr Rgb kSource{0xFF, 0x0C, 0x0F};
    // The results follow channel by channel: F0 XOR FF = 0F, 0F XOR 0C = 03 and 55 XOR 0F = 5A; F0
    // AND FF = F0, 0F AND 0C = 0C and 55 AND 0F = 05.
    for (auto [op, result] : {Case{RasterOp::Copy, kSource}, Case{RasterOp::Xor, {0x0F, 0x03, 0x5A}},
                              Case{RasterOp::And, {0xF0, 0x0C, 0x05}}}) {
        SCOPED_TRACE(static_cast<int>(op));
        Surface dst = surfaceOf(4, 4, kDest);
        Surface src = surfaceOf(2, 2, kSource);
        bitBlt(dst, 1, 1, 2, 2, src, 0, 0, op);
        EXPECT_EQ(pixelAt(dst, 1, 1), result);
        EXPECT_EQ(pixelAt(dst, 2, 2), result);
        EXPECT_EQ(pixelAt(dst, 0, 0), kDest);
        EXPECT_EQ(pixelAt(dst, 3, 3), kDest);
    }
}

// The key-colour stamp: XOR the source in, AND a mask made from it, XOR again.
TEST(Surface, MonochromeMaskMakesTheKeyColourTransparent)
{
    Surface dst = surfaceOf(3, 1, kBlue);
    Surface logo = surfaceOf(3, 1, kGreen);
    setPixel(logo, 1, 0, kRed);
    Surface mask;
    ASSERT_TRUE(createSurface(mask, 3, 1, 1));
    // In a copy to one bit, source pixels equal to the source's background become white and the
    // others black. The key colour must therefore be set here before the mask is made.
    logo.background = kGreen;
    bitBlt(mask, 0, 0, 3, 1, logo, 0, 0, RasterOp::Copy);
    EXPECT_EQ(pixelAt(mask, 0, 0), kWhite);
    EXPECT_EQ(pixelAt(mask, 1, 0), kBlack);

    // The mask is widened with the destination's two colours. Only white for its white bits and
    // black for its black bits make the AND keep or clear a whole pixel.
    dst.background = kWhite;
    dst.text = kBlack;
    // At pixel 0, blue XOR green is {0,255,255}, the white mask keeps it, and the second XOR with
    // green gives blue back. At pixel 1 the black mask clears the pixel to zero, so the second XOR
    // leaves plain red.
    bitBlt(dst, 0, 0, 3, 1, logo, 0, 0, RasterOp::Xor);
    bitBlt(dst, 0, 0, 3, 1, mask, 0, 0, RasterOp::And);
    bitBlt(dst, 0, 0, 3, 1, logo, 0, 0, RasterOp::Xor);
    EXPECT_EQ(pixelAt(dst, 0, 0), kBlue);
    EXPECT_EQ(pixelAt(dst, 1, 0), kRed);
    EXPECT_EQ(pixelAt(dst, 2, 0), kBlue);

    // White bits take the destination's background colour, black bits its text colour.
    dst.background = kGreen;
    dst.text = kRed;
    bitBlt(dst, 0, 0, 3, 1, mask, 0, 0, RasterOp::Copy);
    EXPECT_EQ(pixelAt(dst, 0, 0), kGreen);
    EXPECT_EQ(pixelAt(dst, 1, 0), kRed);
}

// The stamp at every depth: the XOR result is no colour the device shows, so it must
// not be rounded to one before the second XOR undoes it.
TEST(Surface, KeyColourStampHoldsAtEveryDepth)
{
    Palette eightBit;
    // The palette holds the three colours used at 8 bits, so the finished stamp can be compared
    // exactly. As colours, {10,20,30} XOR {40,50,60} is {34,38,34}, which is no entry here;
    // rounded to any entry, it could not be turned back by the second XOR.
    eightBit.entries = {kBlack, {10, 20, 30}, {40, 50, 60}, {200, 100, 0}, kWhite};
    struct Case {
        int depth;
        const Palette* palette;
        Rgb under;  // the destination
        Rgb key;
        Rgb colour; // the logo's other pixel
    };
    const Case kCases[] = {
        {24, nullptr, {10, 20, 30}, {40, 50, 60}, {200, 100, 0}},
        {8, &eightBit, {10, 20, 30}, {40, 50, 60}, {200, 100, 0}},
        {4, nullptr, {192, 192, 192}, {128, 128, 128}, {0, 128, 128}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.depth);
        // The fill comes before the palette is selected, and the pixels must keep their colour
        // through that change.
        Surface dst = surfaceOf(3, 1, c.under, c.depth);
        (void)selectPalette(dst, c.palette);
        Surface logo = surfaceOf(3, 1, c.key, c.depth);
        setPixel(logo, 1, 0, c.colour);
        Surface mask;
        ASSERT_TRUE(createSurface(mask, 3, 1, 1));
        logo.background = c.key;
        bitBlt(mask, 0, 0, 3, 1, logo, 0, 0, RasterOp::Copy);
        dst.background = kWhite;
        dst.text = kBlack;
        bitBlt(dst, 0, 0, 3, 1, logo, 0, 0, RasterOp::Xor);
        bitBlt(dst, 0, 0, 3, 1, mask, 0, 0, RasterOp::And);
        bitBlt(dst, 0, 0, 3, 1, logo, 0, 0, RasterOp::Xor);
        EXPECT_EQ(pixelAt(dst, 0, 0), c.under);
        EXPECT_EQ(pixelAt(dst, 1, 0), c.colour);
        EXPECT_EQ(pixelAt(dst, 2, 0), c.under);
    }
}

TEST(Surface, SameDepthTransfersKeepDevicePixels)
{
    // An 8-bit surface whose palette was put back after a band still holds the
    // palette's colours; copying them to another 8-bit surface keeps them.
    Surface window = surfaceOf(1, 1, kBlack, 8);
    Surface picture = surfaceOf(1, 1, {40, 50, 60}, 8);
    bitBlt(window, 0, 0, 1, 1, picture, 0, 0, RasterOp::Copy);
    EXPECT_EQ(pixelAt(window, 0, 0), (Rgb{40, 50, 60}));
    // A 4-bit device combines the indices of its sixteen colours: gray 8 XOR light
    // gray 7 is white 15.
    Surface four = surfaceOf(1, 1, {192, 192, 192}, 4);
    Surface gray = surfaceOf(1, 1, {128, 128, 128}, 4);
    // Combining the colour values instead would give 192 XOR 128 = 64 in each channel, a dark gray
    // and not white.
    bitBlt(four, 0, 0, 1, 1, gray, 0, 0, RasterOp::Xor);
    EXPECT_EQ(pixelAt(four, 0, 0), kWhite);
    // From another depth a colour still becomes one the destination shows.
    Surface deep = surfaceOf(1, 1, {250, 10, 10});
    bitBlt(four, 0, 0, 1, 1, deep, 0, 0, RasterOp::Copy);
    EXPECT_EQ(pixelAt(four, 0, 0), kRed);
}

TEST(Surface, ClipRectangleAndExclusions)
{
    Surface dst = surfaceOf(6, 6, kBlack);
    // Right and bottom lie outside the rectangle, so it covers 1 to 4 both ways: pixel 4,4 is
    // painted and 5,5 is not. The exclusion after it takes out the single pixel 2,2.
    Rect clip{1, 1, 5, 5};
    selectClipRect(dst, &clip);
    excludeClipRect(dst, {2, 2, 3, 3});
    fillRect(dst, {0, 0, 6, 6}, kWhite);
    EXPECT_EQ(pixelAt(dst, 0, 0), kBlack);
    EXPECT_EQ(pixelAt(dst, 1, 1), kWhite);
    EXPECT_EQ(pixelAt(dst, 2, 2), kBlack);
    EXPECT_EQ(pixelAt(dst, 4, 4), kWhite);
    EXPECT_EQ(pixelAt(dst, 5, 5), kBlack);
    // Saved while both the rectangle and the exclusion are in force. Selecting a null rectangle
    // drops them both, so restoring has to bring back the two together.
    ClipRegion saved = saveClipRegion(dst);
    selectClipRect(dst, nullptr); // the whole surface, exclusions gone
    fillRect(dst, {0, 0, 6, 6}, kRed);
    EXPECT_EQ(pixelAt(dst, 2, 2), kRed);
    EXPECT_EQ(pixelAt(dst, 5, 5), kRed);
    restoreClipRegion(dst, saved);
    EXPECT_FALSE(isVisible(dst, 2, 2));
    EXPECT_FALSE(isVisible(dst, 5, 5));
    EXPECT_TRUE(isVisible(dst, 4, 4));
}

TEST(Surface, StretchingCopies)
{
    Surface src = surfaceOf(2, 2, kBlack);
    setPixel(src, 1, 0, kRed);
    setPixel(src, 0, 1, kGreen);
    Surface big = surfaceOf(4, 4, kBlue);
    // Each source pixel becomes a 2 by 2 block, so the red one at 1,0 fills columns 2 and 3 of
    // rows 0 and 1.
    stretchBlt(big, 0, 0, 4, 4, src, 0, 0, 2, 2, RasterOp::Copy);
    EXPECT_EQ(pixelAt(big, 3, 1), kRed);
    EXPECT_EQ(pixelAt(big, 2, 0), kRed);
    EXPECT_EQ(pixelAt(big, 1, 3), kGreen);
    EXPECT_EQ(pixelAt(big, 1, 1), kBlack);
    Surface small = surfaceOf(1, 1, kBlue);
    // The source area is exactly that red block, so the result is red whichever of its four pixels
    // is picked.
    stretchBlt(small, 0, 0, 1, 1, big, 2, 0, 2, 2, RasterOp::Copy);
    EXPECT_EQ(pixelAt(small, 0, 0), kRed);
    // Areas off either surface are skipped safely.
    stretchBlt(small, -5, -5, 100, 100, src, -3, -3, 2, 2, RasterOp::Copy);
    bitBlt(small, 7, 7, 3, 3, src, 0, 0, RasterOp::Copy);
}

TEST(Surface, TwentyFourBitBandsAreBottomUpBlueGreenRed)
{
    Surface s = surfaceOf(5, 4, kBlack);
    DibHeader h;
    h.width = 3;
    h.height = 2;
    h.bitsPerPixel = 24;
    h.paletteIndices = false;
    // Rows are padded to a multiple of four bytes: 3 pixels * 3 bytes = 9, rounded up to 12. Two
    // rows make the 24 bytes below.
    ASSERT_EQ(dibStride(3, 24), 12);
    std::vector<std::uint8_t> bits(24, 0);
    bits[0] = 30; // bottom row, first pixel: blue, green, red
    bits[1] = 20;
    bits[2] = 10;
    // 12 skips the bottom row, 6 the first two pixels, and 2 the blue and green bytes.
    bits[12 + 6 + 2] = 255; // top row, third pixel: red
    EXPECT_EQ(setDibitsToDevice(s, 1, 1, h, bits), 2);
    // The band's upper left corner is at 1,1 and it is two rows high, so its first stored row
    // lands on y = 2.
    EXPECT_EQ(pixelAt(s, 1, 2), (Rgb{10, 20, 30}));
    EXPECT_EQ(pixelAt(s, 3, 1), kRed);
    // One byte less than the 24 needed means that no row is drawn and 0 is returned, not a partial
    // count.
    EXPECT_EQ(setDibitsToDevice(s, 1, 1, h, std::span(bits).first(23)), 0); // too short
    h.bitsPerPixel = 16;
    EXPECT_EQ(setDibitsToDevice(s, 1, 1, h, bits), 0);
}

TEST(Surface, PaletteIndexBandsShowTheSelectedPaletteEntry)
{
    Surface s = surfaceOf(4, 1, kBlack, 8);
    Palette pal;
    pal.entries = {kBlack, {10, 20, 30}, {40, 50, 60}, kWhite};
    DibHeader h;
    h.width = 4;
    h.height = 1;
    h.bitsPerPixel = 8;
    h.colourCount = 256;
    // The table maps each number to itself, so a pixel byte names the palette entry directly.
    for (int i = 0; i < 256; ++i)
        h.indices[i] = static_cast<std::uint16_t>(i);
    const std::uint8_t row8[4] = {1, 2, 3, 200};
    // selectPalette returns the palette it replaces: null here, and &pal when the palette is taken
    // away again below. realizePalette returns 4, the number of entries.
    EXPECT_EQ(selectPalette(s, &pal), nullptr);
    EXPECT_EQ(realizePalette(s), 4);
    ASSERT_EQ(setDibitsToDevice(s, 0, 0, h, row8), 1);
    EXPECT_EQ(pixelAt(s, 0, 0), (Rgb{10, 20, 30}));
    EXPECT_EQ(pixelAt(s, 2, 0), kWhite);
    EXPECT_EQ(pixelAt(s, 3, 0), kBlack); // past the palette

    // Four bits: first pixel in the high nibble; without a palette the sixteen colours.
    EXPECT_EQ(selectPalette(s, nullptr), &pal);
    h.bitsPerPixel = 4;
    h.width = 3;
    // The nibbles are 9, 12 and 15, which are red, blue and white in the fixed colours. Three
    // pixels take a byte and a half, and the row is padded to four bytes.
    const std::uint8_t row4[4] = {0x9C, 0xF0, 0, 0};
    ASSERT_EQ(setDibitsToDevice(s, 0, 0, h, row4), 1);
    EXPECT_EQ(pixelAt(s, 0, 0), kRed);
    EXPECT_EQ(pixelAt(s, 1, 0), kBlue);
    EXPECT_EQ(pixelAt(s, 2, 0), kWhite);
    EXPECT_EQ(sixteenColours()[8], (Rgb{128, 128, 128}));
}

TEST(Surface, LowDepthDevicesShowTheirNearestColour)
{
    Surface s = surfaceOf(2, 1, kBlack, 4);
    fillRect(s, {0, 0, 1, 1}, {250, 10, 10});
    EXPECT_EQ(pixelAt(s, 0, 0), kRed);
    Palette pal;
    pal.entries = {kBlack, {100, 100, 100}};
    Surface eight = surfaceOf(1, 1, kBlack, 8);
    (void)selectPalette(eight, &pal);
    DibHeader h;
    h.width = 1;
    h.height = 1;
    h.paletteIndices = false;
    // The order is blue, green, red, so this is {120,90,90}. It lies within 20 of the gray entry
    // in each channel and far from black. The fourth byte is row padding.
    const std::uint8_t bgr[4] = {90, 90, 120, 0};
    ASSERT_EQ(setDibitsToDevice(eight, 0, 0, h, bgr), 1);
    EXPECT_EQ(pixelAt(eight, 0, 0), (Rgb{100, 100, 100}));
    // A 4-bit device shows a selected palette's entry as its nearest fixed colour.
    h.bitsPerPixel = 4;
    h.paletteIndices = true;
    h.colourCount = 16;
    h.indices[1] = 1;
    // The high nibble 1 goes through indices[1] to the palette's {100,100,100}, and of the sixteen
    // colours {128,128,128} is the closest to that.
    const std::uint8_t index1[4] = {0x10, 0, 0, 0};
    (void)selectPalette(s, &pal);
    ASSERT_EQ(setDibitsToDevice(s, 1, 0, h, index1), 1);
    EXPECT_EQ(pixelAt(s, 1, 0), (Rgb{128, 128, 128}));
}

TEST(Surface, DamageIsReportedAndAccumulated)
{
    Surface s = surfaceOf(10, 10, kBlack);
    std::vector<Rect> reports;
    // The callback refers to the local vector, so nothing may be drawn on s once that vector is
    // gone.
    s.onDamage = [&reports](const Rect& r) { reports.push_back(r); };
    fillRect(s, {2, 3, 4, 5}, kWhite);
    fillRect(s, {8, 8, 20, 20}, kWhite); // cut to the surface
    fillRect(s, {30, 30, 40, 40}, kWhite); // wholly outside: no report
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[1].right, 10);
    // The damage kept is one rectangle around both fills: {2,3,4,5} and {8,8,10,10} join to
    // {2,3,10,10}. Taking it resets it, and the callback's reports do not use it up.
    Rect d = takeDamage(s);
    EXPECT_EQ(d.left, 2);
    EXPECT_EQ(d.top, 3);
    EXPECT_EQ(d.right, 10);
    EXPECT_EQ(d.bottom, 10);
    EXPECT_TRUE(isEmpty(takeDamage(s)));
}

// Rows of every length up to a few vectors, so that the vector loops and their
// tails both run, at every vector level, against the byte-by-byte rule;
// pixels are 0x00RRGGBB words.
TEST(Surface, RowConversionsKeepEachChannelInItsPlace)
{
    std::vector<std::uint8_t> bytes(3 * 40);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 37 + 11);
    for (simd::Level level : simd::availableLevels()) {
        simd::ScopedLevel at(level);
        for (int n = 0; n <= 40; ++n) {
            SCOPED_TRACE(::testing::Message() << simd::levelName(level) << " " << n);
            std::vector<Pixel> fromRgb(n + 1, 0xdeadbeef), fromBgr(n + 1, 0xdeadbeef);
            rgbToPixels(bytes.data(), fromRgb.data(), n);
            bgrToPixels(bytes.data(), fromBgr.data(), n);
            std::vector<std::uint8_t> back(3 * n + 1, 0xab);
            pixelsToRgb(fromRgb.data(), back.data(), n);
            for (int i = 0; i < n; ++i) {
                const std::uint8_t* p = &bytes[3 * i];
                ASSERT_EQ(fromRgb[i], static_cast<Pixel>(p[0] << 16 | p[1] << 8 | p[2])) << i;
                ASSERT_EQ(fromBgr[i], static_cast<Pixel>(p[2] << 16 | p[1] << 8 | p[0])) << i;
            }
            EXPECT_EQ(fromRgb[n], 0xdeadbeefu) << "written past the row";
            EXPECT_EQ(fromBgr[n], 0xdeadbeefu) << "written past the row";
            EXPECT_TRUE(std::equal(back.begin(), back.begin() + 3 * n, bytes.begin()));
            EXPECT_EQ(back[3 * n], 0xab) << "written past the row";
        }
    }
}

TEST(Surface, RgbRowsGiveTheColoursAsPixelAtDoes)
{
    Surface s = surfaceOf(7, 3, kBlack);
    // The largest values, 180 and 160, fit a byte, and each position gets its own colour, so
    // mixed-up rows or columns cannot pass.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 7; ++x)
            setPixel(s, x, y, {static_cast<std::uint8_t>(x * 30), static_cast<std::uint8_t>(y * 80), 7});
    std::vector<std::uint8_t> rgb = surfaceRgb(s);
    ASSERT_EQ(rgb.size(), 7u * 3 * 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 7; ++x) {
            const std::uint8_t* p = &rgb[(y * 7 + x) * 3];
            EXPECT_EQ((Rgb{p[0], p[1], p[2]}), pixelAt(s, x, y));
        }
    std::vector<std::uint8_t> middle(7 * 3);
    surfaceRgbRows(s, 1, 1, middle.data());
    // The single row fetched from row 1 must equal the 21 bytes that follow the first row in the
    // full copy.
    EXPECT_TRUE(std::equal(middle.begin(), middle.end(), rgb.begin() + 7 * 3));
}

// Supplied memory is given back exactly once, by whichever owner holds it last; a
// surface moved into it keeps its pixels.
TEST(Surface, SuppliedPixelMemoryIsReleasedOnceByItsLastOwner)
{
    std::vector<Pixel> block(12, 0);
    int released = 0;
    auto release = [](void* context) { ++*static_cast<int*>(context); };
    Surface s = surfaceOf(4, 3, kGreen);
    setPixel(s, 3, 2, kRed);
    EXPECT_FALSE(replacePixelMemory(s, PixelMemory(block.data(), 11, release, &released))) << "too small";
    EXPECT_EQ(released, 1);
    EXPECT_EQ(pixelAt(s, 3, 2), kRed);
    ASSERT_TRUE(replacePixelMemory(s, PixelMemory(block.data(), 12, release, &released)));
    EXPECT_EQ(s.pixels.data(), block.data());
    EXPECT_EQ(pixelAt(s, 3, 2), kRed);
    EXPECT_EQ(pixelAt(s, 0, 0), kGreen);
    EXPECT_EQ(block[11], toPixel(kRed));

    Surface moved = std::move(s);
    EXPECT_EQ(released, 1);
    EXPECT_EQ(moved.pixels.data(), block.data());
    EXPECT_EQ(s.pixels.data(), nullptr); // NOLINT(bugprone-use-after-move): the moved-from state is the point
    // Made again at a new size: the surface lets the supplied memory go.
    ASSERT_TRUE(createSurface(moved, 2, 2, 24));
    EXPECT_EQ(released, 2);
    EXPECT_NE(moved.pixels.data(), block.data());
}

} // namespace
} // namespace platform
