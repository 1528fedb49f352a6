/*
 * Chooses the first layer of a painting by fitting a straight run of colour to sparse samples of
 * the picture and comparing it with one flat colour. The fit tries a fixed set of directions,
 * solves each channel by least squares and keeps the direction with the smallest mean absolute
 * error. groundCommands then writes either the gradient, through gradientOf, or a tint fill.
 * Fitted points stay in document pixels and colours stay as floats until the command is built,
 * where they are scaled, rounded and limited.
 */
#include "paint/ground.h"

#include <algorithm>
#include <cmath>

namespace paint {
namespace {

// The directions cover half a turn in steps of 11.25 degrees. The other half would repeat them
// with start and end swapped, which a negative slope already expresses.
constexpr int kDirections = 16;
constexpr int kSampleStep = 4; // fit on every fourth pixel in both directions

Color8 toColor(const float v[3])
{
    auto byte = [](float f) { return static_cast<std::uint8_t>(std::clamp(std::lround(f), 0L, 255L)); };
    return {byte(v[0]), byte(v[1]), byte(v[2])};
}

struct Sample {
    float x, y;
    float v[3];
};

} // namespace

// Without any sample, as with a mask of zeros, the default fit comes back with both errors 0, and
// groundCommands then picks the flat colour.
GroundFit fitGround(const FloatPicture& picture, const std::vector<std::uint8_t>& mask)
{
    std::vector<Sample> samples;
    for (int y = kSampleStep / 2; y < picture.height; y += kSampleStep)
        for (int x = kSampleStep / 2; x < picture.width; x += kSampleStep) {
            if (!mask.empty() && !mask[static_cast<std::size_t>(y) * picture.width + x])
                continue;
            const float* p = picture.at(x, y);
            samples.push_back({static_cast<float>(x), static_cast<float>(y), {p[0], p[1], p[2]}});
        }
    GroundFit best;
    if (samples.empty())
        return best;
    float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
    double mean[3] = {};
    for (const Sample& s : samples) {
        minX = std::min(minX, s.x);
        maxX = std::max(maxX, s.x);
        minY = std::min(minY, s.y);
        maxY = std::max(maxY, s.y);
        for (int c = 0; c < 3; ++c)
            mean[c] += s.v[c];
    }
    const double n = static_cast<double>(samples.size());
    for (int c = 0; c < 3; ++c)
        best.flat[c] = static_cast<float>(mean[c] / n);
    double flatError = 0;
    for (const Sample& s : samples)
        for (int c = 0; c < 3; ++c)
            flatError += std::abs(s.v[c] - best.flat[c]);
    best.flatError = flatError / n;
    // Stays this large when no direction can be solved, as with a single sample, so the flat
    // colour wins.
    best.error = 1e30;

    const float cx = (minX + maxX) * 0.5f;
    const float cy = (minY + maxY) * 0.5f;
    // The minimum of 4 keeps reach above zero when the samples share one column or row.
    const float halfW = std::max(4.0f, (maxX - minX) * 0.5f);
    const float halfH = std::max(4.0f, (maxY - minY) * 0.5f);
    for (int d = 0; d < kDirections; ++d) {
        const float angle = static_cast<float>(d) * 3.14159265f / kDirections;
        const float dx = std::cos(angle);
        const float dy = std::sin(angle);
        // From the centre to the box's edge along the direction.
        const float reach = std::min(std::abs(dx) > 1e-4f ? halfW / std::abs(dx) : 1e9f,
                                     std::abs(dy) > 1e-4f ? halfH / std::abs(dy) : 1e9f);
        // Least squares of v = a + b t, t in 0..1 held at the two points.
        double st = 0, stt = 0, sv[3] = {}, stv[3] = {};
        std::vector<float> ts(samples.size());
        for (std::size_t i = 0; i < samples.size(); ++i) {
            // The centre gets t = 0.5 and the two end points get 0 and 1. In a box of half-size
            // 100 x 50 at 45 degrees, reach is 70.7 but a corner projects to 106, so its t is held
            // at 1.
            const float proj = ((samples[i].x - cx) * dx + (samples[i].y - cy) * dy) / reach;
            const float t = std::clamp(proj * 0.5f + 0.5f, 0.0f, 1.0f);
            ts[i] = t;
            st += t;
            stt += static_cast<double>(t) * t;
            for (int c = 0; c < 3; ++c) {
                sv[c] += samples[i].v[c];
                stv[c] += static_cast<double>(t) * samples[i].v[c];
            }
        }
        // Zero when every sample has the same t, where no slope can be found and the division
        // below would fail.
        const double det = n * stt - st * st;
        if (std::abs(det) < 1e-9)
            continue;
        float a[3], b[3];
        for (int c = 0; c < 3; ++c) {
            b[c] = static_cast<float>((n * stv[c] - st * sv[c]) / det);
            a[c] = static_cast<float>((sv[c] - b[c] * st) / n);
        }
        // The prediction is clamped as the written colours will be, so the error counts what a
        // byte colour cannot reach.
        double error = 0;
        for (std::size_t i = 0; i < samples.size(); ++i)
            for (int c = 0; c < 3; ++c)
                error += std::abs(samples[i].v[c] - std::clamp(a[c] + b[c] * ts[i], 0.0f, 255.0f));
        error /= n;
        if (error < best.error) {
            best.error = error;
            best.dx = dx;
            best.dy = dy;
            best.startX = cx - dx * reach;
            best.startY = cy - dy * reach;
            best.endX = cx + dx * reach;
            best.endY = cy + dy * reach;
            for (int c = 0; c < 3; ++c) {
                // The line's values at t = 0 and t = 1; they may lie outside 0..255 until toColor
                // limits them.
                best.start[c] = a[c];
                best.end[c] = a[c] + b[c];
            }
        }
    }
    return best;
}

GradientCommand gradientOf(const GroundFit& fit, int recordResolution, int scale)
{
    GradientCommand g;
    g.resolution = recordResolution;
    // Scaling comes before rounding, which keeps fractions of a document pixel: 12.4 at scale 4
    // becomes 50, not 48. Negative positions become 0.
    auto at = [&](float v) { return std::max(0, static_cast<int>(std::lround(v * static_cast<float>(scale)))); };
    g.startX = at(fit.startX);
    g.startY = at(fit.startY);
    g.endX = at(fit.endX);
    g.endY = at(fit.endY);
    g.startColor = toColor(fit.start);
    g.endColor = toColor(fit.end);
    return g;
}

std::vector<std::uint8_t> groundCommands(const FloatPicture& picture, int recordResolution, int scale, bool light)
{
    GroundFit fit;
    if (light) {
        // Paper for media that darken: the picture's lightest tones, lifted so that
        // nearly every pixel lies at or below the ground.
        const int radius = std::max(2, picture.width / 10);
        // A picture 640 wide uses radius 64 and sigma 32, so the maxima spread widely and their
        // square edges are smoothed before the fit.
        fit = fitGround(blurred(lightest(picture, radius), static_cast<float>(radius) * 0.5f), {});
        // The lift comes after the fit, so both errors still describe the unlifted colours, and
        // the choice below rests on those.
        for (int c = 0; c < 3; ++c) {
            fit.start[c] = std::min(255.0f, fit.start[c] + 12.0f);
            fit.end[c] = std::min(255.0f, fit.end[c] + 12.0f);
            fit.flat[c] = std::min(255.0f, fit.flat[c] + 12.0f);
        }
    } else {
        fit = fitGround(picture, {});
    }
    std::vector<std::uint8_t> bytes;
    // A run of tone worth a gradient gains at least a twentieth over one colour.
    if (fit.error < fit.flatError * 0.95)
        appendGradient(bytes, gradientOf(fit, recordResolution, scale));
    else
        appendTintFill(bytes, toColor(fit.flat), 0, 0);
    return bytes;
}

} // namespace paint
