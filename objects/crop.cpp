// CropToMask (the document shrinks to the selection mask's bounds) and CloseImage.

#include "image/command_args.h"
#include "image/document.h"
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

constexpr int kCropChange = 1;

// The box of the non-zero values of the mask inside c; false when there are none.
bool nonZeroBox(image::Mask* mask, const Rect& c, Rect* box)
{
    Rect found = image::kEmptyRect;
    for (int y = c.top; y <= c.bottom; ++y) {
        const std::uint8_t* values = image::maskRow(mask, image::kCurrentPlane, c.left, y, false);
        if (values == nullptr)
            continue;
        for (int x = c.left; x <= c.right; ++x)
            if (values[x - c.left] != 0)
                found = image::unite(found, Rect{x, y, x, y});
    }
    *box = found;
    return !image::isEmpty(found);
}

// A copy of the part c of the buffer, in its format and resolution, or null.
PixelBuffer* copyPart(PixelBuffer* from, const Rect& c)
{
    const int w = static_cast<int>(image::rectWidth(c));
    const int h = static_cast<int>(image::rectHeight(c));
    PixelBuffer* part = image::createPixelBuffer(from->type, from->palette, w, h, from->resolution);
    const int bytes = from->type == image::PixelType::Bilevel ? 1 : from->bytesPerPixel;
    auto* row = static_cast<std::uint8_t*>(image::allocateBlock(static_cast<std::uint64_t>(w) * bytes));
    if (part == nullptr || row == nullptr) {
        image::releasePixelBuffer(part);
        image::freeBlock(row);
        return nullptr;
    }
    for (int y = 0; y < h; ++y)
        if (!image::readSpan(from, c.left, c.top + y, w, row, w) || !image::writeSpan(part, 0, y, w, row, w)) {
            image::releasePixelBuffer(part);
            image::freeBlock(row);
            return nullptr;
        }
    image::flushUnpackedRow(part);
    image::freeBlock(row);
    return part;
}

} // namespace

int executeCropToMask(Document* document, image::CommandArgs* args)
{
    ImageObject* base = image::baseObject(document);
    if (base == nullptr || base->pixels.current == nullptr || args == nullptr)
        return 0;
    image::Mask* mask = image::documentMask(document);
    if (mask == nullptr || mask->pixels.current == nullptr)
        return 1;
    // In the mask channel the list's first object stands in for the mask itself; a
    // crop there would leave the picture kept aside at its old size.
    if (document->savedObjects.first != nullptr)
        return 0;
    Rect c{};
    if (!image::intersect(mask->bounds, base->rect, &c))
        return 0;
    Rect box{};
    const bool keepsMask = nonZeroBox(mask, c, &box);

    // A crop to the whole picture keeps the buffers themselves: a copy would hold a
    // second picture and mask for the length of the command.
    const PixelBuffer* picture = base->pixels.current;
    const bool whole = c == base->rect && c == image::rectOfSize(0, 0, picture->width, picture->height) &&
                       mask->pixels.current->width == picture->width &&
                       mask->pixels.current->height == picture->height;
    PixelBuffer* pixels = whole ? base->pixels.current : copyPart(base->pixels.current, c);
    PixelBuffer* values = !keepsMask || pixels == nullptr ? nullptr
                          : whole                         ? mask->pixels.current
                                                          : copyPart(mask->pixels.current, c);
    auto releaseCopies = [&] {
        if (!whole) {
            image::releasePixelBuffer(pixels);
            image::releasePixelBuffer(values);
        }
    };
    if (pixels == nullptr || (keepsMask && values == nullptr)) {
        releaseCopies();
        return 0;
    }
    (void)image::beginChange(document, kCropChange, base);
    if (!image::recordReplacement(document, base, args->id, nullptr, pixels, values)) {
        releaseCopies();
        return 0;
    }
    base->rect = image::rectOfSize(0, 0, pixels->width, pixels->height);
    if (keepsMask) {
        mask->bounds = image::offsetRect(box, -c.left, -c.top);
    } else {
        image::setDocumentMask(document, nullptr);
        image::releaseMask(mask);
    }
    // Objects over the kept area move with it; the others go.
    for (ImageObject* o = image::nextObject(document, base, true, false, false); o != nullptr;
         o = image::nextObject(document, o, true, false, false)) {
        Rect overlap{};
        if (image::intersect(o->rect, c, &overlap))
            o->rect = image::offsetRect(o->rect, -c.left, -c.top);
        else
            o->deleted = 1;
    }
    image::removeDeletedObjects(document);
    args->updateFlags |= image::kUpdateGeometryFlag;
    return 1;
}

int executeCloseImage(Document*, image::CommandArgs* args)
{
    if (args != nullptr)
        args->updateFlags |= image::kUpdateCloseFlag;
    return 1;
}

} // namespace objects
