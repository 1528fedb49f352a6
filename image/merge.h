#pragma once
// The twenty merge modes: how a paint pixel is combined with a destination pixel
// under an alpha byte. Brushes, region painting and object compositing share one
// table of row operations, one per (merge mode, pixel type).

#include <cstdint>
#include <optional>

#include "image/pixel_type.h"

namespace image {

enum class MergeMode : int {
    Normal = 0,
    Additive = 1,
    Subtractive = 2,
    IfLighter = 3,
    IfDarker = 4,
    Color = 5,
    Hue = 6,
    Saturation = 7,
    Luminance = 8,
    Red = 9,
    Green = 10,
    Blue = 11,
    Cyan = 12,
    Magenta = 13,
    Yellow = 14,
    Black = 15,
    Filter = 16,
    Multiply = 17,
    Difference = 18,
    Texturize = 19,
};
constexpr int kMergeModeCount = 20;

constexpr int index(MergeMode m) { return static_cast<int>(m); }

// A merge-mode number from a file or a record becomes a mode here: 20 and up (and
// negative numbers) give nothing.
constexpr std::optional<MergeMode> mergeModeFromByte(int v)
{
    if (v < 0 || v >= kMergeModeCount)
        return std::nullopt;
    return static_cast<MergeMode>(v);
}

// Changes `count` destination pixels in place: pixel i of `dest` is combined with
// pixel i of `paint` under alpha[i]. Both rows are in the target's pixel layout
// (one byte per pixel for BILEVEL, GRAY and PALETTE, three for RGB, four for CMYK).
// A zero alpha leaves the pixel untouched; alpha 255 writes the mode's result.
using MergeOperation = void (*)(std::uint8_t* dest, const std::uint8_t* paint, const std::uint8_t* alpha,
                                int count);

// Never null. Look it up once per row or per block, not per pixel.
MergeOperation mergeOperation(MergeMode mode, PixelType type);

} // namespace image
