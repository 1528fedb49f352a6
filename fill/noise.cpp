#include "fill/noise.h"

namespace fill {

GradientNoise& gradientNoise()
{
    // One per thread: each monitor's saver cycle plays on a thread of its own.
    static thread_local GradientNoise noise;
    return noise;
}

void resetGradientNoise() { gradientNoise().reg = kNoiseSeed; }

} // namespace fill
