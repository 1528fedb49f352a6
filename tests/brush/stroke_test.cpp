/*
 * Paints small gray or bilevel canvases through the stroke engine and compares pixels, rectangles
 * and callbacks with worked values, then checks the scatter and stroke arithmetic directly against
 * plain forms of the same rules. Most tests build a canvas and a style and run beginStroke,
 * strokePoint and endStroke in that order, often through one helper. The engine, the scatter
 * register, the progress counter and the host hooks are shared by the whole process, so the
 * fixtures open and release the engine and several tests reset the rest themselves. Two
 * comparisons repeat at each vector level the machine has.
 */
#include "brush/stroke.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "brush/scatter.h"
#include "brush/stroke_math.h"
#include "brush/tip.h"
#include "image/document.h"
#include "image/host_hooks.h"
#include "image/mask.h"
#include "image/pixel_buffer.h"
#include "image/pixel_store.h"
#include "image/undo.h"
#include "simd/level.h"

namespace brush {
namespace {

// A gray picture in a store of its own, painted black by a hard round style.
struct GrayCanvas {
    image::PixelStore store{};
    int width;
    int height;

    GrayCanvas(int w, int h, int fill) : width(w), height(h)
    {
        store.current = image::createPixelBuffer(image::PixelType::Gray, nullptr, w, h, 75);
        // Rows are filled one at a time through their own pointers, so nothing is assumed about
        // the distance between rows in the buffer.
        for (int y = 0; y < h; ++y)
            std::memset(image::pixelPointer(store.current, 0, y), fill, static_cast<std::size_t>(w));
    }
    ~GrayCanvas() { image::releaseStore(&store); }
    int at(int x, int y) { return image::pixelPointer(store.current, x, y)[0]; }
    void set(int x, int y, int v) { image::pixelPointer(store.current, x, y)[0] = static_cast<std::uint8_t>(v); }
    // The picture in row order without row padding: pixel (x, y) is element y * width + x, which
    // lets tests compare whole canvases with plain vectors.
    std::vector<int> pixels()
    {
        std::vector<int> v;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                v.push_back(at(x, y));
        return v;
    }
};

// Feather 0 gives the tip a hard edge, so a test can work out by hand which pixels are painted.
BrushStylePtr hardStyle(int size, int shape = kTipCircle)
{
    BrushStylePtr s = newBrushStyle(); // black, build-up
    s->size = size;
    s->tipShape = shape;
    s->feather = 0;
    return s;
}

class Stroke : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(initStrokeEngine()); }
    void TearDown() override { releaseStrokeEngine(); }

    // Plays the points as one stroke (restarting at repeated points when asked).
    static void play(GrayCanvas& canvas, BrushStyle& style, const std::vector<std::pair<int, int>>& points)
    {
        // A failed ASSERT leaves only this helper; the calling test goes on to its own checks.
        ASSERT_TRUE(beginStroke(&canvas.store, 0, 0, &style, false, nullptr));
        // A repeated point is passed on like any other; the test that needs a restart between two
        // points makes the calls itself.
        for (auto [x, y] : points)
            strokePoint(x, y, x, y);
        endStroke();
    }
};

TEST_F(Stroke, OnePointLaysOneCentredDab)
{
    GrayCanvas canvas(9, 9, 255);
    BrushStylePtr s = hardStyle(5);
    play(canvas, *s, {{4, 4}});
    // The 5 x 5 tip centred on (4, 4) starts at 4 - 5 / 2 = 2, so tip cell (x, y) belongs to
    // canvas pixel (x + 2, y + 2). The rectangle is inclusive and therefore ends at 2 + 5 - 1 = 6.
    std::vector<int> want(81, 255);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            if (s->tipMask.get()[y * 5 + x] == 255)
                want[static_cast<std::size_t>((y + 2) * 9 + x + 2)] = 0;
    EXPECT_EQ(canvas.pixels(), want);
    EXPECT_EQ(strokeRectangle(), (image::Rect{2, 2, 6, 6}));
}

