// The figure fills on a mask: the mask's current plane is the fill plane, in mask
// coordinates, and the figure grows the mask's bounding rectangle.

#include "image/mask.h"
#include "image/pixel_buffer.h"
#include "image/undo.h"
#include "draw/plane_fill.h"
#include "mask/figure_fill.h"

namespace mask {

namespace {

std::uint8_t* maskPlaneRow(void* context, int y)
{
    return image::maskRow(static_cast<image::Mask*>(context), image::kCurrentPlane, 0, y, true);
}

// The plane of the mask's current buffer; false for a mask without one.
bool planeOf(image::Mask* mask, draw::FillPlane* plane)
{
    const image::PixelBuffer* buffer = mask ? mask->pixels.current : nullptr;
    if (!buffer)
        return false;
    *plane = {maskPlaneRow, mask, 0, 0, buffer->width, buffer->height};
    return true;
}

// Both the plane and the bounds are clipped to the mask's area.
void clipBounds(image::Mask* mask, const draw::FillPlane& plane)
{
    image::Rect clipped;
    if (image::intersect(mask->bounds, image::rectOfSize(0, 0, plane.width, plane.height), &clipped))
        mask->bounds = clipped;
    else
        mask->bounds = image::kEmptyRect;
}

} // namespace

void fillPolygons(image::Mask* mask, const draw::Shape& shape, int mode, bool antiAlias)
{
    draw::FillPlane plane;
    if (!planeOf(mask, &plane))
        return;
    draw::FigureMode figureMode = draw::figureModeFromInt(mode, mask->inverted != 0);
    // The masks here are always 8-bit, so the anti-aliased edge is available.
    for (const draw::Path& path : shape.paths) {
        std::vector<draw::Point> points = draw::pathPoints(path);
        draw::fillPolygon(plane, points, draw::pathBounds(path), figureMode, antiAlias, &mask->bounds);
        clipBounds(mask, plane);
    }
}

void fillEllipse(image::Mask* mask, const image::Rect& rect, int mode)
{
    draw::FillPlane plane;
    if (!planeOf(mask, &plane))
        return;
    draw::fillEllipseIntoPlane(plane, rect, draw::figureModeFromInt(mode, mask->inverted != 0), &mask->bounds);
    clipBounds(mask, plane);
}

} // namespace mask
