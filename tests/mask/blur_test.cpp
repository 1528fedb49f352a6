// The Gaussian kernel and the fixed-point blur passes.

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

#include "mask/blur.h"
#include "simd/level.h"

namespace {

struct Plane {
    int width;
    int height;
    // The initialiser reads width and height, so those two must stay declared above bytes; members
    // are initialised in declaration order. Plane{9, 9} gets 81 zero bytes.
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height, 0);
    // Backing store for the row pointers handed out by rows(). The returned PlaneRows is built
    // from rowTable.data(), so the Plane has to outlive it.
    std::vector<std::uint8_t*> rowTable;

    std::uint8_t& at(int x, int y) { return bytes[static_cast<std::size_t>(y) * width + x]; }
    mask::PlaneRows rows()
    {
        // Emptied first so that entry y is row y again on a second call, pointing into the current
        // storage of bytes.
        rowTable.clear();
        for (int y = 0; y < height; ++y)
            rowTable.push_back(bytes.data() + static_cast<std::size_t>(y) * width);
        return {rowTable.data(), width, height, 1};
    }
};

TEST(BlurKernel, SmallestRadiusIsAQuarterHalfQuarter)
{
    for (int radius : {0, 1}) {
        SCOPED_TRACE(radius);
        mask::BlurKernel kernel;
        // buildBlurKernel takes the radius before the level, while blurPlane takes the level
        // first. Both are plain ints, so a swap would compile.
        ASSERT_TRUE(mask::buildBlurKernel(radius, 200, &kernel));
        EXPECT_EQ(kernel.radius, 1);
        EXPECT_EQ(kernel.weights, (std::vector<double>{0.25, 0.5, 0.25}));
        EXPECT_EQ(kernel.fixed, (std::vector<int>{16384, 32768, 16384}));
        // products[i][v] holds v times fixed[i], which lets a pass look up a product instead of
        // multiplying. The middle tap for byte 255 gives 255 * 32768.
        EXPECT_EQ(kernel.products[1][255], 255 * 32768);
    }
}

TEST(BlurKernel, LargerRadiiAreSymmetricNormalisedAndFallOff)
{
    struct Case { int radius, level; };
    constexpr Case kCases[] = {{2, 1}, {5, 10}, {5, 255}, {24, 1}, {24, 128}, {51, 255}};
    for (auto [radius, level] : kCases) {
        SCOPED_TRACE(testing::Message() << "radius " << radius << " level " << level);
        mask::BlurKernel kernel;
        ASSERT_TRUE(mask::buildBlurKernel(radius, level, &kernel));
        // The built radius may be smaller than the one asked for, because weak outer weights can
        // be dropped. The checks below therefore index by o, with the middle tap at weights[o].
        int o = kernel.radius;
        EXPECT_GE(o, 1);
        EXPECT_LE(o, radius);
        ASSERT_EQ(kernel.weights.size(), static_cast<std::size_t>(2 * o + 1));
        EXPECT_NEAR(std::accumulate(kernel.weights.begin(), kernel.weights.end(), 0.0), 1.0, 1e-12);
        for (int i = 0; i < o; ++i) {
            EXPECT_DOUBLE_EQ(kernel.weights[i], kernel.weights[2 * o - i]);
            EXPECT_LE(kernel.weights[i], kernel.weights[i + 1]);
            // The fixed weights are truncated, not rounded, so their sum can fall short of 65536
            // but not exceed it.
            EXPECT_EQ(kernel.fixed[i], static_cast<int>(kernel.weights[i] * 65536));
        }
        int fixedSum = std::accumulate(kernel.fixed.begin(), kernel.fixed.end(), 0);
        EXPECT_LE(fixedSum, 65536);
        // Each of the 2 * o + 1 truncations loses less than 1. With o = 24 there are 49 taps, so
        // the sum must stay above 65487.
        EXPECT_GT(fixedSum, 65536 - 2 * o - 1);
    }
}

TEST(BlurKernel, LowLevelKeepsTheWholeReach)
{
    // At level 1 the 255-scaled Gaussian reaches 1 right at the radius, so the
    // outermost weight is about 1/255 before normalising and nothing is dropped.
    mask::BlurKernel kernel;
    ASSERT_TRUE(mask::buildBlurKernel(24, 1, &kernel));
    EXPECT_EQ(kernel.radius, 24);
}

