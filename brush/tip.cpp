/*
 * Builds the square of coverage bytes that a brush lays down as one dab, and scales it by the
 * stroke's opacity. reserveTip has to provide a large enough mask before buildTip is called, or
 * buildTip returns without drawing. Squares and circles turn each pixel's depth inside the edge
 * into coverage through a ramp table kept per thread, which they rebuild for their feather width
 * just before reading it. buildDabCoverage then multiplies a finished tip by an opacity of up to
 * 255.
 */
#include "brush/tip.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "image/memory.h"

namespace brush {

namespace {

// The shape of every feathered edge, from the outside of the edge inwards.
constexpr std::array<std::uint8_t, 50> kEdgeProfile{
    1,   2,   4,   5,   7,   10,  12,  15,  18,  22,  26,  30,  35,  41,  46,  53,  59,
    66,  74,  81,  89,  98,  106, 115, 123, 132, 141, 149, 158, 166, 174, 181, 189, 196,
    202, 209, 214, 220, 225, 229, 233, 237, 240, 243, 245, 248, 250, 251, 253, 254,
};

// Nearest integer, halves away from zero.
int roundHalfAway(double v) { return static_cast<int>(v < 0 ? v - 0.5 : v + 0.5); }

// Coverage at distance d (pixels inside the edge), interpolated between ramp entries.
int rampAt(const RampTable& ramp, double d)
{
    // d must not be negative, since it becomes an index. A depth of 2.25 takes entry 2 plus a
    // quarter of the way to entry 3.
    int k = static_cast<int>(d);
    if (k >= kRampSize)
        return 255; // tips wider than the ramp reaches are solid inside
    int v = ramp.entries[static_cast<std::size_t>(k)];
    if (k < kRampSize - 1)
        v += roundHalfAway((d - k) * (ramp.entries[static_cast<std::size_t>(k) + 1] - v));
    return v;
}

void buildCircle(std::uint8_t* tip, int s, int feather)
{
    // For s = 5 the centre is 2 and the radius 2.5: a corner lies 2.83 away and stays 0, while the
    // middle of a side lies 2 away and takes entry 0.
    double c = (s - 1) / 2.0;
    double r = s / 2.0;
    buildRamp(static_cast<int>(feather * r / 100 + 0.5));
    const RampTable& ramp = rampTable();
    for (int y = 0; y < s; ++y) {
        for (int x = 0; x < s; ++x) {
            double dist = std::sqrt((c - x) * (c - x) + (c - y) * (c - y));
            std::uint8_t v = 0;
            // Between c and r from the centre the depth would be negative, so it is held at 0.
            if (dist <= r)
                v = static_cast<std::uint8_t>(rampAt(ramp, std::max(0.0, c - dist)));
            tip[static_cast<std::size_t>(y) * s + x] = v;
        }
    }
}

void buildSquare(std::uint8_t* tip, int s, int feather)
{
    buildRamp(static_cast<int>((static_cast<long long>(s / 2) * feather) / 100));
    const RampTable& ramp = rampTable();
    for (int y = 0; y < s; ++y)
        for (int x = 0; x < s; ++x) {
            int m = std::min({x, s - 1 - x, y, s - 1 - y});
            tip[static_cast<std::size_t>(y) * s + x] = m < kRampSize ? ramp.entries[static_cast<std::size_t>(m)] : 255;
        }
}

// Bars and diagonals ignore the feather.
void buildLine(std::uint8_t* tip, int s, int code)
{
    std::memset(tip, 0, static_cast<std::size_t>(s) * s);
    auto set = [&](int x, int y) {
        if (x >= 0 && x < s && y >= 0 && y < s)
            tip[static_cast<std::size_t>(y) * s + x] = 255;
    };
    for (int i = 0; i < s; ++i) {
        if (code == kTipHorizontal)
            set(i, s / 2);
        else if (code == kTipVertical)
            set(s / 2, i);
    }
    // Each row from 1 on gets two neighbouring pixels; row 0 stays empty. For s = 4 the slash
    // fills columns 3 and 2 in row 1, and 1 and 0 in row 3.
    for (int r = 1; r < s; ++r) {
        if (code == kTipSlash) {
            set(s - r, r);
            set(s - r - 1, r);
        } else if (code == kTipBackslash) {
            set(r - 1, r);
            set(r, r);
        }
    }
}

} // namespace

RampTable& rampTable()
{
    // One per thread: each monitor's saver cycle plays on a thread of its own.
    static thread_local RampTable table;
    return table;
}

void buildRamp(int n)
{
    n = std::max(n, 0);
    RampTable& ramp = rampTable();
    // The width starts at -1 and n is at least 0 here, so the first call on a thread fills the
    // table.
    if (ramp.width == n)
        return;
    ramp.width = n;
    ramp.entries.fill(255);
    if (n == 0)
        return;
    double step = 50.0 / n;
    int count = std::min(n, kRampSize);
    for (int i = 0; i < count; ++i) {
        // Samples the profile at the middle of each pixel. With n = 10 the step is 5, so entry 0
        // reads position 2.5, halfway between 4 and 5, and rounds to 5.
        double pos = (i + 0.5) * step;
        int k = std::clamp(static_cast<int>(pos), 0, 49);
        int v = kEdgeProfile[static_cast<std::size_t>(k)];
        if (k < 49)
            v += roundHalfAway((pos - k) * (kEdgeProfile[static_cast<std::size_t>(k) + 1] - v));
        ramp.entries[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v);
    }
}

int reserveTip(BrushStyle& style, int size)
{
    long long bytes = static_cast<long long>(std::max(size, 1)) * std::max(size, 1);
    if (style.tipMask && style.tipCapacity >= bytes)
        return 1;
    style.tipMask.reset(static_cast<std::uint8_t*>(image::allocateBlock(static_cast<std::uint64_t>(bytes))));
    style.tipCapacity = style.tipMask ? static_cast<int>(bytes) : 0;
    // A new block holds no tip yet, so the built size is forgotten with the old one.
    style.tipBuiltSize = 0;
    return style.tipMask ? 1 : 0;
}

void buildTip(BrushStyle& style)
{
    int s = style.size;
    if (s <= 0 || !style.tipMask || static_cast<long long>(s) * s > style.tipCapacity)
        return;
    std::uint8_t* tip = style.tipMask.get();
    int code = style.tipShape;
    // Size 1 is one full pixel whatever the shape code, and a circle of size 2 is drawn as a
    // square.
    if (s == 1)
        tip[0] = 255;
    else if (code == kTipSquare || (code == kTipCircle && s < 3))
        buildSquare(tip, s, style.feather);
    else if (code == kTipCircle)
        buildCircle(tip, s, style.feather);
    else if (code >= kTipHorizontal && code <= kTipBackslash)
        buildLine(tip, s, code);
    else
        std::memset(tip, 0, static_cast<std::size_t>(s) * s); // no tip is built for other codes
    style.tipBuiltSize = s;
}

int strokeOpacity(const BrushStyle& style, image::PixelType type)
{
    if (type == image::PixelType::Bilevel || type == image::PixelType::Palette)
        return 255;
    return coverageLimit(style);
}

int coverageLimit(const BrushStyle& style)
{
    // Adding 50 rounds to the nearest: opacity 255 at scale 50 gives 12800 / 100 = 128.
    return std::clamp((style.opacity * style.opacityScale + 50) / 100, 0, 255);
}

void buildDabCoverage(const std::uint8_t* tip, std::uint8_t* coverage, int count, int a)
{
    if (a == 255) {
        std::memcpy(coverage, tip, static_cast<std::size_t>(count));
        return;
    }
    for (int i = 0; i < count; ++i)
        coverage[i] = static_cast<std::uint8_t>((a * tip[i]) / 255);
}

} // namespace brush
