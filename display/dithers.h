#pragma once
// The ordered dithers of the colour palette's 6 x 6 x 6 cube and of the sixteen
// colours, as functions of one pixel and its threshold, and the table that gives the
// cube dither's level per channel value and threshold.

#include <array>
#include <cstdint>

namespace display {

// Base level and remainder of a channel in the 6 x 6 x 6 cube (levels 51 apart).
struct Level {
    int level;
    int remainder;
};

constexpr Level cubeLevel6(int v)
{
    if (v <= 25)
        return {0, v};
    if (v <= 76)
        return {1, v - 51};
    if (v <= 127)
        return {2, v - 102};
    if (v <= 178)
        return {3, v - 153};
    if (v <= 229)
        return {4, v - 204};
    return {5, v - 255};
}

// The level one channel ends at under threshold t: m = t / 5, and a channel with
// remainder d goes up a level when m < d, down one when d < m - 51.
constexpr int ditheredLevel6(int v, int t)
{
    int m = t / 5;
    Level l = cubeLevel6(v);
    return l.level + (m < l.remainder ? 1 : l.remainder < m - 51 ? -1 : 0);
}

// Ordered dither into the colour palette's cube with threshold t.
constexpr int dither666(int r, int g, int b, int t)
{
    return 10 + 36 * ditheredLevel6(r, t) + 6 * ditheredLevel6(g, t) + ditheredLevel6(b, t);
}

static_assert(dither666(40, 40, 40, 2) == 53 && dither666(40, 40, 40, 236) == 10);
static_assert(dither666(128, 128, 128, 135) == 96 && dither666(128, 128, 128, 134) == 139);

// The same level as a count of byte comparisons: with b = t / 5, less one from 26
// on, a channel v ends at the number of k = 0..4 with v > 51 k + b. (A channel goes
// up from level k when its remainder exceeds t / 5 and stays at level k + 1 when it
// reaches it, which is where the one comes off.)
constexpr int cubeBase6(int t)
{
    int m = t / 5;
    return m >= 26 ? m - 1 : m;
}

constexpr int ditheredChannel6(int v, int base)
{
    int level = 0;
    for (int k = 0; k < 5; ++k)
        level += v > 51 * k + base ? 1 : 0;
    return 51 * level;
}

// ditheredLevel6 for every threshold (first index) and channel value; built once.
const std::array<std::array<std::uint8_t, 256>, 256>& ditheredLevels6();

// A channel is on when it reaches the threshold; the on-set picks black or one of
// the bright colours 9 (red), 10 (green), 11 (red, green), 12 (blue), 13 (red, blue),
// 14 (green, blue), 15 (white).
constexpr int sixteenColour(int r, int g, int b, int t)
{
    int on = (r >= t ? 1 : 0) | (g >= t ? 2 : 0) | (b >= t ? 4 : 0);
    return on ? 8 + on : 0;
}

static_assert(sixteenColour(255, 255, 255, 255) == 15 && sixteenColour(128, 0, 0, 128) == 9);
static_assert(sixteenColour(128, 0, 0, 129) == 0 && sixteenColour(0, 0, 255, 1) == 12);

} // namespace display
