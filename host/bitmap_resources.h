#pragma once
// The program's bitmaps (resources/data/bitmaps/<number>.bmp), decoded.

#include "host/image_file.h"

#include <cstdint>
#include <optional>
#include <span>

namespace host {

constexpr int kDialogBitmap = 121; // the configuration dialog's picture, on white
constexpr int kLogoBitmap = 122;   // the logo: pure green is transparent, one ink colour

// An uncompressed BMP of 8 or 24 bits per pixel (rows bottom first or top first) as
// RGB; nothing for any other kind or a file too short for its header.
std::optional<image::RgbPicture> decodeBmp(std::span<const std::uint8_t> bytes);

// The bitmap resource of that number; an empty picture when there is none.
image::RgbPicture bitmapResource(int number);

} // namespace host
