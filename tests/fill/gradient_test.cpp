/*
 * Paints gradients into small documents and compares pixels, whole pictures, update rectangles and
 * the noise register with values worked by hand or by a second formula. Most tests fill a record,
 * run executeGradient and read the bytes back; two go below that, to the fraction n / d a shape
 * gives for a pixel and to that fraction's index in the blend table. Painting advances one global
 * noise register, so the fixture resets it before a test, and two runs that must match have to
 * start from the same value. Pixels outside the gradient's span carry no noise and can be compared
 * exactly; inside it a tolerance covers -3 to 4.
 */
#include <gtest/gtest.h>

#include "fill/commands.h"
#include "fill/gradient_state.h"
#include "fill/noise.h"
#include "image/command_args.h"
#include "image/conversion.h"
#include "simd/level.h"
#include "tests/fill/fill_fixtures.h"

namespace {

using filltest::makeDocument;
using filltest::pixelAt;
using image::PixelType;
using image::Rect;

using Px = std::vector<int>;

constexpr int kGradientId = 30330;

// Fields not passed in, such as resolution, repetitions, mirror, midpoint, opacity and the HSL
// flag, keep the record's defaults, so a test sets just the ones it is about.
image::GradientArgs gradient(int type, int x0, int y0, int x1, int y1, const image::ColorSpec& from,
                             const image::ColorSpec& to)
{
    image::GradientArgs a;
    a.id = kGradientId;
    a.type = type;
    a.startX = x0;
    a.startY = y0;
    a.endX = x1;
    a.endY = y1;
    a.startColor = from;
    a.endColor = to;
    return a;
}

class GradientTest : public ::testing::Test {
protected:
    // The register outlives a test, so without this reset the painted values would depend on which
    // tests ran before.
    void SetUp() override { fill::resetGradientNoise(); }
};

// A picture as rows of pixel bytes, for comparing whole results.
std::vector<Px> picture(image::Document* d)
{
    std::vector<Px> out;
    // Row by row, so pixel (x, y) is element y * width + x. It reads the base object; floating
    // objects do not show up here.
    for (int y = 0; y < d->height; ++y)
        for (int x = 0; x < d->width; ++x)
            out.push_back(pixelAt(d, x, y));
    return out;
}

// A refused gradient must return 0 before it has touched anything: no update flag, no pixel, no
// step of the noise register. The register is reset once for the whole table, so a case that drew
// noise would also upset the cases after it.
TEST_F(GradientTest, RefusalsPaintNothing)
{
    struct Case {
        const char* name;
        PixelType type;
        int gradientType;
        int x0, y0, x1, y1;
    };
    // The first four differ in what is too small: linear and radial are refused here with both
    // distances at 2 or 3, the ellipse and the rectangle with a single side of 3.
    const Case cases[] = {
        {"linear too close", PixelType::Gray, fill::kGradientLinear, 10, 10, 12, 12},
        {"radial too close", PixelType::Gray, fill::kGradientRadial, 10, 10, 13, 7},
        {"ellipse too flat", PixelType::Gray, fill::kGradientEllipse, 0, 0, 100, 3},
        {"rectangle too narrow", PixelType::Rgb, fill::kGradientRectangle, 10, 0, 13, 40},
        {"type outside the table", PixelType::Gray, 13007, 0, 0, 40, 40},
        {"type below the table", PixelType::Gray, 13000, 0, 0, 40, 40},
        {"bilevel picture", PixelType::Bilevel, fill::kGradientLinear, 0, 0, 40, 40},
    };
    for (const Case& c : cases) {
        auto d = makeDocument(c.type, 50, 50, 0);
        image::GradientArgs a = gradient(c.gradientType, c.x0, c.y0, c.x1, c.y1, filltest::gray(0), filltest::gray(255));
        EXPECT_EQ(fill::executeGradient(d.get(), &a), 0) << c.name;
        EXPECT_EQ(a.work2, 0) << c.name;
        EXPECT_EQ(a.updateFlags, 0) << c.name;
        EXPECT_EQ(pixelAt(d.get(), 25, 25)[0], 0) << c.name;
        EXPECT_EQ(fill::gradientNoise().reg, fill::kNoiseSeed) << c.name;
    }
}

// The x distance is 2, as in the refused linear case, but the y distance of 30 is enough for the
// gradient to be painted.
TEST_F(GradientTest, LinearAcrossOneAxisIsEnough)
{
    auto d = makeDocument(PixelType::Gray, 50, 50, 0);
    image::GradientArgs a = gradient(fill::kGradientLinear, 10, 10, 12, 40, filltest::gray(0), filltest::gray(255));
    EXPECT_EQ(fill::executeGradient(d.get(), &a), 1);
    EXPECT_EQ(a.work2, 0);
    EXPECT_EQ(a.updateFlags & image::kUpdateRectFlag, image::kUpdateRectFlag);
    // The update rectangle's right and bottom lie one past the last painted pixel: 50 for a
    // picture whose last column is 49. The rectangles given to selectRect and addObject include
    // their last pixel instead.
    EXPECT_EQ(a.updateRect, (Rect{0, 0, 50, 50}));
    // Both corners lie outside the span measured along the line, (0, 0) before the start and (49,
    // 49) past the end, so they hold the pure end colours without noise.
    EXPECT_EQ(pixelAt(d.get(), 0, 0), (Px{0}));
    EXPECT_EQ(pixelAt(d.get(), 49, 49), (Px{255}));
}

// The register's step and noise, written out again here.
int referenceNoise(std::uint32_t& r)
{
    // Bit 17 is tested before the shift. The low three bits, 0 to 7, less 3 give -3 to 4; after a
    // reset the first value is (0xDEADBABA << 1 & 7) - 3 = 4 - 3 = 1.
    r = (r >> 17 & 1) ? (r << 1) ^ 0x27u : r << 1;
    return static_cast<int>(r & 7) - 3;
}

TEST_F(GradientTest, LinearGrayMatchesTheFormulas)
{
    // From (20, 0) to (80, 0): N = x - 20 (x - 21 left of the start), D = 60.
    auto d = makeDocument(PixelType::Gray, 100, 2, 0);
    image::GradientArgs a = gradient(fill::kGradientLinear, 20, 0, 80, 0, filltest::gray(10), filltest::gray(250));
    ASSERT_EQ(fill::executeGradient(d.get(), &a), 1);
    // This copy steps alongside the painted pixels, left to right and top to bottom, and runs on
    // from the first row into the second. One step too many or too few would shift the noise of
    // the pixels after it.
    std::uint32_t r = fill::kNoiseSeed;
    const int s = 10;
    const int diff = 240;
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 100; ++x) {
            int n = x - 20;
            int noise = 0;
            // Held values take no noise and do not step the register, while n = 0 and n = 60
            // themselves do. That makes 61 steps a row, from x = 20 to x = 80.
            if (n < 0)
                n = 0;
            else if (n > 60)
                n = 60;
            else
                noise = referenceNoise(r);
            // For x = 50, n is 30 and i = trunc(0.5 x 4095) = 2047, which gives 10 + 240 x 2047 /
            // 4096 = 10 + 119 = 129 before noise. The last entry has to be set to the end colour
            // apart, since the second half's formula would stop at 120 + 119 + 10 = 249.
            const int i = static_cast<int>(static_cast<double>(n) / 60 * 4095);
            int e = i == 4095 ? 250 : (i < 2048 ? s + diff * i / 4096 : diff / 2 + diff * (i - 2048) / 4096 + s);
            if (i == 0)
                e = s;
            // The noise goes on after the table lookup and the sum is held to a byte. At x = 20 in
            // the first row the table gives 10 and the first noise value is 1, so the pixel is 11.
            const int expected = std::clamp(e + noise, 0, 255);
            ASSERT_EQ(pixelAt(d.get(), x, y), (Px{expected})) << x << ", " << y;
        }
    }
    // Equal registers at the end show that the painter drew exactly as many values as this loop,
    // with none spent on the held pixels.
    EXPECT_EQ(fill::gradientNoise().reg, r);
}

