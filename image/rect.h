#pragma once
// Rectangles of document pixels, inclusive on all four sides.

#include <algorithm>
#include <climits>

namespace image {

struct Rect {
    int left;
    int top;
    int right;  // last column
    int bottom; // last row
    friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

// The empty rectangle is chosen so that a union with it needs no special case.
constexpr Rect kEmptyRect{INT_MAX, INT_MAX, INT_MIN, INT_MIN};

constexpr bool isEmpty(const Rect& r) { return r.right < r.left || r.bottom < r.top; }

// A w x h area with its top-left pixel at (x, y).
constexpr Rect rectOfSize(int x, int y, int w, int h) { return {x, y, x + w - 1, y + h - 1}; }

// Width and height as 64-bit values: an empty or file-supplied rectangle may span
// more than an int can hold.
constexpr long long rectWidth(const Rect& r) { return static_cast<long long>(r.right) - r.left + 1; }
constexpr long long rectHeight(const Rect& r) { return static_cast<long long>(r.bottom) - r.top + 1; }

constexpr Rect unite(const Rect& a, const Rect& b)
{
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

// The overlap of a and b in *out; false (and *out untouched) when they do not overlap.
constexpr bool intersect(const Rect& a, const Rect& b, Rect* out)
{
    Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    if (isEmpty(r))
        return false;
    *out = r;
    return true;
}

constexpr bool containsPoint(const Rect& r, int x, int y)
{
    return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
}

// Moves every edge into [low, high] of its axis.
constexpr Rect clampRect(const Rect& r, const Rect& bounds)
{
    return {std::clamp(r.left, bounds.left, bounds.right), std::clamp(r.top, bounds.top, bounds.bottom),
            std::clamp(r.right, bounds.left, bounds.right), std::clamp(r.bottom, bounds.top, bounds.bottom)};
}

constexpr Rect offsetRect(const Rect& r, int dx, int dy)
{
    return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

} // namespace image
