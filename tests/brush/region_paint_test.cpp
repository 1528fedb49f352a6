/*
 * Paints regions, textures and callback rows into small in-memory documents and checks the
 * resulting bytes, the reported changed rectangle and the return code. A test builds a document,
 * fills in a RegionPaint, hands both to paintRegion and reads the pixels back, by document
 * coordinates or by an object's own. Expected values come from integer blending written out beside
 * the check, so rounding is pinned down too. Rectangles include all four of their edges. The
 * memory state and the scatter register are shared by the whole process, so the fixture puts them
 * back before a test body runs.
 */
#include "brush/region_paint.h"

#include <array>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "brush/scatter.h"
#include "image/memory.h"
#include "tests/fill/fill_fixtures.h"

namespace {

using filltest::gray;
using filltest::makeDocument;
using filltest::pixelAt;
using filltest::pixelOf;
using image::PixelType;
using image::Rect;

using Px = std::vector<int>;

// Clears the process-wide state that painting depends on. Without the scatter reset, the dropped
// pixels would depend on which tests ran earlier. The memory reset in TearDown covers a test that
// leaves early through a fatal assertion while availableOverride is still lowered.
class RegionPaintTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        image::resetMemoryState();
        brush::resetScatter();
    }
    void TearDown() override { image::resetMemoryState(); }
};

// The other tests set just the fields they are about and lean on these defaults for the rest: no
// region, full opacity, full scatter density and the document's mask.
TEST_F(RegionPaintTest, BlankDefaults)
{
    brush::RegionPaint p = brush::newRegionPaint();
    EXPECT_FALSE(p.region);
    EXPECT_FALSE(p.solidColor);
    EXPECT_EQ(p.opacity, 255);
    EXPECT_EQ(p.mergeMode, image::MergeMode::Normal);
    EXPECT_EQ(p.maskMode, brush::kMaskModeDocument);
    EXPECT_EQ(p.scatterDensity, 255);
    EXPECT_EQ(p.targetPlane, brush::TargetPlane::Pixels);
    EXPECT_FALSE(p.noUndo);
    EXPECT_EQ(p.changedRect, image::kEmptyRect);

    brush::RegionPaint c = brush::regionPaintWithColor(gray(9), 100, image::MergeMode::Multiply);
    ASSERT_TRUE(c.solidColor);
    EXPECT_EQ(c.solidColor->gray, 9);
    EXPECT_EQ(c.opacity, 100);
    EXPECT_EQ(c.mergeMode, image::MergeMode::Multiply);
    EXPECT_EQ(c.maskMode, brush::kMaskModeDocument);
}

TEST_F(RegionPaintTest, NoRegionPaintsTheWholeBaseObject)
{
    auto d = makeDocument(PixelType::Rgb, 5, 4, filltest::packRgb(1, 2, 3));
    brush::RegionPaint p = brush::regionPaintWithColor(filltest::rgb(200, 100, 50), 255, image::MergeMode::Normal);
    EXPECT_EQ(brush::paintRegion(d.get(), p, 1), brush::kPaintOk);
    // A 5 by 4 document has last column 4 and last row 3, so an unset region reports the whole
    // inclusive rectangle.
    EXPECT_EQ(p.changedRect, (Rect{0, 0, 4, 3}));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            ASSERT_EQ(pixelAt(d.get(), x, y), (Px{200, 100, 50}));
}

TEST_F(RegionPaintTest, RegionOutsideEveryObjectPaintsNothing)
{
    auto d = makeDocument(PixelType::Gray, 5, 4, 7);
    brush::RegionPaint p = brush::regionPaintWithColor(gray(200), 255, image::MergeMode::Normal);
    // The region starts at column 10 while the document ends at column 4. That still returns
    // kPaintOk; the empty changed rectangle is what tells the caller that no pixel was touched.
    p.region = Rect{10, 10, 20, 20};
    EXPECT_EQ(brush::paintRegion(d.get(), p, 1), brush::kPaintOk);
    EXPECT_EQ(p.changedRect, image::kEmptyRect);
    EXPECT_EQ(pixelAt(d.get(), 4, 3), (Px{7}));
}

