#pragma once
// The small rules of the stroke engine that other stroke-like painters (outline
// coverage planes) must apply exactly as the engine does.

#include <cstdint>
#include <cstdlib>

#include "brush/style.h"

namespace brush {

// The line walk: one pixel at a time from (x0, y0) to (x1, y1), both ends included.
// The longer axis steps every pixel, the shorter one when its accumulator (starting
// at 0.5) passes 1. `visit(x, y)` is called for each pixel and returns false to stop.
template <typename Visit>
void walkLinePixels(int x0, int y0, int x1, int y1, Visit visit)
{
    const long long ex = std::llabs(static_cast<long long>(x1) - x0);
    const long long fy = std::llabs(static_cast<long long>(y1) - y0);
    double gx = 1;
    double gy = 1;
    if (ex < fy)
        gx = static_cast<double>(ex) / static_cast<double>(fy);
    else
        gy = static_cast<double>(fy) / static_cast<double>(ex);
    const int sx = x1 > x0 ? 1 : -1;
    const int sy = y1 > y0 ? 1 : -1;
    double ax = 0.5;
    double ay = 0.5;
    int x = x0;
    int y = y0;
    // The accumulators reach the end in max(e, f) moves; the bound only guards
    // against rounding.
    for (long long guard = ex + fy + 2; guard > 0; --guard) {
        if (!visit(x, y) || (x == x1 && y == y1))
            return;
        ax += gx;
        if (ax > 1) {
            if (x != x1)
                x += sx;
            ax -= 1;
        }
        ay += gy;
        if (ay > 1) {
            if (y != y1)
                y += sy;
            ay -= 1;
        }
    }
}

// Dab spacing in pixels: max(1, (size x spacing + 50) / 100) in 16-bit unsigned
// arithmetic.
int spacingDistance(int size, int spacing);

// True when (x, y) is closer than the spacing distance to the last dab in both axes,
// distances taken as 16-bit unsigned values.
bool withinSpacing(int lastX, int lastY, int x, int y, int spacing);

// Size decrement per walked pixel of a fading style: (f > 0 ? size : 1000 - size) /
// (500 - 5 |f|), negated when f < 0; 0 without fade or for the custom tip.
double fadeDecrement(const BrushStyle& style, int startSize);

// The size after one fade step from `running` (already decremented): rounded, halves
// away from zero, held to 0..startSize. Only meaningful while running > 0.
int fadedSize(double running, int startSize);

// Coverage after one more dab: t + (a / 2 + c (a - t)) / a, truncating toward zero,
// kept as its low 8 bits; c unchanged when a is 0.
constexpr std::uint8_t accumulateCoverage(int t, int c, int a)
{
    if (a == 0)
        return static_cast<std::uint8_t>(c);
    return static_cast<std::uint8_t>(t + (a / 2 + c * (a - t)) / a);
}

// accumulateCoverage for one limit a (1..255) without an integer division per
// pixel, so that the loop vectorises: the numerator n is an integer below 2^16 in
// magnitude, so (n +- 0.5) / a in float never crosses the next multiple of a and its
// truncation is exactly n / a truncated toward zero.
struct CoverageAccumulator {
    int a;
    float inverse;

    explicit constexpr CoverageAccumulator(int limit) : a(limit), inverse(limit > 0 ? 1.0f / static_cast<float>(limit) : 0.0f) {}
    constexpr std::uint8_t operator()(int t, int c) const
    {
        const int n = a / 2 + c * (a - t);
        const float half = n < 0 ? -0.5f : 0.5f;
        return static_cast<std::uint8_t>(t + static_cast<int>((static_cast<float>(n) + half) * inverse));
    }
};

// Accumulates one dab into the coverage plane: `rows` rows of `n` coverage values
// from the dab (rows dabStride apart) into the plane (rows planeStride apart),
// each pixel exactly as `accumulate` gives it.
void accumulateCoverageBlock(const CoverageAccumulator& accumulate, const std::uint8_t* dab, int dabStride,
                             std::uint8_t* plane, int planeStride, int rows, int n);

// Tile side of a stroke: coverage mode 2 size up to 30, size + size / 2 to 99, size
// from 100; build-up mode size; at least 10 either way.
int tileSide(int size, bool coverageMode);

} // namespace brush
