#pragma once
// The fields of each command with arguments as the text form names them, in file
// order. The dump reads bytes by this table and the writer (macro/command_writer.h)
// writes them by it, for the assembler and the painter alike, so they cannot drift
// apart.

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

namespace macro {

enum class FieldKind : int {
    Byte,         // 1 byte, 0..255
    Word,         // 2 bytes, 0..65535
    Transparency, // 1 byte, a percent as stored
    Color,        // a colour record
    String,       // a length byte and that many bytes
    Style,        // 1 byte, an index into the row's display names
    PointCount,   // 2 bytes; the text gives it as the length of the points
    HasPressure,  // 1 byte; non-zero: brush points carry a pressure value
    BrushPoints,  // the points of a brush, one block of 4 or 6 bytes per point
    PointPairs,   // the points of a figure, two signed words each
};

struct TextField {
    std::string_view name;
    FieldKind kind;
    int defaultValue = 0; // for Byte, Word, Transparency and Style when the text omits it
};

namespace layouts {

using K = FieldKind;

inline constexpr TextField kGradient[] = {
    {"transparency", K::Transparency}, {"mergeMode", K::Byte}, {"resolution", K::Word},
    {"startX", K::Word}, {"startY", K::Word}, {"endX", K::Word}, {"endY", K::Word},
    {"startColor", K::Color}, {"endColor", K::Color}, {"type", K::Byte},
    {"repetitions", K::Word, 1}, {"mirror", K::Byte}, {"midpoint", K::Word, 128}, {"hslFlag", K::Word},
};
inline constexpr TextField kTintFill[] = {{"transparency", K::Transparency}, {"mergeMode", K::Byte}, {"color", K::Color}};
inline constexpr TextField kShapeMask[] = {
    {"figure", K::Byte}, {"maskMode", K::Byte, 2}, {"resolution", K::Word},
    {"x0", K::Word}, {"y0", K::Word}, {"x1", K::Word}, {"y1", K::Word},
};
inline constexpr TextField kFreehandMask[] = {
    {"maskMode", K::Byte, 2}, {"option", K::Byte}, {"resolution", K::Word},
    {"pointCount", K::PointCount}, {"points", K::PointPairs},
};
inline constexpr TextField kSmartMask[] = {
    {"resolution", K::Word}, {"seedX", K::Word}, {"seedY", K::Word}, {"color", K::Color},
    {"mode", K::Word}, {"tolerance", K::Word}, {"softness", K::Word}, {"colorModel", K::Word},
};
inline constexpr TextField kFeather[] = {{"kind", K::Word}, {"resolution", K::Word}, {"width", K::Word}, {"level", K::Word}};

// Every brush starts with the same eight fields (style .. resolution).
inline constexpr TextField kPaintBrush[] = {
    {"style", K::Style}, {"shape", K::Byte}, {"customShape", K::String}, {"pointCount", K::PointCount},
    {"hasPressure", K::HasPressure}, {"size", K::Word}, {"feather", K::Byte}, {"resolution", K::Word},
    {"transparency", K::Transparency}, {"mergeMode", K::Byte}, {"color", K::Color}, {"points", K::BrushPoints},
};
inline constexpr TextField kSmearBrush[] = {
    {"style", K::Style}, {"shape", K::Byte}, {"customShape", K::String}, {"pointCount", K::PointCount},
    {"hasPressure", K::HasPressure}, {"size", K::Word}, {"feather", K::Byte}, {"resolution", K::Word},
    {"transparency", K::Transparency}, {"mergeMode", K::Byte}, {"points", K::BrushPoints},
};
inline constexpr TextField kFilterBrush[] = {
    {"style", K::Style}, {"shape", K::Byte}, {"customShape", K::String}, {"pointCount", K::PointCount},
    {"hasPressure", K::HasPressure}, {"size", K::Word}, {"feather", K::Byte}, {"resolution", K::Word},
    {"pressure", K::Word}, {"points", K::BrushPoints},
};

inline constexpr TextField kDraw[] = {
    {"fillMode", K::Byte}, {"style", K::Style}, {"shape", K::Byte}, {"customShape", K::String},
    {"size", K::Word}, {"feather", K::Byte}, {"transparency", K::Transparency}, {"mergeMode", K::Byte},
    {"fillColor", K::Color}, {"outlineColor", K::Color}, {"resolution", K::Word},
    {"pointCount", K::PointCount}, {"points", K::PointPairs},
};

struct LayoutRow {
    int row;
    std::span<const TextField> fields;
};

inline constexpr std::array<LayoutRow, 15> kLayouts{{
    {12, kGradient}, {13, kTintFill}, {28, kShapeMask}, {29, kFreehandMask}, {30, kSmartMask},
    {46, kFeather}, {47, kFeather}, {59, kPaintBrush}, {60, kPaintBrush}, {63, kSmearBrush},
    {64, kPaintBrush}, {65, kFilterBrush}, {66, kFilterBrush}, {72, kDraw}, {73, kDraw},
}};

} // namespace layouts

// The fields of command byte `row`; empty for rows without arguments.
constexpr std::span<const TextField> textLayout(int row)
{
    for (const layouts::LayoutRow& layout : layouts::kLayouts)
        if (layout.row == row)
            return layout.fields;
    return {};
}

// The place of the field called `name` in the layout of `row`; naming no such field
// does not compile.
consteval std::size_t fieldIndex(int row, std::string_view name)
{
    std::span<const TextField> layout = textLayout(row);
    for (std::size_t i = 0; i < layout.size(); ++i)
        if (layout[i].name == name)
            return i;
    throw "the row has no field of that name";
}

} // namespace macro
