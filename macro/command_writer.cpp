/*
 * Encodes commands and macro titles by appending bytes to the caller's vector, so a macro is built
 * by calling writeTitle and then writeCommand in playing order. writeCommand walks the field
 * layout of the row and lets each field's kind choose the encoding. The number of points and of
 * values per point is worked out before that walk, so the count field and the point data agree
 * wherever they stand in the layout.
 */
#include "macro/command_writer.h"

#include <algorithm>

namespace macro {
namespace {

constexpr std::size_t kMostPoints = 65535;
constexpr std::size_t kMostText = 255;

void putByte(std::vector<std::uint8_t>& out, int v) { out.push_back(static_cast<std::uint8_t>(v & 0xFF)); }

void putWord(std::vector<std::uint8_t>& out, int v)
{
    // Low byte first: 300 (0x012C) goes out as 2C 01, and -2 as FE FF.
    putByte(out, v);
    putByte(out, v >> 8);
}

void putText(std::vector<std::uint8_t>& out, std::string_view text)
{
    // Cut to 255 because the length has to fit in the single byte in front of the text.
    const std::size_t n = std::min(text.size(), kMostText);
    putByte(out, static_cast<int>(n));
    out.insert(out.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n));
}

// Values a point takes in this command: a pressure value rides along when the
// command's pressure flag is set.
std::size_t pointArity(std::span<const TextField> layout, std::span<const FieldValue> fields)
{
    for (std::size_t i = 0; i < layout.size(); ++i)
        if (layout[i].kind == FieldKind::HasPressure && i < fields.size() && fields[i].number != 0)
            return 3;
    return 2;
}

std::size_t pointsWritten(std::span<const TextField> layout, std::span<const FieldValue> fields)
{
    // Whole points only: 10 values with pressure make 10 / 3 = 3 points, and the tenth value is
    // not written. The cap keeps the count within the word that stores it.
    for (std::size_t i = 0; i < layout.size() && i < fields.size(); ++i)
        if (layout[i].kind == FieldKind::BrushPoints || layout[i].kind == FieldKind::PointPairs)
            return std::min(fields[i].points.size() / pointArity(layout, fields), kMostPoints);
    return 0;
}

} // namespace

std::vector<FieldValue> defaultFields(int row)
{
    std::span<const TextField> layout = textLayout(row);
    std::vector<FieldValue> fields(layout.size());
    for (std::size_t i = 0; i < layout.size(); ++i)
        fields[i].number = layout[i].defaultValue;
    return fields;
}

std::vector<std::uint8_t> rgbColor(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return {3, r, g, b}; }

void writeCommand(std::vector<std::uint8_t>& out, int row, std::span<const FieldValue> fields)
{
    std::span<const TextField> layout = textLayout(row);
    const std::size_t points = pointsWritten(layout, fields);
    const std::size_t arity = pointArity(layout, fields);
    putByte(out, row);
    for (std::size_t i = 0; i < layout.size(); ++i) {
        // A field left out is written at its default, so the command stays whole.
        const FieldValue missing{layout[i].defaultValue};
        const FieldValue& v = i < fields.size() ? fields[i] : missing;
        switch (layout[i].kind) {
        case FieldKind::Byte:
        case FieldKind::Transparency:
        case FieldKind::Style:
        case FieldKind::HasPressure: putByte(out, v.number); break;
        case FieldKind::Word: putWord(out, v.number); break;
        case FieldKind::String: putText(out, v.text); break;
        case FieldKind::Color:
            if (v.color.empty())
                out.insert(out.end(), {1, 0, 0}); // gray(0)
            else
                out.insert(out.end(), v.color.begin(), v.color.end());
            break;
        case FieldKind::PointCount: putWord(out, static_cast<int>(points)); break;
        case FieldKind::BrushPoints:
        case FieldKind::PointPairs:
            // The count comes from the first point field of the layout, so the size test keeps a
            // shorter later one from being read past its end.
            for (std::size_t k = 0; k < points * arity && k < v.points.size(); ++k)
                putWord(out, v.points[k]);
            break;
        }
    }
}

void writeTitle(std::vector<std::uint8_t>& out, std::string_view title)
{
    // A title of 5 letters takes 2 + 1 + 5 = 8 bytes, and skipMacroHeader seeks to 3 + 5 to reach
    // the first command.
    out.insert(out.end(), {0xFF, 0xFF});
    putText(out, title);
}

} // namespace macro
