/*
 * Inverts the document's colours by one of two routes. A palette base gets a complemented copy of
 * its palette, which installPalette puts on the objects while the pixel indices stay as they are.
 * Other documents go through brush::paintRegion with invertRow as the colour callback, so the
 * paint is computed from the destination row itself. Both routes leave their status in args->work2
 * and return 1 for success, 0 otherwise.
 */
#include <memory>

#include "brush/region_paint.h"
#include "fill/commands.h"
#include "fill/report.h"
#include "image/color.h"
#include "image/document.h"

namespace fill {

namespace {

// The complement of the destination row as paint: every byte flipped, except that
// CMYK pixels are complemented in RGB and converted back, so black is recomputed.
void invertRow(int, int firstX, int lastX, const std::uint8_t* dest, std::uint8_t* paint, int bytesPerPixel, void*)
{
    // Both ends are inclusive: columns 5..9 make 5 pixels.
    const int n = lastX - firstX + 1;
    if (bytesPerPixel != 4) {
        const int bytes = n * bytesPerPixel;
        for (int i = 0; i < bytes; ++i)
            paint[i] = static_cast<std::uint8_t>(255 - dest[i]);
        return;
    }
    for (int i = 0; i < n; ++i, dest += 4, paint += 4) {
        const image::Rgb rgb = image::cmykToRgb(dest[0], dest[1], dest[2], dest[3]);
        const image::Cmyk ink = image::rgbToCmyk(255 - rgb.r, 255 - rgb.g, 255 - rgb.b);
        paint[0] = static_cast<std::uint8_t>(ink.c);
        paint[1] = static_cast<std::uint8_t>(ink.m);
        paint[2] = static_cast<std::uint8_t>(ink.y);
        paint[3] = static_cast<std::uint8_t>(ink.k);
    }
}

// A palette document changes its look by a complemented palette on every object.
int invertPalette(image::Document* document, image::CommandArgs* args)
{
    // The flip works on a copy, so the objects keep their old colours until installPalette runs.
    image::PalettePtr copy(image::copyPalette(image::baseBuffer(document)->palette));
    if (!copy) {
        args->work2 = brush::kPaintOutOfMemory;
        return 0;
    }
    for (int i = 0; i < copy->count && i < static_cast<int>(copy->entries.size()); ++i) {
        image::PaletteEntry& e = copy->entries[i];
        e = {static_cast<std::uint8_t>(255 - e.r), static_cast<std::uint8_t>(255 - e.g),
             static_cast<std::uint8_t>(255 - e.b)};
    }
    const int status = installPalette(document, *copy, args->id);
    args->work2 = status;
    if (status == 0)
        args->updateFlags = image::kUpdatePaletteFlag;
    return status == 0 ? 1 : 0;
}

} // namespace

int executeInvert(image::Document* document, image::CommandArgs* args)
{
    if (args == nullptr)
        return 0;
    // Palette pixels are indices, so flipping their bytes would pick unrelated entries: index 3
    // would turn into 252.
    if (image::PixelBuffer* base = image::baseBuffer(document); base != nullptr && base->type == image::PixelType::Palette)
        return invertPalette(document, args);
    brush::RegionPaint paint = brush::newRegionPaint();
    paint.colorCallback = invertRow;
    const int status = brush::paintRegion(document, paint, args->id);
    args->work2 = status;
    // Reported before the status is judged, so a paint that ends early still passes on its changed
    // rectangle.
    reportPainted(args, paint.changedRect, 0);
    return status == brush::kPaintOk ? 1 : 0;
}

} // namespace fill