TEST(BlurPlane, ThreeTapBlurOfOnePixel)
{
    Plane plane{9, 9};
    plane.at(4, 4) = 255;
    ASSERT_EQ(mask::blurPlane(plane.rows(), 255, 1, {4, 4, 4, 4}), mask::Status::Ok);
    // Vertically 64, 128, 64; then across each row with (32768 + sum) >> 16.
    EXPECT_EQ(plane.at(4, 4), 64);
    // Worked through: the vertical pass leaves 128 at (4, 4), and its neighbour takes (128 * 16384
    // + 32768) >> 16 = 32. The corner (3, 3) starts from 64 and ends at 16.
    EXPECT_EQ(plane.at(3, 4), 32);
    EXPECT_EQ(plane.at(4, 3), 32);
    EXPECT_EQ(plane.at(3, 3), 16);
    EXPECT_EQ(plane.at(2, 4), 0);
    EXPECT_EQ(plane.at(4, 6), 0);
}

TEST(BlurPlane, EdgesNormaliseByThePresentWeights)
{
    // A full plane stays full: at the edges only the present taps take part.
    Plane plane{5, 4};
    // At a corner the vertical taps present weigh 32768 + 16384 = 49152. The result is (200 *
    // 49152 + 32768) / 49152, which truncates to 200; dividing by 65536 instead would darken the
    // border.
    std::fill(plane.bytes.begin(), plane.bytes.end(), 200);
    ASSERT_EQ(mask::blurPlane(plane.rows(), 1, 1, {0, 0, 4, 3}), mask::Status::Ok);
    for (std::uint8_t v : plane.bytes)
        EXPECT_EQ(v, 200);

    // Only the area grown by radius + 1 changes.
    Plane wide{20, 3};
    // Alternating 0 and 255 makes any blurred pixel differ from its old value, so the loop below
    // can tell exactly which columns were written.
    for (int x = 0; x < 20; ++x)
        wide.at(x, 1) = x % 2 ? 255 : 0;
    std::vector<std::uint8_t> before = wide.bytes;
    ASSERT_EQ(mask::blurPlane(wide.rows(), 1, 1, {10, 1, 10, 1}), mask::Status::Ok);
    for (int x = 0; x < 20; ++x) {
        SCOPED_TRACE(x);
        // Column 10 grown by radius + 1 = 2 covers columns 8 to 12. The old values of row 1 start
        // at index 20.
        if (x < 8 || x > 12)
            EXPECT_EQ(wide.at(x, 1), before[20 + x]);
        else
            EXPECT_NE(wide.at(x, 1), before[20 + x]);
    }
}

TEST(BlurPlane, RefusesPixelsOfTwoBytes)
{
    Plane plane{4, 4};
    mask::PlaneRows rows = plane.rows();
    rows.bytesPerPixel = 2;
    // Half the width at two bytes per pixel keeps a row at 4 bytes, so the description still
    // matches the storage and only the pixel size can cause the refusal.
    rows.width = 2;
    EXPECT_EQ(mask::blurPlane(rows, 1, 1, {0, 0, 1, 3}), mask::Status::NothingToDo);
}

} // namespace

