/*
 * Runs executeSmartMask on small pictures and checks the selection it leaves, the mask bounds and
 * what it writes back into its argument record: status, update flags and rectangle. Small gray
 * pictures and expected selections are drawn as rows of characters; grayPicture builds the one and
 * selection reads back the other, so a region can be compared by its shape. The mask stays with
 * the document between calls, so a second run over the same document starts from the earlier
 * selection. The edges of rectangles here are inclusive.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "brush/region_paint.h"
#include "fill/commands.h"
#include "image/command_args.h"
#include "image/host_hooks.h"
#include "tests/fill/fill_fixtures.h"

namespace {

using filltest::makeDocument;
using filltest::maskAt;
using image::PixelType;
using image::Rect;

constexpr int kSmartMaskId = 30404;

// Modes 0 and 2 add the region to the selection and 3 removes it. Softness, colour model and
// resolution keep the record's defaults until a test sets them.
image::SmartMaskArgs smartMask(int x, int y, const image::ColorSpec& color, int tolerance, int mode = 0)
{
    image::SmartMaskArgs a;
    a.id = kSmartMaskId;
    a.seedX = x;
    a.seedY = y;
    a.color = color;
    a.tolerance = tolerance;
    a.mode = mode;
    return a;
}

// A gray picture from rows of digits, each digit d the value 10 d.
filltest::DocumentPtr grayPicture(const std::vector<std::string>& rows)
{
    // The first row gives the width, so there must be at least one row and none may be shorter
    // than the first.
    const int w = static_cast<int>(rows[0].size());
    const int h = static_cast<int>(rows.size());
    auto d = makeDocument(PixelType::Gray, w, h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image::pixelPointer(image::baseBuffer(d.get()), x, y)[0] = static_cast<std::uint8_t>(10 * (rows[y][x] - '0'));
    return d;
}

// The selection as rows of '#' (255), '.' (0) and '?' (anything else).
std::vector<std::string> selection(image::Document* d)
{
    std::vector<std::string> rows;
    for (int y = 0; y < d->height; ++y) {
        std::string row;
        for (int x = 0; x < d->width; ++x) {
            const int v = maskAt(d, x, y);
            row += v == 255 ? '#' : v == 0 ? '.' : '?';
        }
        rows.push_back(row);
    }
    return rows;
}

class SmartMaskTest : public ::testing::Test {
protected:
    // The hooks are shared by the whole program, and a test that makes Escape read as pressed
    // would otherwise stop the fills of the tests after it.
    void TearDown() override { image::hostHooks() = image::HostHooks{}; }
};

// The 1s on the right equal the reference too, but the 5s cut them off from the seed, so they stay
// out.
TEST_F(SmartMaskTest, ToleranceZeroSelectsTheEqualNeighboursOnly)
{
    auto d = grayPicture({
        "115111",
        "155551",
        "115111",
        "555155",
    });
    image::SmartMaskArgs a = smartMask(0, 0, filltest::gray(10), 0);
    EXPECT_EQ(fill::executeSmartMask(d.get(), &a), 1);
    EXPECT_EQ(a.work2, 0);
    EXPECT_EQ(selection(d.get()), (std::vector<std::string>{
                                      "##....",
                                      "#.....",
                                      "##....",
                                      "......",
                                  }));
    EXPECT_EQ(a.updateFlags & image::kUpdateRectFlag, image::kUpdateRectFlag);
    EXPECT_EQ(a.updateRect, (Rect{0, 0, 1, 2}));
    Rect bounds;
    image::maskBoundsOf(image::documentMask(d.get()), &bounds);
    EXPECT_EQ(bounds, (Rect{0, 0, 1, 2}));
}

// The seed holds 50 against a reference of 10 and is selected all the same. Its span runs along
// the whole top row and so joins the 1s on both sides, which the other 5s keep apart.
TEST_F(SmartMaskTest, ASeedFarFromTheReferenceStillSpreads)
{
    auto d = grayPicture({
        "115111",
        "155551",
        "115111",
        "555155",
    });
    image::SmartMaskArgs a = smartMask(2, 0, filltest::gray(10), 0);
    EXPECT_EQ(fill::executeSmartMask(d.get(), &a), 1);
    EXPECT_EQ(selection(d.get()), (std::vector<std::string>{
                                      "######",
                                      "#....#",
                                      "##.###",
                                      "...#..",
                                  }));
}

TEST_F(SmartMaskTest, DiagonalNeighboursAreNotConnected)
{
    auto d = grayPicture({
        "0909",
        "9090",
        "0909",
    });
    image::SmartMaskArgs a = smartMask(2, 0, filltest::gray(0), 0);
    EXPECT_EQ(fill::executeSmartMask(d.get(), &a), 1);
    EXPECT_EQ(selection(d.get()), (std::vector<std::string>{"..#.", "....", "...."}));
}

TEST_F(SmartMaskTest, RemovingWithoutAMaskLeavesEverythingElseSelected)
{
    auto d = grayPicture({
        "1111",
        "1551",
        "1111",
    });
    // Mode 3 starts a missing mask at 255 everywhere; started empty, it would have nothing to
    // remove.
    image::SmartMaskArgs a = smartMask(1, 1, filltest::gray(50), 0, 3);
    EXPECT_EQ(fill::executeSmartMask(d.get(), &a), 1);
    EXPECT_EQ(selection(d.get()), (std::vector<std::string>{"####", "#..#", "####"}));
    // Bounds recomputed from the values: the whole picture.
    EXPECT_EQ(a.updateRect, (Rect{0, 0, 3, 2}));
}

TEST_F(SmartMaskTest, BoundsGrowInModeTwoAndAreRecomputedOtherwise)
{
    struct Case {
        int mode;
        Rect bounds;
        Rect update;
    };
    // The old selection is the single pixel (3, 0); the region is column 0.
    for (Case c : {Case{2, {0, 0, 3, 2}, {0, 0, 3, 2}}, Case{0, {0, 0, 3, 2}, {0, 0, 3, 2}}}) {
        auto d = grayPicture({"1999", "1999", "1999"});
        filltest::selectRect(d.get(), {3, 0, 3, 0}, 255);
        image::SmartMaskArgs a = smartMask(0, 0, filltest::gray(10), 0, c.mode);
        EXPECT_EQ(fill::executeSmartMask(d.get(), &a), 1);
        EXPECT_EQ(selection(d.get()), (std::vector<std::string>{"#..#", "#...", "#..."}));
        Rect bounds;
        image::maskBoundsOf(image::documentMask(d.get()), &bounds);
        // Growing the old bounds by the region, (3, 0) with column 0, gives the same rectangle as
        // a recomputation, so both modes agree here; the runs after the loop tell them apart.
        EXPECT_EQ(bounds, c.bounds) << c.mode;
        EXPECT_EQ(a.updateRect, c.update) << c.mode;
    }
    // Mode 2 keeps stale bounds that a recomputation would shrink.
    auto d = grayPicture({"1999", "1999", "1999"});
    // Coverage 0 makes a mask whose bounds span the picture although no pixel is set.
    filltest::selectRect(d.get(), {0, 0, 3, 2}, 0);
    image::SmartMaskArgs a = smartMask(0, 0, filltest::gray(10), 0, 2);
    EXPECT_EQ(fill::executeSmartMask(d.get(), &a), 1);
    Rect bounds;
    image::maskBoundsOf(image::documentMask(d.get()), &bounds);
    EXPECT_EQ(bounds, (Rect{0, 0, 3, 2}));
    // Run again on the same mask, mode 0 finds the set pixels in column 0 and shrinks the bounds
    // to them.
    a = smartMask(0, 0, filltest::gray(10), 0, 0);
    EXPECT_EQ(fill::executeSmartMask(d.get(), &a), 1);
    image::maskBoundsOf(image::documentMask(d.get()), &bounds);
    EXPECT_EQ(bounds, (Rect{0, 0, 0, 2}));
}

TEST_F(SmartMaskTest, SoftnessFadesLinearlyToTheTolerance)
{
    // Red runs 100, 101, ... away from the reference (100, 100, 100); tolerance 10
    // is 26 levels; the soft distance of x is trunc(sqrt(x^2 / 3)).
    auto d = makeDocument(PixelType::Rgb, 60, 1, 0);
    for (int x = 0; x < 60; ++x) {
        std::uint8_t* p = image::pixelPointer(image::baseBuffer(d.get()), x, 0);
        p[0] = static_cast<std::uint8_t>(100 + x);
        p[1] = p[2] = 100;
    }
    image::SmartMaskArgs a = smartMask(0, 0, filltest::rgb(100, 100, 100), 10);
    a.softness = 100;
    EXPECT_EQ(fill::executeSmartMask(d.get(), &a), 1);
    for (int x = 0; x < 60; ++x) {
        const int k = static_cast<int>(std::sqrt(static_cast<double>(x * x / 3)));
        // 45 is the last x inside, as 2025 <= 3 x 676 = 2028 < 2116. There k = 25 and the fade is
        // 255 / 26 = 9, so the mask steps from 9 to 0 at the edge.
        const int fade = x <= 45 && k < 26 ? (26 - k) * 255 / 26 : 0;
        const int weight = fade + (fade >> 7);
        // For x = 22: 484 / 3 = 161, k = 12, fade = 14 x 255 / 26 = 137, weight = 138, and (138 x
        // 255 + 128) >> 8 = 137.
        const int expected = x <= 45 ? (weight == 256 ? 255 : (weight * 255 + 128) >> 8) : 0;
        EXPECT_EQ(maskAt(d.get(), x, 0), expected) << x;
    }
    EXPECT_EQ(maskAt(d.get(), 0, 0), 255);
}

TEST_F(SmartMaskTest, FloatingObjectUnderTheSeedIsFilledThroughItsOrigin)
{
    auto d = makeDocument(PixelType::Gray, 12, 12, 0);
    image::ImageObject* o = filltest::addObject(d.get(), {5, 5, 8, 8}, 200);
    // The object under the seed is used although it is not selected.
    o->selected = 0;
    // Position (3, 3) in the object is (8, 8) in the document, as its origin is (5, 5); the value
    // 0 leaves a hole in that corner.
    image::pixelPointer(o->pixels.current, 3, 3)[0] = 0;
    image::SmartMaskArgs a = smartMask(6, 6, filltest::gray(200), 0);
    EXPECT_EQ(fill::executeSmartMask(d.get(), &a), 1);
    EXPECT_EQ(maskAt(d.get(), 5, 5), 255);
    EXPECT_EQ(maskAt(d.get(), 8, 7), 255);
    EXPECT_EQ(maskAt(d.get(), 8, 8), 0);
    EXPECT_EQ(maskAt(d.get(), 4, 5), 0);
    EXPECT_EQ(a.updateRect, (Rect{5, 5, 8, 8}));
}

TEST_F(SmartMaskTest, SeedScaledFromTheRecordedResolution)
{
    auto d = grayPicture({"1111111", "1111111", "1111111", "1111111", "1111511"});
    // At 150 ppi over 75: trunc(75 x 9.5 / 150) = 4.
    image::SmartMaskArgs a = smartMask(9, 9, filltest::gray(50), 0);
    // Seed 9 would lie outside the 7 x 5 picture if taken as it stands; scaled, it meets the
    // single 5 at (4, 4).
    a.resolution = 150;
    EXPECT_EQ(fill::executeSmartMask(d.get(), &a), 1);
    EXPECT_EQ(maskAt(d.get(), 4, 4), 255);
    EXPECT_EQ(maskAt(d.get(), 3, 4), 0);
}

TEST_F(SmartMaskTest, NoObjectUnderTheSeed)
{
    auto d = makeDocument(PixelType::Gray, 5, 5, 0);
    // Column 7 is outside the 5-wide picture, so no object is hit; the call fails and leaves
    // neither a mask nor an update area.
    image::SmartMaskArgs a = smartMask(7, 2, filltest::gray(0), 0);
    EXPECT_EQ(fill::executeSmartMask(d.get(), &a), 0);
    EXPECT_EQ(a.work2, brush::kPaintNothing);
    EXPECT_EQ(image::documentMask(d.get()), nullptr);
    EXPECT_EQ(a.updateFlags, 0);
}

TEST_F(SmartMaskTest, EscapeStopsTheFill)
{
    image::hostHooks().escapePressed = [] { return true; };
    auto d = makeDocument(PixelType::Gray, 5, 5, 0);
    image::SmartMaskArgs a = smartMask(1, 1, filltest::gray(0), 0);
    EXPECT_EQ(fill::executeSmartMask(d.get(), &a), 0);
    EXPECT_EQ(a.work2, brush::kPaintStopped);
    EXPECT_EQ(image::documentMask(d.get()), nullptr); // the new mask is dropped

    filltest::selectRect(d.get(), {4, 4, 4, 4}, 255);
    a = smartMask(1, 1, filltest::gray(0), 0);
    EXPECT_EQ(fill::executeSmartMask(d.get(), &a), 0);
    EXPECT_EQ(a.work2, brush::kPaintStopped);
    ASSERT_NE(image::documentMask(d.get()), nullptr); // an old one stays
    EXPECT_EQ(maskAt(d.get(), 4, 4), 255);
}

TEST_F(SmartMaskTest, SerpentineRegionDeeperThanTheOldStackIsFilledWhole)
{
    // Vertical corridors joined alternately at the top and the bottom: every row of
    // every corridor is a span of its own, one inside the other.
    const int w = 201;
    const int h = 200;
    auto d = makeDocument(PixelType::Gray, w, h, 0);
    image::PixelBuffer* b = image::baseBuffer(d.get());
    for (int x = 1; x < w; x += 2)
        for (int y = 0; y < h; ++y)
            image::pixelPointer(b, x, y)[0] = 255;
    // Each white wall gets one opening, at the bottom for the first, at the top for the second and
    // so on, so the path goes through every corridor from end to end.
    for (int x = 1, gap = 0; x < w; x += 2, gap ^= 1)
        image::pixelPointer(b, x, gap == 0 ? h - 1 : 0)[0] = 0;
    image::SmartMaskArgs a = smartMask(0, 0, filltest::gray(0), 0);
    EXPECT_EQ(fill::executeSmartMask(d.get(), &a), 1);
    int selected = 0;
    int black = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            black += image::pixelPointer(b, x, y)[0] == 0;
            selected += maskAt(d.get(), x, y) == 255;
        }
    // 101 corridors of 200 pixels and 100 openings make 20300 black pixels, all on one path.
    EXPECT_EQ(selected, black);
    // The far end of the path: the 100th wall opens at the top, so the last corridor is filled
    // downwards to this corner.
    EXPECT_EQ(maskAt(d.get(), w - 1, h - 1), 255);
}

TEST_F(SmartMaskTest, ExtremeRecordValuesStaySafe)
{
    for (int model : {0, 1}) {
        auto d = makeDocument(PixelType::Rgb, 9, 9, filltest::packRgb(5, 6, 7));
        image::SmartMaskArgs a = smartMask(65535, 65535, filltest::rgb(1, 2, 3), 65535, 65535);
        a.resolution = 1;
        a.softness = 65535;
        a.colorModel = model;
        EXPECT_EQ(fill::executeSmartMask(d.get(), &a), 0);
        EXPECT_EQ(a.work2, brush::kPaintNothing);
        a = smartMask(4, 4, filltest::rgb(1, 2, 3), 65535, 65535);
        // n is 167114 and w is over 109 million, so even at distance 0 the fade is 167114 x 255 /
        // w, which is below 1 and cut to 0.
        a.softness = 65535;
        a.colorModel = model;
        EXPECT_EQ(fill::executeSmartMask(d.get(), &a), 1);
        // Everything is in the region, but a fading share far above the tolerance
        // leaves every fade value 0.
        EXPECT_EQ(maskAt(d.get(), 0, 0), 0);
        a.softness = 0;
        EXPECT_EQ(fill::executeSmartMask(d.get(), &a), 1);
        EXPECT_EQ(maskAt(d.get(), 8, 8), 255);
    }
}

TEST_F(SmartMaskTest, PaletteAndCmykPictures)
{
    image::Palette* palette = image::uniformPalette();
    auto p = makeDocument(PixelType::Palette, 4, 1, 255, palette);
    image::pixelPointer(image::baseBuffer(p.get()), 2, 0)[0] = 0;
    image::SmartMaskArgs a = smartMask(0, 0, filltest::rgb(250, 250, 250), 5);
    EXPECT_EQ(fill::executeSmartMask(p.get(), &a), 1);
    EXPECT_EQ(maskAt(p.get(), 1, 0), 255);
    EXPECT_EQ(maskAt(p.get(), 2, 0), 0);
    image::releasePalette(palette);

    auto c = makeDocument(PixelType::Cmyk, 4, 1, 0xFF000000u);
    // Byte 3 is K: without it the pixel is white, 255 levels from the black reference in that
    // channel.
    image::pixelPointer(image::baseBuffer(c.get()), 2, 0)[3] = 0;
    image::ColorSpec black;
    black.k = 255;
    image::completeColor(black, image::kSpaceCmyk);
    a = smartMask(0, 0, black, 5);
    EXPECT_EQ(fill::executeSmartMask(c.get(), &a), 1);
    EXPECT_EQ(maskAt(c.get(), 1, 0), 255);
    EXPECT_EQ(maskAt(c.get(), 2, 0), 0);
    // Same colour as the seed, but the picture is one row high and pixel 2 blocks the way.
    EXPECT_EQ(maskAt(c.get(), 3, 0), 0);
}

} // namespace
