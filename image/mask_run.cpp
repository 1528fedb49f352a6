// Reading a run of mask values into a caller's bytes with one of the combine modes.

#include <array>
#include <cstring>

#include "image/mask.h"
#include "image/pixel_buffer.h"
#include "image/pixel_type.h"

namespace image {
namespace {

// Mask value m with weight m + (m >= 128): 0..127 and 129..256, so 255 keeps o
// after rounding and 0 clears it. (w o + 128) >> 8.
constexpr std::uint8_t scaleByMask(std::uint8_t o, std::uint8_t m)
{
    const int w = m + (m >= 128 ? 1 : 0);
    return static_cast<std::uint8_t>((w * o + 128) >> 8);
}

using CombineValue = std::uint8_t (*)(std::uint8_t o, std::uint8_t m);

// Combines n stored values (each XOR flip: flip 255 complements) into out.
template <CombineValue combine>
void combineRun(std::uint8_t* out, const std::uint8_t* values, int n, std::uint8_t flip)
{
    for (int i = 0; i < n; ++i)
        out[i] = combine(out[i], static_cast<std::uint8_t>(values[i] ^ flip));
}

struct CombineMode {
    MaskCombine mode;
    void (*run)(std::uint8_t* out, const std::uint8_t* values, int n, std::uint8_t flip);
};

constexpr std::array<CombineMode, 5> kCombineModes{{
    {MaskCombine::Replace, combineRun<[](std::uint8_t, std::uint8_t m) -> std::uint8_t { return m; }>},
    {MaskCombine::Or, combineRun<[](std::uint8_t o, std::uint8_t m) -> std::uint8_t { return o | m; }>},
    {MaskCombine::And, combineRun<[](std::uint8_t o, std::uint8_t m) -> std::uint8_t { return o & m; }>},
    {MaskCombine::Xor, combineRun<[](std::uint8_t o, std::uint8_t m) -> std::uint8_t { return o ^ m; }>},
    {MaskCombine::Scale, combineRun<scaleByMask>},
}};
static_assert(keyedInOrder(kCombineModes, [](const CombineMode& c) { return static_cast<int>(c.mode); }));

} // namespace

int readMaskRun(const Mask* mask, int x, int y, int n, std::uint8_t* out, bool complement, MaskCombine mode)
{
    const int modeIndex = static_cast<int>(mode);
    if (!out || modeIndex < 0 || modeIndex >= static_cast<int>(kCombineModes.size()))
        return 0;
    if (n <= 0)
        return 1;
    // The value that stands for the area outside the plane: everything is selected
    // there unless the caller asked for the complement.
    const std::uint8_t outside = complement ? 0 : 255;
    const bool replace = mode == MaskCombine::Replace;
    PixelBuffer* buffer = mask ? mask->pixels.current : nullptr;
    if (!buffer) {
        if (replace)
            std::memset(out, outside, static_cast<std::size_t>(n));
        return 1;
    }
    const long long first = x;
    const long long last = first + n - 1;
    if (y < 0 || y >= buffer->height || last < 0 || first >= buffer->width) {
        if (!replace)
            return 0;
        std::memset(out, outside, static_cast<std::size_t>(n));
        return 1;
    }
    const int lo = static_cast<int>(first < 0 ? 0 : first);
    const int hi = static_cast<int>(last >= buffer->width ? buffer->width - 1 : last);
    if (replace) {
        std::memset(out, outside, static_cast<std::size_t>(lo - first));
        std::memset(out + (hi - first + 1), outside, static_cast<std::size_t>(last - hi));
    }
    const bool flipped = complement != (mask->inverted != 0);
    kCombineModes[modeIndex].run(out + (lo - first), pixelPointer(buffer, lo, y), hi - lo + 1,
                                 flipped ? 255 : 0);
    return 1;
}

} // namespace image
