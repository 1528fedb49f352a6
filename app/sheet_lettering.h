#pragma once
// Plain capital lettering for the titles of a contact sheet: a 5 x 7 pixel glyph
// per character, drawn at a whole-number scale. Lower-case letters are shown as
// capitals; characters without a glyph as a blank.

#include "host/image_file.h"

#include <string_view>

namespace app {

constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 7;
constexpr int kGlyphAdvance = 6;  // the glyph and one blank column

// Width in pixels of `text` at `scale`.
int letteringWidth(std::string_view text, int scale);

// Draws `text` with its top-left corner at (left, top) in the colour `rgb`,
// clipped to the picture.
void drawLettering(image::RgbPicture& picture, std::string_view text, int left, int top, int scale,
                   const std::uint8_t rgb[3]);

} // namespace app
