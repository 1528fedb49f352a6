#include "image/new_image.h"

#include <array>
#include <climits>
#include <cmath>

#include "image/document.h"
#include "image/pixel_buffer.h"

namespace image {
namespace {

// Bytes of the background colour each pixel type reads from the record.
struct BackgroundForm {
    PixelType type;
    int colorBytes;
};

constexpr std::array<BackgroundForm, kPixelTypeCount> kBackgroundForms{{
    {PixelType::Bilevel, 1},
    {PixelType::Gray, 1},
    {PixelType::Palette, 1},
    {PixelType::Rgb, 3},
    {PixelType::Cmyk, 4},
}};
static_assert(keyedInOrder(kBackgroundForms, [](const BackgroundForm& f) { return index(f.type); }));

// round(resolution x inches), halves away from zero; 0 when it is no usable size.
int pixelsFromInches(int resolution, double inches)
{
    const double pixels = std::round(static_cast<double>(resolution) * inches);
    if (!(pixels >= 1.0 && pixels <= static_cast<double>(INT_MAX)))
        return 0;
    return static_cast<int>(pixels);
}

// An all-0 or all-255 background is laid by the fill byte, so no row is touched
// until it is used; any other colour is written into every row now.
void layBackground(PixelBuffer* buffer, const NewImageArgs& args)
{
    const int bytes = kBackgroundForms[index(buffer->type)].colorBytes;
    std::uint8_t color[4] = {args.color[0], args.color[1], args.color[2], args.color[3]};
    if (buffer->type == PixelType::Bilevel)
        color[0] = color[0] >= 128 ? 255 : 0;
    bool allZero = true;
    bool allFull = true;
    std::uint32_t packed = 0;
    for (int i = 0; i < bytes; ++i) {
        allZero = allZero && color[i] == 0;
        allFull = allFull && color[i] == 255;
        packed |= static_cast<std::uint32_t>(color[i]) << (8 * i);
    }
    if (allZero || allFull) {
        setFillByte(buffer, allZero ? 0 : 255);
        return;
    }
    const int count = buffer->type == PixelType::Bilevel ? buffer->stride : buffer->width;
    for (int y = 0; y < buffer->height; ++y)
        fillPixels(buffer, packed, pixelPointer(buffer, 0, y), count);
}

} // namespace

int executeNewImage(Document*, CommandArgs* args)
{
    auto* record = static_cast<NewImageArgs*>(args);
    if (!record)
        return 0;
    const auto type = pixelTypeFromInt(record->pixelType);
    if (!type)
        return 0;
    const int width = pixelsFromInches(record->resolution, record->widthInches);
    const int height = pixelsFromInches(record->resolution, record->heightInches);
    if (width == 0 || height == 0)
        return 0;
    PixelBuffer* buffer = createPixelBuffer(*type, nullptr, width, height, record->resolution);
    if (!buffer)
        return 0;
    layBackground(buffer, *record);
    Document* document = createDocument(nullptr, buffer, nullptr, nullptr, documentKindNumber(*type), nullptr);
    if (!document) {
        releasePixelBuffer(buffer);
        return 0;
    }
    setCurrentDocument(document);
    record->updateFlags = 4;
    return 1;
}

} // namespace image
