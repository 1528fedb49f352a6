#pragma once
// A region better laid in at once than stroke by stroke (a sky, a backdrop): found
// in the picture as a large smooth area, selected on the canvas with SmartMask and
// filled with the gradient that fits it.

#include <cstdint>
#include <vector>

#include "paint/filters.h"
#include "paint/macro_bytes.h"

namespace paint {

class Canvas;

struct SkyPlan {
    std::vector<std::uint8_t> select; // the SmartMask command
    GradientCommand gradient;         // fitted to the picture under the selection
};

// The selection of the region, chosen by playing SmartMask on `canvas` and keeping
// the tolerance whose selection matches the region best, and the gradient for it;
// the canvas is left as it was. False when the picture has no such region or the
// canvas cannot select it.
bool planSky(const FloatPicture& picture, Canvas& canvas, int recordResolution, int scale, SkyPlan* out);

} // namespace paint