TEST_F(RegionPaintTest, SelectionMaskLimitsAndScalesByOpacity)
{
    auto d = makeDocument(PixelType::Gray, 6, 3, 0);
    filltest::selectRect(d.get(), {1, 0, 2, 2}, 255);
    // The mask is addressed by document coordinates, so this lowers the coverage at document pixel
    // (2, 1) alone and leaves the rest of the selection at 255.
    image::pixelPointer(image::documentMask(d.get())->pixels.current, 2, 1)[0] = 128;
    brush::RegionPaint p = brush::regionPaintWithColor(gray(200), 255, image::MergeMode::Normal);
    p.region = Rect{0, 0, 5, 2};
    EXPECT_EQ(brush::paintRegion(d.get(), p, 1), brush::kPaintOk);
    // Only the mask's bounds are worked on.
    EXPECT_EQ(p.changedRect, (Rect{1, 0, 2, 2}));
    EXPECT_EQ(pixelAt(d.get(), 0, 1), (Px{0}));
    EXPECT_EQ(pixelAt(d.get(), 1, 1), (Px{200}));               // alpha 255
    // The weight is alpha plus its top bit, 128 + 1 = 129, which is also how alpha 255 reaches a
    // full 256. Here 129 * 200 + 128 = 25928, and the shift by 8 gives 101.
    EXPECT_EQ(pixelAt(d.get(), 2, 1), (Px{(129 * 200 + 128) >> 8})); // alpha 128 x 256 / 256
    EXPECT_EQ(pixelAt(d.get(), 3, 1), (Px{0}));
}

TEST_F(RegionPaintTest, MaskValuesScaledByOpacityPlusOne)
{
    auto d = makeDocument(PixelType::Gray, 2, 1, 0);
    filltest::selectRect(d.get(), {0, 0, 1, 0}, 255);
    image::pixelPointer(image::documentMask(d.get())->pixels.current, 1, 0)[0] = 200;
    brush::RegionPaint p = brush::regionPaintWithColor(gray(255), 100, image::MergeMode::Normal);
    ASSERT_EQ(brush::paintRegion(d.get(), p, 1), brush::kPaintOk);
    // Scaling by opacity + 1 keeps opacity 255 exact, since 255 * 256 / 256 = 255. At opacity 100
    // the products truncate: 25755 / 256 = 100 and 20200 / 256 = 78. Both are below 128, so the
    // shift by 7 adds nothing and the pixels become 100 and 78.
    const int a0 = 255 * 101 / 256;  // 100
    const int a1 = 200 * 101 / 256;  // 78
    EXPECT_EQ(pixelAt(d.get(), 0, 0), (Px{((a0 + (a0 >> 7)) * 255 + 128) >> 8}));
    EXPECT_EQ(pixelAt(d.get(), 1, 0), (Px{((a1 + (a1 >> 7)) * 255 + 128) >> 8}));
}

TEST_F(RegionPaintTest, MaskMissingEveryObjectPaintsNothing)
{
    auto d = makeDocument(PixelType::Gray, 20, 20, 0);
    image::ImageObject* o = filltest::addObject(d.get(), {10, 10, 14, 14}, 50);
    // The selection ends at column 3 and the object begins at column 10. The base does lie under
    // the mask, so the empty changed rectangle also shows that it is not painted in the object's
    // place.
    filltest::selectRect(d.get(), {0, 0, 3, 3}, 255);
    brush::RegionPaint p = brush::regionPaintWithColor(gray(200), 255, image::MergeMode::Normal);
    EXPECT_EQ(brush::paintRegion(d.get(), p, 1), brush::kPaintOk);
    EXPECT_EQ(p.changedRect, image::kEmptyRect);
    EXPECT_EQ(pixelOf(o, 0, 0), (Px{50}));
}