TEST_F(Stroke, SpacingDistanceSetsTheDabColumns)
{
    struct Case { int spacing; std::vector<int> columns; };
    // At distance 3 the 18 columns from 10 to 28 make six whole steps, so the last dab falls
    // exactly on the end point. Spacing 0 works out as 50 / 100 = 0 and is raised to 1, which
    // paints each column.
    const Case cases[] = {
        {15, {10, 13, 16, 19, 22, 25, 28}}, // (20 x 15 + 50) / 100 = 3
        {0, {10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spacing);
        GrayCanvas canvas(40, 40, 255);
        BrushStylePtr s = hardStyle(20, kTipVertical); // one column, the dab's middle one
        s->spacing = c.spacing;
        play(canvas, *s, {{10, 20}, {28, 20}});
        // With a tip one column wide, the black columns of the middle row are the dab centres
        // themselves.
        std::vector<int> black;
        for (int x = 0; x < 40; ++x)
            if (canvas.at(x, 20) == 0)
                black.push_back(x);
        EXPECT_EQ(black, c.columns);
    }
}

TEST_F(Stroke, RepeatedPointLaysNothingUnlessRestarted)
{
    GrayCanvas once(11, 11, 255), twice(11, 11, 255), restarted(11, 11, 255);
    for (GrayCanvas* canvas : {&once, &twice, &restarted}) {
        BrushStylePtr s = hardStyle(5);
        s->opacity = 128;
        ASSERT_TRUE(beginStroke(&canvas->store, 0, 0, s.get(), false, nullptr));
        strokePoint(5, 5, 5, 5);
        // The restart makes the engine forget that it already stands on this point, so the same
        // coordinates lay a second dab.
        if (canvas == &restarted)
            restartSubStroke();
        if (canvas != &once)
            strokePoint(5, 5, 5, 5);
        endStroke();
    }
    // The weights 129 and 127 add up to 256, so one dab turns 255 into 32513 >> 8 = 127. A second
    // dab by the same formula would give (127 x 127 + 128) >> 8 = 63, which is why the restarted
    // canvas must be darker.
    EXPECT_EQ(once.at(5, 5), (129 * 0 + 127 * 255 + 128) >> 8);
    EXPECT_EQ(twice.pixels(), once.pixels());
    EXPECT_LT(restarted.at(5, 5), once.at(5, 5));
}

TEST_F(Stroke, CoverageModeNeverPaintsAboveTheOpacity)
{
    GrayCanvas coverage(30, 12, 255), buildUp(30, 12, 255);
    for (GrayCanvas* canvas : {&coverage, &buildUp}) {
        BrushStylePtr s = hardStyle(6);
        s->opacity = 128;
        s->spacing = 0;
        // Overlap 0 selects the coverage mode and 1 the build-up mode; the two canvases differ in
        // nothing else.
        s->overlap = canvas == &buildUp ? 1 : 0;
        play(*canvas, *s, {{5, 6}, {25, 6}, {5, 6}, {25, 6}});
    }
    // The line is walked four times with a dab at each pixel, yet in coverage mode each pixel must
    // end at the value of a single dab, 127.
    const int onePass = (129 * 0 + 127 * 255 + 128) >> 8;
    for (int x = 5; x <= 25; ++x)
        EXPECT_EQ(coverage.at(x, 6), onePass) << x;
    EXPECT_LT(buildUp.at(15, 6), onePass); // dabs build up on each other
}

// The coverage plane is kept from stroke to stroke and only the part a stroke raised
// is cleared again: a later stroke over that part, or on a target of another size,
// paints as on a fresh engine.
TEST_F(Stroke, CoverageStartsClearForEveryStroke)
{
    BrushStylePtr s = hardStyle(6);
    s->feather = 100; // soft edges: leftover coverage would paint them harder
    s->opacity = 128;
    s->spacing = 0;
    s->overlap = 0;
    // Painted first, on the engine SetUp has just opened, so it is the reference with nothing left
    // over from an earlier stroke.
    GrayCanvas fresh(30, 12, 255);
    play(fresh, *s, {{3, 3}, {26, 8}});

    GrayCanvas reused(30, 12, 255), other(17, 40, 255);
    play(reused, *s, {{5, 6}, {25, 6}});
    // This target is narrower and taller than the 30 x 12 ones, so the plane has to serve another
    // row width and more rows before the first size comes back.
    play(other, *s, {{8, 2}, {8, 37}});
    GrayCanvas again(30, 12, 255);
    play(again, *s, {{5, 6}, {25, 6}});
    GrayCanvas after(30, 12, 255);
    play(after, *s, {{3, 3}, {26, 8}});
    EXPECT_EQ(after.pixels(), fresh.pixels());
    EXPECT_EQ(again.pixels(), reused.pixels());
}

TEST_F(Stroke, FadeShrinksPerPixelAndRestoresTheSize)
{
    GrayCanvas canvas(80, 40, 255);
    BrushStylePtr s = hardStyle(20, kTipSquare);
    s->fade = 99; // 20 / 5 = 4 per walked pixel: 16, 12, 8, 4, then it stays 4
    s->spacing = 0;
    play(canvas, *s, {{10, 20}, {60, 20}});
    // The fade works on the size during the stroke; the style must get its own size back, or the
    // next stroke with it would start with the shrunken tip.
    EXPECT_EQ(s->size, 20);
    // A tip of 20 centred on row 20 covers rows 10 to 29, so row 11 can only be black from a dab
    // that is still large.
    EXPECT_EQ(canvas.at(10, 11), 0);  // the first dab at full size
    EXPECT_EQ(canvas.at(40, 22), 255); // later dabs are 4 wide: rows 18..21
    EXPECT_EQ(canvas.at(40, 21), 0);
    EXPECT_EQ(canvas.at(40, 17), 255);
}

TEST_F(Stroke, NegativeFadeNeverGrowsTheTip)
{
    GrayCanvas fading(60, 40, 255), plain(60, 40, 255);
    for (GrayCanvas* canvas : {&fading, &plain}) {
        BrushStylePtr s = hardStyle(12);
        // A negative fade would enlarge the tip from dab to dab. The size is held to the starting
        // 12, so the picture has to equal the one painted with no fade.
        s->fade = canvas == &fading ? -60 : 0;
        play(*canvas, *s, {{10, 20}, {50, 20}});
    }
    EXPECT_EQ(fading.pixels(), plain.pixels());
}

TEST_F(Stroke, LightenAndDarkenFollowTheToneBand)
{
    struct Case { const char* name; int list; int start; bool lighter; };
    const Case cases[] = {
        {"All Tones", kLightenStyleList, 100, true},
        {"All Tones", kDarkenStyleList, 100, false},
        {"Highlights", kLightenStyleList, 0, false}, // black has no highlight to lift
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GrayCanvas canvas(9, 9, c.start);
        BrushStylePtr s = loadBrushStyle(c.name, c.list);
        ASSERT_TRUE(s);
        s->size = 5;
        s->pressure = 255;
        play(canvas, *s, {{4, 4}});
        if (c.lighter)
            EXPECT_GT(canvas.at(4, 4), c.start);
        else if (c.start > 0)
            EXPECT_LT(canvas.at(4, 4), c.start);
        else
            EXPECT_EQ(canvas.at(4, 4), c.start);
    }
}

TEST_F(Stroke, ScatterDensitiesAndDeterminism)
{
    // Each call paints a new canvas with a new style, but the scatter register is shared, so the
    // result also depends on the calls made before.
    auto scattered = [&](int density) {
        GrayCanvas canvas(40, 20, 255);
        BrushStylePtr s = hardStyle(10);
        s->scattered = kStyleScattered;
        s->scatterDensity = density;
        play(canvas, *s, {{5, 10}, {35, 10}});
        return canvas.pixels();
    };
    GrayCanvas solid(40, 20, 255);
    BrushStylePtr s = hardStyle(10);
    play(solid, *s, {{5, 10}, {35, 10}});

    // The two ends do not depend on the register. At density 255 each value is 255, kept with
    // residual 0; at density 0 each value is 0, dropped with residual 0, so no error ever builds
    // up.
    EXPECT_EQ(scattered(255), solid.pixels());
    EXPECT_EQ(scattered(0), std::vector<int>(800, 255));
    // Resetting before both runs gives them the same draws and so the same picture. The third run
    // follows without a reset and has to differ.
    resetScatter();
    std::vector<int> first = scattered(128);
    resetScatter();
    EXPECT_EQ(scattered(128), first);
    EXPECT_NE(scattered(128), first); // the register runs on across strokes
    // Guards against a scatter that drops everything, which would satisfy the equality above with
    // two blank canvases.
    int kept = 0;
    for (std::size_t i = 0; i < first.size(); ++i)
        kept += first[i] == 0;
    EXPECT_GT(kept, 0);
}

TEST_F(Stroke, ScatterKeepsTheDensitysShare)
{
    std::vector<std::uint8_t> alpha(100 * 100, 200);
    // One counter more than the width, because the last column may pass its residual one place to
    // the right.
    std::vector<std::int16_t> error(101);
    scatterBlock(alpha.data(), 100, 100, 100, 64, error.data());
    int kept = 0;
    for (std::uint8_t a : alpha) {
        // Scattering either clears an alpha or leaves it whole; it must not scale it.
        EXPECT_TRUE(a == 0 || a == 200);
        kept += a != 0;
    }
    // About 640000 / 255 = 2509 of the 10000 pixels are expected to remain, give or take 300.
    EXPECT_NEAR(kept, 10000 * 64 / 255, 300);
}

// The scatter as the rules state it, one draw and one counter at a time.
void plainScatter(std::uint8_t* alpha, int w, int h, int density, std::uint32_t& reg)
{
    // Column w - 1 may write to the extra element at index w, which is not read again.
    std::vector<int> error(static_cast<std::size_t>(w) + 1, 0);
    for (int y = 0; y < h; ++y)
        for (int i = 0; i < w; ++i) {
            // At density 64 the first value is 64: the pixel is dropped and 64 is carried. If that
            // meets the same density again, 128 is above 127, the pixel is kept and 128 - 255 =
            // -127 is carried. This repayment keeps the share of kept pixels near density / 255.
            int v = density + error[static_cast<std::size_t>(i)];
            int residual = v <= 127 ? v : v - 255;
            if (v <= 127)
                alpha[y * w + i] = 0;
            // One draw is made for each pixel, kept or dropped, so the final register depends only
            // on its start and on w x h. Bit 17, tested before the shift, decides where the
            // residual goes: set, it moves to the right neighbour, which uses it in this same row;
            // clear, it waits in this column for the next row.
            if (reg & (1u << 17)) {
                reg = (reg << 1) ^ 0x27u;
                error[static_cast<std::size_t>(i)] = 0;
                error[static_cast<std::size_t>(i) + 1] += residual;
            } else {
                reg <<= 1;
                error[static_cast<std::size_t>(i)] = residual;
            }
        }
}

TEST_F(Stroke, ScatterMatchesThePlainRuleAndItsUsedPart)
{
    struct Case { int w, h, density, usedWidth, usedHeight; };
    // Blocks of one row to many bands of sixteen, used parts cut at every side of a
    // band and of a sixteen-column block, densities from none to all.
    const Case cases[] = {{1, 1, 128, 1, 1},       {13, 7, 200, 13, 7},     {40, 40, 64, 40, 40},
                          {40, 40, 64, 17, 40},    {40, 40, 100, 40, 9},    {37, 29, 180, 5, 3},
                          {25, 25, 0, 0, 0},       {999, 3, 90, 500, 2},    {16, 16, 191, 16, 16},
                          {153, 153, 191, 153, 153}, {120, 97, 242, 83, 61}, {64, 33, 255, 64, 33},
                          {47, 50, 1, 47, 50},     {200, 20, 128, 16, 17},  {31, 18, 254, 30, 4},
                          {1100, 9, 150, 1100, 9}};
    std::uint32_t seed = 0x1234567u;
    for (simd::Level level : simd::availableLevels()) {
        // Holds the level for one round of the outer loop and then puts the previous one back.
        simd::ScopedLevel at(level);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " used " << c.usedWidth << "x" << c.usedHeight
                                            << " " << simd::levelName(level));
            // The list copies seed before the body changes it, so the third start differs from
            // case to case while the first two stay fixed.
            for (std::uint32_t start : {kScatterSeed, 0x80000001u, seed}) {
                seed = seed * 1103515245u + 12345u;
                // 77 marks a kept pixel, so any result other than 77 or 0 shows up as a mismatch.
                std::vector<std::uint8_t> want(static_cast<std::size_t>(c.w * c.h), 77);
                std::vector<std::uint8_t> got = want;
                std::uint32_t reg = start;
                plainScatter(want.data(), c.w, c.h, c.density, reg);
                std::vector<std::int16_t> error(static_cast<std::size_t>(c.w) + 1);
                scatterState().reg = start;
                scatterBlockTopLeft(got.data(), c.w, c.h, c.w, c.density, error.data(), c.usedWidth, c.usedHeight);
                // The register must end as if the whole block had been scattered, even when only a
                // part is used; otherwise later dabs would draw differently. For the case with a
                // used part of 0 x 0 this is the only check.
                EXPECT_EQ(scatterState().reg, reg);
                for (int y = 0; y < c.usedHeight; ++y)
                    for (int x = 0; x < c.usedWidth; ++x)
                        ASSERT_EQ(got[static_cast<std::size_t>(y * c.w + x)],
                                  want[static_cast<std::size_t>(y * c.w + x)])
                            << x << "," << y;
            }
        }
    }
    // The loops leave the shared register at an arbitrary value, so it goes back to its start for
    // whatever runs next.
    resetScatter();
}

