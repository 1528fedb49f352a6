#pragma once
// Undo planes and the command-level undo calls. A store's undo plane holds its pixels
// as they were at the last undo point; a row is copied into it just before the row is
// first written (copy-on-write), so an undo point costs nothing until rows are
// painted. Command-level recording is switched off for the whole run: the change
// calls keep no record and only free the objects a command deleted.

#include <cstdint>

#include "image/pixel_store.h"
#include "image/rect.h"

namespace image {

struct Document;
struct ImageObject;
struct ObjectUndoRecord;
struct PixelBuffer;

// Plane numbers of the store functions.
constexpr int kCurrentPlane = 0;
constexpr int kUndoPlane = 1;

// Makes sure the store has an undo plane and row flags (a store that may have no
// plane succeeds without one). A suspended store starts over with a fresh plane.
[[nodiscard]] int ensureUndoPlane(PixelStore* store);
// rowPixels of row y of the current or the undo plane after the copy-on-write rule;
// null for a row or column outside the store while it has an undo plane.
std::uint8_t* storeRow(PixelStore* store, int plane, int x, int y, bool forWriting, int count = 0,
                       int* available = nullptr);
// The same through pixelPointer (x counts bytes for BILEVEL).
std::uint8_t* storePixelPointer(PixelStore* store, int plane, int x, int y, bool forWriting);
// Applies only the copy-on-write rule for row y.
void touchRow(PixelStore* store, int plane, int x, int y, bool forWriting);
// writeSpan after the copy-on-write rule; marks the row written on the current plane.
[[nodiscard]] int storeWriteSpan(PixelStore* store, int plane, int x, int y, int destinationCount,
                                 const std::uint8_t* source, int sourceCount);
// Takes every undo copy not taken yet.
void flushUndoRows(PixelStore* store);
// Makes the current pixels the new undo state; 0 when the plane cannot be made.
[[nodiscard]] int newUndoPoint(PixelStore* store);
// Exchanges the current and the undo state; a second call restores the first.
void swapWithUndo(PixelStore* store);
// Releases the undo plane and the row flags and clears the suspended flag.
void dropUndoPlane(PixelStore* store);
// Flags every row as not copied and gives the undo plane's memory back to the
// system, keeping the plane itself: its rows take memory again as they are copied.
void discardUndoCopies(PixelStore* store);
// Releases the current plane and everything dropUndoPlane releases.
void releaseStore(PixelStore* store);
void addChangedRect(PixelStore* store, const Rect& rect);

// The process-wide undo-off switch: the start-up routine turns it on and nothing
// turns it off; objects made while it is on carry their own undo-off flag.
struct UndoState {
    bool undoOff = false;
};
UndoState& undoState();
void resetUndoState();
void setUndoOff(bool off);
bool undoIsOff();

// Announces the kinds of change a command is about to make; records nothing, 1.
[[nodiscard]] int beginChange(Document* document, int kinds, ImageObject* object);
// Called by every command after changing an object: frees the objects marked deleted.
void recordChange(Document* document, ImageObject* object, int commandId, const Rect* rect);
// Installs buffers a command built to replace the object's pixels (and its mask's,
// when it has one), dropping their undo planes; for the base object the document
// takes the new size. Then as recordChange. Buffers given are owned by the object on
// success (a mask buffer for an object without a mask is released); 0 (nothing
// changed, the buffers still the caller's) when memory runs out or without a
// document or object. The caller sets the object's rectangle.
[[nodiscard]] int recordReplacement(Document* document, ImageObject* object, int commandId, const Rect* rect,
                                    PixelBuffer* newBuffer, PixelBuffer* newMaskBuffer);
// Releases the values an undo record saved and clears its kinds and command ids:
// the pixel part (saved palette and text), the mask part (saved mask), or both.
void clearUndoRecord(ObjectUndoRecord* record, bool pixels, bool mask);
// Restores the recorded state of `object` (null: the painting enumeration) and
// discards it; with nothing recorded only the discard happens.
void revertChange(Document* document, ImageObject* object, bool pixels, bool mask);

} // namespace image
