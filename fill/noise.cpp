#include "fill/noise.h"

namespace fill {

GradientNoise& gradientNoise()
{
    thread_local GradientNoise noise;
    return noise;
}

void resetGradientNoise() { gradientNoise().reg = kNoiseSeed; }

} // namespace fill
