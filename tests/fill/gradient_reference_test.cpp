// Whole gradients compared pixel for pixel with a plain reference written from the
// rules alone: one double division per pixel, the bisection square root, the ellipse
// table filled entry by entry, and the noise register stepped inline.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "fill/commands.h"
#include "fill/noise.h"
#include "image/color.h"
#include "image/command_args.h"
#include "image/conversion.h"
#include "image/memory.h"
#include "image/palette.h"
#include "tests/fill/fill_fixtures.h"

namespace {

using image::PixelType;
using i64 = std::int64_t;

// Bisects for the largest m with m * (m - 1) below a, which is the root rounded to nearest: 3
// gives 2. Values above 65535 are first shifted down by two bits at a time and the root shifted
// back, so low bits are lost: 400000000 becomes 24414 after seven shifts, its root 156, and the
// result 19968 instead of 20000.
i64 refIsqrt(i64 a)
{
    int k = 0;
    while (a > 65535) {
        a >>= 2;
        ++k;
    }
    i64 lo = 0, hi = 256, m = 128;
    do {
        // The comparison is unsigned on purpose: for a negative a the sum a + m wraps to a huge
        // value while m is below -a, so -11 gives 10. The ellipse setup relies on this.
        if (static_cast<std::uint32_t>(m * m) < static_cast<std::uint32_t>(a + m))
            lo = m;
        else
            hi = m;
        m = (lo + hi) / 2;
    } while (m != lo);
    return m << k;
}

// Everything refSetup works out once per gradient and refND and refPaint then read for each pixel.
// L serves types 13001 to 13003, with A and B for 13001 alone; a, b and T serve 13004; s, t and G
// serve 13005 and 13006. The remaining points, box and colour data are shared.
struct RefGradient {
    int type;
    i64 sx, sy, ex, ey, cx, cy, minX, maxX, minY, maxY;
    i64 L = 1;
    double A = 0, B = 0;
    i64 a = 0, b = 0;
    std::vector<i64> T;
    i64 s = 0, t = 0, G = 1;
    int reps;
    bool mirror;
    // 4096 blended colours in the channel order of the pixel type, of which the first `bytes`
    // values of an entry are used.
    std::vector<std::array<int, 4>> table;
    int bytes;
};

// False where the executor must refuse.
bool refSetup(RefGradient& g, const image::GradientArgs& r, PixelType type, int docRes)
{
    g.type = r.type;
    g.sx = r.startX;
    g.sy = r.startY;
    g.ex = r.endX;
    g.ey = r.endY;
    // A start scales as the near edge of its pixel and an end as the far edge, hence the + 1
    // before scaling. From resolution 50 to 75, columns 0 to 9 become 0 to 14: ten pixels turn
    // into fifteen.
    if (r.resolution != 0 && r.resolution != docRes) {
        g.sx = static_cast<i64>(static_cast<double>(docRes) * r.startX / r.resolution + 0.4999999);
        g.sy = static_cast<i64>(static_cast<double>(docRes) * r.startY / r.resolution + 0.4999999);
        g.ex = static_cast<i64>(static_cast<double>(docRes) * (r.endX + 1.0) / r.resolution - 0.5000001);
        g.ey = static_cast<i64>(static_cast<double>(docRes) * (r.endY + 1.0) / r.resolution - 0.5000001);
    }
    const i64 dx = g.ex - g.sx, dy = g.ey - g.sy;
    const bool wide = std::llabs(dx) > 3, tall = std::llabs(dy) > 3;
    // Types 13001 and 13002 need a span above 3 in one direction, the others in both. This also
    // keeps the divisors below away from zero.
    if (g.type == 13001 || g.type == 13002 ? !(wide || tall) : !(wide && tall))
        return false;
    g.cx = (g.sx + g.ex) / 2;
    g.cy = (g.sy + g.ey) / 2;
    g.minX = std::min(g.sx, g.ex);
    g.maxX = std::max(g.sx, g.ex);
    g.minY = std::min(g.sy, g.ey);
    g.maxY = std::max(g.sy, g.ey);
    g.reps = std::max(r.repetitions, 1);
    g.mirror = r.mirror != 0;
    switch (g.type) {
    case 13001:
        // The length is held in 16 bits. From (0, 0) to (65535, 65535) the root is 92672, which is
        // stored as 27136, and A and B are divided by that shortened length too.
        g.L = static_cast<std::uint16_t>(refIsqrt(dx * dx + dy * dy));
        g.A = static_cast<double>(-dy) / static_cast<double>(g.L);
        g.B = static_cast<double>(dx) / static_cast<double>(g.L);
        break;
    case 13002:
        g.L = refIsqrt(dx * dx + dy * dy);
        break;
    case 13003:
        // Moving the start to the centre lets refND measure this type with the same distance
        // formula as 13002; the end's column alone sets the radius.
        g.sx = g.cx;
        g.sy = g.cy;
        g.ey = g.cy;
        if (g.ex == g.cx)
            return false;
        g.L = refIsqrt((g.ex - g.cx) * (g.ex - g.cx));
        break;
    case 13004: {
        g.a = dx / 2;
        g.b = dy / 2;
        // -1 marks an entry that no recorded point has reached yet.
        g.T.assign(1001, -1);
        bool any = false;
        // Stores the distance of an outline point under the squared share of i in that distance,
        // in thousandths and rounded: i = v = 1 gives (1 + 1000) / 2 = 500. Points that fall on
        // the same entry overwrite each other, so the last one counts.
        auto record = [&](i64 v, i64 i) {
            i64 q = i * i + v * v;
            if (q < 1)
                q = 1;
            i64 k = (q / 2 + i * i * 1000) / q;
            g.T[std::clamp<i64>(std::llabs(k), 0, 1000)] = refIsqrt(q);
            any = true;
        };
        // The signed halves are compared, so the direction of the drag matters as well as the size
        // of the box. refND repeats this comparison to index the table along the same axis.
        if (g.b < g.a) {
            // An odd span takes i one past a: columns 0 to 11 give a = 5 and centre 5, so i
            // reaches 6 and the root is taken of 25 - 36 = -11.
            for (i64 i = 0; i <= std::max(g.sx, g.ex) - g.cx; ++i)
                record((refIsqrt(g.a * g.a - i * i) * g.b + g.a / 2) / g.a, i);
        } else {
            for (i64 i = 0; i <= std::max(g.sy, g.ey) - g.cy; ++i)
                record((refIsqrt(g.b * g.b - i * i) * g.a + g.b / 2) / g.b, i);
        }
        if (!any)
            return false;
        // The recorded entries are noted before anything is filled in, because filled entries are
        // no longer -1 and would pass for recorded ones.
        std::vector<bool> recorded(1001);
        for (int k = 0; k <= 1000; ++k)
            recorded[k] = g.T[k] >= 0;
        int first = 0, last = 1000;
        while (!recorded[first])
            ++first;
        while (!recorded[last])
            --last;
        // Entries before the first and after the last recorded one copy that nearest distance, so
        // the gap loop below finds a recorded entry on both sides.
        for (int k = 0; k < first; ++k)
            g.T[k] = g.T[first];
        for (int k = last + 1; k <= 1000; ++k)
            g.T[k] = g.T[last];
        for (int k = first; k <= last; ++k) {
            if (recorded[k])
                continue;
            int l = k + 1;
            while (!recorded[l])
                ++l;
            // Each gap entry steps from the one just filled toward the next recorded one, with
            // truncation. Between 10 and 13 four entries later the values are 10, 11 and 12, not a
            // single rounded line, so the ascending order counts.
            g.T[k] = g.T[k - 1] + (g.T[l] - g.T[k - 1]) / (l - k + 1);
        }
        break;
    }
    case 13005:
    case 13006:
        // The slope of the diagonal from the centre to the top left corner in 256ths, held to at
        // least 1 because refND divides by it. A box 40 wide and 20 high gives (-10 * 256) / -20 =
        // 128. t is where that diagonal meets column 0, and G is its length.
        g.s = std::max<i64>(((g.minY - g.cy) * 256) / (g.minX - g.cx), 1);
        g.t = g.minY - (g.s * g.minX) / 256;
        g.G = refIsqrt((g.minY - g.cy) * (g.minY - g.cy) + (g.minX - g.cx) * (g.minX - g.cx));
        break;
    default:
        return false;
    }

    // The blend table.
    const bool hsl = r.hslFlag != 0 && type != PixelType::Gray;
    g.bytes = type == PixelType::Gray ? 1 : type == PixelType::Cmyk ? 4 : 3;
    auto comps = [&](const image::ColorSpec& c) -> std::array<int, 4> {
        if (type == PixelType::Gray)
            return {c.gray, 0, 0, 0};
        // With this flag the blend runs over hue, saturation and lightness, and the finished table
        // is converted afterwards.
        if (hsl)
            return {c.h, c.s, c.l, 0};
        if (type == PixelType::Cmyk)
            return {c.c, c.m, c.y, c.k};
        return {c.r, c.g, c.b, 0};
    };
    const auto s0 = comps(r.startColor), e0 = comps(r.endColor);
    // Midpoint 128 gives 2048. The clamp turns 0 into 1 and 256 or 300 into 4095, so neither half
    // of the blend has zero length and both divisions below are valid.
    i64 m = (static_cast<i64>(r.midpoint) * 4096) >> 8;
    m = std::clamp<i64>(m, 1, 4095);
    const i64 n = 4096 - m;
    g.table.assign(4096, {});
    for (int c = 0; c < 4; ++c) {
        const int sv = s0[c], ev = e0[c], d = ev - sv;
        for (int i = 0; i < 4096; ++i) {
            // Both ends are set directly because the formula falls short: from 0 to 200 with m =
            // 2048, entry 4095 would give 100 + 99 = 199. At i = m the second half starts at the
            // start value plus half the difference. Quotients truncate toward zero, also for
            // falling blends.
            int v;
            if (i == 0)
                v = sv;
            else if (i == 4095)
                v = ev;
            else if (i < m)
                v = static_cast<int>(sv + d * i / (2 * m));
            else
                v = static_cast<int>(d / 2 + d * (i - m) / (2 * n) + sv);
            g.table[i][c] = v & 0xFF;
        }
    }
    if (hsl) {
        // Conversion comes after blending so that the path runs through the hues. CMYK goes
        // through RGB, since the entries hold hue, saturation and lightness at this point.
        for (auto& e : g.table) {
            const image::Rgb rgb = image::hslToRgb(e[0], e[1], e[2]);
            if (type == PixelType::Cmyk) {
                const image::Cmyk k = image::rgbToCmyk(rgb.r, rgb.g, rgb.b);
                e = {k.c, k.m, k.y, k.k};
            } else {
                e = {rgb.r, rgb.g, rgb.b, 0};
            }
        }
    }
    return true;
}

// Gives the place of a pixel in the blend as the fraction N / D. N may be negative or exceed D
// here; refPaint holds it to the range and uses that to decide about noise.
void refND(const RefGradient& g, i64 x, i64 y, i64& N, i64& D)
{
    switch (g.type) {
    case 13001: {
        const double v = (g.sy - y) * g.A + (x - g.sx) * g.B;
        // Taking 1 off a negative value before truncation makes -0.5 into -1 rather than 0, so a
        // pixel just before the start line counts as outside and draws no noise.
        N = v >= 0 ? static_cast<i64>(v) : static_cast<i64>(v - 1);
        D = g.L;
        return;
    }
    case 13002:
    case 13003:
        N = refIsqrt((x - g.sx) * (x - g.sx) + (y - g.sy) * (y - g.sy));
        D = g.L;
        return;
    case 13004: {
        const i64 u = x - g.cx, w = y - g.cy, q = u * u + w * w;
        N = refIsqrt(q);
        // At the centre there is no direction to look up, so the distance 0 is put over 1.
        if (q <= 0) {
            D = 1;
        } else {
            const i64 k = (q / 2 + (g.b < g.a ? u * u : w * w) * 1000) / q;
            D = g.T[std::clamp<i64>(std::llabs(k), 0, 1000)];
        }
        return;
    }
    default: {
        // Points right of or below the centre are mirrored into the top left quarter. With columns
        // 0 to 5 the centre is 2, so column 5 mirrors to -1 and falls outside the box.
        const i64 Y = y > g.cy ? 2 * g.cy - y : y;
        const i64 X = x > g.cx ? 2 * g.cx - x : x;
        if (X < g.minX || X > g.maxX || Y < g.minY || Y > g.maxY) {
            // 2 over 1 is beyond the end, so refPaint clamps it to the end colour and draws no
            // noise.
            N = 2;
            D = 1;
            return;
        }
        i64 px, py;
        // Moves the point along its row or column onto the diagonal, so the lines of equal colour
        // are rectangles. In a box from (0, 0) to (40, 20), point (10, 10) is flatter than the
        // slope 128 and lands on (10, 5), giving 11 / 22, half way. Testing X first avoids
        // dividing by zero on the centre column.
        if (X < g.cx && ((Y - g.cy) * 256) / (X - g.cx) < g.s) {
            px = X;
            py = g.t + (X * g.s + 128) / 256;
        } else {
            px = ((Y - g.t) * 256 + 128) / g.s;
            py = Y;
        }
        N = refIsqrt((px - g.cx) * (px - g.cx) + (py - g.cy) * (py - g.cy));
        D = g.G;
    }
    }
}

// Shifts left and folds 0x27 in when bit 17 was set. The low 18 bits develop independently of
// those above, and a register of 0 stays 0. Callers take the low three bits less 3, so noise runs
// from -3 to 4.
std::uint32_t refStep(std::uint32_t& r)
{
    r = (r & (1u << 17)) ? (r << 1) ^ 0x27u : r << 1;
    return r;
}

// The picture the gradient paints over a w x h document of `type` with no mask,
// opacity 255 and NORMAL; the register runs on from `reg`.
std::vector<int> refPaint(const RefGradient& g, int w, int h, std::uint32_t& reg, const std::uint8_t* inverse)
{
    std::vector<int> out;
    // Pixels go row by row from the left, because the noise register carries over from one pixel
    // to the next.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            i64 N, D;
            refND(g, x, y, N, D);
            int noise = 0;
            // Clamped pixels leave the register alone; N equal to D still counts as inside and
            // takes a step.
            if (N < 0)
                N = 0;
            else if (N > D)
                N = D;
            else
                noise = static_cast<int>(refStep(reg) & 7) - 3;
            double f;
            if (g.reps == 1) {
                f = static_cast<double>(N) / static_cast<double>(D);
            } else {
                const double p = static_cast<double>(N * g.reps) / static_cast<double>(D);
                if (p <= 1) {
                    f = p;
                } else {
                    // The reversal depends on the whole part of p - 1, not of p: mirrored, p =
                    // 1.25 gives 0.25 and p = 2.25 gives 0.75. The ceil form lets a repetition end
                    // on 1, so p = 2 gives the end colour instead of starting over.
                    const double hh = p - 1;
                    if (g.mirror && (static_cast<i64>(std::trunc(hh)) % 2) != 0)
                        f = 1 - (hh - std::trunc(hh));
                    else
                        f = hh - std::ceil(hh) + 1;
                }
            }
            const auto& e = g.table[static_cast<std::size_t>(static_cast<int>(f * 4095))];
            int px[4] = {};
            for (int c = 0; c < g.bytes; ++c) {
                int v = e[c];
                // The first channel uses the pixel's own draw and each later one steps again. A
                // first draw of 0 leaves all channels plain, so an inside RGB pixel moves the
                // register by one step or by three.
                if (noise != 0)
                    v += c == 0 ? noise : static_cast<int>(refStep(reg) & 7) - 3;
                px[c] = std::clamp(v, 0, 255);
            }
            if (inverse != nullptr) {
                // Noise is added before the palette lookup. The table takes five bits per channel
                // with the third channel highest, so 255 contributes 31.
                out.push_back(inverse[(px[2] / 8) * 1024 + (px[1] / 8) * 32 + px[0] / 8]);
                continue;
            }
            out.insert(out.end(), px, px + g.bytes);
        }
    return out;
}

