// DrawFreehand: a closed freehand polygon, filled, outlined, or both, laid in one
// region paint. Inside the figure the fill colour is blended toward the outline
// colour as the outline's coverage rises; outside it only the outline is laid, as
// strongly as its coverage.

#include <algorithm>
#include <array>
#include <new>
#include <vector>

#include "brush/region_paint.h"
#include "draw/commands.h"
#include "draw/draw_style.h"
#include "draw/outline.h"
#include "draw/plane_fill.h"
#include "image/document.h"

namespace draw {

namespace {

// Fill modes.
constexpr int kOutlineOnly = 0;
constexpr int kFillOnly = 1;
constexpr int kFillAndOutline = 2;

// One table of 256 entries per channel: entry i is (F (255 - i) + O i) / 255, so 0
// is the fill colour and 255 the outline colour.
struct ColorTable {
    int channels = 0;
    std::array<std::array<std::uint8_t, 256>, 4> entries{};
};

// The channel values of a colour for a pixel type: the gray byte, the palette index,
// or the RGB or CMYK bytes.
struct ChannelsOfType {
    image::PixelType type;
    int count;
    std::array<std::uint8_t, 4> (*values)(const image::ColorSpec& c);
};

constexpr std::array<ChannelsOfType, image::kPixelTypeCount> kChannels{{
    {image::PixelType::Bilevel, 1, [](const image::ColorSpec& c) { return std::array<std::uint8_t, 4>{c.gray}; }},
    {image::PixelType::Gray, 1, [](const image::ColorSpec& c) { return std::array<std::uint8_t, 4>{c.gray}; }},
    {image::PixelType::Palette, 1, [](const image::ColorSpec& c) { return std::array<std::uint8_t, 4>{c.index}; }},
    {image::PixelType::Rgb, 3, [](const image::ColorSpec& c) { return std::array<std::uint8_t, 4>{c.r, c.g, c.b}; }},
    {image::PixelType::Cmyk, 4,
     [](const image::ColorSpec& c) { return std::array<std::uint8_t, 4>{c.c, c.m, c.y, c.k}; }},
}};
static_assert(image::keyedInOrder(kChannels, [](const ChannelsOfType& r) { return r.type; }));

ColorTable buildColorTable(image::PixelType type, const image::ColorSpec& fill, const image::ColorSpec& outline)
{
    const ChannelsOfType& row = kChannels[image::index(type)];
    std::array<std::uint8_t, 4> f = row.values(fill), o = row.values(outline);
    ColorTable table;
    table.channels = row.count;
    for (int c = 0; c < row.count; ++c)
        for (int i = 0; i < 256; ++i)
            table.entries[c][i] = static_cast<std::uint8_t>(std::clamp((f[c] * (255 - i) + o[c] * i) / 255, 0, 255));
    return table;
}

// The fill mask of the figure: 255 inside, 0 outside, over `rect` (document
// coordinates), the part of the painted area that objects can show.
struct FillMask {
    image::Rect rect = image::kEmptyRect;
    int width = 0;
    std::vector<std::uint8_t> values;

