// Walking a document's objects: all of them, the painting enumeration, and hit tests.

#include "image/document.h"
#include "image/mask.h"

namespace image {
namespace {

// Upward follows the next links, from the bottom of the stack to the top.
ImageObject* step(const ImageObject* object, bool upward)
{
    return upward ? object->next : object->previous;
}

ImageObject* startOf(const Document* document, bool upward)
{
    return upward ? document->objects.first : document->objects.last;
}

// The base object answers by its rectangle alone; a floating object also by its
// mask, which is 0 where the object is transparent.
bool hits(const Document* document, const ImageObject* object, int x, int y, bool skipBase)
{
    if (!containsPoint(object->rect, x, y))
        return false;
    if (object == baseObject(document))
        return !skipBase;
    if (!object->mask)
        return true;
    // The mask is addressed from the object's own corner: with left 10 and top 20, the point (12,
    // 25) reads mask column 2, row 5.
    return maskValueAt(object->mask, x - object->rect.left, y - object->rect.top) != 0;
}

} // namespace

// Starts one step past `from`, or at the end of the stack when `from` is null. `from` may itself
// be deleted, because just its links are used, but it must still be linked.
ImageObject* nextObject(const Document* document, const ImageObject* from, bool upward, bool wrap,
                        bool includeDeleted)
{
    if (!document)
        return nullptr;
    for (ImageObject* o = from ? step(from, upward) : startOf(document, upward); o; o = step(o, upward))
        if (includeDeleted || !o->deleted)
            return o;
    // The second pass covers the whole list again, so it can come back to `from` itself; a loop
    // that wraps needs its own stop.
    if (wrap)
        for (ImageObject* o = startOf(document, upward); o; o = step(o, upward))
            if (includeDeleted || !o->deleted)
                return o;
    return nullptr;
}

// Falls back to the base object when nothing is selected, but just for a null `from`. Passing the
// base back in then finds nothing, which is what ends the loops built on this method.
ImageObject* nextSelected(const Document* document, const ImageObject* from, bool upward)
{
    if (!document)
        return nullptr;
    for (ImageObject* o = nextObject(document, from, upward, false, false); o;
         o = nextObject(document, o, upward, false, false))
        if (o->selected)
            return o;
    return from ? nullptr : baseObject(document);
}

int countObjects(const Document* document)
{
    int count = 0;
    for (const ImageObject* o = nextObject(document, nullptr, true, false, false); o;
         o = nextObject(document, o, true, false, false))
        ++count;
    return count;
}

// With three live objects and none selected, a null `from` counts 1, the base standing in, while
// the base as `from` counts 0.
int countSelected(const Document* document, const ImageObject* from)
{
    int count = 0;
    for (const ImageObject* o = nextSelected(document, from, true); o; o = nextSelected(document, o, true))
        ++count;
    return count;
}

bool isInSelection(const Document* document, const ImageObject* object)
{
    if (!document || !object || object->deleted)
        return false;
    if (object->selected)
        return true;
    // An unselected object is yielded only as the base object of an empty selection.
    return object == baseObject(document) && nextSelected(document, nullptr, true) == object;
}

bool selectionBounds(const Document* document, Rect* out, bool afterBase)
{
    Rect bounds = kEmptyRect;
    bool found = false;
    if (document) {
        const ImageObject* start = afterBase ? baseObject(document) : nullptr;
        for (const ImageObject* o = nextSelected(document, start, true); o; o = nextSelected(document, o, true)) {
            bounds = unite(bounds, o->rect);
            found = true;
        }
    }
    // Written even when nothing was found, so the caller then gets the empty rectangle along with
    // false.
    if (out)
        *out = bounds;
    return found;
}

bool allObjectsBounds(const Document* document, Rect* out)
{
    Rect bounds = kEmptyRect;
    bool found = false;
    const ImageObject* base = baseObject(document);
    for (const ImageObject* o = nextObject(document, base, true, false, false); o;
         o = nextObject(document, o, true, false, false)) {
        bounds = unite(bounds, o->rect);
        found = true;
    }
    if (out)
        *out = bounds;
    return found;
}

// The direction decides between overlapping objects: walking down from the top finds the uppermost
// hit first.
ImageObject* objectAt(const Document* document, int x, int y, bool upward, bool skipBase)
{
    for (ImageObject* o = nextObject(document, nullptr, upward, false, false); o;
         o = nextObject(document, o, upward, false, false))
        if (hits(document, o, x, y, skipBase))
            return o;
    return nullptr;
}

// With nothing selected the base is the one candidate, so a point inside its rectangle returns the
// base.
ImageObject* selectedObjectAt(const Document* document, int x, int y, bool upward)
{
    for (ImageObject* o = nextSelected(document, nullptr, upward); o; o = nextSelected(document, o, upward))
        if (hits(document, o, x, y, false))
            return o;
    return nullptr;
}

} // namespace image
