// ShapeMask and FreehandMask: a rectangle, an ellipse or freehand polygons added to,
// removed from or toggled in the selection mask.

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "draw/path.h"
#include "image/command_args.h"
#include "image/document.h"
#include "image/mask.h"
#include "image/undo.h"
#include "mask/commands.h"
#include "mask/figure_fill.h"

namespace mask {

namespace {

// The mode numbers figureModeFromInt tests; any other value toggles.
constexpr int kModeAdd = 2;
constexpr int kModeRemove = 3;

// Drops the fraction toward zero. The clamp to 2^30 either way keeps the cast within int, however
// far the scaling throws a coordinate.
int toCoordinate(double v) { return static_cast<int>(std::clamp(std::trunc(v), -1073741824.0, 1073741824.0)); }

// A rectangle recorded at resolution R on the base pixels' resolution D: the start
// edges round to nearest, the end edges so that the last pixel stays inside.
image::Rect scaleFigureRect(image::Rect r, int R, int D)
{
    // Resolution 0 leaves the rectangle as recorded, which also keeps R from dividing by zero
    // below.
    if (R == 0 || R == D)
        return r;
    auto start = [&](int v) { return toCoordinate(static_cast<double>(D) * v / R + 0.4999999); };
    // An inclusive end v covers the pixel up to v + 1, so that outer edge is scaled and then
    // stepped back. With R = 100 and D = 300, columns 10 to 19 become start 30.49 -> 30 and end 60
    // - 0.5000001 -> 59: thirty columns for ten.
    auto end = [&](int v) { return toCoordinate(static_cast<double>(D) * (v + 1.0) / R - 0.5000001); };
    return {start(r.left), start(r.top), end(r.right), end(r.bottom)};
}

// Takes 1 off right and bottom just as fillPolygon does with each path's bounds, so the recorded
// area matches the rows filled. An empty rectangle is returned untouched.
image::Rect reducedBounds(const draw::Shape& shape)
{
    image::Rect r = draw::shapeBounds(shape);
    if (image::isEmpty(r))
        return r;
    return {r.left, r.top, r.right - 1, r.bottom - 1};
}

// The mask for a figure command; *changed starts as the whole picture when the mask
// is made now for removing (it starts all set), else empty.
image::Mask* figureMask(image::Document* document, int mode, bool* created, image::Rect* changed)
{
    image::Mask* mask = image::maskOrCreate(document, mode == kModeRemove, image::undoIsOff(), created);
    *changed = mask && *created && mode == kModeRemove ? image::documentRect(document) : image::kEmptyRect;
    return mask;
}

// Records the change and reports the area to redraw. The mask must have a current buffer, since
// its size is read unchecked.
int finish(image::Document* document, image::CommandArgs* args, image::Mask* mask, bool created,
           const image::Rect& affected, image::Rect changed, bool addAffected)
{
    image::Rect whole = image::rectOfSize(0, 0, mask->pixels.current->width, mask->pixels.current->height);
    // A mask made by this command is new over its whole area, so the change covers all of it and
    // not just the figure.
    image::recordChange(document, image::baseObject(document), args->id, created ? &whole : &affected);
    if (addAffected)
        changed = image::unite(changed, affected);
    if (!image::isEmpty(changed)) {
        args->updateFlags |= image::kUpdateMaskRectFlag;
        args->updateRect = changed;
    }
    return 1;
}

} // namespace

int executeShapeMask(image::Document* document, image::CommandArgs* header)
{
    auto* args = static_cast<image::ShapeMaskArgs*>(header);
    // Tested before figureMask, so that no mask is made for a document without base pixels.
    if (!image::baseBuffer(document))
        return 0;
    image::Rect rect = scaleFigureRect({args->x0, args->y0, args->x1, args->y1}, args->resolution,
                                       image::documentResolution(document));
    bool created = false;
    image::Rect changed;
    image::Mask* mask = figureMask(document, args->maskMode, &created, &changed);
    if (!mask)
        return 0;

    if (args->figure == 0) {
        draw::Shape shape;
        try {
            shape.paths.emplace_back();
        } catch (const std::bad_alloc&) {
            return 0;
        }
        if (!draw::rectanglePath(&shape.paths[0], rect, true))
            return 0;
        fillPolygons(mask, shape, args->maskMode, false);
        image::Rect affected = reducedBounds(shape);
        // The fill grows mask->bounds by the figure even when it clears pixels, so after a removal
        // they are computed again from the mask. The result joins the affected area.
        if (args->maskMode == kModeRemove) {
            image::Rect recomputed;
            image::recomputeMaskBounds(mask, &recomputed);
            affected = image::unite(affected, recomputed);
        }
        return finish(document, args, mask, created, affected, changed, true);
    }

    fillEllipse(mask, rect, args->maskMode);
    // Toggling can clear pixels as well as set them, so the bounds grown by the ellipse are
    // recomputed for it too.
    if (args->maskMode != kModeAdd) {
        image::Rect recomputed;
        image::recomputeMaskBounds(mask, &recomputed);
    }
    return finish(document, args, mask, created, rect, changed, !created);
}

int executeFreehandMask(image::Document* document, image::CommandArgs* header)
{
    auto* args = static_cast<image::FreehandMaskArgs*>(header);
    if (!image::baseBuffer(document))
        return 0;
    draw::Shape shape;
    std::vector<int> pairs;
    // A null point list or a negative count is taken as no points.
    int count = args->points ? std::max(0, args->pointCount) : 0;
    try {
        // The count is widened before doubling, so a large one cannot overflow int.
        pairs.reserve(2 * static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            pairs.push_back(args->points[i].x);
            pairs.push_back(args->points[i].y);
        }
    } catch (const std::bad_alloc&) {
        return 0;
    }
    // Built before figureMask is called, so points that give no shape leave the document without a
    // new mask.
    if (!draw::shapeFromPoints(&shape, pairs.data(), count, args->resolution, image::documentResolution(document)))
        return 0;
    bool created = false;
    image::Rect changed;
    image::Mask* mask = figureMask(document, args->maskMode, &created, &changed);
    if (!mask)
        return 0;

    fillPolygons(mask, shape, args->maskMode, args->option != 0);
    image::Rect affected = reducedBounds(shape);
    if (args->maskMode == kModeRemove) {
        image::Rect recomputed;
        image::recomputeMaskBounds(mask, &recomputed);
        affected = image::unite(affected, recomputed);
    }
    return finish(document, args, mask, created, affected, changed, true);
}

} // namespace mask
