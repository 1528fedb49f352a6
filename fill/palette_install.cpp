#include "fill/commands.h"
#include "image/document.h"
#include "image/undo.h"

namespace fill {

int installPalette(image::Document* document, const image::Palette& palette, int commandId)
{
    if (document == nullptr)
        return 0;
    for (image::ImageObject* o = image::nextObject(document, nullptr, true, false, true); o != nullptr;
         o = image::nextObject(document, o, true, false, true))
        if (o->pixels.current != nullptr)
            (void)image::setPalette(o->pixels.current, &palette);
    // Recording frees the objects marked deleted, so the records come after every
    // palette is in place, over the objects that stay.
    for (image::ImageObject* o = image::nextObject(document, nullptr, true, false, false); o != nullptr;
         o = image::nextObject(document, o, true, false, false)) {
        const image::Rect whole = o->rect;
        image::recordChange(document, o, commandId, &whole);
    }
    // The shown palette and its inverse table came from the old palette; the display
    // sets them up again from the new one.
    if (document->display.release != nullptr)
        document->display.release(&document->display);
    document->display = image::DocumentDisplay{};
    return 0;
}

} // namespace fill