// Every density on a block of several bands: the counters the rows hand down stay
// within the 16-bit lanes of the wide loop.
TEST_F(Stroke, ScatterOfEveryDensityMatchesThePlainRule)
{
    for (int density = 0; density <= 255; ++density) {
        std::vector<std::uint8_t> want(70 * 40, 1);
        std::vector<std::uint8_t> got = want;
        // The multiplier is odd and the factor runs from 1 to 256, so the low 18 bits are not all
        // zero. Were they all zero, bit 17 could not be set by any later shift, and no residual
        // would move sideways.
        std::uint32_t reg = 0x9E3779B9u * static_cast<std::uint32_t>(density + 1);
        scatterState().reg = reg;
        plainScatter(want.data(), 70, 40, density, reg);
        std::vector<std::int16_t> error(71);
        scatterBlock(got.data(), 70, 40, 70, density, error.data());
        ASSERT_EQ(got, want) << "density " << density;
        ASSERT_EQ(scatterState().reg, reg) << "density " << density;
    }
    resetScatter();
}

TEST_F(Stroke, SmoothAndSharpenKernels)
{
    GrayCanvas smooth(11, 11, 100);
    smooth.set(5, 5, 200);
    BrushStylePtr s = loadBrushStyle("Default", kSmoothStyleList);
    s->size = 5;
    s->feather = 0;
    s->pressure = 255; // level 255 x 5 / 256 = 4: the mean of the eight neighbours
    play(smooth, *s, {{5, 5}});
    // All eight neighbours of the bright pixel are 100, so it becomes 100. This needs them read at
    // their old values, since neighbours that were already smoothed would be above 100.
    EXPECT_EQ(smooth.at(5, 5), 100);
    // One of this pixel's eight neighbours is the 200, which gives 904 >> 3 = 113.
    EXPECT_EQ(smooth.at(4, 5), (7 * 100 + 200 + 4) >> 3);

    GrayCanvas sharpen(11, 11, 100);
    sharpen.set(5, 5, 200);
    BrushStylePtr h = loadBrushStyle("Default", kSharpStyleList);
    h->size = 5;
    h->feather = 0;
    h->pressure = 255; // level 6: 9c - S
    play(sharpen, *h, {{5, 5}});
    // With S as the sum of the eight neighbours, the centre gives 1800 - 800 = 1000, held to 255.
    // The pixel beside it gives 900 - 900 = 0, and a flat area gives 900 - 800 = 100, its own
    // value.
    EXPECT_EQ(sharpen.at(5, 5), 255);          // clipped
    EXPECT_EQ(sharpen.at(4, 5), 0);            // 900 - 900 - 100 clipped at 0
    EXPECT_EQ(sharpen.at(3, 3), 100);          // flat area unchanged
}

