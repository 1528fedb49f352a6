#pragma once
// Rows written straight into a surface's pixels: the colours a band writer's bitmap
// rows would leave on the device, without the bitmap. The render path uses them for
// the part of a rectangle that is visible; the band writer stays the reference and
// serves every case these rows do not (excluded rectangles, a device whose depth is
// not the bitmap's).

#include <array>
#include <cstdint>
#include <vector>

#include "display/band_writer.h"

namespace display {

struct DeviceRows {
    const BandWriter* writer = nullptr;
    int bits = 24;
    SourceKind kind = SourceKind::Colour;
    bool cubeDither = false;  // colours through the 6 x 6 x 6 cube at 8 bits
    bool sixteen = false;     // colours through the sixteen-colour threshold at 4 bits
    // The shown colours are those of the cube's levels (51 apart) or of the sixteen
    // colours' on-sets (0 or 255 per channel): each channel is dithered on its own.
    bool byChannel = false;
    // The pixel shown for each bitmap value (at 24 bits: for each byte of a gray or
    // palette source).
    std::array<platform::Pixel, 256> colours{};
    std::vector<std::uint8_t> dib;            // one converted row for the other cases
};

// Readies rows for the open writer's surface; false when the surface is not of the
// writer's bitmap depth or has excluded rectangles, and the band writer must draw.
[[nodiscard]] bool beginDeviceRows(DeviceRows& rows, const BandWriter& writer);

// Writes count pixels of a source row (the writer's source layout, CMYK as RGB) whose
// first pixel lands on device (x, y), at out.
void writeDeviceRow(DeviceRows& rows, const std::uint8_t* source, int count, int x, int y, platform::Pixel* out);

} // namespace display
