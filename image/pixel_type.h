#pragma once
// The five pixel types and the keyed-table helper that every per-type table uses.

#include <array>
#include <cstddef>
#include <optional>

namespace image {

enum class PixelType : int { Bilevel = 0, Gray = 1, Palette = 2, Rgb = 3, Cmyk = 4 };
constexpr int kPixelTypeCount = 5;

constexpr int index(PixelType t) { return static_cast<int>(t); }

// A number from outside (a file, a record) becomes a pixel type here or nowhere.
constexpr std::optional<PixelType> pixelTypeFromInt(int v)
{
    if (v < 0 || v >= kPixelTypeCount)
        return std::nullopt;
    return static_cast<PixelType>(v);
}

// True when row i of a keyed table carries key i; rows name their key in `.key`
// or, for tables keyed by an enum, in the first member given by `keyOf`.
template <typename Row, std::size_t N, typename KeyOf>
constexpr bool keyedInOrder(const std::array<Row, N>& rows, KeyOf keyOf)
{
    for (std::size_t i = 0; i < N; ++i)
        if (static_cast<std::size_t>(keyOf(rows[i])) != i)
            return false;
    return true;
}

} // namespace image
