#pragma once
// How close a painting is to its picture, as the painter reports it.

#include <vector>

#include "image/rgb_picture.h"

namespace paint {

// Mean absolute error per channel, 0..255, over the whole picture.
double meanError(const image::RgbPicture& a, const image::RgbPicture& b);
// Peak signal to noise ratio in dB (99 when the two are equal).
double psnr(const image::RgbPicture& a, const image::RgbPicture& b);
// The brightness gradient's magnitude (Sobel) at each pixel, 0 on the border, and
// the value that the strongest tenth of the pixels reach.
struct EdgeStrength {
    std::vector<float> strength;
    float strongest = 0;
};
EdgeStrength edgeStrength(const image::RgbPicture& picture);

// The mean absolute error per channel on the pixels of the strongest tenth of the
// picture's edges (by the brightness gradient of `picture`).
double edgeError(const image::RgbPicture& picture, const image::RgbPicture& painting);

} // namespace paint
