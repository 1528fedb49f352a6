#pragma once
// The 32-bit shift register behind every dither and scatter of the engine. Each
// user (the bilevel dithers, the brush scatter, the gradient noise) keeps a register
// of its own; all start from the same value and step the same way.

#include <cstdint>

namespace image {

constexpr std::uint32_t kShiftRegisterStart = 0xDEADBABAu;

// One step: when bit 17 is set the register shifts and takes 0x27, otherwise it only
// shifts (the top bit falls off). Gives whether bit 17 was set.
constexpr bool stepShiftRegister(std::uint32_t& reg)
{
    const bool tap = (reg & (1u << 17)) != 0;
    reg = tap ? (reg << 1) ^ 0x27u : reg << 1;
    return tap;
}

} // namespace image