TEST_F(GradientTest, NoNoiseBeforeTheStartAndBeyondTheEnd)
{
    struct Case {
        const char* name;
        int type;
        int x0, y0, x1, y1;
        int beforeX, beforeY; // a pixel before the start, or -1
        int beyondX, beyondY;
    };
    // Radial and rectangle gradients start at a point in the middle, so there is no area before
    // the start and the -1 skips that check.
    const Case cases[] = {
        {"linear", fill::kGradientLinear, 30, 10, 60, 10, 5, 5, 90, 15},
        {"radial", fill::kGradientRadial, 50, 10, 60, 10, -1, -1, 99, 19},
        {"rectangle", fill::kGradientRectangle, 40, 5, 60, 15, -1, -1, 10, 10},
    };
    for (const Case& c : cases) {
        auto d = makeDocument(PixelType::Rgb, 100, 20, 0);
        image::GradientArgs a = gradient(c.type, c.x0, c.y0, c.x1, c.y1, filltest::rgb(10, 20, 30), filltest::rgb(200, 100, 50));
        ASSERT_EQ(fill::executeGradient(d.get(), &a), 1) << c.name;
        if (c.beforeX >= 0) {
            EXPECT_EQ(pixelAt(d.get(), c.beforeX, c.beforeY), (Px{10, 20, 30})) << c.name;
        }
        EXPECT_EQ(pixelAt(d.get(), c.beyondX, c.beyondY), (Px{200, 100, 50})) << c.name;
    }
}

