#pragma once
// A region better laid in at once than stroke by stroke (a sky, a backdrop): found
// in the picture as a large smooth area, selected on the canvas with SmartMask and
// filled with the gradient that fits it.

#include <cstdint>
#include <vector>

#include "paint/filters.h"

namespace paint {

class Canvas;

// The commands for the region (SmartMask, Gradient, RemoveMask), chosen by playing
// SmartMask on `canvas` and keeping the tolerance whose selection matches the
// region best; the canvas is left as it was. False when the picture has no such
// region or the canvas cannot select it.
bool skyCommands(const FloatPicture& picture, Canvas& canvas, int recordResolution, int scale,
                 std::vector<std::uint8_t>* out);

} // namespace paint
