/*
 * Converts points and rectangles between document and window pixels through a ViewMapping, a pair
 * of rectangles with inclusive right and bottom edges. Each conversion derives its scale from the
 * two rectangles, measures from the source rectangle's corner and adds the target's. These
 * conversions calculate in double and narrow to int only at the end, clamped to the int range.
 */
#include <climits>
#include <cmath>

#include "display/view.h"

namespace display {

namespace {

// Halves away from zero, kept inside the int range.
int roundToInt(double v)
{
    double r = std::round(v);
    // Written as a negation so that NaN, which fails every comparison, also returns here instead
    // of reaching the cast, where it would be undefined.
    if (!(r >= INT_MIN))
        return INT_MIN;
    if (r > INT_MAX)
        return INT_MAX;
    return static_cast<int>(r);
}

int floorToInt(double v) { return roundToInt(std::floor(v)); }

double columns(const image::Rect& r) { return static_cast<double>(image::rectWidth(r)); }
double rows(const image::Rect& r) { return static_cast<double>(image::rectHeight(r)); }

// Window pixels per document pixel; 1 for a mapping without area.
double scaleOf(double window, double document) { return window > 0 && document > 0 ? window / document : 1.0; }

} // namespace

ViewMapping oneToOneMapping(int documentWidth, int documentHeight, int left, int top)
{
    ViewMapping m;
    m.documentRect = {0, 0, documentWidth - 1, documentHeight - 1};
    m.windowRect = {left, top, left + documentWidth - 1, top + documentHeight - 1};
    return m;
}

Point windowToDocument(const ViewMapping& m, int x, int y)
{
    double sx = scaleOf(columns(m.documentRect), columns(m.windowRect));
    double sy = scaleOf(rows(m.documentRect), rows(m.windowRect));
    // Flooring gives all window pixels of a magnified document pixel the same result: at 4 times,
    // window offsets 0 to 3 give document offset 0, and -1 gives -1.
    return {floorToInt(m.documentRect.left + sx * (static_cast<double>(x) - m.windowRect.left)),
            floorToInt(m.documentRect.top + sy * (static_cast<double>(y) - m.windowRect.top))};
}

Point documentToWindow(const ViewMapping& m, int x, int y, bool pixelCentre)
{
    double sx = scaleOf(columns(m.windowRect), columns(m.documentRect));
    double sy = scaleOf(rows(m.windowRect), rows(m.documentRect));
    // Half a document pixel as seen on the window: at scale 4, document offset 2 lands on 8, or on
    // 10 with pixelCentre.
    double cx = pixelCentre ? sx / 2 : 0.0;
    double cy = pixelCentre ? sy / 2 : 0.0;
    return {roundToInt(m.windowRect.left + std::round((static_cast<double>(x) - m.documentRect.left) * sx + cx)),
            roundToInt(m.windowRect.top + std::round((static_cast<double>(y) - m.documentRect.top) * sy + cy))};
}

image::Rect documentRectToWindow(const ViewMapping& m, const image::Rect& r)
{
    double sx = scaleOf(columns(m.windowRect), columns(m.documentRect));
    double sy = scaleOf(rows(m.windowRect), rows(m.documentRect));
    const image::Rect& d = m.documentRect;
    const image::Rect& w = m.windowRect;
    // The result reaches one window pixel beyond the scaled area on each side, which covers
    // rounding at the edges. At scale 2 with both origins 0, columns 3 to 5 fill window pixels 6
    // to 11 and give 5 to 12.
    return {roundToInt(w.left + std::round((static_cast<double>(r.left) - d.left) * sx) - 1),
            roundToInt(w.top + std::round((static_cast<double>(r.top) - d.top) * sy) - 1),
            roundToInt(w.left + std::round((static_cast<double>(r.right) - d.left + 1) * sx)),
            roundToInt(w.top + std::round((static_cast<double>(r.bottom) - d.top + 1) * sy))};
}

} // namespace display
