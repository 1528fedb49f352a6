/*
 * Compares two pictures channel by channel, and finds the strong edges of one. The edge error
 * first takes the gradient map and its cut-off from the reference picture, then averages the
 * painting's differences over the pixels that reach the cut-off. The comparisons index both
 * pictures alike, so both must have the same size.
 */
#include "paint/measures.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace paint {
namespace {

int pixelDifference(const std::uint8_t* a, const std::uint8_t* b)
{
    return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
}

float brightness(const std::uint8_t* p) { return 0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2]; }

} // namespace

double meanError(const image::RgbPicture& a, const image::RgbPicture& b)
{
    long long sum = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i)
        sum += std::abs(a.pixels[i] - b.pixels[i]);
    return a.pixels.empty() ? 0.0 : static_cast<double>(sum) / static_cast<double>(a.pixels.size());
}

double psnr(const image::RgbPicture& a, const image::RgbPicture& b)
{
    double sum = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i) {
        const double d = a.pixels[i] - b.pixels[i];
        sum += d * d;
    }
    // Equal pictures would divide by zero below. Otherwise, a difference of 5 in every channel
    // gives 10 log10(65025 / 25), about 34.15 dB.
    if (sum == 0 || a.pixels.empty())
        return 99.0;
    return 10.0 * std::log10(255.0 * 255.0 * static_cast<double>(a.pixels.size()) / sum);
}

EdgeStrength edgeStrength(const image::RgbPicture& picture)
{
    const int w = picture.width;
    const int h = picture.height;
    EdgeStrength out;
    out.strength.assign(static_cast<std::size_t>(std::max(w, 0)) * std::max(h, 0), 0.0f);
    // A picture without inner pixels keeps zero strengths and a cut-off of 0.
    if (w < 3 || h < 3)
        return out;
    std::vector<float> inner;
    inner.reserve(static_cast<std::size_t>(w - 2) * (h - 2));
    for (int y = 1; y < h - 1; ++y)
        for (int x = 1; x < w - 1; ++x) {
            auto b = [&](int dx, int dy) { return brightness(picture.at(x + dx, y + dy)); };
            const float gx = b(1, -1) + 2 * b(1, 0) + b(1, 1) - b(-1, -1) - 2 * b(-1, 0) - b(-1, 1);
            const float gy = b(-1, 1) + 2 * b(0, 1) + b(1, 1) - b(-1, -1) - 2 * b(0, -1) - b(1, -1);
            const float g = std::hypot(gx, gy);
            out.strength[static_cast<std::size_t>(y) * w + x] = g;
            inner.push_back(g);
        }
    // With 100 inner pixels this is index 90, leaving ten values from the cut upward. The index
    // stays below the size even for a single pixel.
    const auto cut = inner.begin() + static_cast<std::ptrdiff_t>(inner.size() * 9 / 10);
    // This reorders only the copy; out.strength keeps its pixel order.
    std::nth_element(inner.begin(), cut, inner.end());
    out.strongest = *cut;
    return out;
}

// Ties with the cut-off count too, so on a flat picture, where it is 0, every inner pixel is
// averaged.
double edgeError(const image::RgbPicture& picture, const image::RgbPicture& painting)
{
    const EdgeStrength edges = edgeStrength(picture);
    long long sum = 0;
    long long count = 0;
    for (int y = 1; y < picture.height - 1; ++y)
        for (int x = 1; x < picture.width - 1; ++x)
            if (edges.strength[static_cast<std::size_t>(y) * picture.width + x] >= edges.strongest) {
                sum += pixelDifference(picture.at(x, y), painting.at(x, y));
                ++count;
            }
    // The difference sums three channels, hence the 3: a summed difference of 30 per pixel gives
    // 10.
    return count ? static_cast<double>(sum) / (3.0 * static_cast<double>(count)) : 0.0;
}

} // namespace paint
