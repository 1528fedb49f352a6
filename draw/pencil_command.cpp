// DrawPencil: open freehand lines laid with the stroke engine on every object of the
// painting enumeration that they reach.

#include <new>

#include "brush/style.h"
#include "draw/commands.h"
#include "draw/draw_style.h"
#include "draw/outline.h"
#include "image/document.h"

namespace draw {

int executeDrawPencil(image::Document* document, image::CommandArgs* header)
{
    auto* args = static_cast<image::DrawArgs*>(header);
    if (!image::baseBuffer(document))
        return 0;
    brush::BrushStylePtr style = loadDrawStyle(document, args, brush::kPencilStyleList);
    if (!style)
        return 0;
    Shape shape;
    try {
        shape.paths.emplace_back();
    } catch (const std::bad_alloc&) {
        return 0;
    }
    if (!pathFromDrawArgs(document, *args, false, &shape.paths.back()))
        return 0;
    image::Rect painted = image::kEmptyRect;
    int ok = strokePathOnImage(document, shape, style.get(), true, args->id, &painted);
    args->updateFlags |= image::kUpdateRectFlag;
    args->updateRect = painted;
    return ok;
}

} // namespace draw
