/*
 * Maps a command byte to the ordered argument fields of its text form. Field tables describe the
 * argument shapes, kLayouts pairs command bytes with them, and textLayout searches that list and
 * hands back a span over the matching table. Some bytes share a table, as 46 and 47 do, so
 * changing a table changes the layout of every command that points to it. The spans refer to
 * static storage, so a caller may keep them.
 */
#include "macro/text_layout.h"

#include <array>

namespace macro {
namespace {

using K = FieldKind;

// Omitting a field here does not always mean 0: repetitions falls back to 1 and midpoint to 128.
constexpr TextField kGradient[] = {
    {"transparency", K::Transparency}, {"mergeMode", K::Byte}, {"resolution", K::Word},
    {"startX", K::Word}, {"startY", K::Word}, {"endX", K::Word}, {"endY", K::Word},
    {"startColor", K::Color}, {"endColor", K::Color}, {"type", K::Byte},
    {"repetitions", K::Word, 1}, {"mirror", K::Byte}, {"midpoint", K::Word, 128}, {"hslFlag", K::Word},
};
constexpr TextField kTintFill[] = {{"transparency", K::Transparency}, {"mergeMode", K::Byte}, {"color", K::Color}};
constexpr TextField kShapeMask[] = {
    {"figure", K::Byte}, {"maskMode", K::Byte, 2}, {"resolution", K::Word},
    {"x0", K::Word}, {"y0", K::Word}, {"x1", K::Word}, {"y1", K::Word},
};
// The count must come before the points, since it tells a reader where they end. Three points give
// 1 + 1 + 2 + 2 + 3 x 4 = 18 bytes.
constexpr TextField kFreehandMask[] = {
    {"maskMode", K::Byte, 2}, {"option", K::Byte}, {"resolution", K::Word},
    {"pointCount", K::PointCount}, {"points", K::PointPairs},
};
constexpr TextField kSmartMask[] = {
    {"resolution", K::Word}, {"seedX", K::Word}, {"seedY", K::Word}, {"color", K::Color},
    {"mode", K::Word}, {"tolerance", K::Word}, {"softness", K::Word}, {"colorModel", K::Word},
};
constexpr TextField kFeather[] = {{"kind", K::Word}, {"resolution", K::Word}, {"width", K::Word}, {"level", K::Word}};

// Every brush starts with the same eight fields (style .. resolution).
constexpr TextField kPaintBrush[] = {
    {"style", K::Style}, {"shape", K::Byte}, {"customShape", K::String}, {"pointCount", K::PointCount},
    {"hasPressure", K::HasPressure}, {"size", K::Word}, {"feather", K::Byte}, {"resolution", K::Word},
    {"transparency", K::Transparency}, {"mergeMode", K::Byte}, {"color", K::Color}, {"points", K::BrushPoints},
};
constexpr TextField kSmearBrush[] = {
    {"style", K::Style}, {"shape", K::Byte}, {"customShape", K::String}, {"pointCount", K::PointCount},
    {"hasPressure", K::HasPressure}, {"size", K::Word}, {"feather", K::Byte}, {"resolution", K::Word},
    {"transparency", K::Transparency}, {"mergeMode", K::Byte}, {"points", K::BrushPoints},
};
// One pressure word stands where the paint and smear brushes have transparency and mergeMode.
constexpr TextField kFilterBrush[] = {
    {"style", K::Style}, {"shape", K::Byte}, {"customShape", K::String}, {"pointCount", K::PointCount},
    {"hasPressure", K::HasPressure}, {"size", K::Word}, {"feather", K::Byte}, {"resolution", K::Word},
    {"pressure", K::Word}, {"points", K::BrushPoints},
};

constexpr TextField kDraw[] = {
    {"fillMode", K::Byte}, {"style", K::Style}, {"shape", K::Byte}, {"customShape", K::String},
    {"size", K::Word}, {"feather", K::Byte}, {"transparency", K::Transparency}, {"mergeMode", K::Byte},
    {"fillColor", K::Color}, {"outlineColor", K::Color}, {"resolution", K::Word},
    {"pointCount", K::PointCount}, {"points", K::PointPairs},
};

struct LayoutRow {
    int row;
    std::span<const TextField> fields;
};

// The size is spelled out, so a new row needs a new count: too small a count does not compile.
constexpr std::array<LayoutRow, 15> kLayouts{{
    {12, kGradient}, {13, kTintFill}, {28, kShapeMask}, {29, kFreehandMask}, {30, kSmartMask},
    {46, kFeather}, {47, kFeather}, {59, kPaintBrush}, {60, kPaintBrush}, {63, kSmearBrush},
    {64, kPaintBrush}, {65, kFilterBrush}, {66, kFilterBrush}, {72, kDraw}, {73, kDraw},
}};

} // namespace

std::span<const TextField> textLayout(int row)
{
    for (const LayoutRow& layout : kLayouts)
        if (layout.row == row)
            return layout.fields;
    // A byte that is not listed, such as 45, gives an empty span, not an error.
    return {};
}

} // namespace macro
