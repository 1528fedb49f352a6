#pragma once
// Where a path meets a brush: stroked straight onto the picture with the stroke
// engine (pencil lines), or stroked into a one-byte outline plane that says how
// strongly each pixel belongs to the outline (freehand figures).

#include <cstdint>
#include <vector>

#include "draw/path.h"
#include "image/rect.h"

namespace image {
struct Document;
} // namespace image

namespace brush {
struct BrushStyle;
} // namespace brush

namespace draw {

// Paints every path of the shape with the stroke engine onto every object of the
// painting enumeration that the shape's bounds, grown by the brush, touch; records
// the change under commandId when asked. *painted gets those grown bounds. 0 when a
// stroke cannot start.
[[nodiscard]] int strokePathOnImage(image::Document* document, const Shape& shape, brush::BrushStyle* style,
                                    bool recordUndo, int commandId, image::Rect* painted);

// The shape's bounds grown by half the brush size on the top and left and by the
// rest of it on the bottom and right.
image::Rect brushGrownBounds(const image::Rect& bounds, int size);

// Outline coverage 0..255 over a rectangle of the document, one byte a pixel.
struct OutlinePlane {
    image::Rect rect = image::kEmptyRect;  // document coordinates; empty for no plane
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> values;      // width x height, row by row

    // Row y of the document, or null where the plane has no such row.
    const std::uint8_t* row(int y) const
    {
        if (y < rect.top || y > rect.bottom)
            return nullptr;
        return values.data() + static_cast<std::size_t>(y - rect.top) * width;
    }
};

// Strokes the path into a new outline plane with the style's brush: the stroke
// engine reduced to coverage, limited to the style's opacity. The plane covers the
// path's bounds grown by half the size (999 for a fading style), clipped to
// `allowed`. 0 when the plane or the dab cannot be allocated. The style's size,
// opacity and scatter density are put back when a fade changed them. A path that
// walks 2^27 pixels where no dab can reach the plane ends there.
[[nodiscard]] int strokePathCoverage(const Path& path, brush::BrushStyle* style, const image::Rect& allowed,
                                     OutlinePlane* out);

} // namespace draw
