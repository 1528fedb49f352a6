#pragma once
// Reading the user's picture (PNG or JPEG, any size) and scaling it to the
// document: the picture is cut to the document's 4:3 shape and resampled, by area
// averages when it shrinks and bilinearly when it grows.

#include <string>

#include "image/rgb_picture.h"

namespace paint {

// Pictures above this many pixels are refused rather than read.
constexpr long long kMaxPicturePixels = 400LL * 1000 * 1000;

// Decodes the file whatever its colour type or bit depth (transparent pixels laid
// on white), turning JPEGs upright by their orientation tag. A picture many times
// larger than atLeastWidth x atLeastHeight may come out shrunk by a whole factor
// (never below that size), so that it is never held whole. False with a one-line
// *error when the file cannot be opened, is neither PNG nor JPEG, or is damaged.
[[nodiscard]] bool readPicture(const std::string& path, image::RgbPicture* out, std::string* error, int atLeastWidth = 0,
                               int atLeastHeight = 0);

// The largest part of `picture` with the shape width : height, centred across and
// a third of the way down, resampled to width x height.
image::RgbPicture fitPicture(const image::RgbPicture& picture, int width, int height);

} // namespace paint
