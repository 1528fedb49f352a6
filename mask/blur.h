#pragma once
// The Gaussian blur of the feathering commands: a kernel whose reach ends where the
// 255-scaled Gaussian falls to a given level, applied to an 8-bit plane (or 3 and
// 4-byte pixels, channel by channel) in two fixed-point passes.

#include <array>
#include <cstdint>
#include <vector>

#include "image/rect.h"
#include "mask/plane_rows.h"
#include "mask/status.h"

namespace mask {

// An odd number of symmetric weights w(-radius) .. w(radius) summing to 1, with their
// fixed-point forms W = trunc(w x 65536) and product tables T[v] = v x W.
struct BlurKernel {
    int radius = 0;
    std::vector<double> weights;                    // 2 radius + 1
    std::vector<int> fixed;                         // W, same order
    std::vector<std::array<int, 256>> products;     // T, same order
};

// The kernel for a blur radius (0 counts as 1, at most 51) and a level (clamped to
// 1 .. 255 / (2 radius)); radius 1 gives 0.25, 0.5, 0.25. False when the tail rule
// leaves fewer than three weights.
[[nodiscard]] bool buildBlurKernel(int radius, int level, BlurKernel* kernel);

// Blurs the plane over `area` enlarged by the kernel's radius + 1 and clipped to the
// plane: a vertical pass through a ring of source rows, then a horizontal pass, each
// row written back. OutOfMemory when work rows cannot be had, NothingToDo for pixels
// not 1, 3 or 4 bytes wide or a kernel the tail rule empties.
Status blurPlane(const PlaneRows& plane, int level, int radius, const image::Rect& area);

} // namespace mask
