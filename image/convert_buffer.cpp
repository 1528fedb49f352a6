// Whole buffers converted to another format, and single rows converted for display.

#include <array>

#include "image/conversion.h"

namespace image {

namespace {

// 256 grays, entry i = (i, i, i).
Palette* grayPalette()
{
    Palette* palette = newPalette();
    if (!palette)
        return nullptr;
    palette->count = 256;
    for (int i = 0; i < 256; ++i)
        palette->entries[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i)};
    return palette;
}

// The palette a PALETTE target without one is given, by source type.
struct TemporaryPalette {
    PixelType source;
    Palette* (*make)(const PixelFormat& source);
};

// Looked up by the source type's number, so the rows must stand in PixelType order; the assertion
// below stops the build otherwise. The maker's palette belongs to the caller. A PALETTE source's
// own palette is copied, so that releasing the temporary one leaves the source untouched.
constexpr std::array<TemporaryPalette, kPixelTypeCount> kTemporaryPalettes{{
    {PixelType::Bilevel, [](const PixelFormat&) { return grayPalette(); }},
    {PixelType::Gray, [](const PixelFormat&) { return grayPalette(); }},
    {PixelType::Palette,
     [](const PixelFormat& f) { return f.palette ? copyPalette(f.palette) : grayPalette(); }},
    {PixelType::Rgb, [](const PixelFormat&) { return uniformPalette(); }},
    {PixelType::Cmyk, [](const PixelFormat&) { return uniformPalette(); }},
}};
static_assert(keyedInOrder(kTemporaryPalettes, [](const TemporaryPalette& row) { return index(row.source); }));

} // namespace

PixelBuffer* convertBuffer(PixelBuffer* buffer, const PixelFormat* target, int ditherMethod, ProgressCallback progress)
{
    if (!buffer)
        return nullptr;
    const PixelFormat sourceFormat = bufferFormat(buffer);
    PixelFormat targetFormat = target ? *target : sourceFormat;
    if (index(targetFormat.type) < 0 || index(targetFormat.type) >= kPixelTypeCount)
        return nullptr;
    Palette* temporary = nullptr;
    if (targetFormat.type == PixelType::Palette && !targetFormat.palette) {
        temporary = kTemporaryPalettes[static_cast<std::size_t>(index(sourceFormat.type))].make(sourceFormat);
        if (!temporary)
            return nullptr;
        targetFormat.palette = temporary;
    }
    PixelBuffer* result =
        createPixelBuffer(targetFormat.type, targetFormat.palette, buffer->width, buffer->height, buffer->resolution);
    // Dropped before the result is checked, so that success and failure both release it.
    // targetFormat.palette must not be used after this, which is why the setup below takes its
    // format from the result.
    releasePalette(temporary);
    if (!result)
        return nullptr;
    ConversionContext context;
    // A failed setup leaves no work blocks behind, so only the result has to be released.
    if (!setupConversion(context, sourceFormat, bufferFormat(result), buffer->width, ditherMethod)) {
        releasePixelBuffer(result);
        return nullptr;
    }
    // Progress comes before its row is converted: 100 rows report 0 to 99, never 100.
    for (int y = 0; y < buffer->height; ++y) {
        if (progress)
            progress(y, buffer->height, 0);
        convertRow(context, pixelPointer(buffer, 0, y), pixelPointer(result, 0, y), y, buffer->width);
    }
    releaseConversion(context);
    return result;
}

int convertRowToRgb(const PixelBuffer* buffer, const std::uint8_t* source, std::uint8_t* target, int n)
{
    if (!buffer)
        return 0;
    ConversionContext context;
    // Without a two-table dither the row number has no effect, so 0 serves for any row. The
    // context is set up and released on every call, so converting many rows this way repeats that
    // work; when setup fails, the target is not written.
    if (!setupConversion(context, bufferFormat(buffer), {PixelType::Rgb, nullptr}, n, kDitherNone))
        return 0;
    convertRow(context, source, target, 0, n);
    releaseConversion(context);
    return 1;
}

} // namespace image
