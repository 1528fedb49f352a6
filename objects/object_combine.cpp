// ObjectCombineObjects: the selected floating objects become one new floating
// object, with a coverage computed in floating point from their masks and opacities.

#include <vector>

#include "image/command_args.h"
#include "image/document.h"
#include "image/host_hooks.h"
#include "image/mask.h"
#include "image/memory.h"
#include "image/pixel_buffer.h"
#include "image/undo.h"
#include "objects/commands.h"

namespace objects {

namespace {

using image::Document;
using image::ImageObject;
using image::PixelBuffer;
using image::Rect;

constexpr int kObjectCombineObjectsId = 30441;
constexpr int kListChange = 128;

// Channels of one pixel in the byte-per-pixel view (BILEVEL rows are 0 or 255).
int channelsOf(image::PixelType type) { return type == image::PixelType::Bilevel ? 1 : image::bytesPerPixelOf(type); }

// Per-column accumulators of one row of the result: the product of (1 - a) over the
// objects met so far from the top, and the weighted sum of each channel.
struct RowSums {
    double* remaining;  // n values
    double* sums;       // n x channels values
    std::uint8_t* mask; // n mask values of one object
    std::uint8_t* out;  // n x channels bytes of the result row
};

// Accumulates one object's part of row y into the sums. In PALETTE and BILEVEL
// documents an object either covers a pixel fully (mask 128 or more) or not at all,
// whatever its opacity, since indices and bits cannot be blended.
void accumulate(ImageObject* o, const Rect& u, int y, int channels, bool hardEdges, RowSums& rows)
{
    const Rect& r = o->rect;
    if (y < r.top || y > r.bottom)
        return;
    const int first = std::max(r.left, u.left);
    const int last = std::min(r.right, u.right);
    if (last < first)
        return;
    const int m = last - first + 1;
    int available = 0;
    const std::uint8_t* pixels =
        image::rowPixels(o->pixels.current, first - r.left, y - r.top, false, m, &available);
    if (pixels == nullptr || available < m)
        return;
    if (o->mask == nullptr ||
        !image::readMaskRun(o->mask, first - r.left, y - r.top, m, rows.mask, false, image::MaskCombine::Replace))
        std::fill(rows.mask, rows.mask + m, std::uint8_t{255});
    const double opacity = o->opacity / 255.0;
    for (int i = 0; i < m; ++i) {
        const int column = first - u.left + i;
        const double a = hardEdges ? (rows.mask[i] >= 128 ? 1.0 : 0.0) : opacity * (rows.mask[i] / 255.0);
        const double w = a * rows.remaining[column];
        for (int c = 0; c < channels; ++c)
            rows.sums[static_cast<std::ptrdiff_t>(column) * channels + c] += w * pixels[i * channels + c];
        rows.remaining[column] *= 1.0 - a;
    }
}

} // namespace

// With no floating object selected there is nothing to combine: the command fails
// and changes nothing.
int executeObjectCombineObjects(Document* document, image::CommandArgs* args)
{
    ImageObject* base = image::baseObject(document);
    if (base == nullptr || base->pixels.current == nullptr || args == nullptr)
        return 0;
    Rect u = image::kEmptyRect;
    if (!image::selectionBounds(document, &u, true))
        return 0;
    std::vector<ImageObject*> selected;
    for (ImageObject* o = image::nextSelected(document, base, true); o != nullptr;
         o = image::nextSelected(document, o, true))
        if (o->pixels.current != nullptr)
            selected.push_back(o);
    const long long width = image::rectWidth(u);
    const long long height = image::rectHeight(u);
    if (width > INT_MAX || height > INT_MAX)
        return 0;
    // The combined object takes the place of the objects it is made of.
    std::uint64_t freed = 0;
    for (const ImageObject* o : selected)
        freed += image::objectCost(document, o->rect);
    const std::uint64_t cost = image::objectCost(document, u);
    if (cost > freed && !image::objectsFit(document, cost - freed))
        return 0;

    const PixelBuffer* baseBuffer = base->pixels.current;
    const image::PixelType type = baseBuffer->type;
    const int channels = channelsOf(type);
    const bool hardEdges = type == image::PixelType::Palette || type == image::PixelType::Bilevel;
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    PixelBuffer* pixels = image::createPixelBuffer(type, baseBuffer->palette, w, h, baseBuffer->resolution);
    image::Mask* mask = image::createMask(nullptr, w, h, true, image::undoIsOff());
    const auto n = static_cast<std::uint64_t>(w);
    auto* block = static_cast<std::uint8_t*>(
        image::allocateBlock(n * sizeof(double) * (1 + channels) + n + n * channels));
    if (pixels == nullptr || mask == nullptr || block == nullptr) {
        image::releasePixelBuffer(pixels);
        image::releaseMask(mask);
        image::freeBlock(block);
        return 0;
    }
    RowSums rows{reinterpret_cast<double*>(block), reinterpret_cast<double*>(block) + n, nullptr, nullptr};
    rows.mask = block + n * sizeof(double) * (1 + channels);
    rows.out = rows.mask + n;

    for (int y = u.top; y <= u.bottom; ++y) {
        std::fill(rows.remaining, rows.remaining + w, 1.0);
        std::fill(rows.sums, rows.sums + n * channels, 0.0);
        for (auto it = selected.rbegin(); it != selected.rend(); ++it)
            accumulate(*it, u, y, channels, hardEdges, rows);
        std::uint8_t* maskValues = image::maskRow(mask, image::kCurrentPlane, 0, y - u.top, true);
        for (int x = 0; x < w; ++x) {
            const double coverage = 1.0 - rows.remaining[x];
            if (maskValues != nullptr)
                maskValues[x] = static_cast<std::uint8_t>(coverage * 255.0);
            const double divisor = coverage == 0.0 ? 1.0 : coverage;
            for (int c = 0; c < channels; ++c)
                rows.out[x * channels + c] =
                    static_cast<std::uint8_t>(rows.sums[static_cast<std::ptrdiff_t>(x) * channels + c] / divisor);
        }
        (void)image::writeSpan(pixels, 0, y - u.top, w, rows.out, w);
    }
    image::flushUnpackedRow(pixels);
    image::freeBlock(block);

    ImageObject* combined = image::createObject(pixels, mask, &u, image::undoIsOff());
    if (combined == nullptr) {
        image::releasePixelBuffer(pixels);
        image::releaseMask(mask);
        return 0;
    }
    (void)image::beginChange(document, kListChange, base);
    image::insertNewObject(document, combined);
    for (ImageObject* o : selected)
        o->deleted = 1;
    image::recordChange(document, base, kObjectCombineObjectsId, nullptr);
    image::invalidateDocumentRect(document, &u);
    return 1;
}

} // namespace objects
