// Row access for the stroke engine and the three source fetches: plain, mirrored
// and tiled addressing of the source image.

#include <algorithm>
#include <array>
#include <cstring>

#include "brush/stroke_engine.h"
#include "image/undo.h"

namespace brush {

namespace {

// True when row y of b is filled and can be addressed directly (not BILEVEL, whose
// rows go through the unpacked view).
bool rowReady(const image::PixelBuffer* b, int y)
{
    return b->type != image::PixelType::Bilevel && (b->fillByte == image::kNoFill || b->rowFlags[y] == 1);
}

long long positiveMod(long long v, long long period)
{
    long long m = v % period;
    return m < 0 ? m + period : m;
}

// Block part that lies inside a w x h source; false when none does.
bool insidePart(const StrokeEngine& e, int x, int y, int w, int h, image::Rect* valid)
{
    image::Rect block = image::rectOfSize(x, y, w, h);
    image::Rect inside;
    if (!image::intersect(block, image::rectOfSize(0, 0, e.source.width, e.source.height), &inside))
        return false;
    *valid = image::offsetRect(inside, -x, -y);
    return true;
}

bool fetchPlain(const StrokeEngine& e, int x, int y, int w, int h, std::uint8_t* block, image::Rect* valid)
{
    if (!insidePart(e, x, y, w, h, valid))
        return false;
    const int bpp = e.bpp;
    const std::size_t n = static_cast<std::size_t>(valid->right - valid->left + 1) * bpp;
    for (int r = valid->top; r <= valid->bottom; ++r) {
        const std::uint8_t* row = readRow(e.source, y + r);
        if (row)
            std::memcpy(block + (static_cast<std::size_t>(r) * w + valid->left) * bpp,
                        row + static_cast<std::size_t>(x + valid->left) * bpp, n);
    }
    return true;
}

// The source read mirrored about its own centre: column c from W - 1 - c, row r from
// H - 1 - r. The valid part is the part of the block inside the image.
bool fetchMirror(const StrokeEngine& e, int x, int y, int w, int h, std::uint8_t* block, image::Rect* valid)
{
    const bool flipH = e.style->flipHorizontal != 0;
    const bool flipV = e.style->flipVertical != 0;
    if (flipH && e.format.type == image::PixelType::Bilevel)
        return false; // mirroring packed bits is not supported
    if (!insidePart(e, x, y, w, h, valid))
        return false;
    const int bpp = e.bpp;
    const int sw = e.source.width;
    const int sh = e.source.height;
    for (int r = valid->top; r <= valid->bottom; ++r) {
        int sy = flipV ? sh - 1 - (y + r) : y + r;
        const std::uint8_t* row = readRow(e.source, sy);
        if (!row)
            continue;
        std::uint8_t* out = block + (static_cast<std::size_t>(r) * w) * bpp;
        if (!flipH) {
            std::memcpy(out + static_cast<std::size_t>(valid->left) * bpp,
                        row + static_cast<std::size_t>(x + valid->left) * bpp,
                        static_cast<std::size_t>(valid->right - valid->left + 1) * bpp);
            continue;
        }
        for (int c = valid->left; c <= valid->right; ++c)
            std::memcpy(out + static_cast<std::size_t>(c) * bpp,
                        row + static_cast<std::size_t>(sw - 1 - (x + c)) * bpp, static_cast<std::size_t>(bpp));
    }
    return true;
}

// Source column (or row) u for block position v: v mod W, or with mirroring a period
// of 2W - 1 that runs back from W - 1 (the first column repeats where periods meet).
int tileIndex(long long v, int size, bool mirrored)
{
    if (!mirrored || size == 1)
        return static_cast<int>(positiveMod(v, size));
    long long m = positiveMod(v, 2LL * size - 1);
    return static_cast<int>(m < size ? m : 2LL * size - 2 - m);
}

bool fetchTile(const StrokeEngine& e, int x, int y, int w, int h, std::uint8_t* block, image::Rect* valid)
{
    const int sw = e.source.width;
    const int sh = e.source.height;
    if (sw <= 0 || sh <= 0)
        return false;
    const bool flipH = e.style->flipHorizontal != 0;
    const bool flipV = e.style->flipVertical != 0;
    const int bpp = e.bpp;
    int* columns = reinterpret_cast<int*>(e.columnMap.get());
    for (int c = 0; c < w; ++c)
        columns[c] = tileIndex(static_cast<long long>(x) + c, sw, flipH);
    for (int r = 0; r < h; ++r) {
        const std::uint8_t* row = readRow(e.source, tileIndex(static_cast<long long>(y) + r, sh, flipV));
        if (!row)
            continue;
        std::uint8_t* out = block + static_cast<std::size_t>(r) * w * bpp;
        for (int c = 0; c < w; ++c)
            std::memcpy(out + static_cast<std::size_t>(c) * bpp, row + static_cast<std::size_t>(columns[c]) * bpp,
                        static_cast<std::size_t>(bpp));
    }
    *valid = image::rectOfSize(0, 0, w, h);
    return true;
}

struct FetchRow {
    int flipMode;
    FetchFunction fetch;
};

constexpr std::array<FetchRow, 3> kFetches{{
    {kFlipNone, fetchPlain},
    {kFlipMirror, fetchMirror},
    {kFlipTile, fetchTile},
}};
static_assert(image::keyedInOrder(kFetches, [](const FetchRow& row) { return row.flipMode; }));

} // namespace

FetchFunction fetchFunction(int flipMode)
{
    if (flipMode < 0 || flipMode >= static_cast<int>(kFetches.size()))
        return fetchPlain;
    return kFetches[static_cast<std::size_t>(flipMode)].fetch;
}

const std::uint8_t* readRow(const RowSource& source, int y)
{
    if (y < 0 || y >= source.height)
        return nullptr;
    // An undo row whose copy has been taken reads straight from the plane.
    if (source.store && source.plane == image::kUndoPlane && source.store->undoPlane && source.store->rowFlags &&
        !(source.store->rowFlags[y] & image::kRowNotCopied) && !source.store->suspended &&
        rowReady(source.store->undoPlane, y))
        return source.store->undoPlane->pixels + static_cast<std::size_t>(y) * source.store->undoPlane->stride;
    if (source.store)
        return image::storeRow(source.store, source.plane, 0, y, false);
    return image::rowPixels(source.buffer, 0, y, false);
}

std::uint8_t* targetRowForWriting(StrokeEngine& e, int x, int y, int n)
{
    // Once the private store holds a row's pre-stroke copy and has marked it written,
    // the copy-on-write rule has nothing left to do for that row.
    if (e.usePrivate && !e.target->undoPlane && y >= 0 && y < e.height && x >= 0 && x < e.width &&
        e.privateStore.rowFlags[y] == image::kRowWritten && rowReady(e.buffer, y))
        return e.buffer->pixels + static_cast<std::size_t>(y) * e.buffer->stride + static_cast<std::size_t>(x) * e.bpp;
    if (e.usePrivate) {
        // The target's own undo plane (if any) must see the write too.
        if (e.target->undoPlane)
            image::touchRow(e.target, image::kCurrentPlane, x, y, true);
        return image::storeRow(&e.privateStore, image::kCurrentPlane, x, y, true, n);
    }
    if (!e.target->undoPlane && y >= 0 && y < e.height && x >= 0 && x < e.width && rowReady(e.buffer, y))
        return e.buffer->pixels + static_cast<std::size_t>(y) * e.buffer->stride + static_cast<std::size_t>(x) * e.bpp;
    return image::storeRow(e.target, image::kCurrentPlane, x, y, true, n);
}

void finishRowWrite(StrokeEngine& e)
{
    if (e.format.type == image::PixelType::Bilevel)
        image::flushUnpackedRow(e.buffer);
}

void readPreStrokeBlock(const StrokeEngine& e, int x, int y, int w, int h, int border, std::uint8_t* block)
{
    const int bpp = e.bpp;
    const int bw = w + 2 * border;
    for (int r = 0; r < h + 2 * border; ++r) {
        int sy = std::clamp(y - border + r, 0, e.height - 1);
        const std::uint8_t* row = readRow(e.pre, sy);
        std::uint8_t* out = block + static_cast<std::size_t>(r) * bw * bpp;
        if (!row) {
            std::memset(out, 0, static_cast<std::size_t>(bw) * bpp);
            continue;
        }
        int c = 0;
        // Left of the target: repeat column 0.
        for (; c < bw && x - border + c < 0; ++c)
            std::memcpy(out + static_cast<std::size_t>(c) * bpp, row, static_cast<std::size_t>(bpp));
        int inside = std::min(bw, e.width - (x - border)) - c;
        if (inside > 0) {
            std::memcpy(out + static_cast<std::size_t>(c) * bpp, row + static_cast<std::size_t>(x - border + c) * bpp,
                        static_cast<std::size_t>(inside) * bpp);
            c += inside;
        }
        for (; c < bw; ++c)
            std::memcpy(out + static_cast<std::size_t>(c) * bpp, row + static_cast<std::size_t>(e.width - 1) * bpp,
                        static_cast<std::size_t>(bpp));
    }
}

} // namespace brush
