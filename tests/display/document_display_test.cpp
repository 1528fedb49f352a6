/*
 * Checks which palette a document is given when it is set up for a display, and that drawing then
 * produces those colours. setupDocumentDisplay fills doc->display, which renderRect relies on
 * afterwards. RGB and gray documents point at the palettes inside the DisplayInfo, while a palette
 * document gets one made from its own entries, with an inverse table if asked for.
 */
#include <gtest/gtest.h>

#include "display/display_info.h"
#include "display/palettes.h"
#include "document_fixture.h"

namespace display {
namespace {

using testing::coloursIn;
using testing::makeDocument;
using testing::Screen;

class DocumentDisplay : public ::testing::Test {
protected:
    // Render state outlives a single renderRect call, so it is released before the next test sets
    // up its own screen and document.
    void TearDown() override { releaseRenderState(); }
};

TEST_F(DocumentDisplay, OnlyEightBitScreensGiveDisplayData)
{
    for (int depth : {24, 4}) {
        auto doc = makeDocument(image::PixelType::Rgb, 4, 4, [](int, int, std::uint8_t*) {});
        Screen screen(depth, doc.get(), 0, 0, 8, 8);
        setupDocumentDisplay(*screen.info, doc.get(), true);
        EXPECT_FALSE(doc->display.set);
    }
}

TEST_F(DocumentDisplay, OtherDocumentsTakeTheScreenPalettes)
{
    auto rgb = makeDocument(image::PixelType::Rgb, 4, 4, [](int, int, std::uint8_t*) {});
    auto gray = makeDocument(image::PixelType::Gray, 4, 4, [](int, int, std::uint8_t* p) { *p = 0; });
    Screen screen(8, rgb.get(), 0, 0, 8, 8);
    setupDocumentDisplay(*screen.info, rgb.get(), true);
    setupDocumentDisplay(*screen.info, gray.get(), true);
    // The addresses are compared, not the contents: the document borrows the display's palette, so
    // the DisplayInfo has to outlive its use.
    EXPECT_EQ(rgb->display.palette, &screen.info->colourPalette);
    EXPECT_EQ(rgb->display.paletteMode, 1);
    EXPECT_EQ(rgb->display.entryCount, 236);
    EXPECT_EQ(rgb->display.entries[225], (image::PaletteEntry{255, 255, 255}));
    EXPECT_EQ(gray->display.palette, &screen.info->grayPalette);
    EXPECT_EQ(gray->display.paletteMode, 0);
    EXPECT_EQ(gray->display.inverseTable, nullptr);
}

TEST_F(DocumentDisplay, PaletteDocumentIsShownWithItsOwnPalette)
{
    // Entries in cells of their own come through the inverse table unchanged.
    image::Palette palette;
    palette.count = 40;
    // Red repeats after 32 entries, so the last 8 take green 200 to stay distinct from the first
    // 8.
    for (int i = 0; i < 40; ++i)
        palette.entries[i] = {static_cast<std::uint8_t>(8 * (i % 32)), static_cast<std::uint8_t>(i < 32 ? 0 : 200),
                              static_cast<std::uint8_t>(100)};
    auto doc = makeDocument(image::PixelType::Palette, 40, 8,
                            [](int x, int, std::uint8_t* p) { *p = static_cast<std::uint8_t>(x); }, &palette);
    Screen screen(8, doc.get(), 2, 2, 48, 16);
    setupDocumentDisplay(*screen.info, doc.get(), true);
    ASSERT_TRUE(doc->display.set);
    EXPECT_EQ(doc->display.paletteMode, 2);
    EXPECT_EQ(doc->display.entryCount, 40);
    ASSERT_NE(doc->display.inverseTable, nullptr);
    auto* logical = static_cast<const platform::Palette*>(doc->display.palette);
    ASSERT_NE(logical, nullptr);
    EXPECT_EQ(logical->flags, std::vector<std::uint8_t>(40, 1));

    // Set once: a second call changes nothing.
    const void* first = doc->display.palette;
    // Code that wants another palette for the document has to release the display data first, or
    // this call leaves the old one in place.
    setupDocumentDisplay(*screen.info, doc.get(), true);
    EXPECT_EQ(doc->display.palette, first);

    ASSERT_TRUE(renderRect(screen.view, screen.surface, nullptr, nullptr));
    // Column x holds index x and the view starts at 2, so each entry is seen once, unchanged by
    // any dither.
    for (int x = 0; x < 40; ++x)
        EXPECT_EQ(platform::pixelAt(screen.surface, 2 + x, 5),
                  (platform::Rgb{palette.entries[x].r, palette.entries[x].g, palette.entries[x].b}));
    EXPECT_EQ(screen.surface.palette, nullptr); // the previous palette is back
}

TEST_F(DocumentDisplay, LargePalettesAreReducedTo236)
{
    // 256 entries in 256 cells of the colour cube.
    image::Palette palette;
    palette.count = 256;
    // A grid of 32 reds by 8 greens makes all 256 colours different, so the reduction cannot
    // succeed just by dropping duplicates.
    for (int i = 0; i < 256; ++i)
        palette.entries[i] = {static_cast<std::uint8_t>(8 * (i % 32)), static_cast<std::uint8_t>(8 * (i / 32)),
                              static_cast<std::uint8_t>(100)};
    auto doc = makeDocument(image::PixelType::Palette, 16, 16,
                            [](int x, int y, std::uint8_t* p) { *p = static_cast<std::uint8_t>(16 * y + x); }, &palette);
    Screen screen(8, doc.get(), 0, 0, 16, 16);
    // The last argument decides about the inverse table: false leaves it out, even for a palette
    // document.
    setupDocumentDisplay(*screen.info, doc.get(), false);
    EXPECT_EQ(doc->display.entryCount, 236);
    EXPECT_EQ(doc->display.inverseTable, nullptr);
    // Without a table the nearest entry is shown; the colours are the reduced palette's.
    ASSERT_TRUE(renderRect(screen.view, screen.surface, nullptr, nullptr));
    std::set<std::tuple<int, int, int>> allowed;
    // Only membership is checked: at least 20 colours lose their own entry, and the test leaves
    // open which neighbour replaces them. A colour outside the set would mean that drawing used
    // some other palette.
    for (int i = 0; i < 236; ++i)
        allowed.insert({doc->display.entries[i].r, doc->display.entries[i].g, doc->display.entries[i].b});
    for (const auto& c : coloursIn(screen.surface, {0, 0, 16, 16}))
        EXPECT_TRUE(allowed.count(c));
}

} // namespace
} // namespace display
