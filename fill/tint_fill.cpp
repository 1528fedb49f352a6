/*
 * Fills a document's region with one colour and builds cut and clear-to-black on that same fill.
 * executeTintFill turns a command record into a brush paint, runs it, and puts the status and the
 * changed rectangle back into the record. executeCut takes that path when the document has a mask,
 * and otherwise marks the selected objects as deleted.
 */
#include "brush/region_paint.h"
#include "fill/command_ids.h"
#include "fill/commands.h"
#include "fill/report.h"
#include "image/document.h"
#include "image/undo.h"

namespace fill {

namespace {

// Cut without a selection mask deletes the selected floating objects, as the
// DeleteObjects command does.
int deleteSelection(image::Document* document, image::CommandArgs* args)
{
    image::ImageObject* first = image::nextSelected(document, nullptr, true);
    image::Rect bounds = image::kEmptyRect;
    // With nothing selected, the base object first, or no bounds, the document stays untouched and
    // the command still counts as done.
    if (first == nullptr || first == image::baseObject(document) || !image::selectionBounds(document, &bounds, false))
        return 1;
    for (image::ImageObject* o = first; o != nullptr; o = image::nextSelected(document, o, true))
        o->deleted = 1;
    image::recordChange(document, image::baseObject(document), kClearId, &bounds);
    args->updateFlags |= image::kUpdateRectFlag;
    args->updateRect = bounds;
    return 1;
}

} // namespace

int executeTintFill(image::Document* document, image::CommandArgs* args)
{
    if (args == nullptr)
        return 0;
    // The cast is unchecked: a caller of executeCut must also pass a TintFillArgs, because a
    // masked cut ends up here.
    auto* record = static_cast<image::TintFillArgs*>(args);
    brush::RegionPaint paint =
        brush::regionPaintWithColor(record->color, record->opacity & 0xFF, mergeModeOf(record->mergeMode));
    const int status = brush::paintRegion(document, paint, record->id);
    record->work2 = status;
    // Reported whatever the status, so a failed paint still passes on its rectangle.
    reportPainted(record, paint.changedRect, 1);
    return status == brush::kPaintOk ? 1 : 0;
}

int executeCut(image::Document* document, image::CommandArgs* args)
{
    if (args == nullptr)
        return 0;
    if (image::documentMask(document) != nullptr)
        return executeTintFill(document, args);
    if (document == nullptr)
        return 0;
    return deleteSelection(document, args);
}

image::Rect clearToBlack(image::Document* document)
{
    image::TintFillArgs record;
    record.id = kTintFillId;
    record.opacity = 255;
    record.mergeMode = 0;
    record.color.r = record.color.g = record.color.b = 0;
    image::completeColor(record.color, image::kSpaceRgb);
    (void)executeTintFill(document, &record);
    return record.updateRect;
}

} // namespace fill
