#pragma once
// Scatter: a scattered style keeps only a share of its alpha bytes, chosen by error
// diffusion steered by one shift register per saver cycle. Brushes and region painting
// draw from the same register, so the pattern of a picture depends on the order in
// which everything was painted.

#include <cstdint>

#include "image/shift_register.h"

namespace brush {

constexpr std::uint32_t kScatterSeed = image::kShiftRegisterStart;

// The register; it starts at kScatterSeed and runs on across every stroke and fill.
struct ScatterState {
    std::uint32_t reg = kScatterSeed;
};

ScatterState& scatterState();

// Puts the register back to kScatterSeed (for tests; the program never does).
void resetScatter();

// One draw: true when bit 17 was set (the register then shifts and takes 0x27).
inline bool scatterDraw(std::uint32_t& reg) { return image::stepShiftRegister(reg); }

// Runs the scatter over a block of w x h alpha bytes (rows `stride` bytes apart)
// with density 0..255: roughly density / 255 of the pixels keep their alpha, the
// rest become 0. `error` is w + 1 counters of working space, cleared here at the
// start of the block and carried from row to row. Region painting calls it with
// h = 1 for every row, so each row starts with a clear error row.
void scatterBlock(std::uint8_t* alpha, int w, int h, int stride, int density, std::int16_t* error);

// scatterBlock when only the bytes of the top-left usedWidth x usedHeight part are
// read afterwards (a dab clipped by the target's edge): residuals flow only to the
// right and downwards, so that part comes out exactly as scatterBlock gives it and
// the other pixels only advance the register. Bytes outside the part are undefined.
void scatterBlockTopLeft(std::uint8_t* alpha, int w, int h, int stride, int density, std::int16_t* error,
                         int usedWidth, int usedHeight);

} // namespace brush
