// Shapes stroked onto the picture with the stroke engine.

#include "brush/stroke.h"
#include "brush/style.h"
#include "draw/outline.h"
#include "image/document.h"
#include "image/undo.h"

namespace draw {

// Strokes a shape's paths on each object of the enumeration whose rectangle meets the shape's
// bounds grown by the brush. The growth puts the spare pixel of an odd size right and below: size
// 5 adds 2 left and above, 3 right and below. Each object gets its own begin, points and end.
image::Rect brushGrownBounds(const image::Rect& bounds, int size)
{
    if (image::isEmpty(bounds))
        return bounds;
    int half = size / 2;
    return {bounds.left - half, bounds.top - half, bounds.right + (size - half), bounds.bottom + (size - half)};
}

int strokePathOnImage(image::Document* document, const Shape& shape, brush::BrushStyle* style, bool recordUndo,
                      int commandId, image::Rect* painted)
{
    image::Rect area = brushGrownBounds(shapeBounds(shape), brush::styleSize(style));
    *painted = area;
    for (image::ImageObject* object = image::nextSelected(document, nullptr, true); object;
         object = image::nextSelected(document, object, true)) {
        image::Rect overlap;
        if (!image::intersect(area, object->rect, &overlap))
            continue;
        // A failure here ends the whole call; objects already stroked keep their paint and change
        // records.
        if (!brush::beginStroke(&object->pixels, object->rect.left, object->rect.top, style, false, document))
            return 0;
        for (const Path& path : shape.paths) {
            // Separates the paths, so none is joined to the one before.
            brush::restartSubStroke();
            for (Point p : pathPoints(path))
                brush::strokePoint(p.x, p.y, p.x, p.y);
        }
        brush::endStroke();
        if (recordUndo) {
            image::Rect changed = brush::strokeRectangle();
            image::recordChange(document, object, commandId, &changed);
        }
    }
    return 1;
}

} // namespace draw
