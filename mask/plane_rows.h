#pragma once
// The row view of an 8-bit plane that the blur, the hole fill and the feathers work
// on, and how a mask's plane is taken into one.

#include <cstdint>
#include <vector>

namespace image {
struct Mask;
} // namespace image

namespace mask {

// The rows of a plane: rows[y] holds width pixels of bytesPerPixel bytes.
struct PlaneRows {
    std::uint8_t** rows;
    int width;
    int height;
    int bytesPerPixel;
};

// Every row of the mask's current plane taken for writing (so lazily filled rows are
// filled and undo copies taken) into *storage, viewed by *plane. False for a mask
// without a plane or when the row table cannot be had.
[[nodiscard]] bool maskPlaneRows(image::Mask* mask, std::vector<std::uint8_t*>* storage, PlaneRows* plane);

} // namespace mask
