// RemoveHoles: unselected areas enclosed by the selection become selected.

#include <vector>

#include "image/command_args.h"
#include "image/document.h"
#include "image/mask.h"
#include "image/undo.h"
#include "mask/commands.h"
#include "mask/hole_fill.h"

namespace mask {

// Fills holes directly in the base object's mask through a plane of row pointers. Without a base,
// mask or plane it returns 0 and leaves args untouched; any fill status but Ok also returns 0, yet
// still reports an update rectangle and skips recordChange.
int executeRemoveHoles(image::Document* document, image::CommandArgs* args)
{
    image::ImageObject* base = image::baseObject(document);
    image::Mask* mask = base ? base->mask : nullptr;
    std::vector<std::uint8_t*> rows;
    PlaneRows plane;
    if (!mask || !maskPlaneRows(mask, &rows, &plane))
        return 0;
    image::Rect whole = image::rectOfSize(0, 0, plane.width, plane.height);
    Status status = fillHoles(plane);
    if (status != Status::Ok) {
        // Stopped: the mask keeps what was done, its unreached marks included.
        image::addChangedRect(&mask->pixels, whole);
        args->updateFlags |= image::kUpdateMaskRectFlag;
        args->updateRect = base->rect;
        return 0;
    }
    // This box is not read afterwards: the change record and the update rectangle both take the
    // whole plane.
    image::Rect recomputed;
    image::recomputeMaskBounds(mask, &recomputed);
    image::recordChange(document, base, args->id, &whole);
    args->updateFlags |= image::kUpdateMaskRectFlag;
    args->updateRect = whole;
    return 1;
}

} // namespace mask
