#pragma once
// The gradient noise register's walk through its states, pixel by pixel. The noises
// of a pixel inside the blend depend on the register's low 18 bits alone (the taps
// and the noise bits never reach above bit 17), so the register walks a path through
// 2^18 states, one pixel a state, and the start value lies on a cycle of that path.
// The cycle, with the noises of the pixel taken at each of its states, lets a row of
// pixels copy its noise from where the register stands instead of stepping: pixels
// outside the blend do not move it.

#include <cstdint>
#include <vector>

#include "image/shift_register.h"

namespace fill {

// The steps of one pixel of `channels` bytes from r: one step for the first byte
// and, when its noise is not 0, a fresh step for each byte after it. The noises go
// to out[0..channels-1] (0 for bytes without a step of their own); gives the steps
// taken.
template <int channels>
constexpr int stepPixel(std::uint32_t& r, std::int8_t* out)
{
    image::stepShiftRegister(r);
    out[0] = static_cast<std::int8_t>(static_cast<int>(r & 7u) - 3);
    for (int c = 1; c < channels; ++c)
        out[c] = 0;
    if (out[0] == 0)
        return 1;
    for (int c = 1; c < channels; ++c) {
        image::stepShiftRegister(r);
        out[c] = static_cast<std::int8_t>(static_cast<int>(r & 7u) - 3);
    }
    return channels;
}

constexpr std::uint32_t kNoiseStateBits = (1u << 18) - 1;
// Positions of noise kept past the end of the cycle: eight pixels and a 32-byte load
// from the last position.
constexpr int kCycleSpare = 16;
// Fourteen pixels take fourteen steps at least, which shift every bit above 17 out:
// from then on the whole register follows from the positions passed.
constexpr int kSettled = 14;

struct NoiseCycle {
    int channels = 3;
    std::vector<std::uint32_t> arrived; // the whole register at each position, kSettled pixels or more after the last jump onto it
    std::vector<std::int8_t> noise;     // `channels` a position, and kCycleSpare more positions past the end
    std::vector<std::int32_t> position; // of every state on the cycle, else -1
    int length = 0;
};

// The cycle for pixels of 3 bytes (RGB and palette pictures) or 4 (CMYK), made on
// first use.
const NoiseCycle& noiseCycle(int channels);

// The cycle position of reg, or -1 when its low bits are off the cycle.
int cycleStart(const NoiseCycle& cycle, std::uint32_t reg);

// The whole register after `pixels` pixels inside the blend from reg, which ended at
// cycle position `end`; kept as where the next row starts.
std::uint32_t finishOnCycle(const NoiseCycle& cycle, std::uint32_t reg, int end, std::int64_t pixels);

} // namespace fill