TEST_F(Stroke, TiledMirrorFetchRepeatsTheFirstColumn)
{
    image::PixelBuffer* source = image::createPixelBuffer(image::PixelType::Gray, nullptr, 3, 1, 75);
    const std::uint8_t values[3] = {10, 20, 30};
    std::memcpy(image::pixelPointer(source, 0, 0), values, 3);
    GrayCanvas canvas(10, 1, 255);
    BrushStylePtr s = hardStyle(10, kTipSquare);
    s->sourceFunction = static_cast<int>(SourceFunction::CopyImage);
    s->sourceKind = kSourceCurrentDest;
    s->flipMode = kFlipTile;
    s->flipHorizontal = 1;
    setSourceImage(s.get(), source, 0, 0);
    play(canvas, *s, {{5, 0}});
    // The three source columns run forward and back in groups of five: 10 20 30 20 10. The last
    // column appears once at the turn, while the first one stands twice where two groups meet.
    EXPECT_EQ(canvas.pixels(), (std::vector<int>{10, 20, 30, 20, 10, 10, 20, 30, 20, 10}));
    image::releasePixelBuffer(source);
}

TEST_F(Stroke, MirrorFetchReadsTheSourceReversed)
{
    image::PixelBuffer* source = image::createPixelBuffer(image::PixelType::Gray, nullptr, 10, 1, 75);
    for (int x = 0; x < 10; ++x)
        image::pixelPointer(source, x, 0)[0] = static_cast<std::uint8_t>(10 * x);
    GrayCanvas canvas(6, 1, 255);
    BrushStylePtr s = hardStyle(4, kTipSquare);
    s->sourceFunction = static_cast<int>(SourceFunction::CopyImage);
    s->sourceKind = kSourceCurrentDest;
    s->flipMode = kFlipMirror;
    s->flipHorizontal = 1;
    setSourceImage(s.get(), source, 0, 0);
    play(canvas, *s, {{2, 0}});
    // The dab covers columns 0 to 3, and column x reads source column 9 - x, so the values start
    // at 90. Columns 4 and 5 lie outside the dab and stay white.
    EXPECT_EQ(canvas.pixels(), (std::vector<int>{90, 80, 70, 60, 255, 255}));
    image::releasePixelBuffer(source);
}

