#pragma once
// Where a read of the screen differs from the picture it should show.

#include "tests/integration/program.h"
#include "tests/x11/x_window.h"

#include <algorithm>
#include <ostream>

namespace testing_x11 {

struct Difference {
    int pixels = -1; // -1: the sizes differ
    int left = 0, top = 0, right = -1, bottom = -1;
    friend std::ostream& operator<<(std::ostream& os, const Difference& d)
    {
        return os << d.pixels << " pixels differ, within (" << d.left << ", " << d.top << ") to (" << d.right << ", "
                  << d.bottom << ")";
    }
};

// The part of `shown` at (x0, y0) of the expected picture's size against that picture.
inline Difference compareArea(const Readback& shown, int x0, int y0, const image::RgbPicture& expected)
{
    Difference d;
    if (x0 < 0 || y0 < 0 || x0 + expected.width > shown.width || y0 + expected.height > shown.height)
        return d;
    d.pixels = 0;
    d.left = expected.width;
    d.top = expected.height;
    for (int y = 0; y < expected.height; ++y)
        for (int x = 0; x < expected.width; ++x)
            if (shown.at(x0 + x, y0 + y) != testing_program::packedAt(expected, x, y)) {
                ++d.pixels;
                d.left = std::min(d.left, x);
                d.top = std::min(d.top, y);
                d.right = std::max(d.right, x);
                d.bottom = std::max(d.bottom, y);
            }
    return d;
}

inline Difference compare(const Readback& shown, const image::RgbPicture& expected)
{
    if (shown.width != expected.width || shown.height != expected.height)
        return {};
    return compareArea(shown, 0, 0, expected);
}

} // namespace testing_x11
