// CombineObjects and CombineSelObjects: floating objects merged into the base object.

#include "image/command_args.h"
#include "image/compose.h"
#include "image/document.h"
#include "image/memory.h"
#include "image/pixel_buffer.h"
#include "image/undo.h"
#include "objects/commands.h"
#include "objects/merge_into_base.h"

namespace objects {

namespace {

using image::Document;
using image::ImageObject;
using image::Rect;

constexpr int kMergeChange = 129;

// Bytes of one composed pixel: BILEVEL composes one byte per pixel.
int composedBytes(const image::PixelBuffer* buffer)
{
    return buffer->type == image::PixelType::Bilevel ? 1 : buffer->bytesPerPixel;
}

// Composes rows top..bottom, columns r.left..r.right, from the base object and writes
// them into its pixels.
void composeIntoBase(Document* document, ImageObject* base, const Rect& r, std::uint8_t* row, bool selectedOnly)
{
    const int n = static_cast<int>(image::rectWidth(r));
    for (int y = r.top; y <= r.bottom; ++y)
        if (image::composeRow(document, base, r.left, y, n, row, nullptr, selectedOnly))
            (void)image::storeWriteSpan(&base->pixels, image::kCurrentPlane, r.left, y, n, row, n);
}

int combineCommand(Document* document, image::CommandArgs* args, bool selectedOnly)
{
    if (document == nullptr || args == nullptr || !mergeIntoBase(document, args->id, selectedOnly))
        return 0;
    Rect reported = image::kEmptyRect;
    image::selectionBounds(document, &reported, false);
    if (!image::isEmpty(reported)) {
        args->updateFlags |= image::kUpdateMaskRectFlag;
        args->updateRect = reported;
    }
    return 1;
}

} // namespace

int mergeIntoBase(Document* document, int commandId, bool selectedOnly)
{
    ImageObject* base = image::baseObject(document);
    if (base == nullptr || base->pixels.current == nullptr)
        return 0;
    Rect area = image::kEmptyRect;
    const bool found = selectedOnly ? image::selectionBounds(document, &area, true)
                                    : image::allObjectsBounds(document, &area);
    if (!found || !image::intersect(area, base->rect, &area))
        return 0;
    auto* row = static_cast<std::uint8_t*>(image::allocateBlock(
        static_cast<std::uint64_t>(image::rectWidth(area)) * composedBytes(base->pixels.current)));
    if (row == nullptr)
        return 0;
    (void)image::beginChange(document, kMergeChange, base);

    // The area is composed once: composing each selected object's rectangle in turn
    // would merge objects that overlap twice where they overlap. Outside the objects
    // the composed row is the base's own.
    composeIntoBase(document, base, area, row, selectedOnly);
    if (!selectedOnly) {
        for (ImageObject* o = image::nextObject(document, base, true, false, false); o != nullptr;
             o = image::nextObject(document, o, true, false, false))
            o->deleted = 1;
    } else {
        for (ImageObject* o = image::nextSelected(document, base, true); o != nullptr;
             o = image::nextSelected(document, o, true)) {
            Rect r{};
            if (image::intersect(o->rect, base->rect, &r))
                image::recordChange(document, o, commandId, &r);
        }
        for (ImageObject* o = image::nextSelected(document, base, true); o != nullptr;
             o = image::nextSelected(document, o, true))
            o->deleted = 1;
    }
    image::flushUnpackedRow(base->pixels.current);
    image::freeBlock(row);
    image::recordChange(document, base, commandId, &area);
    return 1;
}

int executeCombineObjects(Document* document, image::CommandArgs* args)
{
    return combineCommand(document, args, false);
}

int executeCombineSelObjects(Document* document, image::CommandArgs* args)
{
    return combineCommand(document, args, true);
}

} // namespace objects