TEST_F(RegionPaintTest, TwoSelectedObjectsEachThroughItsOrigin)
{
    auto d = makeDocument(PixelType::Gray, 20, 10, 0);
    image::ImageObject* a = filltest::addObject(d.get(), {2, 2, 5, 5}, 10);
    image::ImageObject* b = filltest::addObject(d.get(), {10, 4, 15, 8}, 20);
    brush::RegionPaint p = brush::regionPaintWithColor(gray(99), 255, image::MergeMode::Normal);
    // The region cuts both objects: columns 4 to 5, rows 3 to 4 of the first, and columns 10 to
    // 11, row 4 of the second. The union of those two parts is the region itself, which is what
    // changedRect must report.
    p.region = Rect{4, 3, 11, 4};
    EXPECT_EQ(brush::paintRegion(d.get(), p, 1), brush::kPaintOk);
    EXPECT_EQ(p.changedRect, (Rect{4, 3, 11, 4}));
    EXPECT_EQ(pixelOf(a, 2, 1), (Px{99})); // document (4, 3)
    // Local (1, 1) is document (3, 3), one column left of the region, and local (2, 3) below is
    // document (4, 5), one row under it.
    EXPECT_EQ(pixelOf(a, 1, 1), (Px{10}));
    EXPECT_EQ(pixelOf(a, 2, 3), (Px{10}));
    EXPECT_EQ(pixelOf(b, 1, 0), (Px{99})); // document (11, 4)
    EXPECT_EQ(pixelOf(b, 2, 0), (Px{20}));
    EXPECT_EQ(pixelAt(d.get(), 8, 3), (Px{0})); // the base is not selected
}

TEST_F(RegionPaintTest, ObjectMaskModeUsesEachObjectsOwnMask)
{
    auto d = makeDocument(PixelType::Gray, 10, 10, 0);
    image::ImageObject* o = filltest::addObject(d.get(), {2, 2, 5, 5}, 10);
    image::pixelPointer(o->mask->pixels.current, 1, 1)[0] = 0;
    // If this selection were consulted, its single pixel at (0, 0) would miss the object and
    // nothing would be painted.
    filltest::selectRect(d.get(), {0, 0, 0, 0}, 255); // ignored in mode 3
    brush::RegionPaint p = brush::regionPaintWithColor(gray(99), 255, image::MergeMode::Normal);
    p.maskMode = brush::kMaskModeObject;
    EXPECT_EQ(brush::paintRegion(d.get(), p, 1), brush::kPaintOk);
    // The rectangle covers the whole object although local pixel (1, 1) keeps its value: it
    // reports the area worked on, not the exact pixels that changed.
    EXPECT_EQ(p.changedRect, (Rect{2, 2, 5, 5}));
    EXPECT_EQ(pixelOf(o, 1, 1), (Px{10}));
    EXPECT_EQ(pixelOf(o, 0, 0), (Px{99}));
}

TEST_F(RegionPaintTest, TargetPlaneObjectMasks)
{
    auto d = makeDocument(PixelType::Rgb, 10, 10, 0);
    image::ImageObject* o = filltest::addObject(d.get(), {2, 2, 5, 5}, 0);
    brush::RegionPaint p = brush::regionPaintWithColor(gray(30), 255, image::MergeMode::Normal);
    p.targetPlane = brush::TargetPlane::ObjectMasks;
    // With no mask limiting the paint, the object's mask receives the gray value 30 exactly, while
    // the pixels stay black.
    p.maskMode = brush::kMaskModeNone;
    EXPECT_EQ(brush::paintRegion(d.get(), p, 1), brush::kPaintOk);
    EXPECT_EQ(image::maskValueAt(o->mask, 3, 3), 30);
    EXPECT_EQ(pixelOf(o, 3, 3), (Px{0, 0, 0}));
}

// What the callbacks last saw. Each call overwrites the previous values, so after a paint the
// fields describe the final row, and -1 means the coverage callback did not run.
struct Recorded {
    int calls = 0;
    int y = -1;
    int firstX = -1;
    int lastX = -1;
    int bytesPerPixel = 0;
};

// Records the row and clears the coverage of its first pixel; the other pixels keep theirs. The
// span is inclusive, so it holds lastX - firstX + 1 entries.
void halveAlpha(int y, int firstX, int lastX, std::uint8_t* alpha, void* user)
{
    auto* r = static_cast<Recorded*>(user);
    ++r->calls;
    r->y = y;
    r->firstX = firstX;
    r->lastX = lastX;
    for (int i = 0; i <= lastX - firstX; ++i)
        alpha[i] = static_cast<std::uint8_t>(i == 0 ? 0 : alpha[i]);
}

