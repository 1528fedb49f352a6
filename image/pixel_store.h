#pragma once
// The pixels of an object or a mask: the buffer being painted and, while an undo
// point is kept, a second buffer of the same type and size with the pixels as they
// were at that point (filled row by row on first write, see undo.h).

#include <cstdint>

#include "image/rect.h"

namespace image {

struct PixelBuffer;

// Row flag bits of a store with an undo plane.
constexpr std::uint8_t kRowWritten = 1;    // written since the undo point
constexpr std::uint8_t kRowNotCopied = 2;  // the undo copy of the row has not been taken yet

// Every pointer is owned by the store and released by `releaseStore` (undo.h).
struct PixelStore {
    PixelBuffer* current = nullptr;
    PixelBuffer* undoPlane = nullptr;  // same type and size as current, or none
    bool noUndoPlane = false;          // never make an undo plane for this store
    std::uint8_t* rowFlags = nullptr;  // one byte per row (kRow... bits), or none
    Rect changedRect = kEmptyRect;     // changed since the undo point, store coordinates
    bool suspended = false;            // the undo plane is stale: dropped at the next preparation
};

} // namespace image
