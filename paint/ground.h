#pragma once
// The toned ground: the linear gradient (or, for a picture without a run of tone,
// the tint fill) that fits the picture best before any stroke is laid.

#include <cstdint>
#include <vector>

#include "paint/filters.h"
#include "paint/macro_bytes.h"

namespace paint {

// The best gradient across the whole of `picture` along one of a few directions:
// colour = start + (end - start) x t, with t the position along the direction
// held to 0..1 between two points inside the picture.
struct GroundFit {
    float dx = 1, dy = 0;        // direction
    float startX = 0, startY = 0, endX = 0, endY = 0; // document pixels
    float start[3] = {}, end[3] = {};
    double error = 0;            // mean absolute error per pixel, channels summed
    double flatError = 0;        // the same for the best single colour
    float flat[3] = {};
};

// `mask` (may be empty) limits the fit to the pixels where it is not 0.
GroundFit fitGround(const FloatPicture& picture, const std::vector<std::uint8_t>& mask);

// The ground's commands, points written at `recordResolution` (`scale` times the
// document's). With `light`, the ground takes the picture's lightest tones, for
// media that can only darken what lies below.
std::vector<std::uint8_t> groundCommands(const FloatPicture& picture, int recordResolution, int scale, bool light);

// The gradient command of a fit.
GradientCommand gradientOf(const GroundFit& fit, int recordResolution, int scale);

} // namespace paint