namespace {

// The blur written out tap by tap, pixel by pixel, as the passes are defined: the
// fast passes must give these bytes exactly.
void referenceBlur(const mask::PlaneRows& plane, int level, int radius, const image::Rect& area)
{
    mask::BlurKernel kernel;
    // ASSERT_TRUE returns from this helper only, not from the test that called it, and it requires
    // the helper to return void.
    ASSERT_TRUE(mask::buildBlurKernel(radius, level, &kernel));
    const int o = kernel.radius, bpp = plane.bytesPerPixel;
    // Inclusive work area: the kernel's reach plus one pixel on each side, cut to the plane. For
    // area (30, 20, 50, 40) on a 97 x 61 plane with o = 24 it is (5, 0, 75, 60).
    image::Rect work{std::max(0, area.left - o - 1), std::max(0, area.top - o - 1),
                     std::min(plane.width - 1, area.right + o + 1), std::min(plane.height - 1, area.bottom + o + 1)};
    const int columns = work.right - work.left + 1, rowBytes = columns * bpp;
    // The result is written back into the same plane, while later rows still need the unblurred
    // rows above them, so the originals are copied first.
    std::vector<std::vector<std::uint8_t>> source;
    for (int y = 0; y < plane.height; ++y)
        source.emplace_back(plane.rows[y], plane.rows[y] + plane.width * bpp);
    auto byte = [](long long v) { return static_cast<std::uint8_t>(std::clamp(v, 0LL, 255LL)); };
    std::vector<std::uint8_t> vertical(rowBytes);
    for (int y = work.top; y <= work.bottom; ++y) {
        // Taps are cut at the work area, not at the plane: rows just outside it take no part even
        // where the plane has them. A fast pass has to cut at the same place to match.
        int first = std::max(-o, work.top - y), last = std::min(o, work.bottom - y);
        long long weightSum = 0;
        for (int i = first; i <= last; ++i)
            weightSum += kernel.fixed[i + o];
        for (int b = 0; b < rowBytes; ++b) {
            long long acc = 32768;
            for (int i = first; i <= last; ++i)
                acc += kernel.products[i + o][source[y + i][work.left * bpp + b]];
            vertical[b] = byte(weightSum >= 65534 && weightSum <= 65538 ? acc >> 16
                               : weightSum <= 0                        ? 0
                                                                       : acc / weightSum);
        }
        for (int x = 0; x < columns; ++x) {
            int from = std::max(-o, -x), to = std::min(o, columns - 1 - x);
            // Across a row the choice rests on the taps instead: with the full kernel present the
            // sum is shifted whatever the weights add up to, and only cut kernels divide. The two
            // rules can differ in the last bit, so they must not be merged.
            bool whole = from == -o && to == o;
            long long fixedSum = 0;
            for (int i = from; i <= to; ++i)
                fixedSum += kernel.fixed[i + o];
            for (int c = 0; c < bpp; ++c) {
                long long acc = 32768;
                for (int i = from; i <= to; ++i)
                    acc += kernel.products[i + o][vertical[(x + i) * bpp + c]];
                // Writing in place is fine here, since the row is computed from vertical and later
                // rows read source.
                plane.rows[y][(work.left + x) * bpp + c] = byte(whole ? acc >> 16 : fixedSum > 0 ? acc / fixedSum : 0);
            }
        }
    }
}

TEST(BlurPlane, EveryPassGivesTheBytesOfTheTapByTapBlurAtEveryVectorLevel)
{
    for (simd::Level level : simd::availableLevels()) {
        simd::ScopedLevel at(level);
        SCOPED_TRACE(simd::levelName(level));
        struct Case {
            int width, height, bpp, radius, level;
            image::Rect area;
        };
        const Case kCases[] = {
            {97, 61, 1, 12, 10, {0, 0, 96, 60}},   // the shipped feather: whole plane
            {97, 61, 1, 24, 1, {30, 20, 50, 40}},  // an inner area
            {40, 30, 3, 5, 255, {0, 10, 39, 12}},  // RGB rows, kernel cut by the tail rule
            {33, 90, 4, 51, 255, {3, 3, 30, 80}},  // CMYK pixels, widest radius
            {9, 7, 1, 20, 1, {0, 0, 8, 6}},        // a plane narrower than the kernel
            {200, 5, 1, 1, 1, {0, 0, 199, 4}},
            {301, 120, 1, 24, 128, {0, 50, 300, 119}}, // the garden's feather, rows and columns past a vector
            {150, 70, 3, 7, 1, {10, 0, 149, 69}},      // RGB rows of an odd radius
            {80, 40, 1, 2, 128, {0, 0, 79, 39}},       // weights summing to 2^16 - 2: rows shift instead of dividing
        };
        for (const Case& c : kCases) {
            SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " bpp " << c.bpp << " radius " << c.radius);
            std::vector<std::uint8_t> fast(static_cast<std::size_t>(c.width) * c.height * c.bpp);
            // Restarted for each case, so a case sees the same bytes at each vector level and a
            // failure can be repeated.
            std::uint32_t state = 7;
            for (auto& b : fast) {
                state = state * 1664525u + 1013904223u;
                // The top byte picks the kind of pixel: below 40 gives 255, 40 to 199 gives 0, and
                // the rest take bits 16 to 23. This mixes flat runs and hard edges with arbitrary
                // values.
                b = static_cast<std::uint8_t>((state >> 24) < 40 ? 255 : (state >> 24) < 200 ? 0 : state >> 16);
            }
            // Copied before either blur runs, because both work in place.
            std::vector<std::uint8_t> slow = fast;
            std::vector<std::uint8_t*> fastRows, slowRows;
            for (int y = 0; y < c.height; ++y) {
                fastRows.push_back(fast.data() + static_cast<std::size_t>(y) * c.width * c.bpp);
                slowRows.push_back(slow.data() + static_cast<std::size_t>(y) * c.width * c.bpp);
            }
            ASSERT_EQ(mask::blurPlane({fastRows.data(), c.width, c.height, c.bpp}, c.level, c.radius, c.area),
                      mask::Status::Ok);
            referenceBlur({slowRows.data(), c.width, c.height, c.bpp}, c.level, c.radius, c.area);
            // Compares the whole buffers, so a byte changed outside the work area fails as well as
            // a wrong blurred one.
            EXPECT_EQ(fast, slow);
        }
    }
}

} // namespace