// Flattens the picture in the order refPaint writes it; a palette pixel adds its single index.
std::vector<int> actualPicture(image::Document* d)
{
    std::vector<int> out;
    for (int y = 0; y < d->height; ++y)
        for (int x = 0; x < d->width; ++x)
            for (int v : filltest::pixelAt(d, x, y))
                out.push_back(v);
    return out;
}

image::ColorSpec randomColor(std::mt19937& rng)
{
    // The components are drawn in a fixed sequence whatever the space, so a seed reproduces the
    // same colours.
    image::ColorSpec c;
    const int space = 1 + static_cast<int>(rng() % 4);
    c.gray = static_cast<std::uint8_t>(rng());
    c.r = static_cast<std::uint8_t>(rng());
    c.g = static_cast<std::uint8_t>(rng());
    c.b = static_cast<std::uint8_t>(rng());
    c.h = static_cast<std::uint8_t>(rng() % 252);
    c.s = static_cast<std::uint8_t>(rng());
    c.l = static_cast<std::uint8_t>(rng());
    c.c = static_cast<std::uint8_t>(rng());
    c.m = static_cast<std::uint8_t>(rng());
    c.y = static_cast<std::uint8_t>(rng());
    c.k = static_cast<std::uint8_t>(rng());
    image::completeColor(c, space);
    return c;
}