    std::uint8_t at(int x, int y) const
    {
        if (!image::containsPoint(rect, x, y))
            return 0;
        return values[static_cast<std::size_t>(y - rect.top) * width + (x - rect.left)];
    }
    static std::uint8_t* row(void* context, int y)
    {
        FillMask* m = static_cast<FillMask*>(context);
        return m->values.data() + static_cast<std::size_t>(y) * m->width;
    }
};

struct Figure {
    const FillMask* fill = nullptr;       // null without a fill
    const OutlinePlane* outline = nullptr; // null without an outline
    ColorTable table;
};

std::uint8_t outlineAt(const std::uint8_t* row, const OutlinePlane& plane, int x)
{
    return x >= plane.rect.left && x <= plane.rect.right ? row[x - plane.rect.left] : 0;
}

void colorRow(int y, int firstX, int lastX, const std::uint8_t*, std::uint8_t* paint, int bytesPerPixel, void* user)
{
    const Figure& f = *static_cast<const Figure*>(user);
    const std::uint8_t* plane = f.outline ? f.outline->row(y) : nullptr;
    for (int x = firstX; x <= lastX; ++x) {
        int i = 0;
        if (plane && f.fill)
            i = f.fill->at(x, y) ? outlineAt(plane, *f.outline, x) : 255;
        else if (plane)
            i = 255;
        std::uint8_t* p = paint + static_cast<std::size_t>(x - firstX) * bytesPerPixel;
        for (int c = 0; c < f.table.channels && c < bytesPerPixel; ++c)
            p[c] = f.table.entries[c][i];
    }
}

void coverageRow(int y, int firstX, int lastX, std::uint8_t* alpha, void* user)
{
    const Figure& f = *static_cast<const Figure*>(user);
    const std::uint8_t* plane = f.outline ? f.outline->row(y) : nullptr;
    for (int x = firstX; x <= lastX; ++x) {
        std::uint8_t& a = alpha[x - firstX];
        if (plane) {
            if (!f.fill || f.fill->at(x, y) == 0)
                a = static_cast<std::uint8_t>(outlineAt(plane, *f.outline, x) * a / 255);
        } else if (f.fill) {
            a &= f.fill->at(x, y);
        }
    }
}

// Fills the closed path into a mask over the part of `area` inside `allowed`; the
// polygon is measured from area's top left corner, as if the mask covered all of it.
[[nodiscard]] int makeFillMask(const Path& path, const image::Rect& area, const image::Rect& allowed,
                               FillMask* mask)
{
    image::Rect rect;
    if (!image::intersect(area, allowed, &rect))
        return 1;  // nothing of the figure can be painted
    try {
        mask->values.assign(static_cast<std::size_t>(image::rectWidth(rect) * image::rectHeight(rect)), 0);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    mask->rect = rect;
    mask->width = static_cast<int>(image::rectWidth(rect));
    std::vector<Point> points = pathPoints(path);
    for (Point& p : points)
        p = {p.x - area.left, p.y - area.top};
    image::Rect bounds = pathBounds(path);
    bounds = image::offsetRect(bounds, -area.left, -area.top);
    FillPlane plane{FillMask::row, mask, rect.left - area.left, rect.top - area.top, mask->width,
                          static_cast<int>(image::rectHeight(rect))};
    fillPolygon(plane, points, bounds, FigureMode::Add, false, nullptr);
    return 1;
}

// Paints one closed path as a figure; gives the region paint's status (1 when a
// mask or plane cannot be had) and the painted area.
int paintFigure(image::Document* document, const Path& path, brush::BrushStyle* style, bool wantFill,
                bool wantOutline, const image::ColorSpec& fillColor, const image::ColorSpec& outlineColor,
                int commandId, image::Rect* painted)
{
    image::Rect area = brushGrownBounds(pathBounds(path), style->size);
    *painted = area;
    image::Rect allowed;
    if (!image::selectionBounds(document, &allowed, false))
        return brush::kPaintOk;

    FillMask fill;
    OutlinePlane outline;
    if (wantFill && !makeFillMask(path, area, allowed, &fill))
        return brush::kPaintOutOfMemory;
    if (wantOutline && !strokePathCoverage(path, style, allowed, &outline))
        return brush::kPaintOutOfMemory;

    Figure figure;
    figure.fill = wantFill ? &fill : nullptr;
    figure.outline = wantOutline ? &outline : nullptr;
    figure.table = buildColorTable(image::documentFormat(document).type, fillColor, outlineColor);

    image::MergeMode merge = image::mergeModeFromByte(style->mergeMode).value_or(image::MergeMode::Normal);
    brush::RegionPaint paint =
        brush::regionPaintWithCallback(colorRow, (style->opacity * style->opacityScale + 50) / 100, merge);
    paint.region = wantOutline ? outline.rect : area;
    paint.coverageCallback = coverageRow;
    paint.user = &figure;
    paint.maskMode = brush::kMaskModeDocument;
    if (style->scattered == brush::kStyleScattered)
        paint.scatterDensity = style->scatterDensity;
    if (image::isEmpty(*paint.region))
        return brush::kPaintOk;
    return brush::paintRegion(document, paint, commandId);
}

} // namespace

int executeDrawFreehand(image::Document* document, image::CommandArgs* header)
{
    auto* args = static_cast<image::DrawArgs*>(header);
    if (!image::baseBuffer(document))
        return 0;
    brush::BrushStylePtr style = loadDrawStyle(document, args, brush::kDrawFreeStyleList);
    if (!style)
        return 0;
    Path path;
    if (!pathFromDrawArgs(document, *args, true, &path))
        return 0;
    bool wantFill = args->fillMode == kFillOnly || args->fillMode == kFillAndOutline;
    bool wantOutline = (args->fillMode == kOutlineOnly || args->fillMode == kFillAndOutline) && style->size > 0;
    image::Rect painted = image::kEmptyRect;
    int status = brush::kPaintOk;
    if ((wantFill || wantOutline) && !path.entries.empty())
        status = paintFigure(document, path, style.get(), wantFill, wantOutline, args->fillColor,
                             args->outlineColor, args->id, &painted);
    args->updateFlags |= image::kUpdateRectFlag;
    args->updateRect = painted;
    return status == brush::kPaintOk ? 1 : 0;
}

} // namespace draw
