/*
 * Keeps the objects' own links and the list head's first and last pointers in agreement through
 * insertion and removal. Both rewrite a few pointers without walking the list, so membership is
 * not checked. An object being inserted must be in no list, and `where` must belong to the list
 * passed in.
 */
#include "image/object_list.h"

#include "image/document.h"

namespace image {

void appendToList(ObjectList* list, ImageObject* object)
{
    insertBefore(list, nullptr, object);
}

void insertAfter(ObjectList* list, ImageObject* where, ImageObject* object)
{
    if (!list || !object)
        return;
    // The neighbours' links are read before they are redirected. Putting B after A in the list A,
    // C sets B's next to C, then C's previous and A's next to B.
    object->previous = where;
    object->next = where ? where->next : list->first;
    if (object->next)
        object->next->previous = object;
    else
        list->last = object;
    if (where)
        where->next = object;
    else
        list->first = object;
}

void insertBefore(ObjectList* list, ImageObject* where, ImageObject* object)
{
    if (!list || !object)
        return;
    object->next = where;
    object->previous = where ? where->previous : list->last;
    if (object->previous)
        object->previous->next = object;
    else
        list->first = object;
    if (where)
        where->previous = object;
    else
        list->last = object;
}

void unlinkObject(ObjectList* list, ImageObject* object)
{
    if (!list || !object)
        return;
    // The head moves only if it names this object, so an object in no list leaves it unchanged.
    if (object->previous)
        object->previous->next = object->next;
    else if (list->first == object)
        list->first = object->next;
    if (object->next)
        object->next->previous = object->previous;
    else if (list->last == object)
        list->last = object->previous;
    object->next = nullptr;
    object->previous = nullptr;
}

bool listContains(const ObjectList* list, const ImageObject* object)
{
    if (!list || !object)
        return false;
    for (const ImageObject* o = list->first; o; o = o->next)
        if (o == object)
            return true;
    return false;
}

void clearSelectedFlags(ObjectList* list)
{
    if (!list)
        return;
    for (ImageObject* o = list->first; o; o = o->next)
        o->selected = 0;
}

void destroyObjectList(ObjectList* list)
{
    if (!list)
        return;
    ImageObject* o = list->first;
    while (o) {
        // Read first, because the link is cleared and the object destroyed below.
        ImageObject* next = o->next;
        o->next = nullptr;
        o->previous = nullptr;
        destroyObject(o);
        o = next;
    }
    *list = ObjectList{};
}

} // namespace image
