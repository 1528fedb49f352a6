#pragma once
// The small rules of the stroke engine that other stroke-like painters (outline
// coverage planes) must apply exactly as the engine does.

#include <cstdint>

#include "brush/style.h"

namespace brush {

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

// accumulateCoverage for one limit a (1..255) without a division per pixel: the
// quotient by a is a multiplication by ceil(2^32 / a), exact for every numerator the
// formula can produce (|n| below 2^16).
struct CoverageAccumulator {
    int a;
    std::uint64_t reciprocal;

    explicit constexpr CoverageAccumulator(int limit)
        : a(limit), reciprocal(limit > 0 ? ((1ull << 32) + static_cast<unsigned>(limit) - 1) / static_cast<unsigned>(limit) : 0)
    {
    }
    constexpr std::uint8_t operator()(int t, int c) const
    {
        const int n = a / 2 + c * (a - t);
        const auto q = n >= 0 ? static_cast<int>((static_cast<std::uint64_t>(n) * reciprocal) >> 32)
                              : -static_cast<int>((static_cast<std::uint64_t>(-n) * reciprocal) >> 32);
        return static_cast<std::uint8_t>(t + q);
    }
};

// Tile side of a stroke: coverage mode 2 size up to 30, size + size / 2 to 99, size
// from 100; build-up mode size; at least 10 either way.
int tileSide(int size, bool coverageMode);

} // namespace brush
