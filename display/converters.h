#pragma once
// The row converter tables of the three screen modes.

#include "display/display_info.h"

namespace display {

// 24 bits: every source written as blue, green, red.
const ConverterTable& trueColourConverters();
// 8 bits: the 6 x 6 x 6 dither, the gray ramp and the inverse-table lookups.
const ConverterTable& paletteScreenConverters();
// 4 bits: threshold dithers into the sixteen colours.
const ConverterTable& sixteenColourConverters();

} // namespace display
