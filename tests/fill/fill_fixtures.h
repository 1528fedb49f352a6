#pragma once
// Small documents for the fill and region painting tests: a base object of one
// colour, floating objects, selection masks, and pixel reads.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "image/color.h"
#include "image/document.h"
#include "image/mask.h"
#include "image/pixel_buffer.h"

namespace filltest {

struct DocumentDeleter {
    void operator()(image::Document* d) const { image::releaseDocument(d); }
};
using DocumentPtr = std::unique_ptr<image::Document, DocumentDeleter>;

// A w x h buffer of `type` whose every pixel is the packed value `fill`.
inline image::PixelBuffer* filledBuffer(image::PixelType type, int w, int h, std::uint32_t fill,
                                        const image::Palette* palette = nullptr)
{
    image::PixelBuffer* b = image::createPixelBuffer(type, palette, w, h, 75);
    for (int y = 0; y < h; ++y)
        image::fillPixels(b, fill, image::pixelPointer(b, 0, y), type == image::PixelType::Bilevel ? b->stride : w);
    return b;
}

inline DocumentPtr makeDocument(image::PixelType type, int w, int h, std::uint32_t fill,
                                const image::Palette* palette = nullptr)
{
    image::PixelBuffer* b = filledBuffer(type, w, h, fill, palette);
    image::Document* d =
        image::createDocument(nullptr, b, nullptr, nullptr, image::documentKindNumber(type), nullptr);
    return DocumentPtr(d);
}

// A selected floating object of the base's type over `rect`, with a full mask.
inline image::ImageObject* addObject(image::Document* d, const image::Rect& rect, std::uint32_t fill)
{
    image::PixelBuffer* base = image::baseBuffer(d);
    const int w = rect.right - rect.left + 1;
    const int h = rect.bottom - rect.top + 1;
    image::Mask* mask = image::createMask(nullptr, w, h, true, false);
    image::ImageObject* o = image::appendObject(d, filledBuffer(base->type, w, h, fill, base->palette), mask, &rect);
    o->selected = 1;
    return o;
}

// Sets the selection mask (made when missing) to `value` over `rect`, 0 elsewhere.
inline image::Mask* selectRect(image::Document* d, const image::Rect& rect, std::uint8_t value)
{
    image::Mask* m = image::maskOrCreate(d, false, false, nullptr);
    for (int y = rect.top; y <= rect.bottom; ++y)
        for (int x = rect.left; x <= rect.right; ++x)
            image::pixelPointer(m->pixels.current, x, y)[0] = value;
    m->bounds = rect;
    return m;
}

// The bytes of pixel (x, y) of an object, in object coordinates.
inline std::vector<int> pixelOf(image::ImageObject* o, int x, int y)
{
    image::PixelBuffer* b = o->pixels.current;
    const int bpp = std::max(1, b->bytesPerPixel);
    const std::uint8_t* p = image::rowPixels(b, x, y, false) ;
    return std::vector<int>(p, p + bpp);
}

inline std::vector<int> pixelAt(image::Document* d, int x, int y) { return pixelOf(image::baseObject(d), x, y); }

inline int maskAt(image::Document* d, int x, int y) { return image::maskValueAt(image::documentMask(d), x, y); }

inline image::ColorSpec rgb(int r, int g, int b)
{
    image::ColorSpec c;
    c.r = static_cast<std::uint8_t>(r);
    c.g = static_cast<std::uint8_t>(g);
    c.b = static_cast<std::uint8_t>(b);
    image::completeColor(c, image::kSpaceRgb);
    return c;
}

inline image::ColorSpec gray(int g)
{
    image::ColorSpec c;
    c.gray = static_cast<std::uint8_t>(g);
    image::completeColor(c, image::kSpaceGray);
    return c;
}

inline std::uint32_t packRgb(int r, int g, int b) { return r | g << 8 | b << 16; }

} // namespace filltest
