#include "image/compose.h"

#include <algorithm>
#include <cstring>

#include "image/color.h"
#include "image/document.h"
#include "image/mask.h"
#include "image/memory.h"
#include "image/merge.h"
#include "image/pixel_buffer.h"

namespace image {

namespace {

// The widest pixel any document has (CMYK); the pixel rows are sized for it so that
// one set of rows serves documents of every type.
constexpr int kMaxBytesPerPixel = 4;

// Work rows shared by every composition: grown to the longest run asked for, never
// shrunk. Compositions do not nest (a hook must not compose), so one set suffices.
struct ComposeRows {
    std::uint8_t* pixels = nullptr; // a copy of an object's pixels handed to a hook
    std::uint8_t* second = nullptr; // the hook's scratch row; renderRegion's row
    std::uint8_t* alpha = nullptr;  // one alpha byte per pixel
    int capacity = 0;               // pixels each row holds
};

ComposeRows& composeRows()
{
    // One per thread: each monitor's saver cycle plays on a thread of its own.
    static thread_local ComposeRows rows;
    return rows;
}

// Makes the work rows hold n pixels; when a larger set cannot be had every row is
// released and 0 returned.
[[nodiscard]] int ensureComposeRows(int n)
{
    ComposeRows& rows = composeRows();
    if (n <= rows.capacity)
        return 1;
    releaseComposeRows();
    const std::uint64_t pixelBytes = static_cast<std::uint64_t>(n) * kMaxBytesPerPixel;
    rows.pixels = static_cast<std::uint8_t*>(allocateBlock(pixelBytes));
    rows.second = static_cast<std::uint8_t*>(allocateBlock(pixelBytes));
    rows.alpha = static_cast<std::uint8_t*>(allocateBlock(static_cast<std::uint64_t>(n)));
    if (rows.pixels == nullptr || rows.second == nullptr || rows.alpha == nullptr) {
        releaseComposeRows();
        return 0;
    }
    rows.capacity = n;
    return 1;
}

// One byte per pixel for BILEVEL, which composes in its byte-per-pixel view.
int composedBytesPerPixel(PixelType type) { return type == PixelType::Bilevel ? 1 : bytesPerPixelOf(type); }

// The format of composed rows: BILEVEL rows are one byte (0 or 255) per pixel.
PixelFormat composedFormat(const PixelBuffer* buffer)
{
    PixelFormat format = bufferFormat(buffer);
    if (format.type == PixelType::Bilevel)
        format.type = PixelType::Gray;
    return format;
}

MergeOperation mergeFor(int mergeMode, PixelType type)
{
    return mergeOperation(mergeModeFromByte(mergeMode).value_or(MergeMode::Normal), type);
}

// Opacity o scales a mask value a as ((o + 1) a) >> 8, so 255 keeps it exactly.
void scaleByOpacity(std::uint8_t* alpha, int m, int opacity)
{
    if (opacity == 255)
        return;
    for (int i = 0; i < m; ++i)
        alpha[i] = static_cast<std::uint8_t>(((opacity + 1) * alpha[i]) >> 8);
}

// The part [g, g + m - 1] of the run x .. x + n - 1 of row y that the object covers;
// false when the object has no pixels there.
bool overlapOfRun(const ImageObject* object, int x, int y, int n, int* g, int* m)
{
    const Rect& r = object->rect;
    if (y < r.top || y > r.bottom)
        return false;
    const long long first = std::max<long long>(x, r.left);
    const long long last = std::min<long long>(static_cast<long long>(x) + n - 1, r.right);
    if (last < first)
        return false;
    *g = static_cast<int>(first);
    *m = static_cast<int>(last - first + 1);
    return true;
}

// The object's own pixels of the overlap, read in place.
const std::uint8_t* objectRun(ImageObject* object, int g, int y, int m)
{
    int available = 0;
    const std::uint8_t* pixels =
        rowPixels(object->pixels.current, g - object->rect.left, y - object->rect.top, false, m, &available);
    return (pixels != nullptr && available >= m) ? pixels : nullptr;
}

// The mask's values for the overlap, or 255 where the object has no mask.
void readObjectMask(const ImageObject* object, int g, int y, int m, std::uint8_t* alpha)
{
    if (object->mask == nullptr ||
        !readMaskRun(object->mask, g - object->rect.left, y - object->rect.top, m, alpha, false,
                     MaskCombine::Replace))
        std::memset(alpha, 255, static_cast<std::size_t>(m));
}

bool inPaintingEnumeration(const Document* document, const ImageObject* object)
{
    return document != nullptr ? isInSelection(document, object) : object->selected != 0;
}

// The object above `object`: along the document's enumeration, or by the list links
// alone when there is no document; deleted objects are passed over.
ImageObject* objectAbove(const Document* document, const ImageObject* object)
{
    if (document != nullptr)
        return nextObject(document, object, true, false, false);
    ImageObject* next = object->next;
    while (next != nullptr && next->deleted != 0)
        next = next->next;
    return next;
}

ImageObject* startObject(Document* document, ImageObject* start)
{
    if (start != nullptr)
        return start;
    return document != nullptr ? baseObject(document) : nullptr;
}

// The pixel type the merge operations work in: the document's, else the start object's.
PixelType mergeType(const Document* document, const PixelBuffer* startBuffer)
{
    return document != nullptr && baseBuffer(document) != nullptr ? documentFormat(document).type
                                                                   : startBuffer->type;
}

// Whether the object's merge over the run replaces every byte below it: NORMAL (or a
// mode with its operation) at full opacity over all of the run, with a mask that is
// 255 there, and pixels that can be read. The mask is read into alpha.
bool coversOpaquely(ImageObject* object, PixelType type, int x, int y, int n, std::uint8_t* alpha)
{
    int g = 0;
    int m = 0;
    if (object->opacity != 255 || !overlapOfRun(object, x, y, n, &g, &m) || g != x || m != n ||
        mergeFor(object->mergeMode, type) != mergeOperation(MergeMode::Normal, type) ||
        objectRun(object, g, y, m) == nullptr)
        return false;
    if (object->mask == nullptr)
        return true;
    readObjectMask(object, g, y, m, alpha);
    return std::all_of(alpha, alpha + m, [](std::uint8_t a) { return a == 255; });
}

// The highest object above start that covers the run opaquely, or null. Only the two
// highest that could are read, so a stack of translucent objects costs two mask rows.
ImageObject* opaqueCover(const Document* document, const ImageObject* start, PixelType type, int x, int y, int n,
                         bool selectedOnly, std::uint8_t* alpha)
{
    ImageObject* highest[2] = {nullptr, nullptr};
    for (ImageObject* object = objectAbove(document, start); object != nullptr;
         object = objectAbove(document, object)) {
        if ((selectedOnly && object->selected == 0) || object->hidden != 0 || object->pixels.current == nullptr ||
            object->opacity != 255 || object->rect.left > x || object->rect.right < x + (n - 1LL) ||
            y < object->rect.top || y > object->rect.bottom)
            continue;
        highest[1] = highest[0];
        highest[0] = object;
    }
    for (ImageObject* object : highest)
        if (object != nullptr && coversOpaquely(object, type, x, y, n, alpha))
            return object;
    return nullptr;
}

} // namespace

void releaseComposeRows()
{
    ComposeRows& rows = composeRows();
    freeBlock(rows.pixels);
    freeBlock(rows.second);
    freeBlock(rows.alpha);
    rows = ComposeRows{};
}

int composeRow(Document* document, ImageObject* start, int x, int y, int n, std::uint8_t* out, ComposeHook hook,
               bool selectedOnly)
{
    start = startObject(document, start);
    if (start == nullptr || start->pixels.current == nullptr || out == nullptr || n < 1)
        return 0;
    PixelBuffer* startBuffer = start->pixels.current;
    const PixelFormat format = composedFormat(startBuffer);
    const int bpp = composedBytesPerPixel(startBuffer->type);
    const PixelType type = mergeType(document, startBuffer);
    if (!ensureComposeRows(n))
        return 0;
    ComposeRows& rows = composeRows();
    Mask* selectionMask = document != nullptr ? documentMask(document) : nullptr;

    if (!readSpan(startBuffer, x, y, n, out, n))
        return 0;
    if (hook != nullptr && inPaintingEnumeration(document, start))
        hook(x, y, n, format, rows.second, out, rows.alpha, selectionMask);

    // Below an object that hides the whole run nothing shows: merging starts there.
    // A hook may change any object's pixels, so with one every object is merged.
    ImageObject* cover =
        hook == nullptr ? opaqueCover(document, start, type, x, y, n, selectedOnly, rows.alpha) : nullptr;
    for (ImageObject* object = objectAbove(document, start); object != nullptr;
         object = objectAbove(document, object)) {
        if (cover != nullptr && object != cover)
            continue;
        cover = nullptr;
        if (selectedOnly && object->selected == 0)
            continue;
        int g = 0;
        int m = 0;
        if (object->hidden != 0 || object->pixels.current == nullptr || !overlapOfRun(object, x, y, n, &g, &m))
            continue;
        const MergeOperation merge = mergeFor(object->mergeMode, type);
        const std::uint8_t* pixels = objectRun(object, g, y, m);
        if (pixels == nullptr)
            continue;
        // The hook may change what it is given, so it gets a copy of the object's row.
        // It runs before the alpha row is filled: what it leaves there is not used.
        if (hook != nullptr && inPaintingEnumeration(document, object)) {
            std::memcpy(rows.pixels, pixels, static_cast<std::size_t>(m) * bpp);
            pixels = rows.pixels;
            hook(g, y, m, format, rows.second, rows.pixels, rows.alpha, selectionMask);
        }
        if (object->mask != nullptr) {
            readObjectMask(object, g, y, m, rows.alpha);
            scaleByOpacity(rows.alpha, m, object->opacity);
        } else {
            std::memset(rows.alpha, object->opacity, static_cast<std::size_t>(m));
        }
        merge(out + static_cast<std::ptrdiff_t>(g - x) * bpp, pixels, rows.alpha, m);
    }
    return 1;
}

int composeRowOver(Document* document, ImageObject* start, int x, int y, int n, std::uint8_t* out,
                   bool selectionMode, bool opaqueStart, const ColorSpec* background)
{
    start = startObject(document, start);
    if (start == nullptr || start->pixels.current == nullptr || out == nullptr || n < 1)
        return 0;
    PixelBuffer* startBuffer = start->pixels.current;
    const int bpp = composedBytesPerPixel(startBuffer->type);
    const PixelType type = mergeType(document, startBuffer);
    if (!ensureComposeRows(n))
        return 0;
    ComposeRows& rows = composeRows();
    selectionMode = selectionMode && document != nullptr;

    const bool leavesStart = x < 0 || y < 0 || static_cast<long long>(x) + n > startBuffer->width ||
                             y >= startBuffer->height;
    if (background != nullptr && (selectionMode || leavesStart)) {
        ColorSpec color = *background;
        fillRowWithColor(composedFormat(startBuffer), out, n, color);
    }

    // In selectionMode the painting enumeration is composed; masks are taken as they
    // are only when it began with the base object, else as hard shapes.
    ImageObject* object = selectionMode ? nextSelected(document, nullptr, true) : start;
    const bool beganWithBase = selectionMode && object == baseObject(document);
    for (; object != nullptr;
         object = selectionMode ? nextSelected(document, object, true) : objectAbove(document, object)) {
        int g = 0;
        int m = 0;
        if (object->hidden != 0 || object->pixels.current == nullptr || !overlapOfRun(object, x, y, n, &g, &m))
            continue;
        const MergeOperation merge = mergeFor(selectionMode ? 0 : object->mergeMode, type);
        const std::uint8_t* pixels = objectRun(object, g, y, m);
        if (pixels == nullptr)
            continue;
        if (object == start && !opaqueStart) {
            std::memset(rows.alpha, 255, static_cast<std::size_t>(m));
        } else if (object->mask != nullptr) {
            readObjectMask(object, g, y, m, rows.alpha);
            if (!selectionMode || beganWithBase) {
                scaleByOpacity(rows.alpha, m, object->opacity);
            } else {
                for (int i = 0; i < m; ++i)
                    rows.alpha[i] = rows.alpha[i] != 0 ? 255 : 0;
            }
        } else {
            std::memset(rows.alpha, object->opacity, static_cast<std::size_t>(m));
        }
        merge(out + static_cast<std::ptrdiff_t>(g - x) * bpp, pixels, rows.alpha, m);
    }
    return 1;
}

PixelBuffer* renderRegion(Document* document, ImageObject* start, const Rect* region)
{
    start = startObject(document, start);
    if (start == nullptr || start->pixels.current == nullptr)
        return nullptr;
    Rect r{};
    if (region != nullptr)
        r = *region;
    else if (document != nullptr)
        maskBounds(document, &r);
    else
        return nullptr;
    const long long width = rectWidth(r);
    const long long height = rectHeight(r);
    if (isEmpty(r) || width > INT_MAX || height > INT_MAX)
        return nullptr;

    PixelBuffer* startBuffer = start->pixels.current;
    PixelBuffer* result = createPixelBuffer(startBuffer->type, startBuffer->palette, static_cast<int>(width),
                                            static_cast<int>(height), startBuffer->resolution);
    if (result == nullptr || !ensureComposeRows(static_cast<int>(width))) {
        releasePixelBuffer(result);
        return nullptr;
    }
    ColorSpec white{};
    white.gray = 255;
    completeColor(white, kSpaceGray);
    // composeRowOver uses only the alpha row, so the second pixel row carries the result.
    std::uint8_t* row = composeRows().second;
    for (int y = r.top; y <= r.bottom; ++y) {
        if (!composeRowOver(document, start, r.left, y, static_cast<int>(width), row, false, false, &white) ||
            !writeSpan(result, 0, y - r.top, static_cast<int>(width), row, static_cast<int>(width))) {
            releasePixelBuffer(result);
            return nullptr;
        }
    }
    flushUnpackedRow(result);
    return result;
}

} // namespace image
