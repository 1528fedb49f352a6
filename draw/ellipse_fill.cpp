// The ellipse inscribed in a rectangle, one span per row, without an anti-aliased
// edge.

#include <algorithm>
#include <cmath>

#include "draw/plane_fill.h"

namespace draw {

void fillEllipseIntoPlane(const FillPlane& plane, const image::Rect& rect, FigureMode mode, image::Rect* bounds)
{
    long long w = image::rectWidth(rect), h = image::rectHeight(rect);
    if (w < 1 || h < 1)
        return;
    if (bounds)
        *bounds = image::unite(*bounds, rect);
    image::Rect planeRect = image::rectOfSize(plane.left, plane.top, plane.width, plane.height);
    image::Rect rows;
    if (plane.width < 1 || plane.height < 1 || !image::intersect(rect, planeRect, &rows))
        return;
    const FigureModeInfo& info = figureModeInfo(mode);
    double W = static_cast<double>(w), H = static_cast<double>(h);
    // Rows and spans are measured from the whole rectangle, so that one reaching
    // outside the plane still gives its part of the same symmetric ellipse.
    for (int y = rows.top; y <= rows.bottom; ++y) {
        double v = (static_cast<double>(y) - rect.top - (H - 1) / 2) * 2 / H;
        double d = 1 - v * v;
        if (d < 0)
            continue;
        double half = std::round(std::sqrt(d) * W / 2);
        long long from = std::max(0LL, static_cast<long long>(std::floor(W / 2 - half)));
        long long to = std::min(w - 1, static_cast<long long>(std::floor(W / 2 + half)));
        from = std::max<long long>(from + rect.left, rows.left);
        to = std::min<long long>(to + rect.left, rows.right);
        if (to < from)
            continue;
        std::uint8_t* row = plane.row(plane.context, y - plane.top);
        if (row)
            info.fullSpan(row + (from - plane.left), static_cast<int>(to - from + 1));
    }
}

} // namespace draw
