#include "brush/stroke.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>

#include "brush/stroke_engine.h"
#include "brush/stroke_math.h"
#include "brush/tip.h"
#include "image/color.h"
#include "image/document.h"
#include "image/host_hooks.h"
#include "image/memory.h"
#include "image/undo.h"

namespace brush {

namespace {

// Tips wider than this are refused, as styles themselves hold sizes to 1..999: every
// dab costs its whole area (the scatter and the smear run over the full square), so
// a file asking for thousands of pixels would play for minutes.
constexpr int kMaxStrokeSize = 999;

// Pixels one stroke may walk. Recorded strokes walk a few thousand; a file whose
// points jump between the ends of the coordinate range would otherwise walk for
// hours, so the stroke stops there as if it had ended.
constexpr long long kWalkBudget = 1LL << 27;
// A stroke lays at most this many of its target's areas in dab pixels (and never
// less than the floor), so that a huge tip at the closest spacing, each dab of which
// costs its whole area, cannot keep one command busy for minutes. Strokes a person
// paints stay far below it.
constexpr long long kDabAreasPerStroke = 256;
constexpr long long kDabBudgetFloor = 1LL << 28;

// Charges one dab of the given size; false once the stroke's budget is spent, which
// ends the stroke's walk as the walk budget does.
// A stroke of huge dabs works long between two points, so the window's messages are
// also looked at between dabs; when they ask playback to stop the stroke ends there.
bool chargeDab(StrokeEngine& e, int size)
{
    e.dabBudget -= static_cast<long long>(size) * size;
    if (e.dabBudget >= 0 && !image::pumpWhenDue())
        return true;
    e.walkBudget = 0;
    return false;
}

// Work blocks above this size (tips of several hundred pixels) are not kept between
// strokes.
constexpr long long kKeptBlockBytes = 4LL << 20;


void rebuildDab(StrokeEngine& e)
{
    BrushStyle& s = *e.style;
    buildTip(s);
    buildDabCoverage(s.tipMask.get(), e.dabCoverage.get(), s.size * s.size, e.dabOpacity);
}

void fadeStep(StrokeEngine& e)
{
    if (e.sizeDecrement == 0)
        return;
    e.runningSize -= e.sizeDecrement;
    if (e.runningSize <= 0)
        return; // the size keeps its last value
    int size = fadedSize(e.runningSize, e.startSize);
    if (size != e.style->size) {
        e.style->size = size;
        if (size > 0)
            rebuildDab(e);
    }
}

// Sets the coverage the stroke raised back to 0, so that the next stroke on a
// target of the same size starts from a clear plane without a pass over all of it;
// the memory of the rows it touched goes back to the system (they read as 0).
void clearCoverage(StrokeEngine& e)
{
    const image::Rect r = e.coverageDirty;
    e.coverageDirty = image::kEmptyRect;
    if (image::isEmpty(r) || !e.coveragePlane)
        return;
    const auto width = static_cast<std::size_t>(e.coverageWidth);
    std::uint8_t* rows = e.coveragePlane.get() + r.top * width;
    const std::size_t bytes = static_cast<std::size_t>(r.bottom - r.top + 1) * width;
    // Whole pages of the rows go back without being touched; the bytes before the
    // first and after the last are cleared (all 0 outside the rectangle anyway).
    const std::size_t page = image::discardBlockPages(rows, bytes);
    const auto start = reinterpret_cast<std::uintptr_t>(rows);
    const std::size_t head = page ? std::min(bytes, (page - start % page) % page) : bytes;
    const std::size_t tail = page ? std::min(bytes - head, (start + bytes) % page) : 0;
    if (bytes - head - tail < page) {
        // Nothing whole in between: the rectangle's rows alone.
        for (int y = r.top; y <= r.bottom; ++y)
            std::memset(e.coveragePlane.get() + y * width + r.left, 0, static_cast<std::size_t>(r.right - r.left + 1));
        return;
    }
    std::memset(rows, 0, head);
    std::memset(rows + bytes - tail, 0, tail);
}

std::array<WorkBlock*, 11> workBlocks(StrokeEngine& e)
{
    return {&e.coveragePlane, &e.dabCoverage, &e.paintBlock,  &e.alphaBlock,  &e.sourceBlock, &e.maskRow,
            &e.scatterError,  &e.columnMap,   &e.smearBuffer, &e.borderBlock, &e.tipSpans};
}

// The spans of the dab coverage's rows, for a stroke whose dab keeps its size.
bool findTipSpans(StrokeEngine& e, int size)
{
    e.spans = false;
    if (size <= 0 || e.fadeActive)
        return true;
    auto* span = reinterpret_cast<int*>(e.tipSpans.ensure(2LL * size * static_cast<long long>(sizeof(int))));
    if (!span)
        return false;
    const std::uint8_t* coverage = e.dabCoverage.get();
    for (int r = 0; r < size; ++r) {
        const std::uint8_t* row = coverage + static_cast<std::size_t>(r) * size;
        int first = 0, last = size - 1;
        while (first < size && row[first] == 0)
            ++first;
        while (last >= first && row[last] == 0)
            --last;
        span[2 * r] = first;
        span[2 * r + 1] = last;
    }
    e.spans = true;
    return true;
}

// Ends the use of the work buffers; the private store's undo plane is kept as the
// spare for the next stroke on a target of the same type and size, without the
// memory of the rows it copied: otherwise it would come to hold every row any
// stroke ever touched, a second picture's worth on a large screen.
void releaseBuffers(StrokeEngine& e)
{
    clearCoverage(e);
    for (WorkBlock* block : workBlocks(e))
        if (block != &e.coveragePlane)
            block->trim(kKeptBlockBytes);
    if (e.usePrivate) {
        image::dropUndoPlane(&e.spareStore);
        e.spareStore = e.privateStore;
        e.spareStore.current = nullptr;
        image::discardUndoCopies(&e.spareStore);
        e.privateStore = image::PixelStore{};
        e.usePrivate = false;
    }
}

// A private copy-on-write store over `buffer`: every row reads as it is now until it
// is first written through the store.
bool preparePrivateStore(StrokeEngine& e, image::PixelBuffer* buffer)
{
    image::PixelStore& spare = e.spareStore;
    e.privateStore = image::PixelStore{};
    if (spare.undoPlane && spare.rowFlags && spare.undoPlane->type == buffer->type &&
        spare.undoPlane->width == buffer->width && spare.undoPlane->height == buffer->height) {
        e.privateStore = spare;
        spare = image::PixelStore{};
        std::memset(e.privateStore.rowFlags, image::kRowNotCopied, static_cast<std::size_t>(buffer->height));
    } else {
        image::dropUndoPlane(&spare);
        spare = image::PixelStore{};
    }
    e.privateStore.current = buffer;
    e.privateStore.changedRect = image::kEmptyRect;
    e.usePrivate = true;
    return image::ensureUndoPlane(&e.privateStore) != 0;
}

// Recomputes (coverage mode) or shows (build-up mode) the slot's dirty rectangle.
void finishSlot(StrokeEngine& e, TileSlot& slot)
{
    if (!image::isEmpty(slot.dirty)) {
        if (e.coverageMode)
            recomputeRegion(e, slot.dirty);
        else
            showRegion(e, slot.dirty);
    }
    slot.dirty = image::kEmptyRect;
}

void updateSlots(StrokeEngine& e, const image::Rect& dab)
{
    const bool empty = image::isEmpty(dab);
    for (TileSlot& slot : e.slots) {
        if (!slot.active)
            continue;
        image::Rect overlap;
        if (!empty && image::intersect(dab, slot.tile, &overlap)) {
            slot.dirty = image::unite(slot.dirty, overlap);
        } else {
            finishSlot(e, slot);
            slot.active = false;
        }
    }
    // Active slots move down into the lowest free positions.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < e.slots.size(); ++i)
        if (e.slots[i].active)
            e.slots[kept++] = e.slots[i];
    for (; kept < e.slots.size(); ++kept)
        e.slots[kept].active = false;
    if (empty)
        return;
    // Corners in the order of the last move: the leading side first.
    const int xs[2] = {e.moveDx >= 0 ? dab.right : dab.left, e.moveDx >= 0 ? dab.left : dab.right};
    const int ys[2] = {e.moveDy >= 0 ? dab.bottom : dab.top, e.moveDy >= 0 ? dab.top : dab.bottom};
    const int t = e.tileSize;
    for (int cy : ys) {
        for (int cx : xs) {
            auto freeSlot = std::find_if(e.slots.begin(), e.slots.end(), [](const TileSlot& s) { return !s.active; });
            if (freeSlot == e.slots.end())
                return;
            int column = cx / t;
            int row = cy / t;
            bool held = std::any_of(e.slots.begin(), e.slots.end(), [&](const TileSlot& s) {
                return s.active && s.column == column && s.row == row;
            });
            if (held)
                continue;
            image::Rect tile;
            if (!image::intersect(image::rectOfSize(column * t, row * t, t, t), image::rectOfSize(0, 0, e.width, e.height),
                                  &tile))
                continue;
            image::Rect dirty;
            if (!image::intersect(dab, tile, &dirty))
                continue;
            *freeSlot = TileSlot{true, column, row, tile, dirty};
        }
    }
}

// The first step of a sub-stroke always lays its dab.
bool tooClose(const StrokeEngine& e, int x, int y)
{
    return !e.lastDabNone && withinSpacing(e.lastDabX, e.lastDabY, x, y, e.spacing);
}

void step(StrokeEngine& e, int x, int y)
{
    if (e.walkBudget <= 0)
        return;
    --e.walkBudget;
    if (tooClose(e, x, y)) {
        fadeStep(e);
        return;
    }
    e.lastDabNone = false;
    e.lastDabX = x;
    e.lastDabY = y;
    const int size = e.style->size;
    if (size <= 0) {
        fadeStep(e);
        return;
    }
    if (!chargeDab(e, size))
        return;
    const int x0 = x - size / 2;
    const int y0 = y - size / 2;
    image::Rect clipped = image::kEmptyRect;
    if (image::intersect(image::rectOfSize(x0, y0, size, size), image::rectOfSize(0, 0, e.width, e.height), &clipped)) {
        if (e.coverageMode)
            accumulateDab(e, x0, y0, size, clipped);
        else
            layDab(e, x0, y0, size);
    }
    updateSlots(e, clipped);
    fadeStep(e);
}

void walkLine(StrokeEngine& e, int x0, int y0, int x1, int y1)
{
    walkLinePixels(x0, y0, x1, y1, [&e](int x, int y) {
        step(e, x, y);
        return e.walkBudget > 0;
    });
}

void connectedPoint(StrokeEngine& e, int sx, int sy, int x, int y)
{
    if (e.subStrokeStart) {
        e.subStrokeStart = false;
        e.dx = sx - x;
        e.dy = sy - y;
        e.lastX = x;
        e.lastY = y;
        e.lastDabNone = true;
        e.dabFlags = kDabFirst;
        for (TileSlot& slot : e.slots)
            slot = TileSlot{};
        step(e, x, y);
        return;
    }
    if (x == e.lastX && y == e.lastY)
        return;
    e.moveDx = x - e.lastX;
    e.moveDy = y - e.lastY;
    if (std::abs(e.moveDx) <= 1 && std::abs(e.moveDy) <= 1) {
        step(e, e.lastX, e.lastY);
        step(e, x, y);
    } else {
        walkLine(e, e.lastX, e.lastY, x, y);
    }
    e.lastX = x;
    e.lastY = y;
}

void unconnectedPoint(StrokeEngine& e, int sx, int sy, int x, int y)
{
    const int size = e.style->size;
    if (size <= 0)
        return;
    e.dx = sx - x;
    e.dy = sy - y;
    if (e.walkBudget <= 0 || !chargeDab(e, size))
        return;
    if (e.subStrokeStart) {
        e.subStrokeStart = false;
        e.dabFlags = kDabFirst;
    }
    layDab(e, x - size / 2, y - size / 2, size);
    fadeStep(e);
}

} // namespace

std::uint8_t* WorkBlock::ensure(long long bytes)
{
    bytes = std::max(bytes, 1LL);
    if (block && capacity >= bytes)
        return block.get();
    block.reset(static_cast<std::uint8_t*>(image::allocateBlock(static_cast<std::uint64_t>(bytes))));
    capacity = block ? bytes : 0;
    return block.get();
}

void WorkBlock::release()
{
    block.reset();
    capacity = 0;
}

void WorkBlock::trim(long long keepBytes)
{
    if (capacity > keepBytes)
        release();
}

int spacingDistance(int size, int spacing)
{
    const auto product = static_cast<std::uint16_t>(static_cast<std::uint16_t>(size * spacing) + 50);
    return std::max(1, product / 100);
}

bool withinSpacing(int lastX, int lastY, int x, int y, int spacing)
{
    auto distance = [](int a, int b) {
        long long d = static_cast<long long>(a) - b;
        return static_cast<int>(static_cast<std::uint16_t>(d < 0 ? -d : d));
    };
    return distance(lastX, x) < spacing && distance(lastY, y) < spacing;
}

double fadeDecrement(const BrushStyle& style, int startSize)
{
    const int f = style.fade;
    if (f == 0 || style.tipShape == kTipCustom)
        return 0;
    double d = (f > 0 ? startSize : 1000 - startSize) / static_cast<double>(500 - 5 * std::abs(f));
    return f < 0 ? -d : d;
}

int fadedSize(double running, int startSize)
{
    // A negative fade grows the running size without bound: over a long walk it
    // leaves the int range, where the conversion below is undefined (and gave 0).
    if (running >= startSize)
        return std::max(startSize, 0);
    if (running <= 0)
        return 0;
    return std::clamp(static_cast<int>(running + 0.5), 0, startSize);
}

int tileSide(int size, bool coverageMode)
{
    int t = size;
    if (coverageMode)
        t = size <= 30 ? 2 * size : (size < 100 ? size + size / 2 : size);
    return std::max(t, 10);
}

StrokeEngine& strokeEngine()
{
    // One per thread: each monitor's saver cycle plays on a thread of its own.
    static thread_local StrokeEngine engine;
    return engine;
}

int initStrokeEngine()
{
    strokeEngine().ready = true;
    return 1;
}

void releaseStrokeEngine()
{
    endStroke();
    StrokeEngine& e = strokeEngine();
    for (WorkBlock* block : workBlocks(e))
        block->release();
    e.coverageWidth = e.coverageHeight = 0;
    image::dropUndoPlane(&e.spareStore);
    e.spareStore = image::PixelStore{};
    e.ready = false;
    e.strokeRect = image::kEmptyRect;
}

bool strokeIsOpen() { return strokeEngine().open; }

int beginStroke(image::PixelStore* target, int originX, int originY, BrushStyle* style, bool show,
                image::Document* document)
{
    endStroke();
    StrokeEngine& e = strokeEngine();
    if (!e.ready || !target || !target->current || !style)
        return 0;
    if (style->size > kMaxStrokeSize)
        return 0;

    image::PixelBuffer* buffer = target->current;
    e.style = style;
    e.show = show;
    e.document = document;
    e.target = target;
    e.buffer = buffer;
    e.format = image::bufferFormat(buffer);
    e.originX = originX;
    e.originY = originY;
    e.sourceOriginX = originX;
    e.sourceOriginY = originY;
    e.width = buffer->width;
    e.height = buffer->height;
    e.bpp = std::max(1, buffer->bytesPerPixel);
    e.strokeRect = image::kEmptyRect;
    e.screenRect = image::kEmptyRect;

    const auto fn = static_cast<SourceFunction>(std::clamp(style->sourceFunction, 0, kSourceFunctionCount - 1));
    const bool filter = fn == SourceFunction::SharpenImage || fn == SourceFunction::SmoothImage ||
                        fn == SourceFunction::LightenImage || fn == SourceFunction::DarkenImage;
    e.coverageMode = fn != SourceFunction::SmearImage && (filter || style->overlap != 1);

    const int size = std::max(style->size, 0);
    e.tileSize = tileSide(size, e.coverageMode);
    const long long t = e.tileSize;
    const long long area = static_cast<long long>(e.width) * e.height;
    auto fail = [&] {
        releaseBuffers(e);
        return 0;
    };

    // Pre-stroke pixels: a private copy-on-write store over the target unless the
    // target keeps an undo plane of its own that can serve.
    e.pre = RowSource{target, image::kCurrentPlane, nullptr, e.width, e.height};
    const bool targetHasUndo = target->undoPlane && target->rowFlags;
    if (e.coverageMode) {
        const bool clear = e.coveragePlane && e.coveragePlane.capacity >= area && e.coverageWidth == e.width &&
                           e.coverageHeight == e.height && image::isEmpty(e.coverageDirty);
        if (!clear) {
            // A new block comes cleared, and untouched until the dabs reach it.
            e.coverageWidth = e.coverageHeight = 0;
            e.coveragePlane.release();
            if (!e.coveragePlane.ensure(area))
                return fail();
            e.coverageWidth = e.width;
            e.coverageHeight = e.height;
        }
        if (targetHasUndo && style->sourceKind != kSourceCurrentUndo) {
            e.pre = RowSource{target, image::kUndoPlane, nullptr, e.width, e.height};
        } else {
            if (!preparePrivateStore(e, buffer))
                return fail();
            e.pre = RowSource{&e.privateStore, image::kUndoPlane, nullptr, e.width, e.height};
        }
    }
    e.hasSource = true;
    if (style->sourceImage) {
        e.source = RowSource{nullptr, 0, style->sourceImage, style->sourceImage->width, style->sourceImage->height};
        e.sourceOriginX = style->sourceOffsetX;
        e.sourceOriginY = style->sourceOffsetY;
    } else if (style->sourceKind == kSourceCurrentUndo) {
        if (!targetHasUndo)
            return fail();
        e.source = RowSource{target, image::kUndoPlane, nullptr, e.width, e.height};
    } else if (style->sourceKind == kSourceCurrentDest) {
        e.source = e.pre;
    } else {
        e.hasSource = false;
    }

    // Fade: the size decrement per walked pixel.
    e.sizeDecrement = fadeDecrement(*style, size);
    e.fadeActive = e.sizeDecrement != 0;
    e.runningSize = size;
    e.startSize = size;
    e.startOpacity = style->opacity;
    e.startDensity = style->scatterDensity;

    const long long pixelBlock = t * t * e.bpp;
    if (!e.paintBlock.ensure(pixelBlock) || !e.alphaBlock.ensure(t * t) || !e.sourceBlock.ensure(pixelBlock) ||
        !e.maskRow.ensure(t) || !e.columnMap.ensure(t * static_cast<long long>(sizeof(int))) ||
        !e.dabCoverage.ensure(static_cast<long long>(size) * size))
        return fail();
    e.scattered = style->scattered == kStyleScattered;
    if (e.scattered) {
        if (!e.scatterError.ensure((t + 1) * static_cast<long long>(sizeof(std::int16_t))))
            return fail();
    }
    if (fn == SourceFunction::SmearImage) {
        const long long bytes = static_cast<long long>(size) * size * e.bpp;
        if (!e.smearBuffer.ensure(bytes))
            return fail();
        std::memset(e.smearBuffer.get(), 0, static_cast<std::size_t>(std::max(bytes, 1LL)));
    }

    // Tip, dab coverage and spacing.
    if (!reserveTip(*style, size))
        return fail();
    e.dabOpacity = strokeOpacity(*style, e.format.type);
    e.limit = coverageLimit(*style);
    if (size > 0 && style->tipBuiltSize != size)
        buildTip(*style);
    if (size > 0)
        buildDabCoverage(style->tipMask.get(), e.dabCoverage.get(), size * size, e.dabOpacity);
    if (!findTipSpans(e, size))
        return fail();
    e.spacing = spacingDistance(size, style->spacing);

    const auto mode = image::mergeModeFromByte(style->mergeMode).value_or(image::MergeMode::Normal);
    e.merge = image::mergeOperation(mode, e.format.type);
    e.fetch = fetchFunction(style->flipMode);
    e.function = &sourceFunctionRow(static_cast<int>(fn));
    if (!e.function->start(e))
        return fail();

    // Paint colour: the active or alternate colour when the style asks for it.
    if (style->colorSource == kColorActive)
        image::activeColorFor(e.format, style->color);
    else if (style->colorSource == kColorAlternate)
        image::alternateColorFor(e.format, style->color);
    image::ColorSpec color = style->color;
    std::uint32_t packed = image::colorToPixel(e.format, color);
    for (int c = 0; c < 4; ++c)
        e.paintColor[c] = static_cast<std::uint8_t>(packed >> (8 * c));
    std::uint8_t* paint = e.paintBlock.get();
    for (long long i = 0; i < t * t; ++i)
        std::memcpy(paint + i * e.bpp, e.paintColor, static_cast<std::size_t>(e.bpp));

    // The selection mask limits every brush but one painting the mask itself.
    e.mask = nullptr;
    if (document) {
        image::Mask* mask = image::documentMask(document);
        if (mask && mask->pixels.current && mask->pixels.current != buffer && &mask->pixels != target)
            e.mask = mask;
    }

    e.subStrokeStart = true;
    e.lastDabNone = true;
    e.walkBudget = kWalkBudget;
    e.dabBudget = std::max(kDabBudgetFloor, kDabAreasPerStroke * e.width * e.height);
    e.dabFlags = 0;
    e.moveDx = e.moveDy = 1;
    e.slots = {};
    e.open = true;
    return 1;
}

void strokePoint(int sourceX, int sourceY, int x, int y)
{
    StrokeEngine& e = strokeEngine();
    if (!e.open)
        return;
    const int ox = x - e.originX;
    const int oy = y - e.originY;
    const int sx = sourceX - e.sourceOriginX;
    const int sy = sourceY - e.sourceOriginY;
    if (e.style->unconnected)
        unconnectedPoint(e, sx, sy, ox, oy);
    else
        connectedPoint(e, sx, sy, ox, oy);
    for (TileSlot& slot : e.slots)
        if (slot.active)
            finishSlot(e, slot);
}

void restartSubStroke() { strokeEngine().subStrokeStart = true; }

void endStroke()
{
    StrokeEngine& e = strokeEngine();
    if (!e.open)
        return;
    for (TileSlot& slot : e.slots)
        if (slot.active) {
            finishSlot(e, slot);
            slot.active = false;
        }
    BrushStyle& s = *e.style;
    if (e.fadeActive || s.reserved8 != 0) {
        s.opacity = e.startOpacity;
        s.scatterDensity = e.startDensity;
        if (s.size != e.startSize) {
            s.size = e.startSize;
            if (s.size > 0)
                buildTip(s);
        }
    }
    e.function->end(e);
    finishRowWrite(e);
    releaseBuffers(e);
    e.open = false;
    // The regions shown while painting are drawn again at the window's next paint.
    if (e.show && e.document && !image::isEmpty(e.screenRect))
        image::invalidateDocumentRect(e.document, &e.screenRect);
    e.style = nullptr;
    e.target = nullptr;
    e.buffer = nullptr;
}

image::Rect strokeRectangle()
{
    const StrokeEngine& e = strokeEngine();
    if (image::isEmpty(e.strokeRect))
        return image::kEmptyRect;
    return image::offsetRect(e.strokeRect, e.originX, e.originY);
}

StrokeProgress& strokeProgress()
{
    // One per thread: each monitor's saver cycle plays on a thread of its own.
    static thread_local StrokeProgress progress;
    return progress;
}

void resetStrokeProgress() { strokeProgress() = StrokeProgress{}; }

bool countStrokePoint()
{
    StrokeProgress& p = strokeProgress();
    ++p.counter;
    const int interval = p.interval > 0 ? p.interval : 20;
    if (p.counter % static_cast<std::uint64_t>(interval) != 0)
        return false;
    return p.callback ? p.callback() : image::pumpMessages();
}

} // namespace brush
