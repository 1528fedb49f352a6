#pragma once
// The direction strokes follow: the structure tensor of the picture at a brush's
// scale, smoothed over a wider neighbourhood. Along its minor eigenvector the
// colour changes least, so a stroke laid that way runs along edges and the grain of
// a surface instead of across them.

#include <vector>

#include "paint/filters.h"

namespace paint {

struct OrientationField {
    int width = 0;
    int height = 0;
    // The tensor's three components (xx, xy, yy) per pixel, summed over the channels.
    FloatPicture tensor;
    // The mean of the tensor's trace over the picture: what "busy" is measured against.
    float meanEnergy = 1;

    // The unit direction along the structure at (x, y); false where the picture is
    // flat and has no direction.
    bool direction(float x, float y, float* dx, float* dy) const;
    // How busy the picture is at (x, y): the tensor's trace over its mean, 0 where flat.
    float busy(float x, float y) const;
};

// The field of `smoothed` (the picture blurred to the brush's scale), its tensor
// averaged with a blur of standard deviation `sigma`.
OrientationField orientationField(const FloatPicture& smoothed, float sigma);

} // namespace paint