// Adds to the paint already in the row instead of replacing it, so the result shows both what the
// row held on entry and that dest is the old pixel: 100 + 5 + 1 = 106.
void paintFromDestination(int, int firstX, int lastX, const std::uint8_t* dest, std::uint8_t* paint, int bpp,
                          void* user)
{
    static_cast<Recorded*>(user)->bytesPerPixel = bpp;
    for (int i = 0; i < (lastX - firstX + 1) * bpp; ++i)
        paint[i] = static_cast<std::uint8_t>(paint[i] + dest[i] + 1);
}

TEST_F(RegionPaintTest, CallbacksGetDocumentColumnsAndRows)
{
    auto d = makeDocument(PixelType::Gray, 10, 10, 5);
    Recorded rec;
    brush::RegionPaint p = brush::regionPaintWithColor(gray(100), 255, image::MergeMode::Normal);
    p.coverageCallback = halveAlpha;
    p.colorCallback = paintFromDestination;
    p.user = &rec;
    p.region = Rect{3, 2, 6, 4};
    EXPECT_EQ(brush::paintRegion(d.get(), p, 1), brush::kPaintOk);
    // Rows 2, 3 and 4 give one call each, and the last one leaves y at 4.
    EXPECT_EQ(rec.calls, 3);
    EXPECT_EQ(rec.y, 4);
    EXPECT_EQ(rec.firstX, 3);
    EXPECT_EQ(rec.lastX, 6);
    EXPECT_EQ(rec.bytesPerPixel, 1);
    EXPECT_EQ(pixelAt(d.get(), 3, 2), (Px{5}));   // coverage 0
    // The paint row is refilled with the solid colour after every row.
    EXPECT_EQ(pixelAt(d.get(), 4, 2), (Px{106}));
    // Without the refill the sums would pile up from row to row: 106 on row 2, 112 on row 3 and
    // 118 here.
    EXPECT_EQ(pixelAt(d.get(), 4, 4), (Px{106}));
}

TEST_F(RegionPaintTest, TextureIsTiledAtDocumentCoordinates)
{
    auto d = makeDocument(PixelType::Gray, 8, 2, 0);
    image::PixelBuffer* tex = image::createPixelBuffer(PixelType::Gray, nullptr, 3, 1, 75);
    const std::uint8_t values[3] = {10, 20, 30};
    std::copy(values, values + 3, image::pixelPointer(tex, 0, 0));
    struct Case {
        bool flip;
        std::array<int, 8> row;
    };
    // Unflipped, the three texels repeat with period 3. Flipped, the period is 5: 10, 20, 30 and
    // then back through 20, 10 without repeating the 30. Row 1 is the one checked, so the one-row
    // texture must repeat downwards as well.
    for (Case c : {Case{false, {10, 20, 30, 10, 20, 30, 10, 20}}, Case{true, {10, 20, 30, 20, 10, 10, 20, 30}}}) {
        brush::RegionPaint p = brush::newRegionPaint();
        p.texture = tex;
        p.textureFlipHorizontal = c.flip;
        EXPECT_EQ(brush::paintRegion(d.get(), p, 1), brush::kPaintOk);
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(pixelAt(d.get(), x, 1), (Px{c.row[x]})) << x << (c.flip ? " mirrored" : "");
    }
    image::releasePixelBuffer(tex);
}

TEST_F(RegionPaintTest, ScatterKeepsAShareOfThePixels)
{
    struct Case {
        int density;
        int expectedMin;
        int expectedMax;
    };
    // Density 128 of 255 should keep about 401 of the 800 pixels; the bounds are wide because the
    // exact pattern is the next test's concern.
    for (Case c : {Case{0, 0, 0}, Case{128, 300, 600}}) {
        auto d = makeDocument(PixelType::Gray, 40, 20, 0);
        brush::RegionPaint p = brush::regionPaintWithColor(gray(255), 255, image::MergeMode::Normal);
        p.scatterDensity = c.density;
        EXPECT_EQ(brush::paintRegion(d.get(), p, 1), brush::kPaintOk);
        int painted = 0;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 40; ++x)
                painted += pixelAt(d.get(), x, y)[0] == 255;
        EXPECT_GE(painted, c.expectedMin) << c.density;
        EXPECT_LE(painted, c.expectedMax) << c.density;
    }
}

