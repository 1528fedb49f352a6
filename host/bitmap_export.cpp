/*
 * Encodes a picture as an 8-bit bitmap file in memory, then writes it and chooses its path.
 * encodeBitmapFile first settles the palette, then lays out headers and colour table, and last
 * converts the rows into the space behind them. The palette must come first because both the table
 * and the pixel conversion use it. Nothing reaches the disk until the whole file has been encoded.
 */
#include "host/bitmap_export.h"

#include "display/palette_reduction.h"
#include "host/paths.h"
#include "image/conversion.h"
#include "image/palette.h"
#include "image/pixel_buffer.h"
#include "platform/file_replace.h"

#include <cstring>

namespace host {
namespace {

constexpr int kFileHeaderBytes = 14;
constexpr int kInfoHeaderBytes = 40;
constexpr int kPaletteEntries = 256;

// Stores the low byte first, as the bitmap format requires: 1078, or 0x0436, becomes 36 04. The
// vector must already reach past the position written.
void put16(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v)
{
    out[at] = static_cast<std::uint8_t>(v);
    out[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v)
{
    put16(out, at, v);
    put16(out, at + 2, v >> 16);
}

// The picture's palette: its own for a palette picture, else up to 256 colours of
// its pixels; entries not filled stay black.
bool makePalette(image::PixelBuffer* pixels, image::Palette* out)
{
    if (pixels->type == image::PixelType::Palette) {
        if (!pixels->palette)
            return false;
        image::assignPalette(out, *pixels->palette);
        return true;
    }
    // Every row is counted before the reduction, so the 256 colours are chosen from the whole
    // picture.
    display::ColourHistogram histogram;
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(pixels->width) * 3);
    for (int y = 0; y < pixels->height; ++y) {
        if (!image::convertRowToRgb(pixels, image::pixelPointer(pixels, 0, y), rgb.data(), pixels->width))
            return false;
        for (std::size_t i = 0; i < rgb.size(); i += 3)
            display::countColour(histogram, rgb[i], rgb[i + 1], rgb[i + 2]);
    }
    return display::reducePalette(histogram, kPaletteEntries, out) != 0;
}

} // namespace

std::optional<std::vector<std::uint8_t>> encodeBitmapFile(image::PixelBuffer* pixels)
{
    if (!pixels || pixels->width < 1 || pixels->height < 1)
        return std::nullopt;
    const int width = pixels->width;
    const int height = pixels->height;
    // Rows are padded to a multiple of four bytes: a width of 5 takes 8.
    const std::size_t stride = (static_cast<std::size_t>(width) + 3) / 4 * 4;
    const std::size_t imageSize = stride * static_cast<std::size_t>(height);
    // The file size has to fit the 32-bit header field, headers included.
    if (imageSize > 0xFFFFFFFFu - kBitmapHeaderBytes)
        return std::nullopt;

    image::PalettePtr palette(image::newPalette());
    if (!palette || !makePalette(pixels, palette.get()))
        return std::nullopt;

    std::vector<std::uint8_t> file;
    try {
        // The zero fill does real work: row padding, unused colour entries and the header fields
        // not set below all rely on it. A zero colour count in the header stands for the full 256.
        file.assign(kBitmapHeaderBytes + imageSize, 0);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    file[0] = 'B';
    file[1] = 'M';
    put32(file, 2, static_cast<std::uint32_t>(kBitmapHeaderBytes + imageSize));
    put32(file, 10, kBitmapHeaderBytes);
    put32(file, 14, kInfoHeaderBytes);
    put32(file, 18, static_cast<std::uint32_t>(width));
    // A positive height tells readers that the bottom row comes first, which the row loop below
    // must match.
    put32(file, 22, static_cast<std::uint32_t>(height));
    put16(file, 26, 1);
    put16(file, 28, 8);
    put32(file, 30, 0);
    put32(file, 34, static_cast<std::uint32_t>(imageSize));
    // Pixels per inch to pixels per metre.
    const auto perMetre = static_cast<std::uint32_t>(static_cast<long long>(pixels->resolution) * 10000 / 254);
    // At 300 pixels per inch this is 3000000 / 254, or 11811 after truncation.
    put32(file, 38, perMetre);
    put32(file, 42, perMetre);
    const std::size_t table = kFileHeaderBytes + kInfoHeaderBytes;
    for (int i = 0; i < palette->count && i < kPaletteEntries; ++i) {
        const image::PaletteEntry& e = palette->entries[static_cast<std::size_t>(i)];
        // Table entries are blue, green, red and a fourth byte that stays zero.
        file[table + 4 * static_cast<std::size_t>(i)] = e.b;
        file[table + 4 * static_cast<std::size_t>(i) + 1] = e.g;
        file[table + 4 * static_cast<std::size_t>(i) + 2] = e.r;
    }

    image::ConversionContext conversion;
    // The format holds a bare pointer to the palette, which therefore has to live until the
    // conversion is released.
    image::PixelFormat target{image::PixelType::Palette, palette.get()};
    if (!image::setupConversion(conversion, image::bufferFormat(pixels), target, width, image::kDitherDiffuse))
        return std::nullopt;
    // Bottom row first, as the file stores them: the diffused error travels upward.
    std::uint8_t* out = file.data() + kBitmapHeaderBytes;
    // The source row counts down while the output moves forward: with 3 rows and a stride of 8,
    // row 2 lands at 1078, row 1 at 1086 and row 0 at 1094.
    for (int y = height - 1; y >= 0; --y, out += stride)
        image::convertRow(conversion, image::pixelPointer(pixels, 0, y), out, y, width);
    image::releaseConversion(conversion);
    return file;
}

int writeBitmapFile(const std::string& path, image::PixelBuffer* pixels)
{
    auto bytes = encodeBitmapFile(pixels);
    // A failed encoding returns 0 before replaceFile is called, so an existing file at the path is
    // left as it was.
    return bytes ? platform::replaceFile(path, *bytes) : 0;
}

std::string exportFileName(const std::string& macroPath)
{
    std::size_t nameStart = folderOf(macroPath).size();
    std::size_t dot = macroPath.find_last_of('.');
    // A dot before the file name belongs to a folder: art.d/sun becomes art.d/sun.BMP, while
    // art/sun.bcm becomes art/sun.BMP.
    if (dot == std::string::npos || dot < nameStart)
        return macroPath + ".BMP";
    return macroPath.substr(0, dot + 1) + "BMP";
}

std::string exportPathFor(const std::string& macroPath)
{
    std::string beside = exportFileName(macroPath);
    std::string folder = folderOf(beside);
    // A bare file name has no folder part, so the current directory is tested instead.
    if (platform::folderWritable(folder.empty() ? "." : folder))
        return beside;
    // Must be non-empty and end in a slash: makeFolders gets it without its last character, and
    // the file name is joined on directly.
    std::string fallback = exportsFolder();
    (void)platform::makeFolders(fallback.substr(0, fallback.size() - 1));
    return fallback + beside.substr(folder.size());
}

} // namespace host
