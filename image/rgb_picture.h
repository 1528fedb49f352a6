#pragma once
// An RGB picture held in memory, three bytes per pixel, rows from the top, no
// padding: what the tools read, render, paint and write as files.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace image {

struct RgbPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels; // width x height x 3

    std::uint8_t* at(int x, int y) { return pixels.data() + (static_cast<std::size_t>(y) * width + x) * 3; }
    const std::uint8_t* at(int x, int y) const
    {
        return pixels.data() + (static_cast<std::size_t>(y) * width + x) * 3;
    }
};

// A black picture of that size.
inline RgbPicture makeRgbPicture(int width, int height)
{
    return {width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 3, 0)};
}

} // namespace image
