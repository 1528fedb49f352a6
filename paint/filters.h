#pragma once
// The picture measures the painter steers by: blurred references at a brush's
// scale, their brightness gradients, and the lightest tone near each pixel (for
// media that can only darken).

#include <vector>

#include "image/rgb_picture.h"

namespace paint {

// Three float channels per pixel, 0..255.
struct FloatPicture {
    int width = 0;
    int height = 0;
    std::vector<float> data;

    const float* at(int x, int y) const { return data.data() + (static_cast<std::size_t>(y) * width + x) * 3; }
    float* at(int x, int y) { return data.data() + (static_cast<std::size_t>(y) * width + x) * 3; }
    // Bilinear sample, clamped at the edges.
    void sample(float x, float y, float out[3]) const;
};

FloatPicture toFloat(const image::RgbPicture& picture);
// An approximate Gaussian blur of standard deviation sigma (three box passes).
FloatPicture blurred(const FloatPicture& picture, float sigma);
// The largest value of each channel within `radius` pixels (a square window).
FloatPicture lightest(const FloatPicture& picture, int radius);

// The brightness gradient of `picture` at (x, y), by the Sobel operator on the
// pixels `step` apart.
void brightnessGradient(const FloatPicture& picture, float x, float y, float step, float* gx, float* gy);

} // namespace paint
