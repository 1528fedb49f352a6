#pragma once
// An RGB picture held in memory, three bytes per pixel, rows top to bottom.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace paint {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb; // width x height x 3

    std::uint8_t* at(int x, int y) { return rgb.data() + (static_cast<std::size_t>(y) * width + x) * 3; }
    const std::uint8_t* at(int x, int y) const
    {
        return rgb.data() + (static_cast<std::size_t>(y) * width + x) * 3;
    }
};

inline Picture makePicture(int width, int height)
{
    return {width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 3, 0)};
}

} // namespace paint
