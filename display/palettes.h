#pragma once
// The fixed palettes of the palette screens and the gray table into the gray ramp.

#include <array>
#include <cstdint>

#include "image/palette.h"

namespace display {

constexpr int kScreenPaletteSize = 236;

// Entries 0, 1 black; 2..9 grays 0..112 by 16; 10..225 the 6 x 6 x 6 cube (entry
// 10 + 36 r + 6 g + b has levels 51 r, 51 g, 51 b); 226..233 grays 128..240; 234, 235 black.
const std::array<image::PaletteEntry, kScreenPaletteSize>& colourPalette236();
// Entries 0..4 black; 5..54 grays (n x 255 + 50) / 100 for n = 0..49; 55..179 a
// 5 x 5 x 5 cube (entry 55 + 25 r + 5 g + b, levels 0, 64, 128, 192, 255);
// 180..230 the grays for n = 50..100; 231..235 black.
const std::array<image::PaletteEntry, kScreenPaletteSize>& grayPalette236();
// The sixteen colours of a 4-bit screen.
const std::array<image::PaletteEntry, 16>& sixteenColourPalette();

// A gray level's entry of the gray palette's ramp: rising from entry 5 (level 0) to
// entry 230 (level 255).
const std::array<std::uint8_t, 256>& grayTable();

} // namespace display
