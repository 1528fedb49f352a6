/*
 * Lays one paint source over a rectangle of the objects a document enumeration yields. paintRegion
 * narrows the requested region by the selection's bounds, clips it to each object and its target
 * plane, and hands the result to paintObject. There each row gets an alpha run from mask, opacity,
 * coverage callback and scatter, and a paint run from colour, texture or colour callback, which
 * are then copied or merged into the target. Rectangles stay in document coordinates until a mask
 * or pixel store is addressed, where the object's corner is subtracted. A status other than
 * kPaintOk ends the walk over the objects.
 */
#include "brush/region_paint.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "brush/scatter.h"
#include "image/document.h"
#include "image/host_hooks.h"
#include "image/mask.h"
#include "image/memory.h"
#include "image/pixel_buffer.h"
#include "image/undo.h"

namespace brush {

namespace {

using image::ImageObject;
using image::Mask;
using image::PixelBuffer;
using image::Rect;

struct BlockDeleter {
    void operator()(void* block) const { image::freeBlock(block); }
};
using Block = std::unique_ptr<std::uint8_t, BlockDeleter>;

Block allocateRow(std::int64_t bytes)
{
    // At least one byte is requested, so a zero length never reaches the allocator and a null
    // block can be read by paintObject as out of memory.
    return Block(static_cast<std::uint8_t*>(image::allocateBlock(static_cast<std::uint64_t>(std::max<std::int64_t>(bytes, 1)))));
}

// Column or row v of a tiled texture of `size` pixels; mirrored tiles have the period
// 2 size - 1, so the first pixel repeats where two periods meet.
int tileIndex(std::int64_t v, int size, bool flip)
{
    // With size 4 the mirrored period is 7 and columns 0 to 7 map to 0 1 2 3 2 1 0 0.
    const std::int64_t period = flip ? 2LL * size - 1 : size;
    std::int64_t u = v % period;
    // The remainder takes the sign of v, so pixels left of or above the origin need lifting: v =
    // -1 with size 4 gives -1, then 3.
    if (u < 0)
        u += period;
    return static_cast<int>(u < size ? u : period - 1 - u);
}

// n pixels of the texture from document (x, y), tiled; false when its layout is not
// the target's.
bool fetchTextureRow(const RegionPaint& paint, int x, int y, int n, std::uint8_t* out, int bytesPerPixel)
{
    PixelBuffer* texture = paint.texture;
    const int textureBpp = std::max(1, texture->bytesPerPixel);
    // Pixels are copied below as raw bytes with no conversion, so both sides must have the same
    // pixel size.
    if (textureBpp != bytesPerPixel)
        return false;
    const int row = tileIndex(y, texture->height, paint.textureFlipVertical);
    const std::uint8_t* src = image::rowPixels(texture, 0, row, false);
    if (src == nullptr)
        return false;
    for (int i = 0; i < n; ++i) {
        // The sum is made in 64 bits so that a run near the end of the int range cannot overflow
        // before it is wrapped.
        const int u = tileIndex(static_cast<std::int64_t>(x) + i, texture->width, paint.textureFlipHorizontal);
        std::memcpy(out + static_cast<std::ptrdiff_t>(i) * bytesPerPixel,
                    src + static_cast<std::ptrdiff_t>(u) * bytesPerPixel, static_cast<std::size_t>(bytesPerPixel));
    }
    return true;
}

// Mask values of n pixels from (x, y) in the mask's own coordinates, 0 where the run
// leaves the mask's area.
void readLimitingMask(const Mask* mask, int x, int y, int n, std::uint8_t* alpha)
{
    std::memset(alpha, 0, static_cast<std::size_t>(n));
    const PixelBuffer* plane = mask->pixels.current;
    if (plane == nullptr || y < 0 || y >= plane->height)
        return;
    // Only the overlap with the plane is read. For x = -3, n = 10 and a plane 5 wide, first is 0
    // and last is 4, so five values land at alpha[3] to alpha[7] and the rest stay 0.
    const int first = std::max(x, 0);
    const int last = std::min<std::int64_t>(static_cast<std::int64_t>(x) + n - 1, plane->width - 1);
    if (last < first)
        return;
    (void)image::readMaskRun(mask, first, y, last - first + 1, alpha + (first - x), false,
                             image::MaskCombine::Replace);
}

// The stored mask values of n pixels from (x, y) in the mask's own coordinates, read
// in place: the same bytes readLimitingMask copies, when the run lies inside the
// plane and the mask is not inverted; otherwise nullptr.
const std::uint8_t* maskRowInPlace(const Mask* mask, int x, int y, int n)
{
    const PixelBuffer* plane = mask->pixels.current;
    if (plane == nullptr || mask->inverted != 0 || plane->type != image::PixelType::Gray || y < 0 || y >= plane->height ||
        x < 0 || static_cast<std::int64_t>(x) + n > plane->width)
        return nullptr;
    // The cast only satisfies pixelPointer's parameter; the row goes back as const because callers
    // must not write to the mask through it.
    return image::pixelPointer(const_cast<PixelBuffer*>(plane), x, y);
}

// The mask that limits painting one object, and where that mask lies in the document.
struct Limit {
    // Null means that no mask limits the painting.
    const Mask* mask = nullptr;
    int originX = 0;
    int originY = 0;
};

// Paints `r` (document coordinates, inside the object) of one object's target plane.
int paintObject(image::PixelStore* store, const ImageObject* object, const Rect& r, RegionPaint& paint,
                const Limit& limit)
{
    PixelBuffer* target = store->current;
    const image::PixelFormat format = image::bufferFormat(target);
    const int bpp = std::max(1, target->bytesPerPixel);
    // The rectangle's right and bottom edges are inclusive: left 10 and right 19 make 10 pixels.
    const int n = r.right - r.left + 1;
    const bool scatter = paint.scatterDensity != 255;

    Block alpha = allocateRow(n);
    Block row = allocateRow(static_cast<std::int64_t>(n) * bpp);
    // scatterBlock clears one 16-bit counter per pixel plus one more, hence n + 1 entries of two
    // bytes.
    Block error = scatter ? allocateRow((static_cast<std::int64_t>(n) + 1) * 2) : nullptr;
    if (!alpha || !row || (scatter && !error))
        return kPaintOutOfMemory;

    image::ColorSpec color = paint.solidColor.value_or(image::ColorSpec{});
    if (paint.solidColor)
        image::fillRowWithColor(format, row.get(), n, color);

    const int opacity = paint.opacity & 0xFF;
    // When nothing varies the alpha from row to row, a single fill before the loop serves them
    // all.
    const bool alphaPerRow = limit.mask != nullptr || paint.coverageCallback != nullptr || scatter;
    if (!alphaPerRow)
        std::memset(alpha.get(), opacity, static_cast<std::size_t>(n));
    // Opaque NORMAL paint under no mask replaces the pixels outright.
    const bool copyRows = !alphaPerRow && opacity == 255 && paint.mergeMode == image::MergeMode::Normal;
    // The callback may write straight into the target only if no texture or solid colour has to be
    // laid down first and no merge follows.
    const bool inPlaceRows = copyRows && paint.callbackFillsRow && paint.colorCallback != nullptr &&
                             paint.texture == nullptr && !paint.solidColor && target->type != image::PixelType::Bilevel;
    const image::MergeOperation merge = image::mergeOperation(paint.mergeMode, format.type);
    const std::size_t rowBytes = static_cast<std::size_t>(n) * static_cast<std::size_t>(bpp);

    // Opaque paint under a mask alone merges straight through the mask's own rows.
    const bool maskInPlace = limit.mask != nullptr && opacity == 255 && paint.coverageCallback == nullptr && !scatter;
    for (int y = r.top; y <= r.bottom; ++y) {
        // A region of millions of pixels looks at the window between rows.
        if (image::pumpWhenDue()) {
            if (target->type == image::PixelType::Bilevel)
                image::flushUnpackedRow(target);
            return kPaintStopped;
        }
        const std::uint8_t* weights = alpha.get();
        // Reading the mask in place is limited to cases where the weights are used unchanged:
        // opacity scaling, the coverage callback and scatter all write to the alpha row, and would
        // otherwise alter the mask itself.
        const std::uint8_t* inPlace =
            maskInPlace ? maskRowInPlace(limit.mask, r.left - limit.originX, y - limit.originY, n) : nullptr;
        if (inPlace != nullptr) {
            weights = inPlace;
        } else if (limit.mask != nullptr) {
            readLimitingMask(limit.mask, r.left - limit.originX, y - limit.originY, n, alpha.get());
            // At opacity 127 a mask value of 200 becomes 200 x 128 / 256 = 100.
            if (opacity != 255) // full opacity keeps every value: v x 256 / 256
                for (int i = 0; i < n; ++i)
                    alpha.get()[i] = static_cast<std::uint8_t>(alpha.get()[i] * (opacity + 1) / 256);
        } else if (alphaPerRow) {
            // The coverage callback and scatter changed this row in the previous pass, so it
            // starts again from the plain opacity.
            std::memset(alpha.get(), opacity, static_cast<std::size_t>(n));
        }
        if (paint.coverageCallback != nullptr)
            paint.coverageCallback(y, r.left, r.right, alpha.get(), paint.user);
        // Each row is scattered as a block of height 1, so the error counters restart at zero and
        // no residual passes down to the next row. The random register does carry on from row to
        // row. This comes before the target row is fetched, so a row skipped below has still used
        // its n draws.
        if (scatter)
            scatterBlock(alpha.get(), n, 1, n, paint.scatterDensity,
                         reinterpret_cast<std::int16_t*>(error.get()));

        int available = 0;
        std::uint8_t* dest = image::storeRow(store, image::kCurrentPlane, r.left - object->rect.left,
                                             y - object->rect.top, true, n, &available);
        // The code below writes n pixels at dest, so a shorter run is skipped whole; the status is
        // not affected.
        if (dest == nullptr || available < n)
            continue;
        // The texture is written over the row block, so it replaces a solid colour if both are
        // set. A failed fetch leaves this row unpainted and the loop goes on.
        if (paint.texture != nullptr && !fetchTextureRow(paint, r.left, y, n, row.get(), bpp))
            continue;
        if (inPlaceRows) {
            paint.colorCallback(y, r.left, r.right, dest, dest, bpp, paint.user);
            continue;
        }
        // The row already holds the solid colour or texture here, so the callback can modify it as
        // well as replace it.
        if (paint.colorCallback != nullptr)
            paint.colorCallback(y, r.left, r.right, dest, row.get(), bpp, paint.user);
        if (copyRows)
            std::memcpy(dest, row.get(), rowBytes);
        else
            merge(dest, row.get(), weights, n);
        // The callback may have changed the colour row, which is otherwise filled only once, so it
        // is restored for the next pass. A texture row needs no such step, as it is fetched anew
        // each time.
        if (paint.solidColor && paint.colorCallback != nullptr)
            image::fillRowWithColor(format, row.get(), n, color);
    }
    if (target->type == image::PixelType::Bilevel)
        image::flushUnpackedRow(target);
    return kPaintOk;
}

// Returns null when the object has no mask to paint or the store has no current plane; paintRegion
// then passes over the object.
image::PixelStore* targetStore(ImageObject* object, TargetPlane plane)
{
    image::PixelStore* store = &object->pixels;
    if (plane == TargetPlane::ObjectMasks)
        store = object->mask != nullptr ? &object->mask->pixels : nullptr;
    return store != nullptr && store->current != nullptr ? store : nullptr;
}

} // namespace

RegionPaint newRegionPaint() { return RegionPaint{}; }

RegionPaint regionPaintWithColor(const image::ColorSpec& color, int opacity, image::MergeMode mode)
{
    RegionPaint paint = newRegionPaint();
    paint.solidColor = color;
    paint.opacity = opacity;
    paint.mergeMode = mode;
    return paint;
}

// callbackFillsRow stays false, so the callback works on the separate row block unless the caller
// sets the flag afterwards.
RegionPaint regionPaintWithCallback(RegionColorCallback callback, int opacity, image::MergeMode mode)
{
    RegionPaint paint = newRegionPaint();
    paint.colorCallback = callback;
    paint.opacity = opacity;
    paint.mergeMode = mode;
    return paint;
}

int paintRegion(image::Document* document, RegionPaint& paint, int commandId)
{
    // Cleared first, so that an early return does not leave the rectangle of a previous run.
    paint.changedRect = image::kEmptyRect;
    if (document == nullptr || image::baseObject(document) == nullptr)
        return kPaintNothing;

    // The selection mask's bounds (within the region) bound the work.
    const Mask* selection = paint.maskMode == kMaskModeDocument ? image::documentMask(document) : nullptr;
    // An empty optional means no bound: each object is then painted over its full extent.
    std::optional<Rect> working = paint.region;
    if (selection != nullptr) {
        Rect bounds = image::kEmptyRect;
        image::maskBoundsOf(selection, &bounds);
        if (working && !image::intersect(*working, bounds, &bounds))
            return kPaintOk;
        // Without a region the intersection above is not tried, so an empty selection is caught
        // here.
        if (image::isEmpty(bounds))
            return kPaintOk;
        working = bounds;
    }

    for (ImageObject* object = image::nextSelected(document, nullptr, true); object != nullptr;
         object = image::nextSelected(document, object, true)) {
        image::PixelStore* store = targetStore(object, paint.targetPlane);
        if (store == nullptr)
            continue;
        Rect objectRect = object->rect;
        // A plane can differ in size from its object's rectangle, so painting is held to the area
        // both cover.
        const Rect planeRect = image::rectOfSize(object->rect.left, object->rect.top, store->current->width,
                                                 store->current->height);
        Rect r;
        if (!image::intersect(objectRect, planeRect, &objectRect))
            continue;
        if (working) {
            if (!image::intersect(*working, objectRect, &r))
                continue;
        } else {
            r = objectRect;
        }

        Limit limit;
        if (paint.maskMode == kMaskModeDocument) {
            limit.mask = selection;
        } else if (paint.maskMode == kMaskModeObject) {
            // An object without a mask gets a null limit and is painted unmasked.
            limit = {object->mask, object->rect.left, object->rect.top};
        }

        const int status = paintObject(store, object, r, paint, limit);
        // A stopped object reports all of r as changed, although only its upper rows may have been
        // painted.
        if (status == kPaintOk || status == kPaintStopped) {
            image::addChangedRect(store, image::offsetRect(r, -object->rect.left, -object->rect.top));
            paint.changedRect = image::unite(paint.changedRect, r);
        }
        // This runs before the status check, so an object whose painting stopped halfway is
        // recorded too.
        if (!paint.noUndo)
            image::recordChange(document, object, commandId, &r);
        if (status != kPaintOk)
            return status;
    }
    return kPaintOk;
}

} // namespace brush
