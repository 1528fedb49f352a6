#pragma once
// Writes the commands of a painting in the macro file's binary form, one command
// at a time, so that each can be played through the engine on its own before it
// joins the macro.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "macro/command_rows.h"

namespace paint {

// Command bytes of the rows the painter writes, from the command table.
constexpr std::uint8_t kGradientByte = macro::commandByte("Gradient");
constexpr std::uint8_t kTintFillByte = macro::commandByte("TintFill");
constexpr std::uint8_t kSmartMaskByte = macro::commandByte("SmartMask");
constexpr std::uint8_t kRemoveMaskByte = macro::commandByte("RemoveMask");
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

struct GradientCommand {
    int transparency = 0;
    int mergeMode = 0;
    int resolution = 0;
    int startX = 0, startY = 0, endX = 0, endY = 0;
    Color8 startColor, endColor;
    int type = 0;        // 0 linear, 1 radial, ...
    int repetitions = 1;
    int midpoint = 128;
};

struct SmartMaskCommand {
    int resolution = 0;
    int seedX = 0, seedY = 0;
    Color8 color;
    int mode = 0;
    int tolerance = 0;   // percent
    int softness = 0;    // percent
    int colorModel = 0;  // 1 hue and lightness, else channels
};

void appendTitle(std::vector<std::uint8_t>& out, std::string_view title); // at most 255 bytes kept
void appendBrush(std::vector<std::uint8_t>& out, const BrushCommand& command);
void appendGradient(std::vector<std::uint8_t>& out, const GradientCommand& command);
void appendTintFill(std::vector<std::uint8_t>& out, Color8 color, int transparency, int mergeMode);
void appendSmartMask(std::vector<std::uint8_t>& out, const SmartMaskCommand& command);
void appendRemoveMask(std::vector<std::uint8_t>& out);

} // namespace paint
