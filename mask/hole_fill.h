#pragma once
// Filling the holes of a selection: unselected areas that the selection encloses,
// found by seed fills from the plane's border.

#include "mask/plane_rows.h"
#include "mask/status.h"

namespace mask {

// On an 8-bit plane: values of 128 and up become 255, the others 1; every 1 that is
// 4-connected to the border becomes 0, and every value still not 0 becomes 255.
// Stops with Stopped when image::escapePressed() reports the Escape key (tested once
// per span and before each row of the last step), leaving what was done so far,
// 1 values included.
Status fillHoles(const PlaneRows& plane);

} // namespace mask
