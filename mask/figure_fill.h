#pragma once
// The figure fills that write into a mask: closed polygons by the even-odd rule
// (aliased, or anti-aliased on five sub-rows), and the ellipse inscribed in a
// rectangle. The freehand figures of the drawing commands fill their private
// coverage planes through the same polygon fill.

#include <cstdint>
#include <span>

#include "draw/path.h"
#include "image/rect.h"
#include "mask/figure_mode.h"

namespace image {
struct Mask;
} // namespace image

namespace mask {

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
void fillPolygon(const FillPlane& plane, std::span<const draw::Point> points, const image::Rect& pathBounds,
                 FigureMode mode, bool antiAlias, image::Rect* bounds);

// Fills the ellipse inscribed in rect (inclusive, figure coordinates); adds rect to
// *bounds when given. Nothing happens for a rectangle without width or height.
void fillEllipseIntoPlane(const FillPlane& plane, const image::Rect& rect, FigureMode mode,
                          image::Rect* bounds);

// The mask-level fills: every closed path of the shape (mask mode 2 add, 3 remove,
// others toggle, swapped on an inverted mask), anti-aliased when asked; and the
// ellipse inscribed in rect. Both grow the mask's bounding rectangle.
void fillPolygons(image::Mask* mask, const draw::Shape& shape, int mode, bool antiAlias);
void fillEllipse(image::Mask* mask, const image::Rect& rect, int mode);

} // namespace mask
