/*
 * Grows a stroke's control points outward from one place in two halves, joins them into one path,
 * and measures, shortens or smooths such paths. Both halves take fixed steps whose heading blends
 * the orientation field with the previous heading, so the line turns gradually. The first half may
 * use half the length budget, the second whatever is then left. The helpers return new lists and
 * leave their input untouched.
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

// One half of a stroke from (x, y), first heading (dx, dy), at most `limit` long;
// `colourFrom` is the length past which the colour may end it.
std::vector<PathPoint> traceHalf(const OrientationField& field, const FloatPicture& reference, float x, float y,
                                 float dx, float dy, const float color[3], const PathRules& rules, float limit,
                                 float colourFrom)
{
    std::vector<PathPoint> points;
    const float left = rules.left;
    const float right = rules.right < rules.left ? static_cast<float>(reference.width - 1) : rules.right;
    const float h = static_cast<float>(reference.height - 1);
    float length = 0;
    // The half step of slack rounds the limit to the nearest whole step: with step 4, a limit of
    // 18 gives up to five points and a limit of 17 up to four.
    while (length + rules.step <= limit + 0.5f * rules.step) {
        float fx = 0;
        float fy = 0;
        if (field.direction(x, y, &fx, &fy)) {
            // An orientation has no front or back, so the sign nearer the current heading is
            // taken; otherwise the stroke could double back on itself.
            if (fx * dx + fy * dy < 0) {
                fx = -fx;
                fy = -fy;
            }
            const float nx = rules.bend * fx + (1 - rules.bend) * dx;
            const float ny = rules.bend * fy + (1 - rules.bend) * dy;
            const float l = std::hypot(nx, ny);
            if (l < 1e-3f)
                break;
            dx = nx / l;
            dy = ny / l;
        }
        const float nx = x + rules.step * dx;
        const float ny = y + rules.step * dy;
        // Tested before the point is stored, so every point returned lies within the bounds.
        if (nx < left || ny < 0 || nx > right || ny > h)
            break;
        if (length >= colourFrom) {
            float want[3];
            reference.sample(nx, ny, want);
            if (distance3(want, color) > rules.tolerance)
                break;
        }
        x = nx;
        y = ny;
        length += rules.step;
        points.push_back({x, y});
    }
    return points;
}

} // namespace

std::vector<PathPoint> tracePath(const OrientationField& field, const FloatPicture& reference, float x, float y,
                                 const float color[3], const PathRules& rules, float randomAngle)
{
    float dx = std::cos(randomAngle);
    float dy = std::sin(randomAngle);
    float fx = 0;
    float fy = 0;
    if (field.direction(x, y, &fx, &fy)) {
        const bool flip = fx * dx + fy * dy < 0;
        dx = flip ? -fx : fx;
        dy = flip ? -fy : fy;
    }
    const float half = rules.maxLength * 0.5f;
    std::vector<PathPoint> ahead =
        traceHalf(field, reference, x, y, dx, dy, color, rules, half, rules.minLength * 0.5f);
    // With maxLength 40, a first half that stopped at 8 leaves 32 for the second, and what it
    // covered also counts toward minLength.
    const float aheadLength = static_cast<float>(ahead.size()) * rules.step;
    // What one half could not use, the other may.
    std::vector<PathPoint> behind = traceHalf(field, reference, x, y, -dx, -dy, color, rules,
                                              rules.maxLength - aheadLength,
                                              std::max(0.0f, rules.minLength - aheadLength));
    // The second half was collected outward from the start, so it is reversed to make the points
    // run one way from end to end.
    std::vector<PathPoint> path(behind.rbegin(), behind.rend());
    path.push_back({x, y});
    path.insert(path.end(), ahead.begin(), ahead.end());
    return path;
}

float pathLength(const std::vector<PathPoint>& path)
{
    float length = 0;
    for (std::size_t i = 1; i < path.size(); ++i)
        length += std::hypot(path[i].x - path[i - 1].x, path[i].y - path[i - 1].y);
    return length;
}

std::vector<PathPoint> middlePart(const std::vector<PathPoint>& control, float length)
{
    const float total = pathLength(control);
    if (control.size() < 3 || length >= total)
        return control;
    const float from = (total - length) * 0.5f;
    std::vector<PathPoint> out;
    float at = 0;
    for (std::size_t i = 0; i < control.size(); ++i) {
        if (i > 0)
            at += std::hypot(control[i].x - control[i - 1].x, control[i].y - control[i - 1].y);
        // On a path 40 long with points 4 apart, a length of 20 gives the window 10 to 30 and
        // keeps the points at 12 to 28. The margin absorbs rounding in the sums.
        if (at >= from - 1e-3f && at <= from + length + 1e-3f)
            out.push_back(control[i]);
    }
    // Sparse points can leave fewer than two in the window, too few for a line, so the whole path
    // is returned.
    if (out.size() < 2)
        return control;
    return out;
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
        // At either end of the path the end point stands in for the neighbour that is not there.
        const PathPoint& p3 = control[std::min(i + 2, n - 1)];
        const float span = std::hypot(p2.x - p1.x, p2.y - p1.y);
        const int steps = std::max(1, static_cast<int>(std::ceil(span / std::max(spacing, 0.5f))));
        // Starts at 1 because the span's first point is already in the output; at t = 1 the blend
        // comes to p2, which keeps the line through the control points.
        for (int s = 1; s <= steps; ++s) {
            const float t = static_cast<float>(s) / static_cast<float>(steps);
            const float t2 = t * t;
            const float t3 = t2 * t;
            auto blend = [&](float a, float b, float c, float d) {
                return 0.5f * ((2 * b) + (-a + c) * t + (2 * a - 5 * b + 4 * c - d) * t2 + (-a + 3 * b - 3 * c + d) * t3);
            };
            out.push_back({blend(p0.x, p1.x, p2.x, p3.x), blend(p0.y, p1.y, p2.y, p3.y)});
        }
    }
    return out;
}

} // namespace paint