TEST_F(GradientTest, RectangleTypesAreIdenticalAndEndColouredOutside)
{
    std::vector<Px> pictures[2];
    for (int i = 0; i < 2; ++i) {
        // Both types must start from the same register, or their noise alone would make the
        // pictures differ.
        fill::resetGradientNoise();
        auto d = makeDocument(PixelType::Rgb, 60, 40, 0);
        image::GradientArgs a = gradient(fill::kGradientRectangle + i, 10, 8, 50, 30, filltest::rgb(0, 0, 0),
                                         filltest::rgb(250, 250, 250));
        ASSERT_EQ(fill::executeGradient(d.get(), &a), 1);
        pictures[i] = picture(d.get());
        // The box is 10 to 50 by 8 to 30, so these two pixels are one step to the left of it and
        // one step below it, and already have the exact end colour.
        EXPECT_EQ(pixelAt(d.get(), 9, 20), (Px{250, 250, 250}));
        EXPECT_EQ(pixelAt(d.get(), 30, 31), (Px{250, 250, 250}));
        EXPECT_LE(pixelAt(d.get(), 30, 19)[0], 30); // near the centre
    }
    EXPECT_EQ(pictures[0], pictures[1]);
}

TEST_F(GradientTest, RectangleFarWiderThanTallStillPaints)
{
    // The diagonal's slope (-2 x 256) / -700 rounds to 0.
    auto d = makeDocument(PixelType::Gray, 1500, 10, 0);
    image::GradientArgs a = gradient(fill::kGradientRectangle, 0, 0, 1400, 4, filltest::gray(0), filltest::gray(255));
    // A slope of 0 must not be taken for a reason to refuse. The pixel checked below lies right of
    // the box, at 1450 against an edge at 1400, and so has the plain end colour.
    EXPECT_EQ(fill::executeGradient(d.get(), &a), 1);
    EXPECT_EQ(pixelAt(d.get(), 1450, 2), (Px{255}));
}

TEST_F(GradientTest, NoiseRunsOnAcrossGradientsAndRepeatsAfterAReset)
{
    auto paintOnce = [] {
        auto d = makeDocument(PixelType::Rgb, 40, 10, 0);
        image::GradientArgs a = gradient(fill::kGradientRadial, 20, 5, 39, 5, filltest::rgb(100, 100, 100),
                                         filltest::rgb(140, 140, 140));
        EXPECT_EQ(fill::executeGradient(d.get(), &a), 1);
        return picture(d.get());
    };
    const std::vector<Px> first = paintOnce();
    const std::vector<Px> second = paintOnce();
    // Record and document are the same in both runs; the pictures differ because the second goes
    // on from the register the first left behind.
    EXPECT_NE(first, second);
    fill::resetGradientNoise();
    EXPECT_EQ(paintOnce(), first);
}

TEST_F(GradientTest, CircleAndEllipseAreRound)
{
    for (int type : {fill::kGradientCircle, fill::kGradientEllipse}) {
        auto d = makeDocument(PixelType::Gray, 41, 41, 0);
        image::GradientArgs a = gradient(type, 0, 0, 40, 40, filltest::gray(0), filltest::gray(240));
        ASSERT_EQ(fill::executeGradient(d.get(), &a), 1) << type;
        // The start colour is 0, so what remains at the centre is noise of at most 4.
        EXPECT_LE(pixelAt(d.get(), 20, 20)[0], 4) << type;        // the centre
        EXPECT_EQ(pixelAt(d.get(), 0, 0), (Px{240})) << type;     // beyond the circle
        const int left = pixelAt(d.get(), 10, 20)[0];
        const int top = pixelAt(d.get(), 20, 10)[0];
        // The pixel is 10 from the centre with a radius of 20: index 2047, colour 240 x 2047 /
        // 4096 = 119, or 116 to 123 with noise.
        EXPECT_NEAR(left, 120, 10) << type;                       // half way out
        // The two pixels are equally far out but have their own noise, which can set them up to 7
        // apart.
        EXPECT_NEAR(left, top, 8) << type;
    }
}