// The exact pattern: the scatter step runs over each row's alpha after the mask
// scaling, with its error row cleared at the start of every row, and the register
// runs on from row to row.
TEST_F(RegionPaintTest, ScatterRunsPerRowAfterTheMaskWithAClearedErrorRow)
{
    constexpr int kW = 11;
    constexpr int kH = 4;
    constexpr int kDensity = 150;
    auto d = makeDocument(PixelType::Gray, kW, kH, 0);
    filltest::selectRect(d.get(), {0, 0, kW - 1, kH - 1}, 255);
    image::Mask* m = image::documentMask(d.get());
    // Row 2 ramps from 0 to 200, so the test can tell scattering the masked alpha from scattering
    // a flat 255.
    for (int x = 0; x < kW; ++x)
        image::pixelPointer(m->pixels.current, x, 2)[0] = static_cast<std::uint8_t>(20 * x);
    brush::RegionPaint p = brush::regionPaintWithColor(gray(200), 255, image::MergeMode::Normal);
    p.scatterDensity = kDensity;
    ASSERT_EQ(brush::paintRegion(d.get(), p, 1), brush::kPaintOk);

    // A private copy of the register, started where resetScatter in SetUp must have left the
    // shared one.
    std::uint32_t reg = brush::kScatterSeed;
    for (int y = 0; y < kH; ++y) {
        // One slot longer than the row, because the last pixel may push its residual to error[kW].
        int error[kW + 1] = {};
        for (int x = 0; x < kW; ++x) {
            const int alpha = (y == 2 ? 20 * x : 255) * 256 / 256;
            // A first pixel has v = 150, is kept and leaves 150 - 255 = -105. If the draw passes
            // that on, the next pixel has v = 45 and is dropped. Otherwise the residual stays in a
            // slot that is not read again before the row's array is cleared.
            const int v = kDensity + error[x];
            const bool kept = v > 127;
            const int residual = kept ? v - 255 : v;
            if (brush::scatterDraw(reg)) {
                error[x] = 0;
                error[x + 1] += residual;
            } else {
                error[x] = residual;
            }
            const int a = kept ? alpha : 0;
            const int w = a + (a >> 7);
            ASSERT_EQ(pixelAt(d.get(), x, y), (Px{(w * 200 + 128) >> 8})) << x << "," << y;
        }
    }
    // Equality here means one draw per pixel, 44 in all, including pixels that were dropped or had
    // mask value 0.
    EXPECT_EQ(brush::scatterState().reg, reg);
}

TEST_F(RegionPaintTest, BilevelRowsArePackedBack)
{
    auto d = makeDocument(PixelType::Bilevel, 12, 2, 0);
    brush::RegionPaint p = brush::regionPaintWithColor(gray(255), 255, image::MergeMode::Normal);
    p.region = Rect{3, 0, 9, 1};
    EXPECT_EQ(brush::paintRegion(d.get(), p, 1), brush::kPaintOk);
    image::PixelBuffer* b = image::baseBuffer(d.get());
    // The leftmost pixel is the high bit. Columns 3 to 7 set the low five bits of byte 0, 0x1F,
    // and columns 8 and 9 the top two bits of byte 1, 0xC0.
    EXPECT_EQ(image::pixelPointer(b, 0, 1)[0], 0x1F);
    EXPECT_EQ(image::pixelPointer(b, 1, 1)[0], 0xC0);
    EXPECT_EQ(image::pixelPointer(b, 0, 0)[0], 0x1F);
}

