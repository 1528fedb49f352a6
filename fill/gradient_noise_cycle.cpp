#include "fill/gradient_noise_cycle.h"

#include <cstddef>

#include "fill/noise.h"

namespace fill {

namespace {

template <int channels>
NoiseCycle makeCycle()
{
    NoiseCycle c;
    c.channels = channels;
    c.position.assign(kNoiseStateBits + 1, -1);
    // Walk from the start value until a state comes back; the cycle begins there.
    std::vector<std::uint32_t> walk;
    std::uint32_t r = kNoiseSeed & kNoiseStateBits;
    std::int8_t unused[channels];
    while (c.position[r] < 0) {
        c.position[r] = static_cast<std::int32_t>(walk.size());
        walk.push_back(r);
        stepPixel<channels>(r, unused);
        r &= kNoiseStateBits;
    }
    const std::size_t first = static_cast<std::size_t>(c.position[r]);
    c.position.assign(kNoiseStateBits + 1, -1);
    // The low 18 bits at each position.
    const std::vector<std::uint32_t> states(walk.begin() + static_cast<std::ptrdiff_t>(first), walk.end());
    c.length = static_cast<int>(states.size());
    c.noise.resize(static_cast<std::size_t>(channels) * (states.size() + kCycleSpare));
    for (int i = 0; i < c.length + kCycleSpare; ++i) {
        std::uint32_t x = states[static_cast<std::size_t>(i % c.length)];
        stepPixel<channels>(x, c.noise.data() + static_cast<std::ptrdiff_t>(channels) * i);
    }
    for (int i = 0; i < c.length; ++i)
        c.position[states[static_cast<std::size_t>(i)]] = i;
    // Round the cycle once and a little more, so that every position is reached
    // settled.
    c.arrived.assign(states.size(), 0);
    std::uint32_t whole = states[0];
    for (int i = 1; i <= c.length + kSettled; ++i) {
        stepPixel<channels>(whole, unused);
        if (i >= kSettled)
            c.arrived[static_cast<std::size_t>(i % c.length)] = whole;
    }
    return c;
}

// Where the last row left the register, per cycle: the next row starts there, which
// saves looking the position up in the large table. Per thread, as the cycles are shared.
struct LastRow {
    const NoiseCycle* cycle = nullptr;
    std::uint32_t reg = 0;
    int position = -1;
};
thread_local LastRow gLastRow;

} // namespace

const NoiseCycle& noiseCycle(int channels)
{
    if (channels == 4) {
        static const NoiseCycle inks = makeCycle<4>();
        return inks;
    }
    static const NoiseCycle rgb = makeCycle<3>();
    return rgb;
}

int cycleStart(const NoiseCycle& cycle, std::uint32_t reg)
{
    if (gLastRow.cycle == &cycle && reg == gLastRow.reg)
        return gLastRow.position;
    return cycle.position[reg & kNoiseStateBits];
}

std::uint32_t finishOnCycle(const NoiseCycle& cycle, std::uint32_t reg, int end, std::int64_t pixels)
{
    if (pixels >= kSettled) {
        reg = cycle.arrived[static_cast<std::size_t>(end)];
    } else {
        std::int8_t unused[4];
        for (std::int64_t i = 0; i < pixels; ++i) {
            if (cycle.channels == 4)
                stepPixel<4>(reg, unused);
            else
                stepPixel<3>(reg, unused);
        }
    }
    gLastRow = {&cycle, reg, end};
    return reg;
}

} // namespace fill