TEST_F(GradientTest, EllipseFollowsItsAxes)
{
    auto d = makeDocument(PixelType::Gray, 81, 25, 0);
    image::GradientArgs a = gradient(fill::kGradientEllipse, 0, 0, 80, 20, filltest::gray(0), filltest::gray(240));
    ASSERT_EQ(fill::executeGradient(d.get(), &a), 1);
    // Both points are half way to the edge, 20 of 40 along x and 5 of 10 along y, and so have
    // about the same colour although their distances differ.
    EXPECT_NEAR(pixelAt(d.get(), 60, 10)[0], 120, 10); // half the major axis
    EXPECT_NEAR(pixelAt(d.get(), 40, 15)[0], 120, 10); // half the minor axis
    EXPECT_EQ(pixelAt(d.get(), 40, 22)[0], 240);        // beyond the ellipse
}

TEST_F(GradientTest, PointsScaledFromTheRecordedResolution)
{
    // At 150 ppi over a 75 ppi picture: 20 becomes trunc(10.4999999) = 10, the end 80
    // becomes trunc(75 x 81 / 150 - 0.5000001) = 39.
    auto d = makeDocument(PixelType::Gray, 60, 1, 0);
    image::GradientArgs a = gradient(fill::kGradientLinear, 20, 0, 80, 0, filltest::gray(50), filltest::gray(200));
    a.resolution = 150;
    ASSERT_EQ(fill::executeGradient(d.get(), &a), 1);
    // The scaled span is 10 to 39. Its neighbours 9 and 40 are checked exactly because they take
    // no noise, which pins both ends to the pixel; 10 and 39 are inside the span and need the
    // tolerance of 4.
    EXPECT_EQ(pixelAt(d.get(), 9, 0), (Px{50}));
    EXPECT_NEAR(pixelAt(d.get(), 10, 0)[0], 50, 4);
    EXPECT_NEAR(pixelAt(d.get(), 39, 0)[0], 200, 4);
    EXPECT_EQ(pixelAt(d.get(), 40, 0), (Px{200}));
}

// Drives the shape code without executeGradient, so the test itself must fill in the centre and
// the ordered box before setupGradientShape. No colours or noise are involved, which is why the
// fixture is not needed.
TEST(GradientShapes, NumeratorsAndDenominators)
{
    struct Case {
        const char* name;
        int type;
        int x0, y0, x1, y1;
        int x, y;
        int n, d;
    };
    // Worked by hand. Linear (10, 10)-(12, 40): L = isqrt(904) = 30, A = -1, B = 1 / 15.
    // Rectangle (10, 8)-(50, 30): centre (30, 19), slope 140, intercept 3, G = 23.
    const Case cases[] = {
        {"linear along", fill::kGradientLinear, 10, 10, 12, 40, 10, 25, 15, 30},
        {"linear before the start", fill::kGradientLinear, 10, 10, 12, 40, 0, 0, -11, 30},
        {"radial", fill::kGradientRadial, 20, 5, 39, 5, 23, 9, 5, 19},
        {"circle about the centre", fill::kGradientCircle, 0, 0, 40, 40, 23, 24, 5, 20},
        {"ellipse major axis", fill::kGradientEllipse, 0, 0, 80, 20, 60, 10, 20, 40},
        {"ellipse minor axis", fill::kGradientEllipse, 0, 0, 80, 20, 40, 15, 5, 10},
        {"ellipse centre", fill::kGradientEllipse, 0, 0, 80, 20, 40, 10, 0, 1},
        {"rectangle nearer the left edge", fill::kGradientRectangle, 10, 8, 50, 30, 20, 19, 11, 23},
        {"rectangle above the centre", fill::kGradientRectangle, 10, 8, 50, 30, 30, 10, 19, 23},
        {"rectangle folded from below right", fill::kGradientRectangleToo, 10, 8, 50, 30, 45, 25, 17, 23},
        {"rectangle outside", fill::kGradientRectangle, 10, 8, 50, 30, 5, 19, 2, 1},
    };
    for (const Case& c : cases) {
        fill::GradientState s;
        s.type = c.type;
        s.startX = c.x0;
        s.startY = c.y0;
        s.endX = c.x1;
        s.endY = c.y1;
        s.cx = (c.x0 + c.x1) / 2;
        s.cy = (c.y0 + c.y1) / 2;
        s.minX = std::min(c.x0, c.x1);
        s.maxX = std::max(c.x0, c.x1);
        s.minY = std::min(c.y0, c.y1);
        s.maxY = std::max(c.y0, c.y1);
        ASSERT_TRUE(fill::setupGradientShape(s)) << c.name;
        int n = 0;
        int d = 0;
        // The row comes before the column in this call. The count of 1 asks for a single pixel, so
        // one int each is room enough for n and d.
        s.generator(s, c.y, c.x, 1, &n, &d);
        EXPECT_EQ(n, c.n) << c.name;
        EXPECT_EQ(d, c.d) << c.name;
    }
}

