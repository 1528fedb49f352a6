/*
 * Builds pixel buffers, masks and documents with known contents and reads them back one pixel at a
 * time. Pixel values travel packed in a 32-bit number, so the readers, writers and buffer builders
 * share one form across pixel types. The buffer and mask builders return raw pointers, which the
 * caller must wrap, release or hand to a document.
 */
#pragma once
// Small documents and pixel access for the geometry tests.

#include <cstdint>
#include <memory>

#include "image/document.h"
#include "image/mask.h"
#include "image/pixel_buffer.h"

namespace transform::testing {

struct DocumentDeleter {
    void operator()(image::Document* d) const { image::releaseDocument(d); }
};
using DocumentPtr = std::unique_ptr<image::Document, DocumentDeleter>;

// The packed value of pixel (x, y); for BILEVEL 1 for a set bit, else 0.
inline std::uint32_t pixelAt(image::PixelBuffer* b, int x, int y)
{
    // A bilevel buffer is addressed by byte column, with the leftmost pixel in the top bit: x = 10
    // is byte 1, shifted right by 5.
    if (b->type == image::PixelType::Bilevel)
        return (image::pixelPointer(b, x >> 3, y)[0] >> (7 - (x & 7))) & 1;
    const std::uint8_t* p = image::pixelPointer(b, x, y);
    std::uint32_t v = 0;
    // The first byte in memory becomes the lowest, so bytes FF 00 00 read as 0x0000FF.
    for (int i = 0; i < b->bytesPerPixel; ++i)
        v |= static_cast<std::uint32_t>(p[i]) << (8 * i);
    return v;
}

inline void setPixel(image::PixelBuffer* b, int x, int y, std::uint32_t v)
{
    if (b->type == image::PixelType::Bilevel) {
        std::uint8_t& byte = image::pixelPointer(b, x >> 3, y)[0];
        const auto bit = static_cast<std::uint8_t>(0x80 >> (x & 7));
        byte = static_cast<std::uint8_t>(v ? (byte | bit) : (byte & ~bit));
        return;
    }
    image::fillPixels(b, v, image::pixelPointer(b, x, y), 1);
}

// A buffer whose every pixel tells where it came from (BILEVEL: an irregular pattern).
inline std::uint32_t patternValue(image::PixelType type, int x, int y)
{
    if (type == image::PixelType::Bilevel)
        return ((x * 7 + y * 3) % 5) < 2 ? 1u : 0u;
    // For RGB, column and row sit in separate bytes: (2, 0) gives 0x550103. A column past 254
    // would spill into the row's byte.
    const std::uint32_t v = static_cast<std::uint32_t>(x + 1) | static_cast<std::uint32_t>(y + 1) << 8;
    return type == image::PixelType::Gray || type == image::PixelType::Palette ? (v * 37) & 0xFF : v | 0x55u << 16;
}

inline image::PixelBuffer* patternBuffer(image::PixelType type, int w, int h)
{
    image::PixelBuffer* b = image::createPixelBuffer(type, nullptr, w, h, 75);
    // setPixel leaves the unused bits at the end of a bilevel row as they are, so the fill has to
    // come before the loop.
    image::setFillByte(b, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            setPixel(b, x, y, patternValue(type, x, y));
    return b;
}

inline image::PixelBuffer* filledBuffer(image::PixelType type, int w, int h, std::uint32_t packed)
{
    image::PixelBuffer* b = image::createPixelBuffer(type, nullptr, w, h, 75);
    for (int y = 0; y < h; ++y)
        image::fillPixels(b, packed, image::pixelPointer(b, 0, y), w);
    return b;
}

inline DocumentPtr documentOver(image::PixelBuffer* base)
{
    return DocumentPtr(image::createDocument(nullptr, base, nullptr, nullptr,
                                             image::documentKindNumber(base->type), nullptr));
}

// A w x h mask whose value at (x, y) is value(x, y).
template <typename Value>
image::Mask* maskOf(int w, int h, Value value)
{
    image::Mask* mask = image::createMask(nullptr, w, h, false, true);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image::pixelPointer(mask->pixels.current, x, y)[0] = static_cast<std::uint8_t>(value(x, y));
    image::Rect bounds{};
    // The values went straight into the buffer, so the mask's bounds must be worked out
    // afterwards.
    image::recomputeMaskBounds(mask, &bounds);
    return mask;
}

} // namespace transform::testing
