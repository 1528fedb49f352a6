/*
 * Renders small documents onto in-memory surfaces and reads the pixels back. A test builds a
 * document, puts it in a Screen, which paints the surface gray and clears the recorded damage, and
 * then calls renderRect. What it checks is the pixels inside and just outside the picture, the
 * damage reported, and the clip left on the surface. Two kinds of rectangle meet here: image::Rect
 * includes its right and bottom edge, platform::Rect ends one past them. The renderer keeps state
 * between calls outside the View, so the fixture releases it after each test.
 */
#include <gtest/gtest.h>

#include "display/palettes.h"
#include "display/view.h"
#include "document_fixture.h"
#include "image/mask.h"

namespace display {
namespace {

using testing::coloursIn;
using testing::gradientPixel;
using testing::makeDocument;
using testing::Screen;

// The colour Screen paints before rendering; finding it afterwards means that nothing was drawn at
// that pixel.
constexpr platform::Rgb kGray{128, 128, 128};

class Render : public ::testing::Test {
protected:
    // The state lives longer than a View. Left in place, it could let composeAndBlit find
    // something prepared in the test that expects it to fail for want of preparation.
    void TearDown() override { releaseRenderState(); }
};

TEST_F(Render, TrueColourShowsTheDocumentAtThePictureRectangle)
{
    // The picture is larger than 256 both ways, so the gradient bytes wrap: column 402 has red 402
    // - 256 = 146, and row 301 has green 45.
    auto doc = makeDocument(image::PixelType::Rgb, 403, 302, gradientPixel);
    Screen screen(24, doc.get(), 200, 150);
    ASSERT_TRUE(renderRect(screen.view, screen.surface, nullptr, nullptr));
    // The four corners and one inner point; a wrong row length or an offset of one pixel would
    // show in the far corners.
    for (auto [x, y] : {std::pair{0, 0}, {402, 0}, {0, 301}, {402, 301}, {57, 211}}) {
        SCOPED_TRACE(x);
        EXPECT_EQ(platform::pixelAt(screen.surface, 200 + x, 150 + y),
                  (platform::Rgb{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 7}));
    }
    // One point just beyond each edge, in the order left, top, right, bottom.
    for (auto [x, y] : {std::pair{199, 150}, {200, 149}, {603, 300}, {300, 452}})
        EXPECT_EQ(platform::pixelAt(screen.surface, x, y), kGray);
    // The damage is the picture exactly, with exclusive ends: 200 + 403 = 603 and 150 + 302 = 452.
    // The gray background is not in it, because Screen took that damage away.
    platform::Rect damaged = platform::takeDamage(screen.surface);
    EXPECT_EQ(damaged.left, 200);
    EXPECT_EQ(damaged.top, 150);
    EXPECT_EQ(damaged.right, 603);
    EXPECT_EQ(damaged.bottom, 452);
}

TEST_F(Render, EveryPixelTypeReachesTheScreen)
{
    image::Palette palette;
    palette.count = 3;
    palette.entries[2] = {10, 200, 30};
    struct Case {
        image::PixelType type;
        std::vector<std::uint8_t> pixel; // bytes of the row's first pixel (a whole byte for BILEVEL)
        platform::Rgb shown;
    };
    // The expected colours come from the pixel bytes: the top bit of a bilevel byte is the
    // leftmost pixel, a palette byte 2 picks entry 2, and ink is turned round without black, so
    // {0, 255, 55, 0} gives {255, 0, 200}.
    const Case kCases[] = {
        {image::PixelType::Bilevel, {0x80}, platform::kWhite},
        {image::PixelType::Gray, {77}, {77, 77, 77}},
        {image::PixelType::Palette, {2}, {10, 200, 30}},
        {image::PixelType::Rgb, {1, 2, 3}, {1, 2, 3}},
        {image::PixelType::Cmyk, {0, 255, 55, 0}, {255, 0, 200}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(image::index(c.type));
        // BILEVEL rows are one byte here, so only x = 0 addresses a pixel of them.
        auto doc = makeDocument(c.type, 8, 2, [&c](int x, int, std::uint8_t* p) {
            // For the other types, pixels after the first are zeroed, so the checked pixel differs
            // from its neighbours and a shift by one column would be noticed.
            if (x == 0)
                std::copy(c.pixel.begin(), c.pixel.end(), p);
            else if (c.type != image::PixelType::Bilevel)
                std::fill_n(p, image::bytesPerPixelOf(c.type), std::uint8_t{0});
        }, &palette);
        Screen screen(24, doc.get(), 1, 1, 12, 6);
        ASSERT_TRUE(renderRect(screen.view, screen.surface, nullptr, nullptr));
        EXPECT_EQ(platform::pixelAt(screen.surface, 1, 1), c.shown);
    }
}

TEST_F(Render, SmallRectangleIsOneBandAtItsPosition)
{
    auto doc = makeDocument(image::PixelType::Rgb, 403, 302, gradientPixel);
    Screen screen(24, doc.get(), 200, 150);
    std::vector<platform::Rect> bands;
    // The hook is set after Screen has painted its background, so the list holds just the
    // rectangles reported by the render, one for each band.
    screen.surface.onDamage = [&bands](const platform::Rect& r) { bands.push_back(r); };
    // Both corners are included, so this is 10 x 10 pixels and the band's exclusive ends are 260
    // and 210.
    image::Rect r{250, 200, 259, 209};
    ASSERT_TRUE(renderRect(screen.view, screen.surface, &r, nullptr));
    ASSERT_EQ(bands.size(), 1u);
    EXPECT_EQ(bands[0].left, 250);
    EXPECT_EQ(bands[0].top, 200);
    EXPECT_EQ(bands[0].right, 260);
    EXPECT_EQ(bands[0].bottom, 210);
    // Screen (250, 200) less the picture's corner (200, 150) is document pixel (50, 50), which the
    // gradient turns into red 50 and green 50.
    EXPECT_EQ(platform::pixelAt(screen.surface, 250, 200), (platform::Rgb{50, 50, 7}));
    EXPECT_EQ(platform::pixelAt(screen.surface, 259, 209), (platform::Rgb{59, 59, 7}));
    EXPECT_EQ(platform::pixelAt(screen.surface, 260, 209), kGray);
}

TEST_F(Render, RectangleOutsideTheWindowRectangleDrawsNothing)
{
    auto doc = makeDocument(image::PixelType::Rgb, 40, 30, gradientPixel);
    Screen screen(24, doc.get(), 200, 150);
    image::Rect outside{10, 10, 100, 100};
    // Having nothing to draw counts as success here, unlike having nothing to show; a right edge
    // of 0 means that no damage was recorded.
    EXPECT_TRUE(renderRect(screen.view, screen.surface, &outside, nullptr));
    EXPECT_EQ(platform::takeDamage(screen.surface).right, 0);
    // A rectangle reaching past the picture is cut to it.
    image::Rect across{190, 140, 210, 160};
    // Columns 190 to 210 meet the picture from 200 on, so 200 to 210 are drawn and the damage ends
    // at 211.
    ASSERT_TRUE(renderRect(screen.view, screen.surface, &across, nullptr));
    platform::Rect d = platform::takeDamage(screen.surface);
    EXPECT_EQ(d.left, 200);
    EXPECT_EQ(d.top, 150);
    EXPECT_EQ(d.right, 211);
    EXPECT_EQ(d.bottom, 161);
}

TEST_F(Render, EachDepthShowsOnlyItsPaletteColours)
{
    struct Case {
        int depth;
        std::size_t maxColours;
    };
    // The picture has 64 x 48 = 3072 pixels, so the limit for depth 24 can't be reached; the other
    // two are the sizes of the palettes at those depths.
    for (auto [depth, maxColours] : {Case{24, 100000}, Case{8, 236}, Case{4, 16}}) {
        SCOPED_TRACE(depth);
        // Red and green ramps give far more colours than either palette holds. The first four rows
        // are pure white, to be checked on their own below.
        auto doc = makeDocument(image::PixelType::Rgb, 64, 48, [](int x, int y, std::uint8_t* p) {
            p[0] = static_cast<std::uint8_t>(4 * x);
            p[1] = static_cast<std::uint8_t>(5 * y);
            p[2] = x < 8 ? 255 : 90;
            if (y < 4)
                p[0] = p[1] = p[2] = 255;
        });
        Screen screen(depth, doc.get(), 20, 10, 120, 80);
        ASSERT_TRUE(renderRect(screen.view, screen.surface, nullptr, nullptr));
        // Exactly the picture: 20 + 64 = 84 and 10 + 48 = 58, so the gray border can't add a
        // colour that is missing from the palette.
        auto colours = coloursIn(screen.surface, {20, 10, 84, 58});
        EXPECT_LE(colours.size(), maxColours);
        // Stays empty at depth 24, which is why the lookup below is skipped there.
        std::set<std::tuple<int, int, int>> allowed;
        if (depth == 8)
            for (auto e : colourPalette236())
                allowed.insert({e.r, e.g, e.b});
        if (depth == 4)
            for (auto e : sixteenColourPalette())
                allowed.insert({e.r, e.g, e.b});
        for (const auto& c : colours) {
            if (depth != 24) {
                EXPECT_TRUE(allowed.count(c)) << std::get<0>(c) << "," << std::get<1>(c) << "," << std::get<2>(c);
            }
        }
        // White stays white at every depth; the border keeps its colour.
        EXPECT_EQ(platform::pixelAt(screen.surface, 30, 11), platform::kWhite);
        // The ten rows above the picture must hold nothing but the background, so dithering may
        // not spill over the edge.
        EXPECT_EQ(coloursIn(screen.surface, {0, 0, 120, 10}), (std::set<std::tuple<int, int, int>>{{128, 128, 128}}));
        EXPECT_EQ(platform::pixelAt(screen.surface, 84, 30), kGray);
    }
}

TEST_F(Render, EightBitDitherFollowsTheScreenPosition)
{
    // With one flat colour, a difference between two pixels can come only from their position. The
    // picture starts at (3, 5), so device (16, 16) is document pixel (13, 11), and a pattern
    // counted from the picture's corner would be shifted.
    auto doc = makeDocument(image::PixelType::Rgb, 32, 32, [](int, int, std::uint8_t* p) { p[0] = p[1] = p[2] = 40; });
    Screen screen(8, doc.get(), 3, 5, 64, 64);
    ASSERT_TRUE(renderRect(screen.view, screen.surface, nullptr, nullptr));
    // Device (16, 16) takes threshold 2 (entry 53, gray 51); device (17, 16) threshold
    // 236 (entry 10, black).
    EXPECT_EQ(platform::pixelAt(screen.surface, 16, 16), (platform::Rgb{51, 51, 51}));
    EXPECT_EQ(platform::pixelAt(screen.surface, 17, 16), platform::kBlack);
}

TEST_F(Render, ScaledMappingRepeatsRowsAndColumns)
{
    auto doc = makeDocument(image::PixelType::Rgb, 2, 2, gradientPixel);
    Screen screen(24, doc.get(), 0, 0, 8, 8);
    // Replaces the 1:1 rectangle by one of 4 x 4 pixels, both ends included, for a 2 x 2 document.
    // Columns 2 and 3 then show document column 0, and 4 and 5 show column 1.
    screen.view.mapping.windowRect = {2, 2, 5, 5};
    ASSERT_TRUE(renderRect(screen.view, screen.surface, nullptr, nullptr));
    for (int y = 2; y <= 5; ++y)
        for (int x = 2; x <= 5; ++x)
            EXPECT_EQ(platform::pixelAt(screen.surface, x, y),
                      (platform::Rgb{static_cast<std::uint8_t>((x - 2) / 2), static_cast<std::uint8_t>((y - 2) / 2), 7}));
    EXPECT_EQ(platform::pixelAt(screen.surface, 6, 6), kGray);
}

TEST_F(Render, FloatingObjectsAreComposed)
{
    auto doc = makeDocument(image::PixelType::Rgb, 20, 20, [](int, int, std::uint8_t* p) { p[0] = p[1] = p[2] = 0; });
    // The fill value 0x0000FF comes out as pure red, so its lowest byte is red, not blue.
    image::PixelBuffer* patch = image::createPixelBuffer(image::PixelType::Rgb, nullptr, 2, 2, 75);
    for (int y = 0; y < 2; ++y)
        image::fillPixels(patch, 0x0000FFu, image::pixelPointer(patch, 0, y), 2);
    // Object positions are in document pixels: (5, 6) with the picture at (10, 10) lands on screen
    // (15, 16), and (14, 16) is still the black base beside it.
    image::Rect at{5, 6, 6, 7};
    ASSERT_NE(image::appendObject(doc.get(), patch, nullptr, &at), nullptr);
    Screen screen(24, doc.get(), 10, 10, 40, 40);
    ASSERT_TRUE(renderRect(screen.view, screen.surface, nullptr, nullptr));
    EXPECT_EQ(platform::pixelAt(screen.surface, 15, 16), (platform::Rgb{255, 0, 0}));
    EXPECT_EQ(platform::pixelAt(screen.surface, 14, 16), platform::kBlack);
}

TEST_F(Render, NothingToShowFails)
{
    auto doc = makeDocument(image::PixelType::Rgb, 4, 4, gradientPixel);
    Screen screen(24, doc.get(), 0, 0, 8, 8);
    image::Rect r{0, 0, 3, 3};
    // Calls the second half of a render without prepareRender, so it must refuse and not draw from
    // leftovers.
    EXPECT_FALSE(composeAndBlit(screen.view, screen.surface, &r, nullptr)); // nothing prepared
    // The base object is the document's only one; once it is hidden nothing visible is left and
    // the whole render fails.
    doc->objects.first->hidden = 1;
    EXPECT_FALSE(renderRect(screen.view, screen.surface, nullptr, nullptr));
    View empty;
    EXPECT_FALSE(prepareRender(empty, 0));
    // None of the failed calls may have touched the surface.
    EXPECT_EQ(platform::takeDamage(screen.surface).right, 0);
}

// The after-render hook paints over the whole surface; the clip decides what shows.
void paintWhite(platform::Window*, platform::Surface& dc, const image::Rect&)
{
    // Fills far more than the picture on purpose: whatever stays unpainted was held back by the
    // clip in force while the hook ran.
    platform::fillRect(dc, {0, 0, dc.width, dc.height}, platform::kWhite);
}

TEST_F(Render, ClipHoldsForThePaintAndItsHookThenComesBack)
{
    auto doc = makeDocument(image::PixelType::Rgb, 10, 10, [](int, int, std::uint8_t* p) { p[0] = p[1] = p[2] = 0; });
    Screen screen(24, doc.get(), 5, 5, 30, 30);
    screen.view.mapping.afterRender = paintWhite;
    // The caller's clip ends at row 20, while the picture ends at row 14, so the two can be told
    // apart after the render.
    platform::Rect own{0, 0, 30, 20};
    platform::selectClipRect(screen.surface, &own);
    image::Rect exclusion{7, 7, 8, 8};
    ASSERT_TRUE(renderRect(screen.view, screen.surface, nullptr, &exclusion));
    // The hook draws inside the window rectangle, outside the exclusion.
    EXPECT_EQ(platform::pixelAt(screen.surface, 6, 6), platform::kWhite);
    // Black is the document's colour, so these two corners of the exclusion show neither the
    // hook's white nor the gray from before.
    EXPECT_EQ(platform::pixelAt(screen.surface, 7, 7), platform::kBlack);
    EXPECT_EQ(platform::pixelAt(screen.surface, 8, 8), platform::kBlack);
    EXPECT_EQ(platform::pixelAt(screen.surface, 4, 4), kGray);
    // Afterwards the surface's own clip is back: later drawing (a logo below the
    // picture) is neither cut to the picture nor kept out of the exclusion.
    EXPECT_EQ(screen.surface.clip.bottom, 20);
    EXPECT_TRUE(screen.surface.excluded.empty());
    // Column 20 lies right of the picture, which ends at column 14, so a picture clip left behind
    // would keep row 17 gray. Row 20 stays gray because the caller's clip still applies.
    platform::fillRect(screen.surface, {0, 16, 30, 30}, platform::kBlack);
    EXPECT_EQ(platform::pixelAt(screen.surface, 20, 17), platform::kBlack);
    EXPECT_EQ(platform::pixelAt(screen.surface, 20, 20), kGray); // outside its own clip
    // A failed render puts the clip back as well.
    doc->objects.first->hidden = 1;
    // This failure is an early way out of the render, and the clip must be restored on that path
    // too.
    EXPECT_FALSE(renderRect(screen.view, screen.surface, nullptr, nullptr));
    EXPECT_EQ(screen.surface.clip.bottom, 20);
}

TEST_F(Render, MaskOverlayTintsUnselectedPixels)
{
    auto doc = makeDocument(image::PixelType::Rgb, 4, 1, [](int, int, std::uint8_t* p) {
        p[0] = p[1] = 0;
        p[2] = 255;
    });
    image::Mask* mask = image::createMask(nullptr, 4, 1, false, true);
    ASSERT_NE(mask, nullptr);
    *image::maskRow(mask, 0, 0, 0, true) = 255; // only the first pixel selected
    image::setDocumentMask(doc.get(), mask);
    // Switches the overlay on for this document. The results match the tintRow test: unselected
    // blue becomes {126, 0, 127}, and the selected pixel also goes through the blend and drops
    // from 255 to 254.
    doc->maskViewMode = 1;
    Screen screen(24, doc.get(), 0, 0, 4, 1);
    ASSERT_TRUE(renderRect(screen.view, screen.surface, nullptr, nullptr));
    EXPECT_EQ(platform::pixelAt(screen.surface, 0, 0), (platform::Rgb{0, 0, 254}));
    EXPECT_EQ(platform::pixelAt(screen.surface, 1, 0), (platform::Rgb{126, 0, 127}));
}

} // namespace
} // namespace display
