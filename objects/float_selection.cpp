// ObjectFromMask: the selected area of the composed picture becomes a new floating
// object that carries the selection mask as its own shape.

#include "image/command_args.h"
#include "image/compose.h"
#include "image/document.h"
#include "image/mask.h"
#include "image/pixel_buffer.h"
#include "image/undo.h"
#include "objects/commands.h"

namespace objects {

namespace {

using image::Document;
using image::ImageObject;
using image::Rect;

constexpr int kObjectFromMaskId = 30414;

// A GRAY copy of the selection mask's values over r (as read, so an inverted mask
// gives the selection it stands for), or null.
image::PixelBuffer* maskValuesOver(const image::Mask* selection, const Rect& r, int resolution)
{
    const int w = static_cast<int>(image::rectWidth(r));
    const int h = static_cast<int>(image::rectHeight(r));
    image::PixelBuffer* values = image::createPixelBuffer(image::PixelType::Gray, nullptr, w, h, resolution);
    if (values == nullptr)
        return nullptr;
    for (int y = 0; y < h; ++y)
        if (!image::readMaskRun(selection, r.left, r.top + y, w, image::pixelPointer(values, 0, y), false,
                                image::MaskCombine::Replace)) {
            image::releasePixelBuffer(values);
            return nullptr;
        }
    return values;
}

} // namespace

int executeObjectFromMask(Document* document, image::CommandArgs* args)
{
    ImageObject* base = image::baseObject(document);
    image::Mask* selection = image::documentMask(document);
    if (base == nullptr || selection == nullptr || args == nullptr)
        return 0;
    Rect maskRect = image::kEmptyRect;
    image::maskBounds(document, &maskRect);
    Rect r{};
    if (!image::intersect(maskRect, base->rect, &r) || !image::objectsFit(document, image::objectCost(document, r)))
        return 0;
    Rect formerSelection = image::kEmptyRect;
    image::selectionBounds(document, &formerSelection, true);

    image::PixelBuffer* pixels = image::renderRegion(document, base, &r);
    image::PixelBuffer* values = pixels != nullptr ? maskValuesOver(selection, r, pixels->resolution) : nullptr;
    image::Mask* shape = values != nullptr ? image::createMask(values, 0, 0, false, image::undoIsOff()) : nullptr;
    ImageObject* object = shape != nullptr ? image::createObject(pixels, shape, &r, image::undoIsOff()) : nullptr;
    if (object == nullptr) {
        if (shape != nullptr)
            image::releaseMask(shape);
        else
            image::releasePixelBuffer(values);
        image::releasePixelBuffer(pixels);
        return 0;
    }
    image::insertNewObject(document, object);

    // The new object keeps its own copy; the picture itself is left as it was.
    image::setDocumentMask(document, nullptr);
    image::releaseMask(selection);
    image::recordChange(document, base, kObjectFromMaskId, nullptr);

    const Rect reported = image::unite(image::unite(r, formerSelection), maskRect);
    if (!image::isEmpty(reported)) {
        args->updateFlags |= image::kUpdateRectFlag;
        args->updateRect = reported;
    }
    return 1;
}

} // namespace objects
