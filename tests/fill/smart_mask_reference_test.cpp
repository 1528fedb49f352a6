// Smart masks over random pictures compared with a plain reference written from the
// rules alone: a breadth-first fill from the seed's span over the 4-connected pixels
// that pass the similarity test, and the mask values that the fade gives them.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <queue>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "fill/commands.h"
#include "image/color.h"
#include "image/command_args.h"
#include "image/palette.h"
#include "tests/fill/fill_fixtures.h"

namespace {

using image::PixelType;
using i64 = std::int64_t;

// The rules of the similarity test in plain form: the colour to compare with, already in the
// channels of the picture's type, and the limits in levels. The helpers below take it instead of a
// Similarity, so no value here comes from buildSimilarity.
struct Reference {
    PixelType type;
    // n is the tolerance and w the width of the fade inside it, both in levels of 255: tolerance
    // 10 with softness 30 gives n = 26 and w = 30 x 26 / 100 = 7.
    i64 n, w;
    int colorModel;
    std::array<int, 4> ref{};
    const image::Palette* palette = nullptr;
};

std::array<int, 4> channels(const Reference& r, const std::uint8_t* p)
{
    if (r.type == PixelType::Palette) {
        const auto& e = r.palette->entries[*p];
        return {e.r, e.g, e.b, 0};
    }
    return {p[0], r.type == PixelType::Gray ? 0 : p[1], r.type == PixelType::Gray ? 0 : p[2],
            r.type == PixelType::Cmyk ? p[3] : 0};
}

image::Hsl hslOf(const Reference& r, const std::array<int, 4>& c)
{
    if (r.type == PixelType::Cmyk) {
        const image::Rgb rgb = image::cmykToRgb(c[0], c[1], c[2], c[3]);
        return image::rgbToHsl(rgb.r, rgb.g, rgb.b);
    }
    return image::rgbToHsl(c[0], c[1], c[2]);
}

// Whether the pixel passes, and its soft distance.
bool passes(const Reference& r, const std::uint8_t* p, int* k)
{
    if (r.type == PixelType::Gray) {
        *k = *p;
        return std::max<i64>(r.ref[0] - r.n, 0) <= *p && *p <= std::min<i64>(r.ref[0] + r.n, 256);
    }
    const std::array<int, 4> c = channels(r, p);
    if (r.colorModel == 1) {
        const image::Hsl a = hslOf(r, c);
        const image::Hsl b = hslOf(r, r.ref);
        i64 dh = std::abs(a.h - b.h);
        // Hue is a circle of 252 steps: 2 and 250 are 248 apart one way and 4 the other, and the
        // shorter way counts.
        dh = std::min<i64>(dh, 252 - dh);
        const i64 dl = a.l - b.l;
        *k = static_cast<int>(std::sqrt(static_cast<double>((dh * dh + dl * dl) / 2)));
        // The sum is not halved as it is for k: with dh = 0, dl = 27 and n = 26, k is 19, yet 729
        // > 676 keeps the pixel out.
        return dh * dh + dl * dl <= r.n * r.n;
    }
    const int count = r.type == PixelType::Cmyk ? 4 : 3;
    i64 sum = 0;
    for (int i = 0; i < count; ++i)
        sum += static_cast<i64>(c[i] - r.ref[i]) * (c[i] - r.ref[i]);
    *k = static_cast<int>(std::sqrt(static_cast<double>(sum / count)));
    return sum <= count * r.n * r.n;
}

int fade(const Reference& r, int k)
{
    const i64 n = r.n, w = r.w;
    if (r.type == PixelType::Gray) {
        auto c = [](i64 v) { return std::clamp<i64>(v, 0, 256); };
        // With g = 10, n = 26 and w = 13 the limits are lo = 0, a = 0, b = 23 and hi = 36; the
        // lower ramp is empty there, as no value lies below a.
        const i64 g = r.ref[0], lo = c(g - n), hi = c(g + n), a = c(g - n + w), b = c(g + n - w);
        if (k < lo || k >= hi)
            return 0;
        // hi > b is certain here, since k lies between them; the same holds for a and lo below, so
        // neither division is by zero, even with w = 0.
        if (k >= b)
            return static_cast<int>((hi - k) * 255 / (hi - b));
        if (k < a)
            return static_cast<int>((k - lo) * 255 / (a - lo));
        return 255;
    }
    if (k >= n)
        return 0;
    // With w = 0 this takes every k that is left, which keeps the division below from a zero
    // divisor.
    if (k < n - w)
        return 255;
    return static_cast<int>((n - k) * 255 / w);
}

TEST(SmartMaskReference, RandomPicturesMatchAPlainFloodFill)
{
    // A fixed seed, and remainders of the raw output instead of distributions, give the same 400
    // pictures in each run.
    std::mt19937 rng(777);
    image::Palette* palette = image::uniformPalette();
    constexpr int kW = 23, kH = 17;
    for (int round = 0; round < 400; ++round) {
        const PixelType type =
            std::array{PixelType::Gray, PixelType::Palette, PixelType::Rgb, PixelType::Cmyk}[rng() % 4];
        auto d = filltest::makeDocument(type, kW, kH, 0, type == PixelType::Palette ? palette : nullptr);
        image::PixelBuffer* b = image::baseBuffer(d.get());
        // A few colours in blobs, so that regions are ragged but not single pixels.
        std::array<std::array<std::uint8_t, 4>, 4> colours{};
        for (auto& c : colours)
            for (auto& v : c)
                v = static_cast<std::uint8_t>(rng());
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                // Two thirds of the pixels, on average, follow 3 x 2 blocks whose colour steps by
                // one to the right and downwards; the others pick one of the four at random.
                const auto& c = colours[(rng() % 3 == 0) ? rng() % 4 : ((x / 3 + y / 2) % 4)];
                std::copy(c.begin(), c.begin() + std::max(1, b->bytesPerPixel), image::pixelPointer(b, x, y));
            }
        image::SmartMaskArgs a;
        a.id = 30404;
        a.seedX = static_cast<int>(rng() % kW);
        a.seedY = static_cast<int>(rng() % kH);
        a.color.r = static_cast<std::uint8_t>(rng());
        a.color.g = static_cast<std::uint8_t>(rng());
        a.color.b = static_cast<std::uint8_t>(rng());
        // Fills in the gray and CMYK values from the RGB ones; the Gray and Cmyk references below
        // read them.
        image::completeColor(a.color, image::kSpaceRgb);
        a.tolerance = static_cast<int>(rng() % 60);
        a.softness = std::array{0, 0, 30, 100}[rng() % 4];
        a.colorModel = static_cast<int>(rng() % 2);
        a.mode = std::array{0, 2, 3}[rng() % 3];
        SCOPED_TRACE(testing::Message() << "round " << round << " type " << static_cast<int>(type) << " mode "
                                        << a.mode << " tolerance " << a.tolerance << " softness " << a.softness
                                        << " model " << a.colorModel);

        Reference r;
        r.type = type;
        r.n = (a.tolerance * 255 + 50) / 100;
        r.w = a.softness * r.n / 100;
        r.colorModel = a.colorModel;
        r.palette = palette;
        switch (type) {
        case PixelType::Gray:
            r.ref = {a.color.gray, 0, 0, 0};
            break;
        case PixelType::Palette: {
            image::Palette copy = *palette;
            const auto& e = palette->entries[image::nearestPaletteIndex(&copy, a.color.r, a.color.g, a.color.b)];
            r.ref = {e.r, e.g, e.b, 0};
            break;
        }
        case PixelType::Rgb:
            r.ref = {a.color.r, a.color.g, a.color.b, 0};
            break;
        default:
            r.ref = {a.color.c, a.color.m, a.color.y, a.color.k};
        }

        // The seed's span, then every 4-connected pixel that passes.
        std::vector<int> visited(kW * kH, 0);
        // Does no range check, so callers test x and y first.
        auto open = [&](int x, int y) {
            int k;
            return visited[y * kW + x] == 0 && passes(r, image::pixelPointer(b, x, y), &k);
        };
        std::queue<std::pair<int, int>> todo;
        auto take = [&](int x, int y) {
            // Marked when queued, not when taken out, so a pixel with several passing neighbours
            // enters the queue once.
            visited[y * kW + x] = 1;
            todo.push({x, y});
        };
        // The seed is taken without asking passes, so a region exists even where the seed's own
        // colour fails.
        take(a.seedX, a.seedY);
        for (int x = a.seedX - 1; x >= 0 && open(x, a.seedY); --x)
            take(x, a.seedY);
        for (int x = a.seedX + 1; x < kW && open(x, a.seedY); ++x)
            take(x, a.seedY);
        while (!todo.empty()) {
            auto [x, y] = todo.front();
            todo.pop();
            for (auto [nx, ny] : {std::pair{x - 1, y}, std::pair{x + 1, y}, std::pair{x, y - 1}, std::pair{x, y + 1}})
                if (nx >= 0 && ny >= 0 && nx < kW && ny < kH && open(nx, ny))
                    take(nx, ny);
        }

        ASSERT_EQ(fill::executeSmartMask(d.get(), &a), 1);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                int k = 0;
                (void)passes(r, image::pixelPointer(b, x, y), &k);
                const int coverage = a.softness != 0 ? 255 * fade(r, std::clamp(k, 0, 255)) / 255 : 255;
                // A new mask: all set before removing, empty before adding; the region
                // merges 0 (SUBTRACTIVE) or 255 (NORMAL) under its coverage.
                const int old = a.mode == 3 ? 255 : 0;
                const int paint = a.mode == 3 ? 0 : 255;
                // Maps 0..255 to 0..256 so that full coverage replaces the old value exactly: 127
                // stays 127, 128 becomes 129 and 255 becomes 256.
                const int weight = coverage + (coverage >> 7);
                int want = old;
                // Coverage 0 leaves the old value even inside the region. Coverage 127 gives (127
                // x 255 + 128) >> 8 = 127 when adding, and (129 x 255 + 128) >> 8 = 128 when
                // removing.
                if (visited[y * kW + x] != 0 && coverage != 0)
                    want = weight == 256 ? paint : (weight * paint + (256 - weight) * old + 128) >> 8;
                ASSERT_EQ(filltest::maskAt(d.get(), x, y), want) << x << "," << y;
            }
    }
    image::releasePalette(palette);
}

} // namespace
