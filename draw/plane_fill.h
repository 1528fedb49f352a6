#pragma once
// The figure fills into a plane of bytes: closed polygons by the even-odd rule
// (aliased, or anti-aliased on five sub-rows), and the ellipse inscribed in a
// rectangle. The freehand figures fill their private coverage planes with them,
// and the mask commands their masks (mask/figure_fill.h).

#include <cstdint>
#include <span>

#include "draw/figure_mode.h"
#include "draw/path.h"
#include "image/rect.h"

namespace draw {

// A window of width x height bytes onto a figure's coordinate space: plane pixel
// (0, 0) lies at figure point (left, top).
struct FillPlane {
    // The writable bytes of plane row y (0 .. height - 1), or null to skip the row.
    std::uint8_t* (*row)(void* context, int y);
    void* context;
    int left;
    int top;
    int width;
    int height;
};

// Fills one closed polygon (its points in order, the last joined back to the first)
// into the plane, over the rows of pathBounds (the path's vertices and control
// points) with right and bottom reduced by 1. Those reduced bounds are added to
// *bounds (figure coordinates) when bounds is given.
void fillPolygon(const FillPlane& plane, std::span<const Point> points, const image::Rect& pathBounds,
                 FigureMode mode, bool antiAlias, image::Rect* bounds);

// Fills the ellipse inscribed in rect (inclusive, figure coordinates); adds rect to
// *bounds when given. Nothing happens for a rectangle without width or height.
void fillEllipseIntoPlane(const FillPlane& plane, const image::Rect& rect, FigureMode mode,
                          image::Rect* bounds);

} // namespace draw
