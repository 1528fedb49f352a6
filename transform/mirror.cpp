// The mirror executor: each selected object is flipped inside the selection, the
// flipped pixels laid in through the selection mask.

#include "image/command_args.h"
#include "image/document.h"
#include "image/mask.h"
#include "image/undo.h"
#include "transform/commands.h"
#include "transform/planes.h"

namespace transform {

namespace {

using image::ImageObject;
using image::Rect;

int mirrorSelection(image::Document* document, image::CommandArgs* args, bool horizontal, bool vertical)
{
    if (document == nullptr || args == nullptr)
        return 0;
    image::Mask* selection = image::documentMask(document);
    Rect changed = image::kEmptyRect;
    bool flipped = false;
    for (ImageObject* o = image::nextSelected(document, nullptr, true); o != nullptr;
         o = image::nextSelected(document, o, true)) {
        Rect area = o->rect;
        if (selection != nullptr)
            image::maskBoundsOf(selection, &area);
        // The first object outside the selection ends the walk.
        if (!image::intersect(area, o->rect, &area))
            break;
        const Rect local = image::offsetRect(area, -o->rect.left, -o->rect.top);
        // The base object's own mask is the selection mask: it flips unlimited, and
        // its flipped values then limit the flip of the pixels.
        if (o->mask != nullptr && o->mask->pixels.current != nullptr &&
            !mirrorPlane(o->mask->pixels.current, local, o->mask == selection ? nullptr : selection, o->rect.left,
                         o->rect.top, horizontal, vertical))
            break;
        if (!mirrorPlane(o->pixels.current, local, selection, o->rect.left, o->rect.top, horizontal, vertical))
            break;
        image::recordChange(document, o, args->id, &area);
        changed = image::unite(changed, area);
        flipped = true;
    }
    if (!flipped)
        return 0;
    args->updateFlags |= image::kUpdateRectFlag;
    args->updateRect = changed;
    return 1;
}

} // namespace

int executeMirror(image::Document* document, image::CommandArgs* args)
{
    if (args == nullptr)
        return 0;
    const auto* mirror = static_cast<image::MirrorArgs*>(args);
    return mirrorSelection(document, args, mirror->horizontal != 0, mirror->vertical != 0);
}

// The readers fix the flags; the rows' executors are the one mirror.
int executeMirrorHorizontally(image::Document* document, image::CommandArgs* args)
{
    return executeMirror(document, args);
}
int executeMirrorVertically(image::Document* document, image::CommandArgs* args)
{
    return executeMirror(document, args);
}
int executeMirrorDiagonally(image::Document* document, image::CommandArgs* args)
{
    return executeMirror(document, args);
}

} // namespace transform
