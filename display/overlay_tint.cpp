#include "display/overlay_tint.h"

#include <array>

namespace display {

namespace {

// The overlay colour, red, and its inks for CMYK rows (255 minus each channel, no black).
constexpr std::array<int, 3> kOverlayRgb{255, 0, 0};
constexpr std::array<int, 4> kOverlayCmyk{0, 255, 255, 0};

// e = (m >> 1) | 128 keeps a selected pixel almost as it is and pulls an unselected
// one half way: c := (c x e + (255 - e) x o) >> 8.
template <std::size_t N>
void tintChannels(std::uint8_t* row, const std::uint8_t* mask, int n, const std::array<int, N>& overlay)
{
    for (int i = 0; i < n; ++i, row += N) {
        int e = (mask[i] >> 1) | 128;
        for (std::size_t c = 0; c < N; ++c)
            row[c] = static_cast<std::uint8_t>((row[c] * e + (255 - e) * overlay[c]) >> 8);
    }
}

// One-byte rows brighten half way to white where the mask is under half.
void tintBytes(std::uint8_t* row, const std::uint8_t* mask, int n)
{
    for (int i = 0; i < n; ++i)
        if (mask[i] < 128)
            row[i] = static_cast<std::uint8_t>((row[i] + 255) >> 1);
}

struct TintRow {
    image::PixelType type;
    void (*tint)(std::uint8_t* row, const std::uint8_t* mask, int n);
};

constexpr std::array<TintRow, image::kPixelTypeCount> kTints{{
    {image::PixelType::Bilevel, tintBytes},
    {image::PixelType::Gray, tintBytes},
    {image::PixelType::Palette, tintBytes},
    {image::PixelType::Rgb, [](std::uint8_t* r, const std::uint8_t* m, int n) { tintChannels(r, m, n, kOverlayRgb); }},
    {image::PixelType::Cmyk, [](std::uint8_t* r, const std::uint8_t* m, int n) { tintChannels(r, m, n, kOverlayCmyk); }},
}};
static_assert(image::keyedInOrder(kTints, [](const TintRow& r) { return image::index(r.type); }));

} // namespace

void tintRow(image::PixelType type, std::uint8_t* row, const std::uint8_t* mask, int n)
{
    kTints[image::index(type)].tint(row, mask, n);
}

} // namespace display
