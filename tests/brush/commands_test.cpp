#include "brush/commands.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "brush/stroke.h"
#include "brush/style.h"
#include "image/document.h"
#include "image/mask.h"
#include "image/pixel_buffer.h"

namespace brush {
namespace {

// An RGB (or other type) document of one colour, released at the end of the test.
struct TestDocument {
    image::Document* doc = nullptr;

    TestDocument(image::PixelType type, int w, int h, std::uint8_t fill)
    {
        image::PixelBuffer* buffer = image::createPixelBuffer(type, nullptr, w, h, 75);
        image::setFillByte(buffer, fill);
        doc = image::createDocument(nullptr, buffer, nullptr, nullptr, image::documentKindNumber(type), nullptr);
    }
    ~TestDocument() { image::releaseDocument(doc); }
    const std::uint8_t* pixel(int x, int y) { return image::pixelPointer(image::baseBuffer(doc), x, y); }
};

// A PaintBrush record as the reader builds it: style index resolved to its name,
// shape byte 0, transparency 0, the points as signed words.
struct BrushRecord {
    image::BrushArgs args{};
    std::vector<std::int16_t> points;

    BrushRecord(int kind, const char* style, int size, std::vector<std::int16_t> xy) : points(std::move(xy))
    {
        args.id = 32600 + 59;
        args.kind = kind;
        std::strncpy(args.styleName, style, sizeof args.styleName - 1);
        args.shape = kTipCircle;
        args.size = size;
        args.feather = 0;
        args.resolution = 75;
        args.opacity = 255;
        args.carried = image::kCarriesOpacity | image::kCarriesMergeMode | image::kCarriesColor;
        args.color.space = image::kSpaceRgb;
        args.color.r = 255;
        args.pointCount = static_cast<int>(points.size() / 2);
        args.points = points.data();
    }
    int run(image::Document* doc) { return executeBrush(doc, &args); }
};

class BrushCommand : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(initStrokeEngine());
        resetStrokeProgress();
        strokeProgress().callback = [] { return false; };
    }
    void TearDown() override
    {
        releaseStrokeEngine();
        resetStrokeProgress();
    }
};

TEST_F(BrushCommand, WaterColorStaysMultiply)
{
    TestDocument d(image::PixelType::Rgb, 20, 20, 200);
    BrushRecord record(image::kBrushKindPaint, "WaterColor", 5, {10, 10});
    record.args.mergeMode = 0; // NORMAL asked, the record's lock keeps MULTIPLY
    ASSERT_EQ(record.run(d.doc), 1);
    // a = (255 x 15 + 50) / 100 = 38; multiply(255, 200) = 200, multiply(0, 200) = 0.
    const std::uint8_t* p = d.pixel(10, 10);
    EXPECT_EQ(p[0], 200);
    EXPECT_EQ(p[1], (38 * 0 + 218 * 200 + 128) >> 8);
    EXPECT_EQ(record.args.updateRect, (image::Rect{8, 8, 12, 12}));
    EXPECT_TRUE(record.args.updateFlags & image::kUpdateRectFlag);
    EXPECT_NE(peekCachedStyle(d.doc, "watercolor", kPaintStyleList), nullptr);
}

TEST_F(BrushCommand, SolidPaintsTheCommandsColourAtItsResolution)
{
    TestDocument d(image::PixelType::Rgb, 30, 30, 0);
    BrushRecord record(image::kBrushKindPaint, "Solid (Overlap)", 6, {40, 40}); // at 150 ppi
    record.args.resolution = 150;
    ASSERT_EQ(record.run(d.doc), 1);
    // (75 x 40.5) / 150 = 20.25 -> 20; size 75 x 6 / 150 = 3.
    EXPECT_EQ(record.args.updateRect, (image::Rect{19, 19, 21, 21}));
    EXPECT_EQ(d.pixel(20, 20)[0], 255);
    EXPECT_EQ(d.pixel(20, 20)[1], 0);
}

TEST_F(BrushCommand, RepeatedPointStartsASubStroke)
{
    auto paint = [](std::vector<std::int16_t> points) {
        TestDocument d(image::PixelType::Rgb, 40, 20, 0);
        BrushRecord record(image::kBrushKindPaint, "Solid (Overlap)", 5, std::move(points));
        record.args.opacity = 128;
        EXPECT_EQ(record.run(d.doc), 1);
        return static_cast<int>(d.pixel(11, 10)[0]);
    };
    // Spacing 15 of size 5 is 1: the walk already laid a dab at 11; the repeated point
    // lays a second one there at once.
    EXPECT_GT(paint({5, 10, 11, 10, 11, 10}), paint({5, 10, 11, 10}));
}

