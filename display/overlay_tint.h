#pragma once
// The mask-overlay tint: the selection mask laid over the shown rows, pulling
// unselected pixels half way toward red.

#include <cstdint>

#include "image/pixel_type.h"

namespace display {

// Tints n pixels of a row of the given type with the mask values (0..255).
void tintRow(image::PixelType type, std::uint8_t* row, const std::uint8_t* mask, int n);

} // namespace display
