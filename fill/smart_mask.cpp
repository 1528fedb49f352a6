#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <vector>

#include "brush/region_paint.h"
#include "fill/commands.h"
#include "fill/block.h"
#include "fill/similarity.h"
#include "image/document.h"
#include "image/host_hooks.h"
#include "image/mask.h"
#include "image/merge.h"
#include "image/undo.h"

namespace fill {

namespace {

constexpr int kModeAddGrow = 2;
constexpr int kModeRemove = 3;

using Bytes = Block<std::uint8_t>;

Bytes allocateBytes(std::int64_t n, std::uint8_t value)
{
    Bytes block(static_cast<std::uint8_t*>(image::allocateBlock(static_cast<std::uint64_t>(std::max<std::int64_t>(n, 1)))));
    if (block)
        std::memset(block.get(), value, static_cast<std::size_t>(n));
    return block;
}

// Everything the seed fill works with, in the seed object's coordinates.
struct FillState {
    image::PixelBuffer* pixels = nullptr;
    int width = 0;
    int height = 0;
    int originX = 0;
    int originY = 0;
    image::Mask* mask = nullptr;
    Similarity test;
    Bytes visited;  // width x height, 255 once in the region
    Bytes coverage; // width
    Bytes paint;    // width, 255 to add, 0 to remove
    image::MergeOperation merge = nullptr;
    image::Rect changed = image::kEmptyRect;
};

const std::uint8_t* objectRow(FillState& f, int y) { return image::rowPixels(f.pixels, 0, y, false); }
std::uint8_t* visitedRow(FillState& f, int y) { return f.visited.get() + static_cast<std::ptrdiff_t>(y) * f.width; }

// Marks x0..x1 of row y visited and merges it into the mask, faded by the similarity.
void writeSpan(FillState& f, int x0, int x1, int y)
{
    std::memset(visitedRow(f, y) + x0, 255, static_cast<std::size_t>(x1 - x0 + 1));
    f.changed = image::unite(f.changed, {x0, y, x1, y});

    const image::PixelBuffer* plane = f.mask->pixels.current;
    const int my = y + f.originY;
    if (plane == nullptr || my < 0 || my >= plane->height)
        return;
    const int first = std::max(x0, -f.originX);
    const int last = std::min(x1, f.mask->width - 1 - f.originX);
    if (last < first)
        return;
    const int n = last - first + 1;
    std::uint8_t* coverage = f.coverage.get();
    std::memset(coverage, 255, static_cast<std::size_t>(n));
    if (f.test.soft)
        softenCoverage(f.test, objectRow(f, y) + static_cast<std::ptrdiff_t>(first) * f.test.bytesPerPixel, coverage, n);
    std::uint8_t* row = image::maskRow(f.mask, image::kCurrentPlane, first + f.originX, my, true);
    if (row != nullptr)
        f.merge(row, f.paint.get(), coverage, n);
}

// One span whose searches are pending: its ends, its row and direction, its parent's
// ends, and where its searches stand.
struct Frame {
    int x0;
    int x1;
    int y;
    int direction;
    int parentX0;
    int parentX1;
    int phase;  // 0 the next row, 1 and 2 the parts of the row behind that stick out
    int resume; // the column the current search goes on from
};

// Expands and writes the span through (x, y); 2 when Escape, or the window's
// messages looked at meanwhile, stop the fill first.
int openSpan(FillState& f, int x, int y, int direction, int parentX0, int parentX1, std::vector<Frame>& stack)
{
    if (image::escapePressed() || image::pumpWhenDue())
        return brush::kPaintStopped;
    int left = 0;
    int right = 0;
    expandSpan(f.test, objectRow(f, y), visitedRow(f, y), x, f.width, &left, &right);
    const int x0 = left + 1;
    const int x1 = right - 1;
    writeSpan(f, x0, x1, y);
    try {
        stack.push_back({x0, x1, y, direction, parentX0, parentX1, 0, x0});
    } catch (const std::bad_alloc&) {
        return brush::kPaintOutOfMemory;
    }
    return brush::kPaintOk;
}

// The next unvisited pixel of the region in row y between columns from..to, or -1.
int searchRow(FillState& f, int y, int from, int to)
{
    if (y < 0 || y >= f.height)
        return -1;
    from = std::max(from, 0);
    to = std::min(to, f.width - 1);
    if (to < from)
        return -1;
    return searchSpan(f.test, objectRow(f, y), visitedRow(f, y), from, to);
}

// A 4-connected scanline fill from the seed. The stack grows as the region needs, so
// no branch is ever abandoned.
int seedFill(FillState& f, int seedX, int seedY)
{
    if (seedY < 0 || seedY >= f.height || seedX < 0 || seedX >= f.width)
        return brush::kPaintOk;
    std::vector<Frame> stack;
    // The first span has no parent: the row behind it is searched whole.
    if (int status = openSpan(f, seedX, seedY, 1, 0, 0, stack); status != brush::kPaintOk)
        return status;
    stack.back().parentX0 = stack.back().x1 + 1;
    stack.back().parentX1 = stack.back().x1;
    while (!stack.empty()) {
        Frame& top = stack.back();
        int found = -1;
        int y = 0;
        int direction = top.direction;
        if (top.phase == 0) {
            y = top.y + top.direction;
            found = searchRow(f, y, top.resume, top.x1);
        } else if (top.phase == 1) {
            y = top.y - top.direction;
            found = searchRow(f, y, top.resume, std::min(top.parentX0 - 1, top.x1));
            direction = -top.direction;
        } else if (top.phase == 2) {
            y = top.y - top.direction;
            found = searchRow(f, y, std::max(top.resume, top.parentX1 + 1), top.x1);
            direction = -top.direction;
        } else {
            stack.pop_back();
            continue;
        }
        if (found < 0) {
            ++top.phase;
            top.resume = top.phase == 2 ? top.parentX1 + 1 : top.x0;
            continue;
        }
        top.resume = found + 1;
        const int parentX0 = top.x0;
        const int parentX1 = top.x1;
        if (int status = openSpan(f, found, y, direction, parentX0, parentX1, stack); status != brush::kPaintOk)
            return status;
    }
    return brush::kPaintOk;
}

// Fills the region around the seed into the document's selection mask; the changed
// rectangle (document coordinates) goes to *changed.
int selectionFill(image::Document* document, image::ImageObject* object, const image::SmartMaskArgs& args, int seedX,
                  int seedY, image::Rect* changed)
{
    image::Rect noted = image::kEmptyRect;
    if (const image::Mask* old = image::documentMask(document))
        image::maskBoundsOf(old, &noted);

    bool created = false;
    image::Mask* mask = image::maskOrCreate(document, args.mode == kModeRemove, image::undoIsOff(), &created);
    if (mask == nullptr)
        return brush::kPaintOutOfMemory;

    FillState f;
    f.pixels = object->pixels.current;
    f.width = f.pixels->width;
    f.height = f.pixels->height;
    f.originX = object->rect.left;
    f.originY = object->rect.top;
    f.mask = mask;
    f.visited = allocateBytes(static_cast<std::int64_t>(f.width) * f.height, 0);
    f.coverage = allocateBytes(f.width, 255);
    f.paint = allocateBytes(f.width, args.mode == kModeRemove ? 0 : 255);
    if (!f.visited || !f.coverage || !f.paint)
        return brush::kPaintOutOfMemory;
    if (!buildSimilarity(f.test, f.pixels->type, f.pixels->palette, args.color, args.tolerance, args.softness,
                         args.colorModel))
        return brush::kPaintOutOfMemory;
    f.merge = image::mergeOperation(args.mode == kModeRemove ? image::MergeMode::Subtractive : image::MergeMode::Normal,
                                    image::PixelType::Gray);

    const int status = seedFill(f, seedX - f.originX, seedY - f.originY);
    if (status == brush::kPaintStopped && created) {
        image::setDocumentMask(document, nullptr);
        image::releaseMask(mask);
        return status;
    }

    image::Rect rect = image::isEmpty(f.changed) ? image::kEmptyRect : image::offsetRect(f.changed, f.originX, f.originY);
    const image::Rect whole = image::rectOfSize(0, 0, mask->width, mask->pixels.current->height);
    if (status == brush::kPaintOk)
        image::recordChange(document, image::baseObject(document), args.id, created ? &whole : &rect);
    else if (!image::isEmpty(rect))
        image::addChangedRect(&mask->pixels, rect);
    // The bounds follow what was written, also when the fill ended early.
    if (args.mode == kModeAddGrow) {
        if (!image::isEmpty(rect))
            mask->bounds = image::unite(mask->bounds, rect);
    } else {
        (void)image::recomputeMaskBounds(mask, &rect);
    }
    *changed = image::unite(rect, noted);
    return status;
}

} // namespace

int executeSmartMask(image::Document* document, image::CommandArgs* args)
{
    if (args == nullptr)
        return 0;
    const auto& record = *static_cast<const image::SmartMaskArgs*>(args);
    image::PixelBuffer* base = image::baseBuffer(document);
    if (base == nullptr)
        return 0;
    int x = record.seedX;
    int y = record.seedY;
    if (record.resolution != 0 && record.resolution != base->resolution) {
        const double scale = static_cast<double>(base->resolution);
        x = static_cast<int>(std::clamp(scale * (x + 0.5) / record.resolution, -1.0, static_cast<double>(INT_MAX)));
        y = static_cast<int>(std::clamp(scale * (y + 0.5) / record.resolution, -1.0, static_cast<double>(INT_MAX)));
    }
    image::ImageObject* object = image::objectAt(document, x, y, false, false);
    if (object == nullptr || object->pixels.current == nullptr) {
        args->work2 = brush::kPaintNothing;
        return 0;
    }
    image::Rect changed = image::kEmptyRect;
    const int status = selectionFill(document, object, record, x, y, &changed);
    args->work2 = status;
    if (!image::isEmpty(changed)) {
        args->updateFlags |= image::kUpdateRectFlag;
        args->updateRect = changed;
    }
    return status == brush::kPaintOk ? 1 : 0;
}

} // namespace fill
