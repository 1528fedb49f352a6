#pragma once
// Brush tips: the size x size coverage square laid at every dab, its feathered edge,
// and the dab coverage (the tip scaled by the stroke opacity).

#include <array>
#include <cstdint>

#include "brush/style.h"
#include "image/pixel_type.h"

namespace brush {

constexpr int kRampSize = 999;

// Coverage of a tip pixel d pixels inside the edge, for the feather width it was
// last built for. One table serves the whole program.
struct RampTable {
    int width = -1; // feather width n it holds; -1: never built
    std::array<std::uint8_t, kRampSize> entries{};
};

RampTable& rampTable();

// Makes the ramp for feather width n (nothing to do when it already holds n).
void buildRamp(int n);

// Fills the style's tip mask (which must hold size x size bytes) for its shape, size
// and feather; an unknown shape code gives an empty tip. Size 0 builds nothing.
void buildTip(BrushStyle& style);

// Makes sure the tip mask can hold size x size bytes; 0 when it cannot be had.
[[nodiscard]] int reserveTip(BrushStyle& style, int size);

// The opacity a dab is laid with: 255 for BILEVEL and PALETTE targets, else
// (opacity x opacityScale + 50) / 100.
int strokeOpacity(const BrushStyle& style, image::PixelType type);
// The same product for every type: the limit of a coverage-mode stroke.
int coverageLimit(const BrushStyle& style);

// coverage[i] = (a x tip[i]) / 255, or tip[i] itself when a is 255, over count bytes.
void buildDabCoverage(const std::uint8_t* tip, std::uint8_t* coverage, int count, int a);

} // namespace brush