// The fraction times the repetitions gives a run and a place in it, and the place times 4095 is
// truncated to the index. For 9 / 10 with three runs, 2.7 is 0.7 into the third: 2866 rising, or
// 0.3 x 4095 = 1228 when that run falls.
TEST(BlendIndex, RepetitionsAndMirror)
{
    struct Case {
        std::int64_t n, d;
        int repetitions;
        bool mirror;
        int index;
    };
    // The case 3 / 3 with three mirrored runs gives 4095 although the third run falls towards 0:
    // the full fraction lands on the end colour whatever the direction of the last run.
    const Case cases[] = {
        {0, 10, 1, false, 0},
        {1, 2, 1, false, 2047},
        {10, 10, 1, false, 4095},
        // Two runs rise twice, mirrored or not.
        {1, 4, 2, false, 2047},
        {3, 4, 2, false, 2047},
        {3, 4, 2, true, 2047},
        {4, 4, 2, true, 4095},
        // Three runs: the third falls with the mirror flag.
        {9, 10, 3, false, 2866},
        {9, 10, 3, true, 1228},
        {2, 3, 3, false, 4095}, // a whole number ends the run before
        {3, 3, 3, true, 4095},
        {0, 3, 3, true, 0},
        {0, 3, 0, false, 0},    // below 1 counts as 1
    };
    for (const Case& c : cases)
        EXPECT_EQ(fill::blendIndex(c.n, c.d, c.repetitions, c.mirror), c.index)
            << c.n << "/" << c.d << " x" << c.repetitions << (c.mirror ? " mirrored" : "");
}

TEST_F(GradientTest, MirroredRepetitionsComeBack)
{
    auto d = makeDocument(PixelType::Gray, 100, 1, 0);
    image::GradientArgs a = gradient(fill::kGradientLinear, 0, 0, 90, 0, filltest::gray(0), filltest::gray(250));
    a.repetitions = 3;
    a.mirror = 1;
    ASSERT_EQ(fill::executeGradient(d.get(), &a), 1);
    // At x = 29 the place is 29 / 90 x 3 = 0.967, index 3958, colour 241 before noise. At x = 31
    // it is 0.033 into the second run, index 136, colour 8.
    EXPECT_NEAR(pixelAt(d.get(), 29, 0)[0], 242, 5); // end of the first run
    EXPECT_NEAR(pixelAt(d.get(), 31, 0)[0], 8, 5);   // the second rises again
    EXPECT_NEAR(pixelAt(d.get(), 61, 0)[0], 242, 5); // the third falls
    // The falling run is read at 89 and not at its end, because x = 90 is the full fraction and
    // jumps back to the end colour.
    EXPECT_NEAR(pixelAt(d.get(), 89, 0)[0], 8, 5);
}

