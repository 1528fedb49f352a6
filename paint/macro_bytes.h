#pragma once
// Writes the commands of a painting in the macro file's binary form, one command
// at a time, so that each can be played through the engine on its own before it
// joins the macro. The bytes come from the macro writer, by the layouts the reader
// and the dump use.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "macro/command_rows.h"

namespace paint {

// Command bytes of the rows the painter writes, from the command table.
constexpr std::uint8_t kTintFillByte = macro::commandByte("TintFill");
constexpr std::uint8_t kPaintBrushByte = macro::commandByte("PaintBrush");
constexpr std::uint8_t kAirBrushByte = macro::commandByte("AirBrush");
constexpr std::uint8_t kSmearBrushByte = macro::commandByte("SmearBrush");

struct Color8 {
    std::uint8_t r = 0, g = 0, b = 0;
    friend constexpr bool operator==(const Color8&, const Color8&) = default;
};

struct BrushPoint {
    std::int16_t x = 0;
    std::int16_t y = 0;
};

// One brush stroke. Coordinates and size are at `resolution` pixels per inch.
struct BrushCommand {
    std::uint8_t command = kPaintBrushByte; // PaintBrush, AirBrush or SmearBrush
    std::uint8_t styleIndex = 0;            // into the command's display-name table
    std::uint8_t shape = 0;                 // tip shape byte: 0 circle, 1 square
    int size = 1;
    int feather = 0;                        // percent
    int resolution = 0;
    int transparency = 0;                   // percent, 0 opaque
    int mergeMode = 0;
    Color8 color;                           // not written for SmearBrush
    std::vector<BrushPoint> points;
};

void appendTitle(std::vector<std::uint8_t>& out, std::string_view title); // at most 255 bytes kept
void appendBrush(std::vector<std::uint8_t>& out, const BrushCommand& command);
void appendTintFill(std::vector<std::uint8_t>& out, Color8 color, int transparency, int mergeMode);

} // namespace paint
