/*
 * Creates, frees and measures masks, whose values lie in a Gray buffer held by a pixel store. Each
 * mask also carries a bounds rectangle, which is a stored value: createMask sets a first guess,
 * recomputeMaskBounds replaces it by scanning the rows, and maskBoundsOf reports it clamped to the
 * buffer. maskOrCreate attaches a new mask to the document's base object when it has none. Single
 * values and rows are reached through maskValueAt and maskRow, which check the coordinates first.
 */
#include "image/mask.h"

#include <algorithm>
#include <memory>
#include <new>

#include "image/document.h"
#include "image/memory.h"
#include "image/pixel_buffer.h"
#include "image/undo.h"

namespace image {
namespace {

Rect wholeArea(const PixelBuffer* buffer)
{
    return buffer ? rectOfSize(0, 0, buffer->width, buffer->height) : kEmptyRect;
}

// A row that was never touched still reads as the fill byte; looking at it that way
// spares filling every row of a large new mask just to scan it.
const std::uint8_t* rowForScan(PixelBuffer* buffer, int y, bool* uniform, std::uint8_t* value)
{
    if (buffer->fillByte != kNoFill && buffer->rowFlags && buffer->rowFlags[y] == 0) {
        *uniform = true;
        *value = buffer->fillByte;
        // There is no row to read here, so the caller must look at uniform before it uses the
        // pointer.
        return nullptr;
    }
    *uniform = false;
    return pixelPointer(buffer, 0, y);
}

// First and last non-zero column of row y; false when the row is all 0.
bool rowSpan(PixelBuffer* buffer, int y, int* first, int* last)
{
    bool uniform = false;
    std::uint8_t value = 0;
    const std::uint8_t* row = rowForScan(buffer, y, &uniform, &value);
    if (uniform) {
        *first = 0;
        *last = buffer->width - 1;
        // The span covers the full width in both cases; the return value tells whether it means
        // anything.
        return value != 0;
    }
    const std::uint8_t* end = row + buffer->width;
    const std::uint8_t* lo = std::find_if(row, end, [](std::uint8_t v) { return v != 0; });
    if (lo == end)
        return false;
    // The backward search needs no limit, since it stops at lo at the latest.
    const std::uint8_t* hi = end - 1;
    while (*hi == 0)
        --hi;
    *first = static_cast<int>(lo - row);
    *last = static_cast<int>(hi - row);
    return true;
}

} // namespace

// Width, height and allSet shape only a buffer made here; a given buffer must be Gray and brings
// its own size. On failure a given buffer is untouched and still the caller's.
Mask* createMask(PixelBuffer* buffer, int width, int height, bool allSet, bool undoOff)
{
    if (buffer && buffer->type != PixelType::Gray)
        return nullptr;
    std::unique_ptr<Mask> mask(new (std::nothrow) Mask{});
    if (!mask)
        return nullptr;
    // A buffer made here is the mask's own; one passed in stays the caller's until
    // the mask is made.
    PixelBufferPtr made;
    PixelBuffer* values = buffer;
    if (!values) {
        made.reset(createPixelBuffer(PixelType::Gray, nullptr, width, height, 75));
        if (!made)
            return nullptr;
        values = made.get();
        setFillByte(values, allSet ? 255 : 0);
    }
    // The last step that can fail. Until it succeeds, made still owns a new buffer and frees it on
    // return.
    mask->scratchRow = static_cast<std::uint8_t*>(allocateBlock(static_cast<std::uint64_t>(values->width)));
    if (!mask->scratchRow)
        return nullptr;
    (void)made.release();
    mask->pixels.current = values;
    mask->pixels.noUndoPlane = undoOff;
    mask->width = values->width;
    // A given buffer is not scanned, so its bounds start as the whole area and may be wider than
    // its non-zero values. A new mask of zeros starts with empty bounds.
    mask->bounds = buffer || allSet ? wholeArea(values) : kEmptyRect;
    return mask.release();
}

// Accepts null. The pixels are released along with the mask, including a buffer that was passed to
// createMask.
void releaseMask(Mask* mask)
{
    if (!mask)
        return;
    releaseStore(&mask->pixels);
    freeBlock(mask->scratchRow);
    delete mask;
}

Mask* maskOrCreate(Document* document, bool allSet, bool undoOff, bool* created)
{
    if (created)
        *created = false;
    ImageObject* base = baseObject(document);
    if (!base || !base->pixels.current)
        return nullptr;
    if (base->mask)
        return base->mask;
    const PixelBuffer* pixels = base->pixels.current;
    Mask* mask = createMask(nullptr, pixels->width, pixels->height, allSet, undoOff);
    if (!mask)
        return nullptr;
    // The new buffer starts at 75, so it is brought into line with the base picture.
    setResolution(mask->pixels.current, pixels->resolution);
    base->mask = mask;
    if (created)
        *created = true;
    return mask;
}

bool maskBounds(const Document* document, Rect* out)
{
    const Mask* mask = documentMask(document);
    if (!mask) {
        // Without a mask the whole document counts as the area, and the false result tells this
        // apart from a mask that covers everything.
        if (out)
            *out = documentRect(document);
        return false;
    }
    Rect bounds{};
    maskBoundsOf(mask, &bounds);
    if (out)
        *out = bounds;
    return true;
}

bool maskBoundsOf(const Mask* mask, Rect* out)
{
    Rect bounds = kEmptyRect;
    if (mask) {
        const Rect area = wholeArea(mask->pixels.current);
        // The stored bounds are ignored for an inverted mask, which reports its whole buffer.
        if (mask->inverted)
            bounds = area;
        else if (!isEmpty(mask->bounds) && !isEmpty(area))
            bounds = clampRect(mask->bounds, area);
        // Clamping the empty rectangle into a 1 x 1 area would make it (0, 0, 0, 0):
        // empty bounds stay empty.
    }
    if (out)
        *out = bounds;
    return mask != nullptr;
}

// Finds the tight rectangle around the non-zero values. If row 2 has columns 3 to 5 set and row 4,
// the last such row, has 1 to 2, the bounds start as columns 3 to 5 and widen to (1, 2, 5, 4).
bool recomputeMaskBounds(Mask* mask, Rect* out)
{
    PixelBuffer* buffer = mask ? mask->pixels.current : nullptr;
    if (!buffer) {
        if (out)
            *out = kEmptyRect;
        return false;
    }
    int top = 0;
    int first = 0;
    int last = 0;
    while (top < buffer->height && !rowSpan(buffer, top, &first, &last))
        ++top;
    if (top == buffer->height) {
        // A mask of zeros gets the whole area as its bounds, not the empty rectangle; only the
        // false result shows that nothing is set.
        mask->bounds = wholeArea(buffer);
        if (out)
            *out = mask->bounds;
        return false;
    }
    int bottom = buffer->height - 1;
    // Saved now because the search for the bottom row overwrites first and last.
    int left = first;
    int right = last;
    // Needs no lower limit: row top is known to hold a non-zero value.
    while (!rowSpan(buffer, bottom, &first, &last))
        --bottom;
    for (int y = top; y <= bottom; ++y) {
        // Once the full width is reached no further row can widen the bounds, so the rest need not
        // be scanned.
        if (left == 0 && right == buffer->width - 1)
            break;
        if (rowSpan(buffer, y, &first, &last)) {
            left = std::min(left, first);
            right = std::max(right, last);
        }
    }
    mask->bounds = Rect{left, top, right, bottom};
    if (out)
        *out = mask->bounds;
    return true;
}

std::uint8_t* maskRow(Mask* mask, int plane, int x, int y, bool forWriting)
{
    const PixelBuffer* buffer = mask ? mask->pixels.current : nullptr;
    if (!buffer || x < 0 || x >= buffer->width || y < 0 || y >= buffer->height)
        return nullptr;
    return storeRow(&mask->pixels, plane, x, y, forWriting);
}

int maskValueAt(const Mask* mask, int x, int y)
{
    PixelBuffer* buffer = mask ? mask->pixels.current : nullptr;
    if (!buffer || x < 0 || x >= buffer->width || y < 0 || y >= buffer->height)
        return 0;
    // Gives the value as stored, without applying the inverted flag.
    return *pixelPointer(buffer, x, y);
}

} // namespace image