// A gradient of any shape across a w x h picture, from points a little outside it,
// for the noise tests.
image::GradientArgs randomNoiseGradient(std::mt19937& rng, int w, int h)
{
    image::GradientArgs a;
    a.id = 30330;
    a.type = 13001 + static_cast<int>(rng() % 6);
    // Columns run from -10 to w + 9 and rows from -2 to h + 1. In a picture one row high the rows
    // differ by at most 4, so types that need both spans are often refused, which the callers
    // allow for.
    a.startX = static_cast<int>(rng() % (w + 20)) - 10;
    a.startY = static_cast<int>(rng() % (h + 4)) - 2;
    a.endX = static_cast<int>(rng() % (w + 20)) - 10;
    a.endY = static_cast<int>(rng() % (h + 4)) - 2;
    a.startColor = randomColor(rng);
    a.endColor = randomColor(rng);
    a.repetitions = static_cast<int>(rng() % 3);
    return a;
}

TEST(GradientReference, RandomGradientsMatchThePlainRules)
{
    // The fixed seed makes every round repeatable from the trace below.
    std::mt19937 rng(12345);
    image::Palette* palette = image::uniformPalette();
    std::uint8_t* inverse = image::buildInverseTable(palette->entries.data(), palette->count, nullptr, nullptr);
    constexpr int kW = 37, kH = 29;
    int painted = 0;
    for (int round = 0; round < 400; ++round) {
        const PixelType type =
            std::array{PixelType::Gray, PixelType::Palette, PixelType::Rgb, PixelType::Cmyk}[rng() % 4];
        image::GradientArgs a;
        a.id = 30330;
        a.type = 13001 + static_cast<int>(rng() % 6);
        auto coord = [&](int span) { return static_cast<int>(rng() % (span + 20)) - 10; };
        a.startX = coord(kW);
        a.startY = coord(kH);
        a.endX = coord(kW);
        a.endY = coord(kH);
        // Three rounds in four leave the resolution at 0, which means no scaling; the others use
        // 50 to 109, on both sides of the document's 75.
        a.resolution = rng() % 4 == 0 ? 50 + static_cast<int>(rng() % 60) : 0;
        a.startColor = randomColor(rng);
        a.endColor = randomColor(rng);
        a.repetitions = static_cast<int>(rng() % 5);
        a.mirror = static_cast<int>(rng() % 2);
        a.midpoint = std::array{0, 1, 64, 128, 200, 255, 256, 300}[rng() % 8];
        a.hslFlag = rng() % 3 == 0;
        SCOPED_TRACE(testing::Message() << "round " << round << " type " << a.type << " pixel type "
                                        << static_cast<int>(type) << " (" << a.startX << "," << a.startY << ")-("
                                        << a.endX << "," << a.endY << ") res " << a.resolution);

        auto d = filltest::makeDocument(type, kW, kH, 0, type == PixelType::Palette ? palette : nullptr);
        // Read before the executor runs, since it moves the shared register; the reference then
        // starts from the same value.
        const std::uint32_t before = fill::gradientNoise().reg;
        RefGradient g{};
        const bool expected = refSetup(g, a, type, 75);
        const int result = fill::executeGradient(d.get(), &a);
        ASSERT_EQ(result, expected ? 1 : 0);
        if (!expected) {
            // A refused gradient leaves the register where it was.
            EXPECT_EQ(fill::gradientNoise().reg, before);
            continue;
        }
        ++painted;
        std::uint32_t reg = before;
        const std::vector<int> want = refPaint(g, kW, kH, reg, type == PixelType::Palette ? inverse : nullptr);
        ASSERT_EQ(actualPicture(d.get()), want);
        EXPECT_EQ(fill::gradientNoise().reg, reg);
    }
    // Guards against a test that passes because nearly every gradient was refused.
    EXPECT_GT(painted, 200);
    image::freeBlock(inverse);
    image::releasePalette(palette);
}

} // namespace

