// EditMaskChannel: the document's object list is swapped for one temporary object
// whose pixels are the selection mask's, so that painting commands paint the mask;
// the same command swaps back.

#include "image/command_args.h"
#include "image/document.h"
#include "image/mask.h"
#include "image/pixel_buffer.h"
#include "image/undo.h"
#include "objects/commands.h"
#include "objects/merge_into_base.h"

namespace objects {

namespace {

using image::Document;
using image::ImageObject;

int enterMaskChannel(Document* document)
{
    bool created = false;
    image::Mask* mask = image::maskOrCreate(document, false, image::undoIsOff(), &created);
    if (mask == nullptr)
        return 0;
    ImageObject* temporary =
        mask->pixels.current != nullptr
            ? image::createObject(mask->pixels.current, nullptr, nullptr, image::undoIsOff())
            : nullptr;
    if (temporary == nullptr) {
        if (created) {
            image::setDocumentMask(document, nullptr);
            image::releaseMask(mask);
        }
        return 0;
    }
    // The same buffers as the mask's, not copies: what is painted is the mask.
    temporary->pixels = mask->pixels;
    image::setResolution(temporary->pixels.current, image::documentResolution(document));
    document->savedObjects = document->objects;
    document->objects = image::ObjectList{};
    image::appendToList(&document->objects, temporary);
    return 1;
}

int leaveMaskChannel(Document* document, int commandId)
{
    ImageObject* temporary = document->objects.first;
    // A selection made on the mask while in the channel goes with the channel.
    if (temporary->mask != nullptr) {
        image::releaseMask(temporary->mask);
        temporary->mask = nullptr;
    }
    // Objects floated on the mask are merged into it; those that cannot be merged
    // are dropped, since the normal list cannot take them.
    if (temporary->next != nullptr) {
        (void)mergeIntoBase(document, commandId, false);
        for (ImageObject* o = temporary->next; o != nullptr; o = o->next)
            o->deleted = 1;
    }
    image::removeDeletedObjects(document);

    image::unlinkObject(&document->objects, temporary);
    document->objects = document->savedObjects;
    document->savedObjects = image::ObjectList{};
    image::Mask* mask = image::documentMask(document);
    if (mask != nullptr) {
        mask->pixels = temporary->pixels;
        image::Rect bounds{};
        if (!image::recomputeMaskBounds(mask, &bounds)) {
            image::setDocumentMask(document, nullptr);
            image::releaseMask(mask);
        }
    } else {
        image::releaseStore(&temporary->pixels);
    }
    // The record goes; its buffers are the mask's again (or were released with it).
    temporary->pixels = image::PixelStore{};
    image::destroyObject(temporary);
    return 1;
}

} // namespace

int executeEditMaskChannel(Document* document, image::CommandArgs* args)
{
    if (document == nullptr || args == nullptr || image::baseObject(document) == nullptr)
        return 0;
    const int ok = document->savedObjects.first == nullptr ? enterMaskChannel(document)
                                                           : leaveMaskChannel(document, args->id);
    if (!ok)
        return 0;
    // What the document shows changed kind (the mask's levels instead of the
    // picture, or back), as after a palette change.
    args->updateFlags |= image::kUpdatePaletteFlag;
    const image::Rect whole = image::documentRect(document);
    if (!image::isEmpty(whole)) {
        args->updateFlags |= image::kUpdateRectFlag;
        args->updateRect = whole;
    }
    return 1;
}

} // namespace objects