TEST_F(RegionPaintTest, OutOfMemoryStopsTheVisit)
{
    auto d = makeDocument(PixelType::Gray, 10, 10, 0);
    // Lowered after makeDocument, so that the shortage meets the painting and not the setup.
    image::memoryState().availableOverride = 1;
    brush::RegionPaint p = brush::regionPaintWithColor(gray(255), 255, image::MergeMode::Normal);
    EXPECT_EQ(brush::paintRegion(d.get(), p, 1), brush::kPaintOutOfMemory);
    EXPECT_EQ(p.changedRect, image::kEmptyRect);
    image::resetMemoryState();
    EXPECT_EQ(pixelAt(d.get(), 0, 0), (Px{0}));
}

TEST_F(RegionPaintTest, NoDocumentIsNothingToWorkOn)
{
    brush::RegionPaint p = brush::newRegionPaint();
    // A null document has its own result code, unlike a document in which nothing was covered,
    // which gives kPaintOk.
    EXPECT_EQ(brush::paintRegion(nullptr, p, 1), brush::kPaintNothing);
}

} // namespace

namespace {

// Opaque paint under the selection mask merges through the mask's rows in place;
// every pixel must be the plain rule's: the mask value (complemented when the mask
// is inverted, 0 past the mask's plane), scaled by opacity + 1 below 255, as the
// weight of the paint over the old pixel. Random rows of every length cross the
// merge's all-clear, all-opaque and mixed runs.
TEST_F(RegionPaintTest, MaskedPaintMatchesThePlainRule)
{
    // The fixed seed makes a failing round repeatable from its number.
    std::mt19937 rng(11);
    for (int round = 0; round < 300; ++round) {
        const int w = 1 + static_cast<int>(rng() % 300);
        const int h = 1 + static_cast<int>(rng() % 4);
        auto d = makeDocument(PixelType::Rgb, w, h, 0);
        // The object starts at w / 2 and ends at column w + 20, so its last 21 columns have no
        // mask value under them.
        if (rng() % 3 == 0) // a floating object reaching past the mask's plane
            (void)filltest::addObject(d.get(), {w / 2, 0, w + 20, h - 1}, 0);
        image::Mask* m = filltest::selectRect(d.get(), {0, 0, w - 1, h - 1}, 0);
        m->inverted = rng() % 4 == 0 ? 1 : 0;
        const int style = static_cast<int>(rng() % 3); // mostly clear, mostly opaque, any
        for (int y = 0; y < h; ++y) {
            std::uint8_t* row = image::pixelPointer(m->pixels.current, 0, y);
            for (int x = 0; x < w; ++x) {
                const int r = static_cast<int>(rng() % 256);
                // In the first two styles about 8 values in 256 are strays from 0 to 7, which
                // break up the long runs of 0 or 255. The third style keeps the random value.
                row[x] = static_cast<std::uint8_t>(style == 2 || r < 8 ? r : style == 0 ? 0 : 255);
            }
        }
        std::vector<image::ImageObject*> objects; // what the painting visits
        for (image::ImageObject* o = image::nextSelected(d.get(), nullptr, true); o != nullptr;
             o = image::nextSelected(d.get(), o, true))
            objects.push_back(o);
        for (image::ImageObject* o : objects)
            for (int y = 0; y < h; ++y) {
                std::uint8_t* p = image::pixelPointer(o->pixels.current, 0, y);
                for (int k = 0; k < 3 * o->pixels.current->width; ++k)
                    p[k] = static_cast<std::uint8_t>(rng());
            }
        // Rows are stored object by object, top to bottom. The row counter in the checking loop
        // walks the same order, so the two must change together.
        std::vector<std::vector<std::uint8_t>> before;
        for (image::ImageObject* o : objects)
            for (int y = 0; y < h; ++y) {
                const std::uint8_t* p = image::pixelPointer(o->pixels.current, 0, y);
                before.emplace_back(p, p + 3 * o->pixels.current->width);
            }
        // Half the draws are 255, which skips the scaling. Opacity 254 is the near miss: mask 255
        // becomes 255 * 255 / 256 = 254, weight 255, so a trace of the old pixel remains.
        const int opacity = std::array{255, 255, 254, 100}[rng() % 4];
        const int colour[3] = {static_cast<int>(rng() % 256), static_cast<int>(rng() % 256),
                               static_cast<int>(rng() % 256)};
        brush::RegionPaint p = brush::regionPaintWithColor(filltest::rgb(colour[0], colour[1], colour[2]), opacity,
                                                           image::MergeMode::Normal);
        ASSERT_EQ(brush::paintRegion(d.get(), p, 1), brush::kPaintOk);
        std::size_t row = 0;
        for (image::ImageObject* o : objects)
            for (int y = 0; y < h; ++y, ++row)
                for (int x = 0; x < o->pixels.current->width; ++x) {
                    const int dx = x + o->rect.left;
                    int a = dx < w ? image::pixelPointer(m->pixels.current, dx, y)[0] : 0;
                    // Inversion applies inside the mask's plane. Past it the value stays 0, so an
                    // inverted mask does not open up the columns beyond w.
                    a = m->inverted != 0 && dx < w ? 255 - a : a;
                    if (opacity != 255)
                        a = a * (opacity + 1) / 256;
                    const int b = a + (a >> 7);
                    for (int c = 0; c < 3; ++c) {
                        const int old = before[row][static_cast<std::size_t>(3 * x + c)];
                        ASSERT_EQ(image::pixelPointer(o->pixels.current, x, y)[c], (b * colour[c] + (256 - b) * old + 128) >> 8)
                            << "round " << round << " x " << dx << " y " << y;
                    }
                }
    }
}

} // namespace