TEST_F(BrushCommand, Refusals)
{
    TestDocument palette(image::PixelType::Palette, 10, 10, 0);
    BrushRecord sharpen(image::kBrushKindSharpen, "Default", 3, {5, 5});
    sharpen.args.carried = image::kCarriesPressure;
    EXPECT_EQ(sharpen.run(palette.doc), 0);
    EXPECT_EQ(image::pixelPointer(image::baseBuffer(palette.doc), 5, 5)[0], 0);

    TestDocument rgb(image::PixelType::Rgb, 10, 10, 0);
    BrushRecord none(image::kBrushKindPaint, "Solid", 3, {});
    EXPECT_EQ(none.run(rgb.doc), 0);
    BrushRecord unknown(image::kBrushKindPaint, "Nothing", 3, {5, 5});
    EXPECT_EQ(unknown.run(rgb.doc), 0);

    // The eraser reads the undo plane, which the target does not have.
    BrushRecord eraser(image::kBrushKindEraser, "Undo", 5, {5, 5});
    EXPECT_EQ(eraser.run(rgb.doc), 1);
    EXPECT_EQ(eraser.args.updateFlags, 0);
}

TEST_F(BrushCommand, FirstPointOutsideEverySelectedObjectFails)
{
    TestDocument d(image::PixelType::Rgb, 20, 20, 0);
    for (int i = 0; i < 2; ++i) {
        image::PixelBuffer* b = image::createPixelBuffer(image::PixelType::Rgb, nullptr, 4, 4, 75);
        image::setFillByte(b, 0);
        image::Rect r = image::rectOfSize(2 + 8 * i, 2, 4, 4);
        image::ImageObject* o = image::appendObject(d.doc, b, nullptr, &r);
        ASSERT_NE(o, nullptr);
        o->selected = 1;
    }
    BrushRecord record(image::kBrushKindPaint, "Solid", 3, {-5, -5, 3, 3});
    EXPECT_EQ(record.run(d.doc), 0);
    BrushRecord inside(image::kBrushKindPaint, "Solid", 3, {11, 3});
    EXPECT_EQ(inside.run(d.doc), 1);
}

TEST_F(BrushCommand, SelectionMaskLimitsTheStroke)
{
    TestDocument d(image::PixelType::Rgb, 20, 20, 0);
    image::Mask* mask = image::createMask(nullptr, 20, 20, false, true);
    ASSERT_NE(mask, nullptr);
    for (int y = 0; y < 20; ++y)
        std::memset(image::pixelPointer(mask->pixels.current, 0, y), 0, 10); // rows read 0 ...
    for (int y = 0; y < 20; ++y)
        std::memset(image::pixelPointer(mask->pixels.current, 10, y), 255, 10); // ... right half selected
    mask->bounds = {10, 0, 19, 19};
    image::setDocumentMask(d.doc, mask);
    BrushRecord record(image::kBrushKindPaint, "Solid (Overlap)", 9, {10, 10});
    ASSERT_EQ(record.run(d.doc), 1);
    EXPECT_EQ(d.pixel(9, 10)[0], 0);
    EXPECT_EQ(d.pixel(10, 10)[0], 255);
}

TEST_F(BrushCommand, StopFromThePumpEndsTheStrokeButReportsIt)
{
    TestDocument d(image::PixelType::Rgb, 100, 10, 0);
    std::vector<std::int16_t> points;
    for (int i = 0; i < 60; ++i) {
        points.push_back(static_cast<std::int16_t>(i + 2));
        points.push_back(5);
    }
    strokeProgress().counter = 0;
    strokeProgress().callback = [] { return true; };
    BrushRecord record(image::kBrushKindPaint, "Solid (Overlap)", 3, points);
    EXPECT_EQ(record.run(d.doc), 1);
    EXPECT_FALSE(strokeIsOpen());
    EXPECT_EQ(record.args.updateRect, (image::Rect{1, 4, 22, 6})); // points 2 .. 21
    EXPECT_EQ(d.pixel(30, 5)[0], 0);
}