namespace {

// RGB gradients whose noise starts from registers anywhere (on the register's cycle
// of states and off it), on rows shorter than, about as long as and longer than a
// run of pixels, against the plain rules: pixels and the register after them.
TEST(GradientReference, RgbNoiseFromAnyRegister)
{
    std::mt19937 rng(777);
    for (int round = 0; round < 60; ++round) {
        const int w = std::array{3, 13, 15, 40, 257, 600}[rng() % 6];
        const int h = 1 + static_cast<int>(rng() % 4);
        image::GradientArgs a = randomNoiseGradient(rng, w, h);
        // Every third round starts from a value below 64, the others from any 32-bit value.
        const std::uint32_t before = round % 3 == 0 ? static_cast<std::uint32_t>(rng() % 64) : rng();
        fill::gradientNoise().reg = before;
        SCOPED_TRACE(testing::Message() << "round " << round << " register " << before << " width " << w);

        auto d = filltest::makeDocument(PixelType::Rgb, w, h, 0, nullptr);
        RefGradient g{};
        const bool expected = refSetup(g, a, PixelType::Rgb, 75);
        ASSERT_EQ(fill::executeGradient(d.get(), &a), expected ? 1 : 0);
        if (!expected)
            continue;
        std::uint32_t reg = before;
        ASSERT_EQ(actualPicture(d.get()), refPaint(g, w, h, reg, nullptr));
        EXPECT_EQ(fill::gradientNoise().reg, reg);
    }
    // The register is shared by the whole program, so later tests get the start value back.
    fill::resetGradientNoise();
}

} // namespace

