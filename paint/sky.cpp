#include "paint/sky.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "image/document.h"
#include "image/mask.h"
#include "paint/canvas.h"
#include "paint/ground.h"
#include "paint/macro_bytes.h"

namespace paint {
namespace {

constexpr int kStep = 4;                 // the region is looked for on every fourth pixel
constexpr float kNeighbourLimit = 10.0f; // channels summed, between neighbours
constexpr float kSeedLimit = 60.0f;      // channels summed, from the region's first pixel
constexpr double kSmallestShare = 0.08;  // of the picture
constexpr double kSmoothest = 24.0;      // mean error of the region's own gradient, channels summed
constexpr double kLeastOverlap = 0.5;    // of the selection with the region

float distance3(const float* a, const float* b)
{
    return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
}

struct Region {
    std::vector<std::uint8_t> inside; // on the coarse grid
    int count = 0;
    int seedX = 0, seedY = 0;         // document pixels
};

// The smooth region grown from coarse cell (sx, sy): 4-connected cells whose
// colour changes little from cell to cell and stays near the first cell's.
Region grow(const FloatPicture& picture, int gw, int gh, int sx, int sy, std::vector<std::uint8_t>& taken)
{
    Region r;
    r.inside.assign(static_cast<std::size_t>(gw) * gh, 0);
    auto at = [&](int x, int y) { return picture.at(x * kStep, y * kStep); };
    const float* first = at(sx, sy);
    std::vector<std::pair<int, int>> stack{{sx, sy}};
    r.inside[static_cast<std::size_t>(sy) * gw + sx] = 1;
    long long sumX = 0, sumY = 0;
    while (!stack.empty()) {
        auto [x, y] = stack.back();
        stack.pop_back();
        ++r.count;
        sumX += x;
        sumY += y;
        taken[static_cast<std::size_t>(y) * gw + x] = 1;
        const int nx[4] = {x - 1, x + 1, x, x};
        const int ny[4] = {y, y, y - 1, y + 1};
        for (int k = 0; k < 4; ++k) {
            if (nx[k] < 0 || ny[k] < 0 || nx[k] >= gw || ny[k] >= gh)
                continue;
            std::uint8_t& in = r.inside[static_cast<std::size_t>(ny[k]) * gw + nx[k]];
            if (in || distance3(at(nx[k], ny[k]), at(x, y)) > kNeighbourLimit ||
                distance3(at(nx[k], ny[k]), first) > kSeedLimit)
                continue;
            in = 1;
            stack.push_back({nx[k], ny[k]});
        }
    }
    // The seed: the region's cell nearest its centre.
    const double cx = static_cast<double>(sumX) / r.count;
    const double cy = static_cast<double>(sumY) / r.count;
    double best = 1e30;
    for (int y = 0; y < gh; ++y)
        for (int x = 0; x < gw; ++x)
            if (r.inside[static_cast<std::size_t>(y) * gw + x]) {
                const double d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
                if (d < best) {
                    best = d;
                    r.seedX = x * kStep;
                    r.seedY = y * kStep;
                }
            }
    return r;
}

// The largest smooth region that reaches into the picture's upper third.
Region findRegion(const FloatPicture& picture)
{
    const int gw = (picture.width + kStep - 1) / kStep;
    const int gh = (picture.height + kStep - 1) / kStep;
    std::vector<std::uint8_t> taken(static_cast<std::size_t>(gw) * gh, 0);
    Region best;
    for (int y = 0; y < gh / 3; y += 2)
        for (int x = 0; x < gw; x += 2) {
            if (taken[static_cast<std::size_t>(y) * gw + x])
                continue;
            Region r = grow(picture, gw, gh, x, y, taken);
            if (r.count > best.count)
                best = std::move(r);
        }
    return best;
}

} // namespace

bool planSky(const FloatPicture& picture, Canvas& canvas, int recordResolution, int scale, SkyPlan* out)
{
    const FloatPicture smooth = blurred(picture, 2.0f);
    Region region = findRegion(smooth);
    const int gw = (picture.width + kStep - 1) / kStep;
    const int gh = (picture.height + kStep - 1) / kStep;
    if (region.count < kSmallestShare * gw * gh)
        return false;
    std::vector<std::uint8_t> fine(static_cast<std::size_t>(picture.width) * picture.height, 0);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            fine[static_cast<std::size_t>(y) * picture.width + x] =
                region.inside[static_cast<std::size_t>(y / kStep) * gw + x / kStep];
    if (fitGround(picture, fine).error > kSmoothest)
        return false;

    // Select on the canvas as the saver will: SmartMask at the seed with the colour
    // the canvas has there, at the tolerance whose selection fits the region best.
    SmartMaskCommand select;
    select.resolution = recordResolution;
    select.seedX = region.seedX * scale;
    select.seedY = region.seedY * scale;
    const std::uint8_t* seed = canvas.committed().at(region.seedX, region.seedY);
    select.color = {seed[0], seed[1], seed[2]};
    select.softness = 30;
    double bestOverlap = 0;
    int bestTolerance = -1;
    std::vector<std::uint8_t> remove;
    appendRemoveMask(remove);
    for (int tolerance : {2, 3, 4, 6, 9, 13, 18, 25}) {
        select.tolerance = tolerance;
        std::vector<std::uint8_t> bytes;
        appendSmartMask(bytes, select);
        (void)canvas.play(bytes);
        const image::Mask* mask = image::documentMask(canvas.document());
        long long both = 0, either = 0;
        for (int y = 0; y < gh; ++y)
            for (int x = 0; x < gw; ++x) {
                const bool selected = mask && image::maskValueAt(mask, x * kStep, y * kStep) >= 128;
                const bool inside = region.inside[static_cast<std::size_t>(y) * gw + x] != 0;
                both += selected && inside;
                either += selected || inside;
            }
        (void)canvas.play(remove);
        const double overlap = either > 0 ? static_cast<double>(both) / static_cast<double>(either) : 0.0;
            if (overlap > bestOverlap) {
            bestOverlap = overlap;
            bestTolerance = tolerance;
        }
    }
    if (bestOverlap < kLeastOverlap)
        return false;

    // The gradient is fitted to the picture where the selection lies.
    select.tolerance = bestTolerance;
    std::vector<std::uint8_t> bytes;
    appendSmartMask(bytes, select);
    (void)canvas.play(bytes);
    const image::Mask* mask = image::documentMask(canvas.document());
    std::vector<std::uint8_t> selected(fine.size(), 0);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            selected[static_cast<std::size_t>(y) * picture.width + x] =
                mask && image::maskValueAt(mask, x, y) >= 128;
    (void)canvas.play(remove);
    out->select = std::move(bytes);
    out->gradient = gradientOf(fitGround(picture, selected), recordResolution, scale);
    return true;
}

} // namespace paint
