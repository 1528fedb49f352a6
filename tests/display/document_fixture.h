#pragma once
// A document and a screen to show it on, built inside the tests.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <tuple>

#include "display/display_info.h"
#include "display/view.h"
#include "image/document.h"
#include "image/pixel_buffer.h"

namespace display::testing {

struct DocumentDeleter {
    void operator()(image::Document* d) const { image::releaseDocument(d); }
};
using DocumentPtr = std::unique_ptr<image::Document, DocumentDeleter>;

// A w x h document of the type, every pixel set by `pixel(x, y, bytes)`.
inline DocumentPtr makeDocument(image::PixelType type, int w, int h,
                                const std::function<void(int, int, std::uint8_t*)>& pixel,
                                const image::Palette* palette = nullptr)
{
    image::PixelBuffer* buffer = image::createPixelBuffer(type, palette, w, h, 75);
    EXPECT_NE(buffer, nullptr);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pixel(x, y, image::pixelPointer(buffer, x, y));
    image::Document* d = image::createDocument(nullptr, buffer, nullptr, nullptr, image::documentKindNumber(type),
                                               nullptr);
    EXPECT_NE(d, nullptr);
    return DocumentPtr(d);
}

// An asymmetric RGB picture: red follows x, green follows y, blue is fixed.
inline void gradientPixel(int x, int y, std::uint8_t* p)
{
    p[0] = static_cast<std::uint8_t>(x);
    p[1] = static_cast<std::uint8_t>(y);
    p[2] = 7;
}

// A screen of the depth showing the document 1:1 at (left, top), painted gray first
// so that drawing outside the picture shows.
struct Screen {
    platform::Surface surface;
    std::unique_ptr<DisplayInfo> info;
    View view;

    Screen(int depth, image::Document* document, int left, int top, int width = 800, int height = 600)
    {
        EXPECT_TRUE(platform::createSurface(surface, width, height, depth));
        platform::fillRect(surface, {0, 0, width, height}, {128, 128, 128});
        (void)platform::takeDamage(surface);
        info = setupDisplay(surface, 0);
        view.document = document;
        view.mapping = oneToOneMapping(document->width, document->height, left, top);
        view.display = info.get();
        view.surface = &surface;
    }
};

inline std::set<std::tuple<int, int, int>> coloursIn(const platform::Surface& s, const platform::Rect& r)
{
    std::set<std::tuple<int, int, int>> colours;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            platform::Rgb c = platform::pixelAt(s, x, y);
            colours.insert({c.r, c.g, c.b});
        }
    return colours;
}

} // namespace display::testing