namespace {

// Palette and CMYK gradients copy their noise from the register's cycles and gray
// ones step it: from the start value, from registers with the same low bits and
// others above them, and from registers off the cycle, on rows with fewer and more
// pixels inside the blend than it takes to settle the register, against the plain
// rules.
TEST(GradientReference, NoiseOfEveryPixelTypeFromAnyRegister)
{
    image::Palette* palette = image::uniformPalette();
    std::uint8_t* inverse = image::buildInverseTable(palette->entries.data(), palette->count, nullptr, nullptr);
    std::mt19937 rng(4242);
    // The second entry flips the bits from 18 up and keeps those below, so its noise equals the
    // seed's while the register itself differs. 0 and 1 << 18 both have zero low bits and draw -3
    // each time, but the latter reaches 0 after 14 steps.
    const std::uint32_t registers[] = {fill::kNoiseSeed, fill::kNoiseSeed ^ 0xFFFC0000u, 0, 1u << 18, 5, 63};
    for (const PixelType type : {PixelType::Gray, PixelType::Palette, PixelType::Cmyk}) {
        for (int round = 0; round < 48; ++round) {
            const int w = std::array{3, 13, 15, 40, 300}[rng() % 5];
            const int h = 1 + static_cast<int>(rng() % 3);
            image::GradientArgs a = randomNoiseGradient(rng, w, h);
            // The first twelve rounds go through the six listed registers twice, each time with
            // another gradient.
            const std::uint32_t before = round < 12 ? registers[round % 6] : rng();
            fill::gradientNoise().reg = before;
            SCOPED_TRACE(testing::Message() << "type " << static_cast<int>(type) << " round " << round
                                            << " register " << before << " width " << w);

            auto d = filltest::makeDocument(type, w, h, 0, type == PixelType::Palette ? palette : nullptr);
            RefGradient g{};
            const bool expected = refSetup(g, a, type, 75);
            ASSERT_EQ(fill::executeGradient(d.get(), &a), expected ? 1 : 0);
            if (!expected)
                continue;
            std::uint32_t reg = before;
            ASSERT_EQ(actualPicture(d.get()), refPaint(g, w, h, reg, type == PixelType::Palette ? inverse : nullptr));
            EXPECT_EQ(fill::gradientNoise().reg, reg);
        }
    }
    fill::resetGradientNoise();
    image::freeBlock(inverse);
    image::releasePalette(palette);
}

} // namespace

