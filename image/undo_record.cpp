// The command-level undo calls. Recording is switched off for the whole run, so the
// record of an object stays empty; what remains is freeing deleted objects at once
// and installing replacement buffers.

#include <new>

#include "image/document.h"
#include "image/mask.h"
#include "image/memory.h"
#include "image/palette.h"
#include "image/pixel_buffer.h"
#include "image/undo.h"

namespace image {
namespace {

// The new buffer becomes current; the old pixels and the undo state go, and the store
// is suspended until its next preparation.
void installBuffer(PixelStore* store, PixelBuffer* buffer)
{
    releasePixelBuffer(store->undoPlane);
    store->undoPlane = nullptr;
    if (store->current != buffer)
        releasePixelBuffer(store->current);
    store->current = buffer;
    freeBlock(store->rowFlags);
    store->rowFlags = nullptr;
    store->suspended = true;
    store->changedRect = kEmptyRect;
}

void discardUndoState(ImageObject* object, bool pixels, bool mask)
{
    if (pixels)
        dropUndoPlane(&object->pixels);
    if (mask && object->mask)
        dropUndoPlane(&object->mask->pixels);
    clearUndoRecord(&object->undo, pixels, mask);
}

} // namespace

UndoState& undoState()
{
    // One per thread: each monitor's saver cycle plays on a thread of its own.
    static thread_local UndoState state;
    return state;
}

void resetUndoState()
{
    undoState() = UndoState{};
}

void setUndoOff(bool off)
{
    undoState().undoOff = off;
}

bool undoIsOff()
{
    return undoState().undoOff;
}

void clearUndoRecord(ObjectUndoRecord* record, bool pixels, bool mask)
{
    if (!record)
        return;
    if (pixels) {
        releasePalette(record->savedPalette);
        record->savedPalette = nullptr;
        freeBlock(record->savedText);
        record->savedText = nullptr;
        record->pixelKinds = 0;
        record->pixelCommandId = 0;
    }
    if (mask) {
        releaseMask(record->savedMask);
        record->savedMask = nullptr;
        record->maskKinds = 0;
        record->maskCommandId = 0;
        record->pixelsAndMaskTogether = 0;
    }
}

int beginChange(Document*, int, ImageObject*)
{
    return 1;
}

void recordChange(Document* document, ImageObject*, int, const Rect*)
{
    removeDeletedObjects(document);
}

int recordReplacement(Document* document, ImageObject* object, int, const Rect*, PixelBuffer* newBuffer,
                      PixelBuffer* newMaskBuffer)
{
    if (!document || !object)
        return 0;
    Mask* mask = newMaskBuffer ? object->mask : nullptr;
    // A mask that grows needs a scratch row as wide; get it before anything changes.
    std::uint8_t* scratch = nullptr;
    if (mask && newMaskBuffer->width > mask->width) {
        scratch = static_cast<std::uint8_t*>(allocateBlock(static_cast<std::uint64_t>(newMaskBuffer->width)));
        if (!scratch)
            return 0;
    }
    if (newBuffer) {
        installBuffer(&object->pixels, newBuffer);
        if (object == baseObject(document)) {
            document->width = newBuffer->width;
            document->height = newBuffer->height;
        }
    }
    if (mask) {
        installBuffer(&mask->pixels, newMaskBuffer);
        if (scratch) {
            freeBlock(mask->scratchRow);
            mask->scratchRow = scratch;
        }
        mask->width = newMaskBuffer->width;
    } else if (newMaskBuffer) {
        releasePixelBuffer(newMaskBuffer);
    }
    removeDeletedObjects(document);
    return 1;
}

void revertChange(Document* document, ImageObject* object, bool pixels, bool mask)
{
    if (object) {
        discardUndoState(object, pixels, mask);
        return;
    }
    for (ImageObject* o = nextSelected(document, nullptr, true); o; o = nextSelected(document, o, true))
        discardUndoState(o, pixels, mask);
}

} // namespace image