TEST_F(Stroke, SmearRepeatsTheEdgeIntoTheClippedPart)
{
    GrayCanvas canvas(10, 10, 255);
    for (int y = 0; y < 10; ++y)
        canvas.set(0, y, 100);
    BrushStylePtr s = loadBrushStyle("Solid", kSmearStyleList); // weight 0, spacing 1
    s->size = 6;
    s->tipShape = kTipSquare;
    s->feather = 0;
    // The first dab (columns -2..3) picks up column 0 and repeats it into columns
    // -2 and -1 of its buffer; the second (columns -1..4) lays that at column 1.
    play(canvas, *s, {{1, 5}, {2, 5}});
    // The second dab sits one column further right, so column x receives what the first one held
    // for x - 1: column 0 gets the repeated edge, column 1 gets the 100 of column 0, and column 2
    // gets the 255 of column 1.
    EXPECT_EQ(canvas.at(0, 5), 100);
    EXPECT_EQ(canvas.at(1, 5), 100);
    EXPECT_EQ(canvas.at(2, 5), 255);
}

TEST_F(Stroke, SmearPullsTowardTheColourAndCarriesTheEdge)
{
    GrayCanvas canvas(10, 10, 255);
    for (int y = 0; y < 10; ++y)
        canvas.set(0, y, 100);
    BrushStylePtr s = loadBrushStyle("Solid", kSmearStyleList); // black paint
    s->size = 6;
    s->tipShape = kTipSquare;
    s->feather = 0;
    s->weight = 128; // w = 129: v becomes (127 v + 128) >> 8
    // First dab (columns -2..3): 100 -> 50 and 255 -> 127 at columns 0..3; the buffer
    // repeats 50 into its two outside columns. Second dab (columns -1..4) pulls again:
    // 50 -> 25 at columns 0 and 1, 127 -> 63 at columns 2..4.
    play(canvas, *s, {{1, 5}, {2, 5}});
    // The pull compounds because the second dab works on values already pulled: (127 x 100 + 128)
    // >> 8 = 50, then (127 x 50 + 128) >> 8 = 25; likewise 255 becomes 127 and then 63. Column 5
    // is beyond the second dab's last column, 4.
    const int want[] = {25, 25, 63, 63, 63, 255};
    for (int x = 0; x < 6; ++x)
        EXPECT_EQ(canvas.at(x, 5), want[x]) << x;
}

