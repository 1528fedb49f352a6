// Undo planes: the copy-on-write rule and the operations on a store's two planes.

#include "image/undo.h"

#include <cstring>
#include <utility>

#include "image/memory.h"
#include "image/pixel_buffer.h"

namespace image {
namespace {

bool hasUndoPlane(const PixelStore* store)
{
    return store->undoPlane && store->rowFlags;
}

PixelBuffer* planeBuffer(const PixelStore* store, int plane)
{
    return plane == kUndoPlane ? store->undoPlane : store->current;
}

// Before the current row is written, or the undo row read, the undo plane takes its
// copy of the row unless it already has one. False for a row or column outside the
// store while it keeps an undo plane: nothing is to be fetched then. Columns count
// pixels, or bytes of a BILEVEL row when `byteColumns` (as pixelPointer counts them).
bool copyOnWrite(PixelStore* store, int plane, int x, int y, bool forWriting, bool byteColumns = false)
{
    if (!hasUndoPlane(store))
        return true;
    PixelBuffer* current = store->current;
    if (!current)
        return false;
    const int columns = byteColumns && current->type == PixelType::Bilevel ? current->stride : current->width;
    if (y < 0 || y >= current->height || x < 0 || x >= columns)
        return false;
    const bool writesCurrent = plane == kCurrentPlane && forWriting;
    std::uint8_t& flags = store->rowFlags[y];
    if ((plane == kUndoPlane || writesCurrent) && (flags & kRowNotCopied) && !store->suspended) {
        // A BILEVEL run of this row written before the undo point may still wait
        // in the unpack area; the copy must see it.
        if (current->unpackedRow == y)
            flushUnpackedRow(current);
        static_cast<void>(copyRow(current, store->undoPlane, y));
        flags &= static_cast<std::uint8_t>(~kRowNotCopied);
    }
    if (writesCurrent)
        flags |= kRowWritten;
    return true;
}

// A BILEVEL run written through rowPixels reaches its packed row only when packed
// back; rows are copied and swapped packed.
void packPendingRuns(PixelStore* store)
{
    if (store->current)
        flushUnpackedRow(store->current);
    if (store->undoPlane)
        flushUnpackedRow(store->undoPlane);
}

} // namespace

int ensureUndoPlane(PixelStore* store)
{
    if (!store || !store->current)
        return 0;
    // A suspended store's plane is stale. Starting over also when the plane is
    // already gone keeps a fresh plane from inheriting the suspension, under which
    // its rows would never be copied and would be read uninitialised.
    if (store->suspended)
        dropUndoPlane(store);
    if (store->noUndoPlane && !store->undoPlane)
        return 1;
    if (!store->undoPlane) {
        freeBlock(store->rowFlags);
        store->rowFlags = nullptr;
        const PixelBuffer* current = store->current;
        store->undoPlane =
            createPixelBuffer(current->type, current->palette, current->width, current->height, current->resolution);
        if (!store->undoPlane)
            return 0;
    }
    if (!store->rowFlags) {
        const int height = store->current->height;
        store->rowFlags = static_cast<std::uint8_t*>(allocateBlock(static_cast<std::uint64_t>(height)));
        if (!store->rowFlags) {
            releasePixelBuffer(store->undoPlane);
            store->undoPlane = nullptr;
            return 0;
        }
        std::memset(store->rowFlags, kRowNotCopied, static_cast<std::size_t>(height));
    }
    return 1;
}

std::uint8_t* storeRow(PixelStore* store, int plane, int x, int y, bool forWriting, int count, int* available)
{
    if (!store || !copyOnWrite(store, plane, x, y, forWriting))
        return nullptr;
    PixelBuffer* buffer = planeBuffer(store, plane);
    if (!buffer)
        return nullptr;
    return rowPixels(buffer, x, y, forWriting, count, available);
}

std::uint8_t* storePixelPointer(PixelStore* store, int plane, int x, int y, bool forWriting)
{
    if (!store || !copyOnWrite(store, plane, x, y, forWriting, true))
        return nullptr;
    PixelBuffer* buffer = planeBuffer(store, plane);
    return buffer ? pixelPointer(buffer, x, y) : nullptr;
}

void touchRow(PixelStore* store, int plane, int x, int y, bool forWriting)
{
    if (store)
        copyOnWrite(store, plane, x, y, forWriting);
}

int storeWriteSpan(PixelStore* store, int plane, int x, int y, int destinationCount, const std::uint8_t* source,
                   int sourceCount)
{
    if (!store)
        return 0;
    PixelBuffer* buffer = planeBuffer(store, plane);
    if (!buffer)
        return 0;
    // The copy is taken for the first column the clipped run writes; a run that
    // writes nothing succeeds without touching the row, as writeSpan does.
    const long long first = x < 0 ? 0 : x;
    const long long last = static_cast<long long>(x) + destinationCount - 1;
    if (y < 0 || y >= buffer->height || destinationCount <= 0 || last < 0 || first >= buffer->width)
        return 1;
    copyOnWrite(store, plane, static_cast<int>(first), y, true);
    return writeSpan(buffer, x, y, destinationCount, source, sourceCount);
}

void flushUndoRows(PixelStore* store)
{
    if (!store || !hasUndoPlane(store) || store->suspended)
        return;
    packPendingRuns(store);
    for (int y = 0; y < store->current->height; ++y) {
        if (store->rowFlags[y] & kRowNotCopied) {
            static_cast<void>(copyRow(store->current, store->undoPlane, y));
            store->rowFlags[y] &= static_cast<std::uint8_t>(~kRowNotCopied);
        }
    }
}

int newUndoPoint(PixelStore* store)
{
    if (!ensureUndoPlane(store))
        return 0;
    store->changedRect = kEmptyRect;
    if (!hasUndoPlane(store))
        return 1;
    if (store->current->palette && store->undoPlane->palette)
        assignPalette(store->undoPlane->palette, *store->current->palette);
    // A row written since the last point has a stale copy: it is copied again on its
    // next write. Rows never written still have their current row as the undo state.
    for (int y = 0; y < store->current->height; ++y) {
        std::uint8_t& flags = store->rowFlags[y];
        if (flags & kRowWritten)
            flags = static_cast<std::uint8_t>((flags & ~kRowWritten) | kRowNotCopied);
    }
    return 1;
}

void swapWithUndo(PixelStore* store)
{
    if (!store || !hasUndoPlane(store) || !store->current)
        return;
    packPendingRuns(store);
    const int height = store->current->height;
    bool byRows = false;
    if (!store->suspended) {
        int written = 0;   // written and copied: the rows that differ
        int uncopied = 0;  // copies a plane exchange would have to take first
        for (int y = 0; y < height; ++y) {
            written += store->rowFlags[y] == kRowWritten;
            uncopied += (store->rowFlags[y] & kRowNotCopied) != 0;
        }
        byRows = written < uncopied;
    }
    if (byRows) {
        for (int y = 0; y < height; ++y)
            if (store->rowFlags[y] & kRowWritten)
                static_cast<void>(swapRow(store->current, store->undoPlane, y));
        std::swap(store->current->palette, store->undoPlane->palette);
    } else {
        flushUndoRows(store);
        std::swap(store->current, store->undoPlane);
    }
}

void dropUndoPlane(PixelStore* store)
{
    if (!store)
        return;
    releasePixelBuffer(store->undoPlane);
    store->undoPlane = nullptr;
    freeBlock(store->rowFlags);
    store->rowFlags = nullptr;
    store->suspended = false;
}

void discardUndoCopies(PixelStore* store)
{
    if (!store || !store->undoPlane || !store->rowFlags)
        return;
    const PixelBuffer* plane = store->undoPlane;
    std::memset(store->rowFlags, kRowNotCopied, static_cast<std::size_t>(plane->height));
    discardBlockPages(plane->pixels, static_cast<std::uint64_t>(plane->stride) * static_cast<std::uint64_t>(plane->height));
}

void releaseStore(PixelStore* store)
{
    if (!store)
        return;
    releasePixelBuffer(store->current);
    store->current = nullptr;
    dropUndoPlane(store);
    store->changedRect = kEmptyRect;
}

void addChangedRect(PixelStore* store, const Rect& rect)
{
    if (store)
        store->changedRect = unite(store->changedRect, rect);
}

} // namespace image
