#pragma once
// Writes commands in the macro file's binary form by the field layouts the dump
// reads them with (macro/text_layout.h): the one encoder of the assembler and the
// painter.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "macro/text_layout.h"

namespace macro {

// One field's value; which member counts follows the field's kind.
struct FieldValue {
    int number = 0;                  // Byte, Word, Transparency, Style, HasPressure
    std::string text;                // String: at most 255 bytes are written
    std::vector<std::uint8_t> color; // Color: the space byte and components as stored; empty: gray(0)
    std::vector<int> points;         // BrushPoints, PointPairs: every value of every point in order
};

// One value per field of the layout of `row`, each at the layout's default.
std::vector<FieldValue> defaultFields(int row);

// A colour field's bytes for an RGB colour.
std::vector<std::uint8_t> rgbColor(std::uint8_t r, std::uint8_t g, std::uint8_t b);

// Writes command byte `row` and then `fields` (one per field of its layout) in file
// order. Bytes and words keep the low 8 and 16 bits of their numbers (signed
// coordinates are stored that way). The point count is the number of points the
// values make, three values a point for a brush with pressure and two otherwise;
// past 65535 points the rest are left out.
void writeCommand(std::vector<std::uint8_t>& out, int row, std::span<const FieldValue> fields);

// The macro's title: the FF FF mark, a length byte and at most 255 bytes of text.
void writeTitle(std::vector<std::uint8_t>& out, std::string_view title);

} // namespace macro
