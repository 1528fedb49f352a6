// Duplicating and deleting the selected objects.

#include "image/command_args.h"
#include "image/document.h"
#include "image/host_hooks.h"
#include "image/undo.h"
#include "objects/commands.h"

namespace objects {

namespace {

using image::Document;
using image::ImageObject;

constexpr int kListChange = 128;
constexpr int kDuplicateObjectsId = 30421;
// Deleting objects is recorded for undo under the Clear command's id, as Cut
// deletes the selected objects when there is no selection mask.
constexpr int kClearCommandId = 30302;

// Copies of grouped objects must not join the groups of their originals: each group
// met among the copies gets the next free number.
void renumberGroups(const Document* document, image::ObjectList& copies)
{
    int next = image::nextGroupNumber(document);
    for (ImageObject* c = copies.first; c != nullptr; c = c->next) {
        const int group = c->group;
        if (group == 0 || group >= next)
            continue;
        for (ImageObject* d = copies.first; d != nullptr; d = d->next)
            if (d->group == group)
                d->group = static_cast<std::uint16_t>(next);
        ++next;
    }
}

} // namespace

// The painting enumeration is copied (the base object alone when nothing is
// selected) and the copies become the selection, on top. A copy that cannot be
// made, or copies beyond the document's object budget, leave everything as it was;
// the command still succeeds.
int executeDuplicateObjects(Document* document, image::CommandArgs* args)
{
    ImageObject* base = image::baseObject(document);
    if (base == nullptr || args == nullptr)
        return 0;
    std::uint64_t cost = 0;
    for (ImageObject* o = image::nextSelected(document, nullptr, true); o != nullptr;
         o = image::nextSelected(document, o, true))
        cost += image::objectCost(document, o->rect);
    if (!image::objectsFit(document, cost))
        return 1;
    (void)image::beginChange(document, kListChange, base);
    image::ObjectList copies;
    for (ImageObject* o = image::nextSelected(document, nullptr, true); o != nullptr;
         o = image::nextSelected(document, o, true)) {
        // Many picture-sized copies keep the window answering; the document is not
        // touched until every copy is made, and a stop asked now ends the macro
        // after this command.
        (void)image::pumpWhenDue();
        ImageObject* copy = image::duplicateObject(o);
        if (copy == nullptr) {
            image::destroyObjectList(&copies);
            return 1;
        }
        image::appendToList(&copies, copy);
    }
    renumberGroups(document, copies);

    image::clearSelectedFlags(&document->objects);
    while (ImageObject* copy = copies.first) {
        image::unlinkObject(&copies, copy);
        copy->id = ++document->objectCounter;
        copy->selected = 1;
        image::appendToList(&document->objects, copy);
    }
    image::recordChange(document, base, kDuplicateObjectsId, nullptr);
    image::Rect bounds = image::kEmptyRect;
    image::selectionBounds(document, &bounds, true);
    image::invalidateDocumentRect(document, &bounds);
    args->updateFlags |= image::kUpdateRectFlag;
    args->updateRect = bounds;
    return 1;
}

// Nothing happens unless floating objects are selected and the base object is not
// among them; the deleted objects are freed by the change record at once.
int executeDeleteObjects(Document* document, image::CommandArgs* args)
{
    ImageObject* base = image::baseObject(document);
    if (base == nullptr || args == nullptr)
        return 0;
    image::Rect bounds = image::kEmptyRect;
    if (image::nextSelected(document, nullptr, true) == base || !image::selectionBounds(document, &bounds, true))
        return 1;
    (void)image::beginChange(document, kListChange, base);
    for (ImageObject* o = image::nextSelected(document, base, true); o != nullptr;
         o = image::nextSelected(document, o, true))
        o->deleted = 1;
    image::recordChange(document, base, kClearCommandId, nullptr);
    args->updateFlags |= image::kUpdateRectFlag;
    args->updateRect = bounds;
    return 1;
}

} // namespace objects
