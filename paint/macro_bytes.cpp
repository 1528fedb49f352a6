/*
 * Turns brush strokes and tint fills into command bytes. Each command starts from the default
 * fields of its row, has the painter's values put in by field name, with sizes, percentages and
 * merge modes held to their ranges, and is then handed to the macro writer. The painter plays
 * these bytes on a canvas before it adds them to the painting.
 */
#include "paint/macro_bytes.h"

#include <algorithm>

#include "macro/command_writer.h"

namespace paint {
namespace {

using macro::fieldIndex;

std::vector<std::uint8_t> colorBytes(Color8 c) { return macro::rgbColor(c.r, c.g, c.b); }

// Out-of-range values are held at the nearest limit instead of wrapping when they are written.
int clampWord(int v) { return std::clamp(v, 0, 65535); }
int clampPercent(int v) { return std::clamp(v, 0, 100); }
int clampMergeMode(int v) { return std::clamp(v, 0, 19); }

// The painter's brushes share one layout up to their colour, which SmearBrush lacks.
constexpr int kBrushLayoutRow = kPaintBrushByte;

} // namespace

void appendTitle(std::vector<std::uint8_t>& out, std::string_view title) { macro::writeTitle(out, title); }

void appendBrush(std::vector<std::uint8_t>& out, const BrushCommand& c)
{
    // These checks let one row's indices serve the brush commands: a table change that moved
    // either field apart would stop the build.
    static_assert(fieldIndex(kSmearBrushByte, "mergeMode") == fieldIndex(kBrushLayoutRow, "mergeMode"));
    static_assert(fieldIndex(kAirBrushByte, "points") == fieldIndex(kBrushLayoutRow, "points"));
    const bool smear = c.command == kSmearBrushByte;
    std::vector<macro::FieldValue> f = macro::defaultFields(c.command);
    f[fieldIndex(kBrushLayoutRow, "style")].number = c.styleIndex;
    f[fieldIndex(kBrushLayoutRow, "shape")].number = c.shape;
    f[fieldIndex(kBrushLayoutRow, "size")].number = clampWord(c.size);
    f[fieldIndex(kBrushLayoutRow, "feather")].number = clampPercent(c.feather);
    f[fieldIndex(kBrushLayoutRow, "resolution")].number = clampWord(c.resolution);
    f[fieldIndex(kBrushLayoutRow, "transparency")].number = clampPercent(c.transparency);
    f[fieldIndex(kBrushLayoutRow, "mergeMode")].number = clampMergeMode(c.mergeMode);
    // SmearBrush has no colour field, so the shared colour index must not be used for it.
    if (!smear)
        f[fieldIndex(kBrushLayoutRow, "color")].color = colorBytes(c.color);
    // Without the colour, the position of the points can differ, so SmearBrush looks it up in its
    // own row.
    std::vector<int>& points =
        f[smear ? fieldIndex(kSmearBrushByte, "points") : fieldIndex(kBrushLayoutRow, "points")].points;
    points.reserve(c.points.size() * 2);
    for (const BrushPoint& p : c.points) {
        points.push_back(p.x);
        points.push_back(p.y);
    }
    macro::writeCommand(out, c.command, f);
}

void appendTintFill(std::vector<std::uint8_t>& out, Color8 color, int transparency, int mergeMode)
{
    constexpr int row = kTintFillByte;
    std::vector<macro::FieldValue> f = macro::defaultFields(row);
    f[fieldIndex(row, "transparency")].number = clampPercent(transparency);
    f[fieldIndex(row, "mergeMode")].number = clampMergeMode(mergeMode);
    f[fieldIndex(row, "color")].color = colorBytes(color);
    macro::writeCommand(out, row, f);
}

} // namespace paint
