// Style and path set-up of the drawing commands.

#include "draw/draw_style.h"

#include <algorithm>

#include "image/document.h"

namespace draw {

// Turns a command's arguments into what the painters need: a configured brush style and a path in
// document pixels. The palette indices are written back into args, where executeDrawFreehand later
// reads both colours, so they must be resolved before setColor copies the fill.
brush::BrushStylePtr loadDrawStyle(image::Document* document, image::DrawArgs* args, int listId)
{
    image::PixelFormat format = image::documentFormat(document);
    image::paletteIndexFor(format.type, format.palette, args->fillColor);
    image::paletteIndexFor(format.type, format.palette, args->outlineColor);
    brush::BrushStylePtr style = brush::loadBrushStyle(args->styleName, listId);
    if (!style)
        return style;
    // A size s at resolution r becomes R s / r at the document's R.
    long long size = args->size;
    // Size 10 at r = 300 becomes 20 at R = 600; with r = 0 it is taken as document pixels.
    int r = args->resolution, R = image::documentResolution(document);
    if (r != 0 && r != R && R > 0)
        size = static_cast<long long>(R) * size / r;
    // Tested after scaling and before the narrowing to int: 3000 at 100 becomes 6000 at 200 and is
    // refused.
    if (size > kMaxDrawSize)
        return nullptr;
    brush::setSize(style.get(), static_cast<int>(std::max(size, 0LL)));
    (void)brush::setShape(style.get(), args->shape, args->customShapeName);  // a refused shape keeps the old one
    brush::setOpacity(style.get(), args->opacity);
    brush::setMergeMode(style.get(), args->mergeMode);
    brush::setFeather(style.get(), format.type == image::PixelType::Palette ? 0 : args->feather);
    brush::setColor(style.get(), args->fillColor);
    return style;
}

int pathFromDrawArgs(const image::Document* document, const image::DrawArgs& args, bool closed, Path* path)
{
    int R = image::documentResolution(document);
    path->closed = closed;
    // No points still succeeds, leaving the path empty, and executeDrawFreehand then paints
    // nothing.
    if (!args.points)
        return 1;
    for (int i = 0; i < args.pointCount; ++i) {
        // 7 at r = 300 and R = 200 gives 4.67, stored as 5.
        Point p{scalePointCoordinate(args.points[i].x, args.resolution, R),
                scalePointCoordinate(args.points[i].y, args.resolution, R)};
        if (!addPoint(path, p))
            return 0;
    }
    return 1;
}

} // namespace draw
