// Stacking order of the selected floating objects: one place or all the way toward
// the top or the bottom of the list. The base object never moves.

#include <vector>

#include "image/command_args.h"
#include "image/document.h"
#include "objects/commands.h"

namespace objects {

namespace {

using image::Document;
using image::ImageObject;

// Forward is toward the top when moving up, toward the base when moving down.
ImageObject* forward(const ImageObject* o, bool up) { return up ? o->next : o->previous; }

// Objects that take part: floating, not deleted.
bool movable(const Document* document, const ImageObject* o)
{
    return o != image::baseObject(document) && o->deleted == 0;
}
bool selectedMovable(const Document* document, const ImageObject* o) { return movable(document, o) && o->selected != 0; }

// The first object forward of `o` that is neither selected nor deleted, passing the
// run of selected objects (and deleted ones) on the way; null at the end of the list.
ImageObject* firstUnselectedForward(const Document* document, ImageObject* o, bool up)
{
    for (ImageObject* p = forward(o, up); p != nullptr; p = forward(p, up)) {
        if (p == image::baseObject(document))
            return p;
        if (p->deleted == 0 && p->selected == 0)
            return p;
    }
    return nullptr;
}

// Each run of selected objects jumps over exactly one unselected object, keeping its
// internal order; the walk goes on after the moved run.
void moveOneStep(Document* document, bool up)
{
    ImageObject* base = image::baseObject(document);
    ImageObject* o = up ? base->next : document->objects.last;
    while (o != nullptr && o != base) {
        if (!selectedMovable(document, o)) {
            o = forward(o, up);
            continue;
        }
        ImageObject* target = firstUnselectedForward(document, o, up);
        if (target == nullptr || (!up && target == base))
            return;
        std::vector<ImageObject*> run;
        for (ImageObject* p = o; p != target; p = forward(p, up))
            if (selectedMovable(document, p))
                run.push_back(p);
        ImageObject* where = target;
        for (ImageObject* p : run) {
            image::unlinkObject(&document->objects, p);
            if (up)
                image::insertAfter(&document->objects, where, p);
            else
                image::insertBefore(&document->objects, where, p);
            where = p;
        }
        o = forward(run.back(), up);
    }
}

// Every selected floating object goes to the top, or to just above the base, in
// their present order.
void moveToEnd(Document* document, bool up)
{
    ImageObject* base = image::baseObject(document);
    std::vector<ImageObject*> moved;
    for (ImageObject* o = base->next; o != nullptr; o = o->next)
        if (selectedMovable(document, o))
            moved.push_back(o);
    ImageObject* where = base;
    for (ImageObject* o : moved) {
        image::unlinkObject(&document->objects, o);
        if (up) {
            image::appendToList(&document->objects, o);
        } else {
            image::insertAfter(&document->objects, where, o);
            where = o;
        }
    }
}

int orderObjects(Document* document, image::CommandArgs* args, bool up, bool oneStep)
{
    if (document == nullptr || args == nullptr || image::baseObject(document) == nullptr)
        return 0;
    if (oneStep)
        moveOneStep(document, up);
    else
        moveToEnd(document, up);
    image::Rect bounds = image::kEmptyRect;
    image::selectionBounds(document, &bounds, true);
    args->updateFlags |= image::kUpdateRectFlag;
    args->updateRect = bounds;
    return 1;
}

int orderFromRecord(Document* document, image::CommandArgs* args)
{
    if (args == nullptr)
        return 0;
    const auto* order = static_cast<image::OrderObjectsArgs*>(args);
    return orderObjects(document, args, order->towardTop != 0, order->oneStep != 0);
}

} // namespace

// The readers fix toward-top and one-step: Up (1, 1), Down (0, 1), ToTop (1, 0),
// ToBottom (0, 0).
int executeOrderObjectsUp(Document* document, image::CommandArgs* args) { return orderFromRecord(document, args); }
int executeOrderObjectsDown(Document* document, image::CommandArgs* args) { return orderFromRecord(document, args); }
int executeOrderObjectsToTop(Document* document, image::CommandArgs* args) { return orderFromRecord(document, args); }
int executeOrderObjectsToBottom(Document* document, image::CommandArgs* args)
{
    return orderFromRecord(document, args);
}

} // namespace objects
