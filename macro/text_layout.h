#pragma once
// The fields of each command with arguments as the text form names them, in file
// order. The dump reads bytes by this table and the assembler writes them by it, so
// the two cannot drift apart.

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

// The fields of command byte `row`; empty for rows without arguments.
std::span<const TextField> textLayout(int row);

} // namespace macro
