#pragma once
// Whole-plane geometry: right-angle rotation into a new plane and mirroring of a
// rectangle in place, for planes of every pixel type (1-bit planes bit by bit).

#include <cstdint>

#include "image/rect.h"

namespace image {
struct Mask;
struct PixelBuffer;
} // namespace image

namespace transform {

// A turn clockwise on the screen, in whole degrees.
enum class Turn : int { Quarter = 90, Half = 180, ThreeQuarters = 270 };

// The turn of a rotate angle in 1/65536 degree (5898240.0 is 90 degrees), or 0 for
// no turn at all; -1 for an angle that is not a right angle.
int turnOfAngle(double angle);

// A new plane holding the rotated pixels, with the pixel type, palette and
// resolution of the old one (w x h becomes h x w for a quarter turn); null when
// memory runs out. The source's rows are read (filled when still lazy), not changed.
image::PixelBuffer* rotatePlane(image::PixelBuffer* plane, Turn turn);

// Flips the rectangle (plane coordinates, inside the plane) in place: left to right,
// top to bottom, or both, about the rectangle's own centre. With a limiting mask the
// flipped rows are laid over the old ones through the mask's values at document
// position origin + (column, row), so only the selected part changes and partly
// selected pixels blend. 0 when a work row cannot be had.
[[nodiscard]] int mirrorPlane(image::PixelBuffer* plane, const image::Rect& rect, const image::Mask* limit,
                              int originX, int originY, bool horizontal, bool vertical);

} // namespace transform
