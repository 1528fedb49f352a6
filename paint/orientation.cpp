/*
 * Builds a map of local gradient products and answers questions about it at fractional positions.
 * The field is filled once, with its mean energy taken before the blur; direction and busy then
 * sample the blurred tensor and judge it against that mean.
 */
#include "paint/orientation.h"

#include <algorithm>
#include <cmath>

namespace paint {

OrientationField orientationField(const FloatPicture& smoothed, float sigma)
{
    OrientationField field;
    field.width = smoothed.width;
    field.height = smoothed.height;
    FloatPicture tensor{smoothed.width, smoothed.height, std::vector<float>(smoothed.data.size())};
    double energy = 0;
    for (int y = 0; y < smoothed.height; ++y) {
        const int y0 = std::max(y - 1, 0);
        const int y1 = std::min(y + 1, smoothed.height - 1);
        for (int x = 0; x < smoothed.width; ++x) {
            const int x0 = std::max(x - 1, 0);
            const int x1 = std::min(x + 1, smoothed.width - 1);
            float* t = tensor.at(x, y);
            for (int c = 0; c < 3; ++c) {
                // At the border the clamped neighbour is the pixel itself, so the difference there
                // is half the one-sided step.
                const float gx = (smoothed.at(x1, y)[c] - smoothed.at(x0, y)[c]) * 0.5f;
                const float gy = (smoothed.at(x, y1)[c] - smoothed.at(x, y0)[c]) * 0.5f;
                t[0] += gx * gx;
                t[1] += gx * gy;
                t[2] += gy * gy;
            }
            energy += t[0] + t[2];
        }
    }
    // Products are blurred, not gradients: the opposite slopes on the two sides of a thin line
    // would cancel, but their squares add up.
    field.tensor = blurred(tensor, sigma);
    const double n = static_cast<double>(smoothed.width) * smoothed.height;
    // The floor keeps the division in busy finite on a flat picture.
    field.meanEnergy = std::max(1e-3f, static_cast<float>(energy / std::max(n, 1.0)));
    return field;
}

bool OrientationField::direction(float x, float y, float* dx, float* dy) const
{
    float t[3];
    tensor.sample(x, y, t);
    const float a = t[0] - t[2];
    const float b = 2 * t[1];
    // The major eigenvector lies at half the angle of (a, b); the structure runs
    // across it.
    if (std::hypot(a, b) < 1e-4f * meanEnergy)
        return false;
    // For a vertical edge the tensor is (100, 0, 0), the angle is 0 and the result is (0, 1),
    // along the edge. Only the axis has meaning, not its sign.
    const float angle = 0.5f * std::atan2(b, a);
    *dx = -std::sin(angle);
    *dy = std::cos(angle);
    return true;
}

float OrientationField::busy(float x, float y) const
{
    float t[3];
    tensor.sample(x, y, t);
    return (t[0] + t[2]) / meanEnergy;
}

} // namespace paint
