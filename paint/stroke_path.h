#pragma once
// The path of one curved stroke: it starts where the painting differs most, runs
// along the picture's colour edges (across the brightness gradient), bends slowly
// and ends where its colour would no longer fit the picture.

#include <cstdint>
#include <vector>

#include "paint/filters.h"

namespace paint {

struct PathPoint {
    float x = 0;
    float y = 0;
};

struct PathRules {
    float radius = 4;      // half the tip's diameter; also the step between control points
    int minSteps = 2;
    int maxSteps = 12;
    float bend = 0.6f;     // weight of the new direction against the previous one, 0..1
};

// Control points from (x, y) over `reference` (the picture at the brush's scale);
// `canvas` is the painting so far. `color` is the colour the stroke is compared
// with while it grows; `randomAngle` (radians) is the direction taken where the
// picture is flat.
std::vector<PathPoint> tracePath(const FloatPicture& reference, const Picture& canvas, float x, float y,
                                 const float color[3], const PathRules& rules, float randomAngle);

// The control points as a smooth line through them, sampled about `spacing`
// pixels apart (Catmull-Rom), both ends kept.
std::vector<PathPoint> smoothPath(const std::vector<PathPoint>& control, float spacing);

} // namespace paint