// Points and sizes recorded at resolution r become the document's 75 ppi as
// (75 (p + 0.5) / r) truncated toward zero and 75 s / r. The target is one selected
// object reaching into negative coordinates, so that truncation and floor differ.
TEST_F(BrushCommand, ResolutionConversionRounding)
{
    struct Case { int resolution; int x, y, size; int toX, toY, toSize; };
    const Case cases[] = {
        {0, -2, 3, 1, -2, 3, 1},       // 0: the coordinates are the document's
        {75, -2, 3, 1, -2, 3, 1},      // equal resolutions: no conversion
        {50, -2, 3, 1, -2, 5, 1},      // -2.25 -> -2 (not -3); 5.25 -> 5 (not 4.5 -> 4)
        {50, -1, 0, 1, 0, 0, 1},       // -0.75 -> 0
        {150, 35, -35, 2, 17, -17, 1}, // 17.75 -> 17; -17.25 -> -17; size 150 / 150 = 1
        {50, 0, 0, 3, 0, 0, 4},        // size 225 / 50 = 4.5 -> 4
        {150, 0, 0, 7, 0, 0, 3},       // size 525 / 150 = 3.5 -> 3
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.resolution << " " << c.x << "," << c.y << " size " << c.size);
        TestDocument d(image::PixelType::Rgb, 20, 20, 0);
        image::PixelBuffer* b = image::createPixelBuffer(image::PixelType::Rgb, nullptr, 40, 40, 75);
        image::setFillByte(b, 0);
        image::Rect r = image::rectOfSize(-20, -20, 40, 40);
        image::ImageObject* o = image::appendObject(d.doc, b, nullptr, &r);
        ASSERT_NE(o, nullptr);
        o->selected = 1;
        BrushRecord record(image::kBrushKindPaint, "Solid (Overlap)", c.size, {static_cast<std::int16_t>(c.x),
                                                                               static_cast<std::int16_t>(c.y)});
        record.args.resolution = c.resolution;
        ASSERT_EQ(record.run(d.doc), 1);
        EXPECT_EQ(peekCachedStyle(d.doc, "Solid (Overlap)", kPaintStyleList)->size, c.toSize);
        if (c.toSize == 1) {
            EXPECT_EQ(record.args.updateRect, (image::Rect{c.toX, c.toY, c.toX, c.toY}));
        }
    }
}

// The point counter is one for the whole program: it carries over from command to
// command, calls the pump at every multiple of 20 and a stop ends the stroke there.
TEST_F(BrushCommand, PointCounterIsProcessWide)
{
    struct Case { std::uint64_t counter; int points; bool stop; int painted; int pumps; };
    const Case cases[] = {
        {0, 60, true, 20, 1}, {15, 10, true, 5, 1}, {19, 10, true, 1, 1},
        {0, 19, true, 19, 0}, {5, 40, false, 40, 2},
    };
    static int pumps = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "from " << c.counter << " over " << c.points);
        TestDocument d(image::PixelType::Rgb, 100, 10, 0);
        std::vector<std::int16_t> points;
        for (int i = 0; i < c.points; ++i) {
            points.push_back(static_cast<std::int16_t>(i + 2));
            points.push_back(5);
        }
        pumps = 0;
        strokeProgress().counter = c.counter;
        strokeProgress().callback = c.stop ? +[] { ++pumps; return true; } : +[] { ++pumps; return false; };
        BrushRecord record(image::kBrushKindPaint, "Solid (Overlap)", 3, points);
        EXPECT_EQ(record.run(d.doc), 1);
        EXPECT_FALSE(strokeIsOpen());
        EXPECT_EQ(pumps, c.pumps);
        EXPECT_EQ(strokeProgress().counter, c.counter + static_cast<std::uint64_t>(c.painted));
        EXPECT_EQ(record.args.updateRect, (image::Rect{1, 4, c.painted + 2, 6}));
    }
}

