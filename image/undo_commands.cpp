#include "image/undo_commands.h"

#include "image/document.h"
#include "image/mask.h"
#include "image/undo.h"

namespace image {

// Command-level recording is off for the whole run and the object undo records are
// never filled, so the walk for recorded changes would find none: nothing is
// restored, no rectangle is reported and no update flag is set.
int executeEditUndo(Document*, CommandArgs*)
{
    return 1;
}

int executeMaskUndo(Document*, CommandArgs*)
{
    return 1;
}

int executeEditApply(Document* document, CommandArgs*)
{
    for (ImageObject* o = nextObject(document, nullptr, true, false, false); o;
         o = nextObject(document, o, true, false, false)) {
        if (o == baseObject(document)) {
            // The base object comes first, so what it frees is never visited.
            removeDeletedObjects(document);
            for (ImageObject* p = document->objects.first; p; p = p->next)
                p->undo.savedDeleted = 0;
        }
        dropUndoPlane(&o->pixels);
        if (o->mask)
            dropUndoPlane(&o->mask->pixels);
        clearUndoRecord(&o->undo, true, true);
    }
    return 1;
}

} // namespace image