TEST_F(Stroke, SmearCarriesColoursAlongAndAtTheEdge)
{
    GrayCanvas canvas(40, 20, 255);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 10; ++x)
            canvas.set(x, y, 0);
    BrushStylePtr s = loadBrushStyle("Solid", kSmearStyleList);
    s->size = 6;
    s->feather = 0;
    play(canvas, *s, {{2, 10}, {30, 10}});
    EXPECT_LT(canvas.at(20, 10), 255); // dark paint dragged into the white half
    // The tip of 6 on row 10 covers rows 7 to 12, so row 2 must be untouched.
    EXPECT_EQ(canvas.at(20, 2), 255);
}

TEST_F(Stroke, HalfOutsideDabPaintsTheInsidePart)
{
    GrayCanvas canvas(10, 10, 255);
    BrushStylePtr s = hardStyle(6, kTipSquare);
    play(canvas, *s, {{0, 0}});
    // The tip of 6 centred on 0 spans -3 to 2 both ways; the reported rectangle holds only the
    // part on the canvas.
    EXPECT_EQ(strokeRectangle(), (image::Rect{0, 0, 2, 2}));
    EXPECT_EQ(canvas.at(2, 2), 0);
    EXPECT_EQ(canvas.at(3, 3), 255);
}

TEST_F(Stroke, HugeTipsStopOnceTheStrokesDabBudgetIsSpent)
{
    // 2^28 dab pixels buy 268 dabs of 999 x 999: at spacing 0 the dabs centred on
    // columns 0 to 267 are laid, reaching column 267 + 499, and the walk stops.
    GrayCanvas canvas(2048, 1, 255);
    BrushStylePtr s = hardStyle(999, kTipSquare);
    s->spacing = 0;
    play(canvas, *s, {{0, 0}, {2047, 0}});
    // One dab costs 998001 pixels, and 268435456 / 998001 is 268 with a remainder. The canvas has
    // a single row, so the budget must count the full tip area; counting only the visible pixels
    // would let the walk reach the end. The last painted column is 267 + 499 = 766.
    EXPECT_EQ(canvas.at(766, 0), 0);
    EXPECT_EQ(canvas.at(767, 0), 255);
    EXPECT_FALSE(strokeIsOpen());
}

TEST_F(Stroke, RefusedWithoutEngineOrForHugeTips)
{
    GrayCanvas canvas(4, 4, 255);
    // One above 999, the largest size a stroke accepts.
    BrushStylePtr s = hardStyle(1000);
    EXPECT_FALSE(beginStroke(&canvas.store, 0, 0, s.get(), false, nullptr));
    // With a legal size set next, the closed engine alone explains the second refusal. TearDown
    // releases the engine again, so a repeated release has to be harmless.
    releaseStrokeEngine();
    s->size = 5;
    EXPECT_FALSE(beginStroke(&canvas.store, 0, 0, s.get(), false, nullptr));
    strokePoint(1, 1, 1, 1); // ignored
    EXPECT_EQ(canvas.pixels(), std::vector<int>(16, 255));
}

// A white GRAY document whose base object is painted, optionally under a selection
// mask of one value everywhere.
struct GrayDocument {
    image::Document* doc = nullptr;

    GrayDocument(int w, int h)
    {
        image::PixelBuffer* buffer = image::createPixelBuffer(image::PixelType::Gray, nullptr, w, h, 75);
        image::setFillByte(buffer, 255);
        doc = image::createDocument(nullptr, buffer, nullptr, nullptr, image::documentKindNumber(image::PixelType::Gray),
                                    nullptr);
    }
    ~GrayDocument() { image::releaseDocument(doc); }
    image::PixelStore* target() { return &image::baseObject(doc)->pixels; }
    int at(int x, int y) { return image::pixelPointer(image::baseBuffer(doc), x, y)[0]; }
    void maskAll(int value)
    {
        // The rectangle is inclusive: an 11 pixel wide document has right = 10, hence the + 1 in
        // the sizes and the <= in the loop.
        image::Rect r = image::documentRect(doc);
        image::Mask* mask = image::createMask(nullptr, r.right + 1, r.bottom + 1, false, true);
        ASSERT_NE(mask, nullptr);
        for (int y = 0; y <= r.bottom; ++y)
            std::memset(image::pixelPointer(mask->pixels.current, 0, y), value, static_cast<std::size_t>(r.right + 1));
        // The mask bytes were written directly, so the bounds are set by hand to cover the whole
        // document.
        mask->bounds = r;
        image::setDocumentMask(doc, mask);
    }
};

TEST_F(Stroke, SelectionMaskScalesTheAlphaInEachMode)
{
    // Opacity 128: dab coverage 128 (build-up) or coverage 128 under a limit of 128.
    // Build-up alpha m (c + 1) / 256; coverage ((m + m / 128) c + 128) / 256.
    struct Case { int overlap; int mask; int pixel; };
    // With mask 200, build-up gives 200 x 129 / 256 = 100 and coverage gives (201 x 128 + 128) /
    // 256 = 101. On white, alpha 50 leaves (206 x 255 + 128) >> 8 = 205, alpha 100 leaves 155 and
    // alpha 101 leaves 154. Alpha 128 is weighed as 129 and leaves 127.
    const Case cases[] = {
        {1, 0, 255},   {0, 0, 255},
        {1, 100, 205}, {0, 100, 205}, // alpha 50 either way
        {1, 200, 155}, {0, 200, 154}, // alpha 100 against 101
        {1, 255, 127}, {0, 255, 127}, // alpha 128
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "overlap " << c.overlap << " mask " << c.mask);
        GrayDocument d(11, 11);
        d.maskAll(c.mask);
        BrushStylePtr s = hardStyle(5, kTipSquare);
        s->opacity = 128;
        s->overlap = c.overlap;
        ASSERT_TRUE(beginStroke(d.target(), 0, 0, s.get(), false, d.doc));
        strokePoint(5, 5, 5, 5);
        endStroke();
        EXPECT_EQ(d.at(5, 5), c.pixel);
        EXPECT_EQ(d.at(0, 0), 255);
    }
}