TEST_F(GradientTest, HslFlagBlendsThroughTheHues)
{
    for (bool hsl : {false, true}) {
        auto d = makeDocument(PixelType::Rgb, 101, 1, 0);
        image::GradientArgs a = gradient(fill::kGradientLinear, 0, 0, 100, 0, filltest::rgb(255, 0, 0),
                                         filltest::rgb(0, 0, 255));
        a.hslFlag = hsl ? 1 : 0;
        ASSERT_EQ(fill::executeGradient(d.get(), &a), 1);
        const Px middle = pixelAt(d.get(), 50, 0);
        if (hsl) {
            EXPECT_GT(middle[1], 230); // hue 83: green
            EXPECT_LT(middle[0], 20);
        } else {
            // Without the flag each channel blends by itself, so red and blue meet near 127. Green
            // is 0 at both ends and shows nothing but noise, at most 4.
            EXPECT_NEAR(middle[0], 127, 5);
            EXPECT_LT(middle[1], 5);
            EXPECT_NEAR(middle[2], 127, 5);
        }
    }
}

TEST_F(GradientTest, PaletteAndCmykWriters)
{
    image::Palette* palette = image::uniformPalette();
    auto p = makeDocument(PixelType::Palette, 60, 1, 7, palette);
    image::GradientArgs a = gradient(fill::kGradientLinear, 10, 0, 50, 0, filltest::rgb(0, 0, 0), filltest::rgb(255, 255, 255));
    ASSERT_EQ(fill::executeGradient(p.get(), &a), 1);
    // Columns 0 and 59 lie outside the span of 10 to 50, so black and white arrive without noise
    // and must map to entries 0 and 255.
    EXPECT_EQ(pixelAt(p.get(), 0, 0), (Px{0}));
    EXPECT_EQ(pixelAt(p.get(), 59, 0), (Px{255}));
    image::releasePalette(palette);

    auto c = makeDocument(PixelType::Cmyk, 60, 1, 0);
    // The record is built anew, so nothing the first run wrote into it carries over to the CMYK
    // picture.
    a = gradient(fill::kGradientLinear, 10, 0, 50, 0, filltest::rgb(255, 0, 0), filltest::rgb(0, 0, 255));
    ASSERT_EQ(fill::executeGradient(c.get(), &a), 1);
    EXPECT_EQ(pixelAt(c.get(), 0, 0), (Px{0, 255, 255, 0}));
    EXPECT_EQ(pixelAt(c.get(), 59, 0), (Px{255, 255, 0, 0}));
}

TEST_F(GradientTest, SelectionMaskLimitsThePainting)
{
    auto d = makeDocument(PixelType::Gray, 40, 40, 77);
    filltest::selectRect(d.get(), {5, 5, 9, 9}, 255);
    image::GradientArgs a = gradient(fill::kGradientLinear, 0, 0, 39, 0, filltest::gray(0), filltest::gray(255));
    ASSERT_EQ(fill::executeGradient(d.get(), &a), 1);
    // Painting is limited to the mask's bounds, and the update rectangle is those bounds with
    // right and bottom moved one past the last pixel.
    EXPECT_EQ(a.updateRect, (Rect{5, 5, 10, 10}));
    EXPECT_EQ(pixelAt(d.get(), 4, 5), (Px{77}));
    // Here the gradient gives about 255 x 5 / 39 = 32, and no noise of -3 to 4 can bring that to
    // the old value of 77.
    EXPECT_NE(pixelAt(d.get(), 5, 5), (Px{77}));
}

TEST_F(GradientTest, ExtremeRecordValuesStaySafe)
{
    struct Case {
        int resolution;
        int x0, y0, x1, y1;
    };
    // 46340 squared is 2,147,395,600, just within a signed 32-bit integer, while the sum of two
    // such squares is not. The last case is the rectangle whose diagonal slope comes out as 0.
    const Case cases[] = {
        {0, 0, 0, 65535, 65535}, {0, 65535, 0, 0, 65535}, {1, 0, 0, 65535, 65535},
        {1, 65535, 65535, 0, 4}, {65535, 0, 0, 65535, 65535}, {0, 46340, 46340, 0, 0},
        {0, 0, 0, 1400, 4},
    };
    for (int type = fill::kGradientLinear; type <= fill::kGradientRectangleToo; ++type) {
        for (const Case& c : cases) {
            // The fill sets red alone, so an untouched pixel cannot be mistaken for a painted one,
            // whose green and blue are at least 97.
            auto d = makeDocument(PixelType::Rgb, 16, 8, 100); // pixels (100, 0, 0)
            image::GradientArgs a =
                gradient(type, c.x0, c.y0, c.x1, c.y1, filltest::rgb(100, 100, 100), filltest::rgb(109, 109, 109));
            a.resolution = c.resolution;
            a.repetitions = 65535;
            a.mirror = 1;
            a.midpoint = 65535;
            SCOPED_TRACE(testing::Message() << "type " << type << " from (" << c.x0 << ", " << c.y0 << ") to ("
                                            << c.x1 << ", " << c.y1 << ") resolution " << c.resolution);
            const int result = fill::executeGradient(d.get(), &a);
            // Either answer is accepted because some of these shapes may be refused; what counts
            // is that painted channels stay within 97 to 113.
            EXPECT_TRUE(result == 0 || result == 1) << result;
            // Whatever the record says, a pixel keeps its colour or takes one between
            // the two ends, give or take the noise of -3 to 4.
            int outside = 0;
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 16; ++x) {
                    std::vector<int> p = pixelAt(d.get(), x, y);
                    if (p != std::vector<int>{100, 0, 0})
                        for (int channel : p)
                            outside += channel < 100 - 3 || channel > 109 + 4;
                }
            EXPECT_EQ(outside, 0);
        }
    }
}

