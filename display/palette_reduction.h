#pragma once
// Palette reduction by box splitting: a histogram of 5-bit-per-channel colour cells
// is cut into boxes until there are as many as wanted, and each box gives one colour.
// Used to bring a document's palette down to what the screen can show, and by the
// bitmap export to make a 256-colour palette for a picture.

#include <cstdint>
#include <vector>

#include "image/palette.h"

namespace display {

// 32 x 32 x 32 cells of 16-bit counts, indexed as image::inverseCell.
struct ColourHistogram {
    std::vector<std::uint16_t> counts = std::vector<std::uint16_t>(32 * 32 * 32, 0);
};

// Counts one colour. A cell stops at 65,535 rather than wrapping back to 0, which
// would make a colour that covers exactly 65,536 pixels vanish from the palette.
void countColour(ColourHistogram& histogram, int r, int g, int b);
void countPaletteEntries(ColourHistogram& histogram, const image::Palette& palette);

// Reduces the histogram to at most `target` colours (1..256) in *out, sorted by hue,
// saturation and lightness. With a target of exactly 256, white and black are always
// among them. 0 when target is out of range.
[[nodiscard]] int reducePalette(const ColourHistogram& histogram, int target, image::Palette* out);

} // namespace display
