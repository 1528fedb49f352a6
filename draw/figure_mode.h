#pragma once
// How a figure combines with the values already in a plane (a mask, or a
// freehand figure's coverage): add, remove or toggle,
// at full coverage inside the figure and with a partial coverage k on an
// anti-aliased edge.

#include <array>
#include <cstdint>

#include "image/pixel_type.h"

namespace draw {

enum class FigureMode : int { Toggle = 0, Add = 1, Remove = 2 };

// The mode of a command byte: 2 adds, 3 removes, anything else toggles. On an
// inverted mask add and remove swap, so that they mean the same on both kinds.
constexpr FigureMode figureModeFromInt(int mode, bool inverted)
{
    if (mode == 2)
        return inverted ? FigureMode::Remove : FigureMode::Add;
    if (mode == 3)
        return inverted ? FigureMode::Add : FigureMode::Remove;
    return FigureMode::Toggle;
}

struct FigureModeInfo {
    FigureMode mode;
    // Full coverage: 255, 0, or the complement.
    void (*fullSpan)(std::uint8_t* values, int n);
    // Partial coverage k: OR, AND NOT, XOR.
    std::uint8_t (*partial)(std::uint8_t value, std::uint8_t k);
};

constexpr std::array<FigureModeInfo, 3> kFigureModes{{
    {FigureMode::Toggle,
     [](std::uint8_t* v, int n) {
         for (int i = 0; i < n; ++i)
             v[i] = static_cast<std::uint8_t>(255 - v[i]);
     },
     [](std::uint8_t v, std::uint8_t k) { return static_cast<std::uint8_t>(v ^ k); }},
    {FigureMode::Add,
     [](std::uint8_t* v, int n) {
         for (int i = 0; i < n; ++i)
             v[i] = 255;
     },
     [](std::uint8_t v, std::uint8_t k) { return static_cast<std::uint8_t>(v | k); }},
    {FigureMode::Remove,
     [](std::uint8_t* v, int n) {
         for (int i = 0; i < n; ++i)
             v[i] = 0;
     },
     [](std::uint8_t v, std::uint8_t k) { return static_cast<std::uint8_t>(v & ~k); }},
}};
static_assert(image::keyedInOrder(kFigureModes, [](const FigureModeInfo& r) { return r.mode; }));

constexpr const FigureModeInfo& figureModeInfo(FigureMode mode) { return kFigureModes[static_cast<int>(mode)]; }

} // namespace draw
