// Making, copying and freeing the objects of a document's stack.

#include <algorithm>
#include <new>

#include "image/conversion.h"
#include "image/document.h"
#include "image/mask.h"
#include "image/memory.h"
#include "image/undo.h"

namespace image {
namespace {

// Objects are made in the document's resolution, whatever their buffers were made with.
void takeBaseResolution(const Document* document, ImageObject* object)
{
    // A resolution below 1 leaves the buffers with the one they already have.
    const int resolution = documentResolution(document);
    if (resolution < 1)
        return;
    setResolution(object->pixels.current, resolution);
    if (object->mask)
        setResolution(object->mask->pixels.current, resolution);
}

// A mask with a copy of the values and the same bounds and flags.
Mask* copyMask(const Mask* mask)
{
    PixelBuffer* values = convertBuffer(mask->pixels.current, nullptr, kDitherNone, nullptr);
    if (!values)
        return nullptr;
    // With a buffer to adopt, createMask takes the size from it, so the zero width and height and
    // the false allSet play no part.
    Mask* copy = createMask(values, 0, 0, false, mask->pixels.noUndoPlane);
    // A failed createMask leaves the adopted buffer with its caller, so the copied values are
    // released here.
    if (!copy) {
        releasePixelBuffer(values);
        return nullptr;
    }
    // createMask has set the bounds to the whole area; the source's tighter box replaces them. The
    // inverted flag must travel with the raw values: a stored 0 means 255 when it is set.
    copy->bounds = mask->bounds;
    copy->inverted = mask->inverted;
    copy->invertMarker = mask->invertMarker;
    return copy;
}

} // namespace

// Takes over buffer and mask only on success; after a null return the caller still owns both.
// Without a rect the object covers its buffer's size from (0, 0).
ImageObject* createObject(PixelBuffer* buffer, Mask* mask, const Rect* rect, bool undoOff)
{
    if (!buffer)
        return nullptr;
    void* block = allocateBlock(sizeof(ImageObject));
    if (!block)
        return nullptr;
    // Constructed in a raw block, so it must end through destroyObject, which runs the destructor
    // and frees the block, and not through delete.
    ImageObject* object = new (block) ImageObject{};
    object->pixels.current = buffer;
    object->mask = mask;
    object->rect = rect ? *rect : rectOfSize(0, 0, buffer->width, buffer->height);
    object->undoOff = undoOff ? 1 : 0;
    return object;
}

// Adds the object at the end of the list without drawing an id from objectCounter or touching the
// selection, unlike insertNewObject. On null, buffer and mask remain the caller's.
ImageObject* appendObject(Document* document, PixelBuffer* buffer, Mask* mask, const Rect* rect)
{
    if (!document)
        return nullptr;
    ImageObject* object = createObject(buffer, mask, rect, undoIsOff());
    if (!object)
        return nullptr;
    takeBaseResolution(document, object);
    appendToList(&document->objects, object);
    return object;
}

void insertNewObject(Document* document, ImageObject* object)
{
    if (!document || !object)
        return;
    // Incremented before use: a counter of 4 gives the new object id 5 and stays at 5.
    object->id = ++document->objectCounter;
    appendToList(&document->objects, object);
    clearSelectedFlags(&document->objects);
    // Set after the clearing, because the object is already in the list and would lose its flag
    // with the others.
    object->selected = 1;
    takeBaseResolution(document, object);
}

// Copies pixels and mask into buffers of their own, so editing one object leaves the other alone.
// The copy is in no list and takes over no id, selected flag or undo record; the caller places it,
// for example with insertNewObject.
ImageObject* duplicateObject(const ImageObject* object)
{
    if (!object || !object->pixels.current)
        return nullptr;
    PixelBuffer* pixels = convertBuffer(object->pixels.current, nullptr, kDitherNone, nullptr);
    if (!pixels)
        return nullptr;
    // A source without a mask yields a copy with an all-255 one, which has the same meaning, so a
    // duplicate always carries a mask.
    Mask* mask = object->mask ? copyMask(object->mask)
                              : createMask(nullptr, pixels->width, pixels->height, true, object->undoOff != 0);
    if (!mask) {
        releasePixelBuffer(pixels);
        return nullptr;
    }
    ImageObject* copy = createObject(pixels, mask, &object->rect, object->undoOff != 0);
    // Neither part has been taken over at this point, so both are released here.
    if (!copy) {
        releaseMask(mask);
        releasePixelBuffer(pixels);
        return nullptr;
    }
    copy->opacity = object->opacity;
    copy->mergeMode = object->mergeMode;
    copy->group = object->group;
    copy->locked = object->locked;
    return copy;
}

// Does not unlink: an object still in a list must be taken out first, as removeObject does, or the
// list keeps a pointer to freed memory.
void destroyObject(ImageObject* object)
{
    if (!object)
        return;
    releaseStore(&object->pixels);
    releaseMask(object->mask);
    clearUndoRecord(&object->undo, true, true);
    object->~ImageObject();
    freeBlock(object);
}

void removeObject(Document* document, ImageObject* object)
{
    // An object that is not in this document's list is left untouched rather than freed.
    if (!document || !listContains(&document->objects, object))
        return;
    unlinkObject(&document->objects, object);
    destroyObject(object);
}

void removeDeletedObjects(Document* document)
{
    if (!document)
        return;
    for (ImageObject* o = document->objects.first; o;) {
        // Read before the object can be destroyed, since its link goes with it.
        ImageObject* next = o->next;
        if (o->deleted) {
            unlinkObject(&document->objects, o);
            destroyObject(o);
        }
        o = next;
    }
}

// One above the largest group in use, so gaps are not filled: groups 1 and 4 give 5. With no
// grouped objects the result is 1, and 0 is returned only for a null document.
int nextGroupNumber(const Document* document)
{
    if (!document)
        return 0;
    int largest = 0;
    for (const ImageObject* o = nextObject(document, nullptr, true, false, false); o;
         o = nextObject(document, o, true, false, false))
        largest = std::max(largest, static_cast<int>(o->group));
    return largest + 1;
}

} // namespace image