// The regions shown while a stroke paints are marked for the next window paint when
// it ends.
TEST_F(Stroke, ShownRegionsAreInvalidatedAtTheEnd)
{
    // Static, so that the hook lambdas below can reach the lists without capturing anything.
    static std::vector<image::Rect> shown;
    static std::vector<image::Rect> invalidated;
    // Clears the hooks when the test ends, also when an ASSERT returns early; otherwise they would
    // stay installed for the tests that follow.
    struct HooksReset {
        ~HooksReset() { image::hostHooks() = {}; }
    } reset;
    image::hostHooks().showDocumentRect = [](image::Document*, const image::Rect& r) { shown.push_back(r); };
    image::hostHooks().invalidateDocumentRect = [](image::Document*, const image::Rect* r) {
        // A null rectangle is recorded as all -1, which cannot match the painted region checked
        // below.
        invalidated.push_back(r ? *r : image::Rect{-1, -1, -1, -1});
    };
    for (int overlap : {0, 1}) {
        SCOPED_TRACE(overlap);
        shown.clear();
        invalidated.clear();
        GrayDocument d(60, 30);
        BrushStylePtr s = hardStyle(6);
        s->overlap = overlap;
        ASSERT_TRUE(beginStroke(d.target(), 0, 0, s.get(), true, d.doc));
        strokePoint(5, 10, 5, 10);
        strokePoint(50, 12, 50, 12);
        EXPECT_TRUE(invalidated.empty()); // nothing before the end
        endStroke();
        ASSERT_FALSE(shown.empty());
        // The regions shown along the way must add up to exactly the stroke's rectangle, and the
        // end must invalidate that area in a single call rather than piece by piece.
        image::Rect all = image::kEmptyRect;
        for (const image::Rect& r : shown)
            all = image::unite(all, r);
        EXPECT_EQ(all, strokeRectangle());
        ASSERT_EQ(invalidated.size(), 1u);
        EXPECT_EQ(invalidated[0], all);
    }
    // Without a window nothing is shown or invalidated.
    invalidated.clear();
    GrayDocument d(20, 20);
    BrushStylePtr s = hardStyle(6);
    ASSERT_TRUE(beginStroke(d.target(), 0, 0, s.get(), false, d.doc));
    strokePoint(5, 5, 5, 5);
    endStroke();
    EXPECT_TRUE(invalidated.empty());
}

TEST_F(Stroke, ProgressCallbackEveryInterval)
{
    resetStrokeProgress();
    static int calls = 0;
    // The static initialiser runs only once per process, so a repeated run of the test needs this.
    calls = 0;
    strokeProgress().callback = [] { return ++calls == 2; };
    bool stopped = false;
    int points = 0;
    // The bound of 100 ends the loop even if the callback is not called or its answer is lost.
    while (!stopped && points < 100) {
        ++points;
        stopped = countStrokePoint();
    }
    // The callback asks to stop at its second call, so 40 points mean one call for every 20.
    EXPECT_EQ(points, 40);
    EXPECT_EQ(calls, 2);
    // Takes this test's callback out of the shared progress state again.
    resetStrokeProgress();
}

} // namespace
} // namespace brush

