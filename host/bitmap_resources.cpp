/*
 * Turns an uncompressed 8 or 24 bit BMP held in memory into an RGB picture with its top row first.
 * Sizes and offsets read from the header are checked before any pixel is copied, so the copy loop
 * tests only palette indices. A picture asked for by number takes the same path and comes back
 * empty when decoding fails.
 */
#include "host/bitmap_resources.h"

#include "resources/resource_data.h"

#include <string>

namespace host {
namespace {

std::uint32_t le32(std::span<const std::uint8_t> b, std::size_t at)
{
    // The cast keeps a top byte of 128 or more from being shifted into the sign bit of an int.
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
std::uint16_t le16(std::span<const std::uint8_t> b, std::size_t at)
{
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

} // namespace

std::optional<image::RgbPicture> decodeBmp(std::span<const std::uint8_t> bytes)
{
    constexpr std::size_t kFileHeader = 14;
    if (bytes.size() < kFileHeader + 40 || bytes[0] != 'B' || bytes[1] != 'M')
        return std::nullopt;
    std::uint32_t offset = le32(bytes, 10);
    std::uint32_t headerSize = le32(bytes, 14);
    auto width = static_cast<std::int32_t>(le32(bytes, 18));
    auto height = static_cast<std::int32_t>(le32(bytes, 22));
    int bits = le16(bytes, 28);
    std::uint32_t compression = le32(bytes, 30);
    std::uint32_t colours = le32(bytes, 46);
    bool topDown = height < 0;
    // Widened before negating, because -2147483648 has no positive 32-bit counterpart.
    long long rows = topDown ? -static_cast<long long>(height) : height;
    if (headerSize < 40 || width <= 0 || rows <= 0 || width > 1 << 16 || rows > 1 << 16 || compression != 0 ||
        (bits != 8 && bits != 24))
        return std::nullopt;
    // Stored rows are padded to four bytes: 5 pixels at 24 bits need 15 bytes and take 16.
    std::size_t stride = ((static_cast<std::size_t>(width) * static_cast<std::size_t>(bits) / 8) + 3) / 4 * 4;
    if (offset > bytes.size() || (bytes.size() - offset) / stride < static_cast<std::size_t>(rows))
        return std::nullopt;
    std::size_t tableStart = kFileHeader + headerSize;
    std::size_t tableCount = bits == 8 ? (colours ? colours : 256) : 0;
    // The table must end before the pixels, whose offset is already known to lie within the file:
    // a 40-byte header and 256 colours end at 14 + 40 + 1024 = 1078.
    if (tableCount > 256 || tableStart + 4 * tableCount > offset)
        return std::nullopt;
    image::RgbPicture image;
    image.width = width;
    image.height = static_cast<int>(rows);
    image.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(rows) * 3);
    for (long long y = 0; y < rows; ++y) {
        std::size_t fileRow = static_cast<std::size_t>(topDown ? y : rows - 1 - y);
        const std::uint8_t* src = bytes.data() + offset + fileRow * stride;
        std::uint8_t* dst = image.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 3;
        for (int x = 0; x < width; ++x, dst += 3) {
            const std::uint8_t* bgr = bits == 24 ? src + 3 * x : bytes.data() + tableStart + 4 * std::size_t{src[x]};
            // An index past a short table gives black, and bgr is left unread.
            if (bits == 8 && src[x] >= tableCount) {
                dst[0] = dst[1] = dst[2] = 0;
                continue;
            }
            dst[0] = bgr[2];
            dst[1] = bgr[1];
            dst[2] = bgr[0];
        }
    }
    return image;
}

image::RgbPicture bitmapResource(int number)
{
    auto bytes = resources::findResource("bitmaps/" + std::to_string(number) + ".bmp");
    return decodeBmp(bytes).value_or(image::RgbPicture{});
}

} // namespace host
