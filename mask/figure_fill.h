#pragma once
// The figure fills on a mask, through the plane fills of draw/plane_fill.h.

#include "draw/path.h"
#include "image/rect.h"

namespace image {
struct Mask;
} // namespace image

namespace mask {

// The mask-level fills: every closed path of the shape (mask mode 2 add, 3 remove,
// others toggle, swapped on an inverted mask), anti-aliased when asked; and the
// ellipse inscribed in rect. Both grow the mask's bounding rectangle.
void fillPolygons(image::Mask* mask, const draw::Shape& shape, int mode, bool antiAlias);
void fillEllipse(image::Mask* mask, const image::Rect& rect, int mode);

} // namespace mask