namespace {

// A row that depends on nothing but its place.
void placedRow(int y, int firstX, int lastX, const std::uint8_t*, std::uint8_t* paint, int bpp, void*)
{
    // The byte depends on its absolute position, not on where the span begins. With 3 bytes a
    // pixel, column 4 of row 1 starts with 12 * 7 + 31 = 115 whether firstX is 0 or 4.
    for (int i = 0; i < (lastX - firstX + 1) * bpp; ++i)
        paint[i] = static_cast<std::uint8_t>((firstX * bpp + i) * 7 + y * 31);
}

// A callback that fills its row is handed the target's row where the paint replaces
// the pixels, and a row of its own elsewhere: the pixels are the same either way,
// over a floating object as well as the base.
TEST_F(RegionPaintTest, RowFillingCallbackPaintsAsAnyOther)
{
    struct Case {
        const char* name;
        int opacity;
        image::MergeMode mode;
        bool masked;
    };
    const Case cases[] = {
        {"opaque", 255, image::MergeMode::Normal, false},
        {"translucent", 140, image::MergeMode::Normal, false},
        {"under a mask", 255, image::MergeMode::Normal, true},
        {"another merge", 255, image::MergeMode::Multiply, false},
    };
    for (const Case& c : cases) {
        std::vector<std::vector<int>> pictures;
        // Both runs start from a fresh document, so the callbackFillsRow flag is the one
        // difference between the two pictures.
        for (bool fills : {false, true}) {
            auto d = makeDocument(PixelType::Rgb, 9, 5, filltest::packRgb(90, 60, 30));
            image::ImageObject* o = filltest::addObject(d.get(), {4, 1, 14, 3}, filltest::packRgb(5, 200, 9));
            if (c.masked)
                (void)filltest::selectRect(d.get(), {1, 1, 6, 3}, 170);
            brush::RegionPaint p = brush::regionPaintWithCallback(placedRow, c.opacity, c.mode);
            p.callbackFillsRow = fills;
            ASSERT_EQ(brush::paintRegion(d.get(), p, 1), brush::kPaintOk) << c.name;
            // The picture holds the 9 by 5 document and then the object's own 11 by 3 pixels. The
            // object runs to column 14, so its columns past the document's edge are compared too.
            std::vector<int> picture;
            for (int y = 0; y < 5; ++y)
                for (int x = 0; x < 9; ++x)
                    for (int v : pixelAt(d.get(), x, y))
                        picture.push_back(v);
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 11; ++x)
                    for (int v : pixelOf(o, x, y))
                        picture.push_back(v);
            pictures.push_back(picture);
        }
        EXPECT_EQ(pictures[0], pictures[1]) << c.name;
    }
}

} // namespace
