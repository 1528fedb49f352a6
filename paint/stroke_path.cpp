/*
 * Turns a starting point into the line a brush follows. tracePath walks in steps of one radius at
 * right angles to the brightness gradient, comparing the picture with the painting at each stop
 * and carrying the last direction forward so that the line bends gradually. smoothPath fills in a
 * curve through such widely spaced points. Both work from their arguments alone, so the same input
 * gives the same path.
 */
#include "paint/stroke_path.h"

#include <algorithm>
#include <cmath>

namespace paint {
namespace {

float distance3(const float* a, const float* b)
{
    return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
}

} // namespace

// The start must lie within 0..width-1 and 0..height-1, and the canvas must be no smaller than the
// reference: positions are rounded to a canvas pixel without clamping.
std::vector<PathPoint> tracePath(const FloatPicture& reference, const Picture& canvas, float x, float y,
                                 const float color[3], const PathRules& rules, float randomAngle)
{
    std::vector<PathPoint> points{{x, y}};
    float lastDx = 0;
    float lastDy = 0;
    const float w = static_cast<float>(reference.width - 1);
    const float h = static_cast<float>(reference.height - 1);
    // With minSteps 2 the colour test first acts at i = 3, when three points are already down.
    for (int i = 1; i <= rules.maxSteps; ++i) {
        float want[3];
        float have[3];
        reference.sample(x, y, want);
        const std::uint8_t* c = canvas.at(static_cast<int>(x + 0.5f), static_cast<int>(y + 0.5f));
        for (int k = 0; k < 3; ++k)
            have[k] = c[k];
        // Past the shortest stroke, stop where the canvas already fits the picture
        // better than the stroke's colour would.
        if (i > rules.minSteps && distance3(want, have) < distance3(want, color))
            break;
        float gx = 0;
        float gy = 0;
        brightnessGradient(reference, x, y, std::max(1.0f, rules.radius * 0.5f), &gx, &gy);
        float dx = -gy;
        float dy = gx;
        const float length = std::hypot(dx, dy);
        if (length < 1e-3f) {
            // Zero means that no step has been taken yet; later directions have length 1.
            if (lastDx == 0 && lastDy == 0) {
                dx = std::cos(randomAngle);
                dy = std::sin(randomAngle);
            } else {
                dx = lastDx;
                dy = lastDy;
            }
        } else {
            dx /= length;
            dy /= length;
            if (lastDx == 0 && lastDy == 0) {
                // The first direction: either way along the edge, as the seed decides.
                if (std::cos(randomAngle) * dx + std::sin(randomAngle) * dy < 0) {
                    dx = -dx;
                    dy = -dy;
                }
            } else {
                // The gradient can change sign along an edge; without this flip the stroke would
                // double back on itself.
                if (dx * lastDx + dy * lastDy < 0) {
                    dx = -dx;
                    dy = -dy;
                }
                // At bend 0.6, going from (1, 0) to (0, 1) gives (0.4, 0.6): a turn of about 56
                // degrees instead of 90.
                dx = rules.bend * dx + (1 - rules.bend) * lastDx;
                dy = rules.bend * dy + (1 - rules.bend) * lastDy;
                const float l = std::hypot(dx, dy);
                if (l < 1e-3f)
                    break;
                dx /= l;
                dy /= l;
            }
        }
        float nx = x + rules.radius * dx;
        float ny = y + rules.radius * dy;
        if ((nx < 0 || ny < 0 || nx > w || ny > h) && points.size() == 1) {
            // A stroke that would leave the picture at once goes the other way.
            dx = -dx;
            dy = -dy;
            nx = x + rules.radius * dx;
            ny = y + rules.radius * dy;
        }
        if (nx < 0 || ny < 0 || nx > w || ny > h)
            break;
        x = nx;
        y = ny;
        points.push_back({x, y});
        lastDx = dx;
        lastDy = dy;
    }
    return points;
}

std::vector<PathPoint> smoothPath(const std::vector<PathPoint>& control, float spacing)
{
    if (control.size() < 2)
        return control;
    std::vector<PathPoint> out{control.front()};
    const std::size_t n = control.size();
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const PathPoint& p0 = control[i == 0 ? 0 : i - 1];
        const PathPoint& p1 = control[i];
        const PathPoint& p2 = control[i + 1];
        // The end points stand in for their missing neighbours.
        const PathPoint& p3 = control[std::min(i + 2, n - 1)];
        const float span = std::hypot(p2.x - p1.x, p2.y - p1.y);
        // A span of 10 at spacing 3 gives 4 pieces; coinciding points still give one.
        const int steps = std::max(1, static_cast<int>(std::ceil(span / std::max(spacing, 0.5f))));
        for (int s = 1; s <= steps; ++s) {
            const float t = static_cast<float>(s) / static_cast<float>(steps);
            const float t2 = t * t;
            const float t3 = t2 * t;
            // At t = 1 this comes to c, so control points are kept. Between them it can overshoot:
            // 5, 0, 0, 5 gives -0.625 at t = 0.5.
            auto blend = [&](float a, float b, float c, float d) {
                return 0.5f * ((2 * b) + (-a + c) * t + (2 * a - 5 * b + 4 * c - d) * t2 + (-a + 3 * b - 3 * c + d) * t3);
            };
            out.push_back({blend(p0.x, p1.x, p2.x, p3.x), blend(p0.y, p1.y, p2.y, p3.y)});
        }
    }
    return out;
}

} // namespace paint