TEST_F(GradientTest, FloatingObjectWiderThanTheDocument)
{
    auto d = makeDocument(PixelType::Gray, 20, 10, 0);
    // The object covers document columns -30 to 49, which makes its rows 80 pixels wide over a
    // document of 20. Column 79 of the object is document x = 49, past the end of the gradient,
    // and column 0 is x = -30, before its start.
    image::ImageObject* o = filltest::addObject(d.get(), {-30, 0, 49, 3}, 0);
    image::GradientArgs a = gradient(fill::kGradientLinear, 0, 0, 19, 0, filltest::gray(0), filltest::gray(255));
    ASSERT_EQ(fill::executeGradient(d.get(), &a), 1);
    EXPECT_EQ(filltest::pixelOf(o, 79, 0), (Px{255}));
    EXPECT_EQ(filltest::pixelOf(o, 0, 0), (Px{0}));
}

} // namespace

namespace {

// Opaque gradients write their rows straight into the picture; under a mask or below
// full opacity the same rows are merged. Every pixel must be the opaque gradient's
// (painted from the same register) merged over the old one with the weight the mask
// and the opacity give, and the register must end where the opaque one did.
TEST_F(GradientTest, MaskedAndTranslucentGradientsMergeTheOpaqueRows)
{
    struct Weighting {
        const char* name;
        int opacity;
        // 256 cannot be a mask byte, so it is free to stand for the varying pattern.
        int mask; // -1: none; 256: values varying by pixel
    };
    const Weighting weightings[] = {
        {"full mask", 255, 255}, {"varying mask", 255, 256}, {"translucent", 128, -1}, {"both", 200, 256},
    };
    struct Shape {
        int type;
        int x0, y0, x1, y1;
    };
    const Shape shapes[] = {
        {fill::kGradientLinear, 2, 1, 30, 9},   {fill::kGradientLinear, 33, 0, 1, 2}, {fill::kGradientRadial, 11, 4, 40, 9},
        {fill::kGradientCircle, 0, 0, 20, 20},  {fill::kGradientEllipse, 3, 1, 29, 9},
        {fill::kGradientRectangle, 4, 2, 25, 8},
    };
    for (const PixelType type : {PixelType::Rgb, PixelType::Gray}) {
        const int bpp = type == PixelType::Rgb ? 3 : 1;
        for (const int w : {5, 8, 13, 37}) {
            constexpr int kH = 6;
            for (const Shape& shape : shapes) {
                for (const Weighting& weighting : weightings) {
                    SCOPED_TRACE(testing::Message() << weighting.name << " type " << shape.type << " width " << w
                                                    << " bytes " << bpp);
                    image::GradientArgs a = gradient(shape.type, shape.x0, shape.y0, shape.x1, shape.y1,
                                                     filltest::rgb(250, 3, 90), filltest::rgb(10, 240, 128));
                    // The register is saved here and put back before the merged run, so both runs
                    // draw the same noise. It is not reset between cases, so they start from
                    // differing register values.
                    const std::uint32_t start = fill::gradientNoise().reg;
                    auto opaque = makeDocument(type, w, kH, 0x405060);
                    ASSERT_EQ(fill::executeGradient(opaque.get(), &a), 1);
                    const std::uint32_t after = fill::gradientNoise().reg;

                    fill::gradientNoise().reg = start;
                    auto merged = makeDocument(type, w, kH, 0x405060);
                    image::Mask* m = nullptr;
                    if (weighting.mask >= 0) {
                        // Besides making the mask this sets its bounds to the whole picture. The
                        // loop below changes the bytes and leaves the bounds, so pixels of value 0
                        // still lie within the painted area.
                        m = filltest::selectRect(merged.get(), {0, 0, w - 1, kH - 1}, 255);
                        for (int y = 0; y < kH; ++y)
                            for (int x = 0; x < w; ++x)
                                image::pixelPointer(m->pixels.current, x, y)[0] = static_cast<std::uint8_t>(
                                    weighting.mask == 256 ? (x * 53 + y * 97) % 256 : weighting.mask);
                    }
                    a.opacity = weighting.opacity;
                    ASSERT_EQ(fill::executeGradient(merged.get(), &a), 1);
                    // Noise is drawn by position in the gradient, not by weight: a pixel whose
                    // mask is 0 must use up its value too, or those after it would no longer match
                    // the opaque picture.
                    EXPECT_EQ(fill::gradientNoise().reg, after);
                    // A one-pixel document gives the old colour in the bytes of this pixel type.
                    // The temporary document lasts to the end of the statement, and pixelAt
                    // returns a copy.
                    const Px old = pixelAt(makeDocument(type, 1, 1, 0x405060).get(), 0, 0);
                    for (int y = 0; y < kH; ++y)
                        for (int x = 0; x < w; ++x) {
                            int weight = m != nullptr ? image::pixelPointer(m->pixels.current, x, y)[0] : 255;
                            if (weighting.opacity != 255)
                                weight = m != nullptr ? weight * (weighting.opacity + 1) / 256 : weighting.opacity;
                            // Stretches 0..255 to 0..256, so that 255 replaces the old colour
                            // completely and 0 keeps it. Weight 128 becomes 129: paint 250 over 96
                            // gives (129 x 250 + 127 x 96 + 128) >> 8 = 174.
                            const int b = weight + (weight >> 7);
                            const Px paint = pixelAt(opaque.get(), x, y);
                            Px want(static_cast<std::size_t>(bpp));
                            for (int c = 0; c < bpp; ++c)
                                want[c] = (b * paint[c] + (256 - b) * old[c] + 128) >> 8;
                            ASSERT_EQ(pixelAt(merged.get(), x, y), want) << "x " << x << " y " << y;
                        }
                }
            }
        }
    }
}

// Every shape on every pixel type, plain and repeated and mirrored, over rows long
// enough for the vector loops and their tails: the same pixels, and the same noise
// register after, at every vector level as with the portable loops.
TEST_F(GradientTest, EveryVectorLevelPaintsWhatThePortableLoopsPaint)
{
    auto paintAll = [] {
        // One reset serves the whole series of 36 pictures. The register runs on from each to the
        // next, so a level that drew a different number of noise values would spoil the pictures
        // that follow.
        fill::resetGradientNoise();
        std::vector<std::vector<Px>> pictures;
        for (PixelType type : {PixelType::Gray, PixelType::Rgb, PixelType::Cmyk})
            for (int shape = fill::kGradientLinear; shape <= fill::kGradientRectangleToo; ++shape)
                for (int repetitions : {1, 3}) {
                    // 203 is not a multiple of 4, 8, 16 or 32, so vectors of those sizes leave
                    // pixels over at the end of a row.
                    auto d = makeDocument(type, 203, 29, 40);
                    image::GradientArgs a =
                        gradient(shape, 17, 5, 180, 23, filltest::rgb(10, 200, 30), filltest::rgb(250, 20, 140));
                    a.repetitions = repetitions;
                    a.mirror = repetitions > 1;
                    EXPECT_EQ(fill::executeGradient(d.get(), &a), 1);
                    pictures.push_back(picture(d.get()));
                }
        return pictures;
    };
    std::vector<std::vector<Px>> portable;
    {
        // The inner block ends the plain level's lifetime before the loop below sets other levels.
        simd::ScopedLevel plain(simd::Level::Plain);
        portable = paintAll();
    }
    for (simd::Level level : simd::availableLevels()) {
        simd::ScopedLevel at(level);
        // Comparing inside EXPECT_TRUE makes a failure report the level's name without printing
        // the pictures.
        EXPECT_TRUE(paintAll() == portable) << simd::levelName(level);
    }
}

} // namespace
