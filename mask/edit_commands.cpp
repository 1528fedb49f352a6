// InvertMask, RemoveMask and MergeMask: the selection mask complemented, dropped, or
// multiplied into the selected objects' own masks.

#include <vector>

#include "brush/region_paint.h"
#include "image/command_args.h"
#include "image/document.h"
#include "image/mask.h"
#include "image/pixel_buffer.h"
#include "image/undo.h"
#include "mask/commands.h"
#include "mask/plane_rows.h"
#include "mask/status.h"

namespace mask {

namespace {

image::Rect wholePlane(const image::Mask* mask)
{
    return image::rectOfSize(0, 0, mask->pixels.current->width, mask->pixels.current->height);
}

void reportMaskRect(image::CommandArgs* args, const image::Rect& rect, int flag)
{
    // An empty rectangle leaves the record as it was. Otherwise the flag is added to those already
    // set, while the rectangle replaces the old one.
    if (image::isEmpty(rect))
        return;
    args->updateFlags |= flag;
    args->updateRect = rect;
}

} // namespace

int executeInvertMask(image::Document* document, image::CommandArgs* args)
{
    image::Mask* mask = image::documentMask(document);
    std::vector<std::uint8_t*> rows;
    PlaneRows plane;
    // With no mask to invert the command still counts as a success and reports no change.
    if (!mask || !maskPlaneRows(mask, &rows, &plane))
        return 1;
    // Partial values are mirrored too: 40 becomes 215, and a second inversion brings 40 back.
    for (int y = 0; y < plane.height; ++y)
        for (int x = 0; x < plane.width; ++x)
            plane.rows[y][x] = static_cast<std::uint8_t>(255 - plane.rows[y][x]);
    image::Rect whole = wholePlane(mask);
    image::recordChange(document, image::baseObject(document), args->id, &whole);
    image::Rect recomputed;
    // The bounds must follow the pixels, since what was 0 is now 255. The recomputed rectangle
    // itself is not used here.
    image::recomputeMaskBounds(mask, &recomputed);
    mask->invertMarker = !mask->invertMarker;
    image::Rect changed;
    image::selectionBounds(document, &changed, false);
    reportMaskRect(args, image::unite(changed, whole), image::kUpdateMaskRectFlag);
    return 1;
}

image::Rect removeSelectionMask(image::Document* document, int commandId)
{
    image::Mask* mask = image::documentMask(document);
    if (!mask)
        return image::kEmptyRect;
    image::Rect changed;
    // Order matters: both rectangles are taken while the mask still exists, and the document lets
    // go of it before it is released, so it does not keep a pointer to a released mask.
    image::selectionBounds(document, &changed, false);
    image::Rect whole = wholePlane(mask);
    image::setDocumentMask(document, nullptr);
    image::releaseMask(mask);
    image::recordChange(document, image::baseObject(document), commandId, &whole);
    return changed;
}

int executeRemoveMask(image::Document* document, image::CommandArgs* args)
{
    reportMaskRect(args, removeSelectionMask(document, args->id), image::kUpdateMaskRectFlag);
    return 1;
}

int executeMergeMask(image::Document* document, image::CommandArgs* args)
{
    image::Mask* mask = image::documentMask(document);
    if (!mask || !mask->pixels.current)
        return 1;
    brush::RegionPaint paint = brush::newRegionPaint();
    paint.targetPlane = brush::TargetPlane::ObjectMasks;
    // The selection mask serves as the texture: multiplying by 255 keeps an object's mask value,
    // and by 0 clears it.
    paint.texture = mask->pixels.current;
    paint.mergeMode = image::MergeMode::Multiply;
    paint.maskMode = brush::kMaskModeNone;
    paint.opacity = 255;
    args->work2 = brush::paintRegion(document, paint, args->id);
    // Reported before the status is checked, so the changed rectangle reaches the record even when
    // painting fails.
    reportMaskRect(args, paint.changedRect, image::kUpdateRectFlag);
    // The paint status stays in work2; the return value only tells success from failure.
    return args->work2 == brush::kPaintOk ? 1 : 0;
}

} // namespace mask
