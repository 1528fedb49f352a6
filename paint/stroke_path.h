#pragma once
// The path of one curved stroke: from its starting place it runs both ways along
// the orientation field, bending with the picture's structure, and ends where the
// picture's colour leaves the stroke's, where it would leave the picture or at its
// longest.

#include <vector>

#include "paint/filters.h"
#include "paint/orientation.h"

namespace paint {

struct PathPoint {
    float x = 0;
    float y = 0;
};

struct PathRules {
    float step = 4;         // between control points, pixels
    float minLength = 0;    // the colour does not end a stroke shorter than this
    float maxLength = 40;
    float tolerance = 60;   // colour difference (channels summed) that ends the stroke
    float bend = 0.7f;      // weight of the field's direction against the last step's, 0..1
    float left = 0;         // the stroke stays between these columns (right < left: the picture's width)
    float right = -1;
};

// Control points through (x, y) over `reference` (the picture at the brush's
// scale). `color` is the colour the stroke is compared with while it grows;
// `randomAngle` (radians) picks which way it starts and the direction where the
// picture is flat.
std::vector<PathPoint> tracePath(const OrientationField& field, const FloatPicture& reference, float x, float y,
                                 const float color[3], const PathRules& rules, float randomAngle);

// The length of a path along its points.
float pathLength(const std::vector<PathPoint>& path);

// The part of `control` within `length` of its arc's middle, for a shorter stroke
// along the same line.
std::vector<PathPoint> middlePart(const std::vector<PathPoint>& control, float length);

// The control points as a smooth line through them, sampled about `spacing`
// pixels apart (Catmull-Rom), both ends kept.
std::vector<PathPoint> smoothPath(const std::vector<PathPoint>& control, float spacing);

} // namespace paint
