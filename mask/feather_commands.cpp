// FeatherMask and FeatherObject: the selection mask, or the own masks of the
// selected objects, softened at their edges.

#include <algorithm>

#include "image/command_args.h"
#include "image/document.h"
#include "image/mask.h"
#include "image/undo.h"
#include "mask/commands.h"
#include "mask/feather.h"

namespace mask {

namespace {

// A width at resolution R on the base pixels' resolution D: D x width / R.
int scaledWidth(const image::Document* document, const image::FeatherArgs& args)
{
    int R = args.resolution, D = image::documentResolution(document);
    long long w = args.width;
    if (R != 0 && R != D && D > 0)
        w = static_cast<long long>(D) * w / R;
    return static_cast<int>(std::clamp(w, 0LL, 1LL << 30));
}

int clampedLevel(const image::FeatherArgs& args) { return std::clamp(args.level, 1, 255); }

} // namespace

int executeFeatherMask(image::Document* document, image::CommandArgs* header)
{
    auto* args = static_cast<image::FeatherArgs*>(header);
    image::ImageObject* base = image::baseObject(document);
    if (!base)
        return 0;
    image::Rect changed;
    Status status = featherObjectMask(document, base, args->kind, scaledWidth(document, *args),
                                      clampedLevel(*args), false, &changed);
    args->work2 = static_cast<int>(status);
    if (!image::isEmpty(changed)) {
        args->updateFlags |= image::kUpdateMaskRectFlag;
        args->updateRect = changed;
        image::Rect recomputed;
        image::recomputeMaskBounds(base->mask, &recomputed);
    }
    if (status != Status::Ok)
        return 0;
    image::recordChange(document, base, args->id, &changed);
    return 1;
}

int executeFeatherObject(image::Document* document, image::CommandArgs* header)
{
    auto* args = static_cast<image::FeatherArgs*>(header);
    image::ImageObject* object = image::nextSelected(document, nullptr, true);
    if (!object)
        return 0;
    const int width = scaledWidth(document, *args), level = clampedLevel(*args);
    Status status = Status::Ok;
    for (; object; object = image::nextSelected(document, object, true)) {
        image::Rect changed;
        status = featherObjectMask(document, object, args->kind, width, level, true, &changed);
        args->work2 = static_cast<int>(status);
        if (!image::isEmpty(changed)) {
            args->updateFlags |= image::kUpdateRectFlag;
            args->updateRect = image::unite(args->updateRect, changed);
            // The blur spreads values past the old bounds; painting under a mask
            // whose bounds miss them would cut the feathered edge off.
            image::Rect recomputed;
            image::recomputeMaskBounds(object->mask, &recomputed);
        }
        if (status != Status::Ok)
            break;
        image::recordChange(document, object, args->id, &changed);
    }
    return status == Status::Ok ? 1 : 0;
}

} // namespace mask
