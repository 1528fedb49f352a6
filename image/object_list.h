#pragma once
// Doubly linked lists of objects (the document's stack, or a temporary list being
// built), linked through the objects' own next and previous. The first object is
// the bottom of a stack, the last the top.

#include "image/command_args.h"

namespace image {

struct ImageObject;

using ObjectList = ObjectListHead;

// Links `object` (not in any list) at the end of the list.
void appendToList(ObjectList* list, ImageObject* object);
// Links `object` just after `where`; at the front when `where` is null.
void insertAfter(ObjectList* list, ImageObject* where, ImageObject* object);
// Links `object` just before `where`; at the end when `where` is null.
void insertBefore(ObjectList* list, ImageObject* where, ImageObject* object);
// Takes `object` out of the list and clears its links; the object stays alive.
void unlinkObject(ObjectList* list, ImageObject* object);
// True when `object` is a member of the list.
bool listContains(const ObjectList* list, const ImageObject* object);
// Clears the selected flag of every object of the list (deleted ones too).
void clearSelectedFlags(ObjectList* list);
// Destroys every object of the list and leaves it empty.
void destroyObjectList(ObjectList* list);

} // namespace image
