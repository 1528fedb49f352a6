/*
 * Replays the recorded stroke of a macro's brush command on a document. The brush kind picks a
 * style list, the named style comes from the document's cache or is loaded, and the record's
 * settings are laid over it. Points and size are then converted to the document's resolution, and
 * the stroke runs through beginStroke, one strokePoint per recorded point, and endStroke. Checks
 * that can refuse the command come before the first point is painted. A freshly loaded style
 * enters the cache only after the stroke has ended.
 */
#include "brush/commands.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "brush/stroke.h"
#include "brush/style.h"
#include "image/document.h"
#include "image/host_hooks.h"
#include "image/undo.h"

namespace brush {

namespace {

struct BrushKindRow {
    int kind;
    int listId;
    bool refusesPalette;    // refused on BILEVEL and PALETTE documents
};

constexpr std::array<BrushKindRow, 10> kBrushKinds{{
    {0, kPaintStyleList, false},   // PaintBrush
    {1, kSprayStyleList, false},   // AirBrush
    {2, kCloneStyleList, false},   // CloneBrush
    {3, kTextureStyleList, false}, // TextureBrush
    {4, kSmearStyleList, false},   // SmearBrush
    {5, kEraserStyleList, false},  // EraserBrush
    {6, kSharpStyleList, true},    // SharpenBrush
    {7, kSmoothStyleList, true},   // SmoothBrush
    {8, kLightenStyleList, false}, // LightenBrush
    {9, kDarkenStyleList, false},  // DarkenBrush
}};
// Rows are found by position, not by searching for kind, so row i must describe kind i.
static_assert(image::keyedInOrder(kBrushKinds, [](const BrushKindRow& row) { return row.kind; }));

// Coordinates recorded at resolution r become the document's R: (R (p + 0.5) / r)
// truncated for a point, R s / r for a size.
struct Resolution {
    int from = 0;
    int to = 0;
    bool converts() const { return from != 0 && from != to && to > 0; }
    int point(int p) const
    {
        // An unrecorded resolution (0), an equal one or an unusable target leaves the value as it
        // is.
        if (!converts())
            return p;
        // From 72 to 300, point 10 gives 300 * 10.5 / 72 = 43.75, so 43. The clamp comes first
        // because converting a double outside int's range is undefined.
        double v = static_cast<double>(to) * (p + 0.5) / from;
        return static_cast<int>(std::clamp(v, -2.0e9, 2.0e9));
    }
    int size(int s) const
    {
        if (!converts())
            return s;
        // From 72 to 300, size 10 gives 3000 / 72 = 41. The product is taken in long long because
        // it can exceed an int.
        long long v = static_cast<long long>(to) * s / from;
        return static_cast<int>(std::clamp<long long>(v, -2000000000LL, 2000000000LL));
    }
};

// The object a stroke paints: the only object of the painting enumeration, or the
// object under the first point.
image::ImageObject* strokeTarget(image::Document* document, int x, int y)
{
    if (image::countSelected(document, nullptr) == 1)
        return image::nextSelected(document, nullptr, true);
    return image::objectAt(document, x, y, true, false);
}

std::string_view nameOf(const char (&text)[image::kArgStringSize])
{
    // A name that fills the whole array has no terminator; the search then ends at the array's
    // end.
    const char* end = std::find(text, text + sizeof text, '\0');
    return {text, static_cast<std::size_t>(end - text)};
}

} // namespace

int styleListOfKind(int kind)
{
    if (kind < 0 || kind >= static_cast<int>(kBrushKinds.size()))
        return 0;
    return kBrushKinds[static_cast<std::size_t>(kind)].listId;
}

int executeBrush(image::Document* document, image::CommandArgs* header)
{
    if (!document || !header)
        return 0;
    auto* args = static_cast<image::BrushArgs*>(header);
    if (args->pointCount <= 0 || !args->points)
        return 0;
    const int listId = styleListOfKind(args->kind);
    if (listId == 0)
        return 0;
    int pixelType = 0;
    if (!image::documentInfo(document, nullptr, nullptr, nullptr, &pixelType, nullptr))
        return 0;
    // A non-zero listId has already shown that kind is a valid index here.
    if (kBrushKinds[static_cast<std::size_t>(args->kind)].refusesPalette &&
        (pixelType == static_cast<int>(image::PixelType::Bilevel) ||
         pixelType == static_cast<int>(image::PixelType::Palette)))
        return 0;

    const std::string_view name = nameOf(args->styleName);
    // style only borrows; a newly loaded style is owned by fresh, so any early return below frees
    // it.
    BrushStyle* style = takeCachedStyle(document, name, listId);
    BrushStylePtr fresh;
    if (!style) {
        fresh = loadBrushStyle(name, listId);
        if (!fresh)
            return 0;
        style = fresh.get();
    }

    const Resolution res{args->resolution, image::documentResolution(document)};
    setSize(style, res.size(args->size));
    (void)setShape(style, args->shape, nameOf(args->customShapeName)); // a refused shape keeps the old one
    // A setting without its carried flag keeps the value the style came with. Size, shape and
    // feather have no flag and are applied every time.
    if (args->carried & image::kCarriesOpacity)
        (void)setOpacity(style, args->opacity);
    if (args->carried & image::kCarriesPressure)
        setPressure(style, args->pressure);
    if (args->carried & image::kCarriesMergeMode)
        (void)setMergeMode(style, args->mergeMode);
    setFeather(style, args->feather);
    if (args->carried & image::kCarriesColor)
        setColor(style, args->color);

    const int stride = image::brushPointStride(*args);
    const std::int16_t* points = args->points;
    image::ImageObject* target = strokeTarget(document, res.point(points[0]), res.point(points[1]));
    if (!target)
        return 0;
    if (style->sourceKind == kSourceCurrentUndo && !target->pixels.undoPlane)
        return 1; // nothing to erase back to
    if (!beginStroke(&target->pixels, target->rect.left, target->rect.top, style, true, document))
        return 0;

    int previousX = 0;
    int previousY = 0;
    for (int i = 0; i < args->pointCount; ++i) {
        const std::int16_t* p = points + static_cast<std::ptrdiff_t>(i) * stride;
        int x = res.point(p[0]);
        int y = res.point(p[1]);
        // A point recorded twice in a row restarts the sub-stroke. The comparison uses converted
        // points, so two different recorded points that land on one document pixel count as well.
        if (i > 0 && x == previousX && y == previousY)
            restartSubStroke();
        strokePoint(x, y, x, y);
        previousX = x;
        previousY = y;
        if (countStrokePoint() || image::pumpWhenDue())
            break; // playback must stop: the stroke is still closed and reported
    }
    endStroke();

    args->updateRect = strokeRectangle();
    // recordChange receives the rectangle by address, so it must be filled in first.
    image::recordChange(document, target, args->id, &args->updateRect);
    args->updateFlags |= image::kUpdateRectFlag;
    if (fresh)
        storeCachedStyle(document, std::move(fresh), name, listId);
    return 1;
}

} // namespace brush
