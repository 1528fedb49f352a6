#pragma once
// The gradient noise register: a 32-bit shift register of each saver cycle that gives every
// blended pixel a small offset so that gradients show no bands. It is a register of
// its own, apart from the brush scatter, with the same start value and step.

#include <cstdint>

#include "image/shift_register.h"

namespace fill {

constexpr std::uint32_t kNoiseSeed = image::kShiftRegisterStart;

struct GradientNoise {
    std::uint32_t reg = kNoiseSeed;
};

// The register of the thread (one per saver cycle); it runs on across every gradient.
GradientNoise& gradientNoise();

// Puts the register back to its start value (for tests; the program never does).
void resetGradientNoise();

// Steps the register and gives the noise value -3..4 taken after the step.
inline int nextNoise(std::uint32_t& reg)
{
    image::stepShiftRegister(reg);
    return static_cast<int>(reg & 7u) - 3;
}

} // namespace fill