// The cache keeps the style of the last completed stroke; a command that fails after
// loading a fresh style releases it, and a differently named command has already
// emptied the cache by then.
TEST_F(BrushCommand, StyleCacheFollowsCompletedStrokes)
{
    TestDocument d(image::PixelType::Rgb, 30, 30, 0);
    BrushRecord chalk(image::kBrushKindPaint, "Chalk", 5, {10, 10});
    ASSERT_EQ(chalk.run(d.doc), 1);
    BrushStyle* cached = peekCachedStyle(d.doc, "Chalk", kPaintStyleList);
    ASSERT_NE(cached, nullptr);

    BrushRecord again(image::kBrushKindPaint, "CHALK", 7, {12, 12});
    ASSERT_EQ(again.run(d.doc), 1);
    EXPECT_EQ(peekCachedStyle(d.doc, "chalk", kPaintStyleList), cached); // reused, not reloaded
    EXPECT_EQ(cached->size, 7);

    // Same name, other list: a different style.
    BrushRecord spray(image::kBrushKindAir, "Scatter", 5, {10, 10});
    ASSERT_EQ(spray.run(d.doc), 1);
    EXPECT_EQ(peekCachedStyle(d.doc, "Chalk", kPaintStyleList), nullptr);
    EXPECT_NE(peekCachedStyle(d.doc, "Scatter", kSprayStyleList), nullptr);
    EXPECT_EQ(peekCachedStyle(d.doc, "Scatter", kPaintStyleList), nullptr);

    // A tip above 999 does not start: the fresh "Solid" is not kept, and the
    // spray style was dropped when the name changed.
    BrushRecord huge(image::kBrushKindPaint, "Solid", 1200, {10, 10});
    EXPECT_EQ(huge.run(d.doc), 0);
    EXPECT_EQ(peekCachedStyle(d.doc, "Solid", kPaintStyleList), nullptr);
    EXPECT_EQ(peekCachedStyle(d.doc, "Scatter", kSprayStyleList), nullptr);

    // A refusal comes before the cache is consulted and leaves it as it is.
    BrushRecord solid(image::kBrushKindPaint, "Solid", 5, {10, 10});
    ASSERT_EQ(solid.run(d.doc), 1);
    BrushRecord empty(image::kBrushKindPaint, "Chalk", 5, {});
    EXPECT_EQ(empty.run(d.doc), 0);
    EXPECT_NE(peekCachedStyle(d.doc, "Solid", kPaintStyleList), nullptr);
}

// A cached style that a command gives another shape or feather paints with a tip
// built afresh, not with the one of the previous stroke.
TEST_F(BrushCommand, CachedStyleRebuildsItsTip)
{
    TestDocument d(image::PixelType::Rgb, 40, 20, 0);
    BrushRecord circle(image::kBrushKindPaint, "Solid", 5, {10, 10});
    ASSERT_EQ(circle.run(d.doc), 1);
    EXPECT_EQ(d.pixel(8, 8)[0], 0); // the corner of a hard 5-pixel circle is empty

    BrushRecord square(image::kBrushKindPaint, "Solid", 5, {30, 10});
    square.args.shape = kTipSquare;
    ASSERT_EQ(square.run(d.doc), 1);
    EXPECT_EQ(d.pixel(28, 8)[0], 255);

    BrushRecord soft(image::kBrushKindPaint, "Solid", 5, {20, 4});
    soft.args.shape = kTipCircle;
    soft.args.feather = 100; // n = 3: the centre reads 239, the ring 19
    ASSERT_EQ(soft.run(d.doc), 1);
    EXPECT_EQ(d.pixel(20, 4)[0], 239); // (240 x 255 + 128) >> 8
    EXPECT_EQ(d.pixel(20, 3)[0], 132);
    EXPECT_EQ(d.pixel(20, 2)[0], 19);
}

} // namespace
} // namespace brush

namespace brush {
namespace {

// Records as a damaged or hostile file could make them: any kind, name, shape, size,
// resolution and point. Each must end without a fault and with the stroke closed.
TEST_F(BrushCommand, ArbitraryRecordsEndCleanly)
{
    const char* names[] = {"Solid", "Brushed Oils", "Chalk", "Colorizer", "Distort", "Smudgy Marker", "Sponge",
                           "Scatter", "Wet Scatter", "Dry Brush Heavy", "Airbrush Undo", "White", "Default", "x"};
    const int resolutions[] = {0, 75, 150, 37};
    std::uint32_t seed = 99;
    auto next = [&](std::uint32_t range) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int>((seed >> 8) % range);
    };
    for (int type = 0; type < image::kPixelTypeCount; ++type) {
        TestDocument d(static_cast<image::PixelType>(type), 37, 23, 90);
        for (int i = 0; i < 60; ++i) {
            SCOPED_TRACE(testing::Message() << "type " << type << " record " << i);
            std::vector<std::int16_t> points;
            const int count = 1 + next(10);
            for (int p = 0; p < count * 2; ++p)
                points.push_back(static_cast<std::int16_t>(next(8) == 0 ? next(65536) - 32768 : next(60) - 10));
            BrushRecord record(next(10), names[next(14)], next(8) == 0 ? next(70000) : next(40), points);
            record.args.shape = kTipCircle + next(9) - 1;
            record.args.feather = next(256);
            record.args.resolution = resolutions[next(4)];
            record.args.mergeMode = next(256);
            record.args.opacity = next(256);
            record.args.pressure = next(65536);
            record.args.carried = next(16);
            (void)record.run(d.doc);
            EXPECT_FALSE(strokeIsOpen());
        }
    }
}

} // namespace
} // namespace brush
