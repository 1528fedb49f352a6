// How much the floating objects of a document may hold together.

#include "image/document.h"
#include "image/memory.h"

namespace image {

namespace {

std::uint64_t documentPixels(const Document* document)
{
    if (document == nullptr || document->width <= 0 || document->height <= 0)
        return 0;
    return static_cast<std::uint64_t>(document->width) * static_cast<std::uint64_t>(document->height);
}

// The floating objects of one list: every member after the first, which is the base
// object (or, in mask-channel mode, the object that stands for the mask).
std::uint64_t listCost(const Document* document, const ObjectList& list)
{
    std::uint64_t cost = 0;
    if (list.first == nullptr)
        return 0;
    for (const ImageObject* o = list.first->next; o != nullptr; o = o->next)
        if (o->deleted == 0)
            cost += objectCost(document, o->rect);
    return cost;
}

} // namespace

std::uint64_t objectCost(const Document* document, std::uint64_t width, std::uint64_t height)
{
    // Both sides come from rectangles of ints, so the product stays far below 2^64.
    return width * height + documentPixels(document) / kObjectShareDivisor;
}

std::uint64_t objectCost(const Document* document, const Rect& rect)
{
    if (isEmpty(rect))
        return 0;
    return objectCost(document, static_cast<std::uint64_t>(rectWidth(rect)),
                      static_cast<std::uint64_t>(rectHeight(rect)));
}

std::uint64_t floatingObjectsCost(const Document* document)
{
    if (document == nullptr)
        return 0;
    return listCost(document, document->objects) + listCost(document, document->savedObjects);
}

std::uint64_t objectBudget(const Document* document) { return kObjectBudgetFactor * documentPixels(document); }

bool objectsFit(const Document* document, std::uint64_t moreCost)
{
    const std::uint64_t budget = objectBudget(document);
    const std::uint64_t used = floatingObjectsCost(document);
    if (used > budget || moreCost > budget - used)
        return false;
    // Each object pixel takes its bytes in the object's buffer and one in its mask.
    const PixelBuffer* base = baseBuffer(document);
    const std::uint64_t bytesPerPixel = (base != nullptr && base->bytesPerPixel > 0 ? base->bytesPerPixel : 1) + 1;
    return fitsInMemory(moreCost * bytesPerPixel);
}

} // namespace image