namespace {

// Points far outside the picture: distances whose square roots drop their low bits,
// so that neighbouring pixels lie far apart in the colour table, and linear rows
// whose values reach the ends of the int range, against the plain rules.
TEST(GradientReference, FarPointsMatchThePlainRules)
{
    struct Case {
        int type;
        int x0, y0, x1, y1;
    };
    const Case cases[] = {
        {13002, -20000, 5, 20000, 5},    {13002, 30000, -30000, -30000, 30000}, {13002, -4000, 3, 5000, 9},
        {13003, -40000, -9, 40000, 9},   {13005, -3000, -2000, 3000, 2000},     {13001, 0, 0, 65535, 65535},
        {13001, 65535, 3, 0, 4},         {13002, 65535, 65535, 0, 0},
    };
    // Few pixels suffice: seen from (-20000, 5), distances near 20000 come in steps of 128, so the
    // jumps occur within one row.
    constexpr int kW = 150, kH = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " (" << c.x0 << "," << c.y0 << ")-(" << c.x1 << ","
                                        << c.y1 << ")");
        image::GradientArgs a;
        a.id = 30330;
        a.type = c.type;
        a.startX = c.x0;
        a.startY = c.y0;
        a.endX = c.x1;
        a.endY = c.y1;
        a.startColor = filltest::rgb(250, 3, 90);
        a.endColor = filltest::rgb(10, 240, 128);
        auto d = filltest::makeDocument(PixelType::Rgb, kW, kH, 0, nullptr);
        // Each case goes on from the register the one before it left.
        const std::uint32_t before = fill::gradientNoise().reg;
        RefGradient g{};
        ASSERT_TRUE(refSetup(g, a, PixelType::Rgb, 75));
        ASSERT_EQ(fill::executeGradient(d.get(), &a), 1);
        std::uint32_t reg = before;
        ASSERT_EQ(actualPicture(d.get()), refPaint(g, kW, kH, reg, nullptr));
        EXPECT_EQ(fill::gradientNoise().reg, reg);
    }
}

} // namespace
