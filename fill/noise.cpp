/*
 * Holds the noise register in a function-local static that callers share by reference.
 */
#include "fill/noise.h"

namespace fill {

GradientNoise& gradientNoise()
{
    static GradientNoise noise;
    return noise;
}

void resetGradientNoise() { gradientNoise().reg = kNoiseSeed; }

} // namespace fill