namespace brush {
namespace {

TEST(StrokeMath, CoverageWithoutDivisionMatchesTheFormulaEverywhere)
{
    // Limits start at 1 here; limit 0 is checked below on the plain formula only, where it leaves
    // the coverage of 5 as it was. The loops go through all 255 x 256 x 256 remaining
    // combinations.
    for (int a = 1; a < 256; ++a) {
        const CoverageAccumulator accumulate(a);
        for (int t = 0; t < 256; ++t)
            for (int c = 0; c < 256; ++c)
                ASSERT_EQ(accumulate(t, c), accumulateCoverage(t, c, a)) << a << " " << t << " " << c;
    }
    EXPECT_EQ(accumulateCoverage(100, 128, 128), 128); // a coverage at the limit stays there
    EXPECT_EQ(accumulateCoverage(77, 0, 128), 77);     // a fresh pixel takes t
    EXPECT_EQ(accumulateCoverage(77, 5, 0), 5);
}

// The block accumulation (vectors at level avx2, with the row tail taken again from
// its first values) gives each pixel what the formula gives, at every vector level.
TEST(StrokeMath, CoverageBlockMatchesThePixelFormulaForEveryRowLengthAndLevel)
{
    for (simd::Level level : simd::availableLevels()) {
        simd::ScopedLevel at(level);
        std::uint32_t seed = 12345;
        auto next = [&seed] {
            // Unsigned arithmetic wraps by definition, and the fixed seed repeats the same bytes
            // at each level; the byte is taken from bits 16 to 23.
            seed = seed * 1103515245u + 12345u;
            return static_cast<std::uint8_t>(seed >> 16);
        };
        constexpr int kRows = 3;
        constexpr int kStride = 48;
        for (int a : {1, 2, 3, 77, 128, 200, 255}) {
            const CoverageAccumulator accumulate(a);
            // Widths 1 to 40 fall below, on and above the 32 bytes of one AVX2 vector, so rows
            // that are all tail and rows with a vector and a tail both occur.
            for (int n = 1; n <= 40; ++n) {
                std::vector<std::uint8_t> dab(kRows * kStride), plane(kRows * kStride + 8);
                for (auto& v : dab)
                    v = next();
                for (auto& v : plane)
                    v = next();
                // Copied from the plane before the block call overwrites it. The bytes between the
                // width and the stride stay as copied, so the comparison of the whole plane also
                // catches a write past the end of a row.
                std::vector<std::uint8_t> expected = plane;
                for (int r = 0; r < kRows; ++r)
                    for (int i = 0; i < n; ++i)
                        expected[r * kStride + i] = accumulateCoverage(dab[r * kStride + i], plane[r * kStride + i], a);
                accumulateCoverageBlock(accumulate, dab.data(), kStride, plane.data(), kStride, kRows, n);
                ASSERT_EQ(plane, expected) << simd::levelName(level) << " limit " << a << " width " << n;
            }
        }
    }
}

TEST(StrokeMath, FadedSizeRoundsAndStaysWithinTheStart)
{
    struct Case { double running; int size; };
    // A growing fade of 199.8 a pixel passes 2^31 after about eleven million pixels.
    const Case cases[] = {{16.0, 16}, {2.5, 3}, {2.49, 2}, {0.4, 0}, {19.6, 20}, {20.0, 20},
                          {35.0, 20}, {3.0e10, 20}, {1.0e300, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.running);
        EXPECT_EQ(fadedSize(c.running, 20), c.size);
    }
}

TEST(StrokeMath, SpacingAndTiles)
{
    EXPECT_EQ(spacingDistance(20, 15), 3);
    EXPECT_EQ(spacingDistance(20, 0), 1);
    // 100000 - 65536 = 34464, and (34464 + 50) / 100 = 345; without the wrap the distance would be
    // 1000.
    EXPECT_EQ(spacingDistance(1000, 100), 345); // 100000 wraps to 34464 in 16 bits
    EXPECT_EQ(tileSide(3, true), 10);
    EXPECT_EQ(tileSide(30, true), 60);
    // The tile side does not simply grow with the size: 30 gives 60 but 31 gives 46. With false as
    // the second argument, 50 comes back unchanged.
    EXPECT_EQ(tileSide(31, true), 46);
    EXPECT_EQ(tileSide(100, true), 100);
    EXPECT_EQ(tileSide(50, false), 50);
}

} // namespace
} // namespace brush

namespace brush {
namespace {

// The parameter is the style's overlap value, so each test here runs once in coverage mode and
// once in build-up mode.
class PackedStroke : public testing::TestWithParam<int> {
protected:
    void SetUp() override { ASSERT_TRUE(initStrokeEngine()); }
    void TearDown() override { releaseStrokeEngine(); }
};

// BILEVEL rows are painted through their byte-per-pixel view and packed back.
TEST_P(PackedStroke, BilevelTargetsArePaintedAtFullStrength)
{
    image::PixelStore store{};
    store.current = image::createPixelBuffer(image::PixelType::Bilevel, nullptr, 20, 6, 75);
    // Sets each bit, which makes all the pixels white.
    image::setFillByte(store.current, 255);
    BrushStylePtr s = hardStyle(3, kTipSquare);
    s->overlap = GetParam();
    s->opacity = 10; // ignored for BILEVEL dabs; the coverage limit still uses it
    ASSERT_TRUE(beginStroke(&store, 0, 0, s.get(), false, nullptr));
    strokePoint(4, 2, 4, 2);
    // The tips cover columns 3 to 5 and 11 to 13, and the dabs laid on the walk between them close
    // the gap.
    strokePoint(12, 2, 12, 2);
    endStroke();
    const std::uint8_t* row = image::pixelPointer(store.current, 0, 2);
    // Columns 3..13 black: bits 3..7 of byte 0 and 0..5 of byte 1 clear.
    EXPECT_EQ(row[0], 0xE0);
    EXPECT_EQ(row[1], 0x03);
    // The tip of 3 on row 2 covers rows 1 to 3, so packing the painted rows back must leave row 0
    // as it was.
    EXPECT_EQ(image::pixelPointer(store.current, 0, 0)[0], 0xFF);
    image::releaseStore(&store);
}

INSTANTIATE_TEST_SUITE_P(BothModes, PackedStroke, testing::Values(0, 1));

} // namespace
} // namespace brush
