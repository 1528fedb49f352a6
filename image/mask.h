#pragma once
// Masks: one byte per pixel, 0 outside, 255 fully inside. On the base object a mask
// is the document's selection mask, which limits what painting changes; on a
// floating object it is the object's transparency shape. A document without a
// selection mask behaves as if everything were selected.

#include <cstdint>

#include "image/pixel_store.h"
#include "image/rect.h"

namespace image {

struct Document;
struct PixelBuffer;

struct Mask {
    PixelStore pixels;             // GRAY, the size of what the mask belongs to
    Rect bounds = kEmptyRect;      // encloses every non-zero value, mask coordinates
    int inverted = 0;              // stored values are the complement of the mask
    int invertMarker = 0;          // toggled each time InvertMask complements the values
    std::uint8_t* scratchRow = nullptr; // width bytes of working space, owned
    Rect savedBounds = kEmptyRect; // bounds kept for undo
    int width = 0;
};

// How readMaskRun combines a mask value m with the byte o already in the output.
enum class MaskCombine : int {
    Replace = 0, // o := m
    Or = 1,      // o := o | m
    And = 2,     // o := o & m
    Xor = 3,     // o := o ^ m
    Scale = 4,   // o := (w o + 128) >> 8 with w = m + (m >= 128)
};

// A mask adopting the GRAY `buffer` (bounds: the whole area), or over a new GRAY
// width x height buffer at 75 ppi whose rows read 255 (allSet) or 0 without being
// written (bounds: the whole area or empty). With undoOff its store never gets an
// undo plane. Null when memory runs out; an adopted buffer then stays the caller's.
Mask* createMask(PixelBuffer* buffer, int width, int height, bool allSet, bool undoOff);
// Frees both planes, the row flags, the scratch row and the record; null is ignored.
void releaseMask(Mask* mask);

// The selection mask, made now when missing (base object's size and resolution);
// *created (may be null) tells whether it was. Null when it cannot be made.
Mask* maskOrCreate(Document* document, bool allSet, bool undoOff, bool* created);
// True with the selection mask's bounds (maskBoundsOf), or false with the document
// rectangle when there is no selection mask.
bool maskBounds(const Document* document, Rect* out);
// The whole area when inverted, else the stored bounds clamped to the area (empty
// bounds stay empty). False with the empty rectangle for a null mask.
bool maskBoundsOf(const Mask* mask, Rect* out);
// Scans the values: stores and reports the box of the non-zero ones and returns
// true; when every value is 0 stores the whole area and returns false.
bool recomputeMaskBounds(Mask* mask, Rect* out);

// Combines the n values from (x, y) of the current plane into out. With complement
// XOR inverted the values are read as 255 - v. Where the run leaves the plane (or
// there is no mask) Replace writes 255, or 0 with complement; the other modes leave
// those bytes alone and fail for a run wholly outside the plane.
[[nodiscard]] int readMaskRun(const Mask* mask, int x, int y, int n, std::uint8_t* out, bool complement,
                              MaskCombine mode);
// Values of row y from column x of plane 0 (current) or 1 (undo) for reading or
// painting, through the store's copy-on-write rule; null outside the mask.
std::uint8_t* maskRow(Mask* mask, int plane, int x, int y, bool forWriting);
// The stored value at (x, y) of the current plane; 0 outside the mask.
int maskValueAt(const Mask* mask, int x, int y);

} // namespace image
