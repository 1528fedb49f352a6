#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "display/device_rows.h"
#include "display/dithers.h"
#include "display/view.h"
#include "simd/level.h"
#include "document_fixture.h"

namespace display {
namespace {

using testing::makeDocument;

// Noise with every byte value, so that each dither level and threshold meets; bytes
// bytes a pixel.
std::function<void(int, int, std::uint8_t*)> noise(int bytes)
{
    return [bytes](int x, int y, std::uint8_t* p) {
        std::uint32_t h = static_cast<std::uint32_t>(x) * 2654435761u ^ static_cast<std::uint32_t>(y) * 40503u;
        h ^= h >> 13;
        h *= 0x5bd1e995u;
        for (int b = 0; b < bytes; ++b)
            p[b] = static_cast<std::uint8_t>(h >> (8 * b));
    };
}

// A noise picture of the type on a 331 x 173 screen through the mapping (none: 1:1 at
// left, top), the rectangle drawn (none: the whole window rectangle). Drawn through an
// excluded rectangle outside the picture it takes the band writer's bitmap path. Each
// screen gets a document of its own, which keeps the palette of the display it is
// first shown on.
struct ScreenCase {
    int depth = 24;
    int left = 0, top = 0;
    image::PixelType type = image::PixelType::Rgb;
    const ViewMapping* mapping = nullptr;
    const image::Rect* rect = nullptr;
};

std::vector<std::uint8_t> screen(const ScreenCase& c, bool throughBands)
{
    auto doc = makeDocument(c.type, 317, 160, noise(image::bytesPerPixelOf(c.type)));
    image::Document* d = doc.get();
    platform::Surface surface;
    EXPECT_TRUE(platform::createSurface(surface, 331, 173, c.depth));
    auto info = setupDisplay(surface, 0);
    // The document's display data points into the description it was set up for.
    if (d->display.release)
        d->display.release(&d->display);
    d->display = {};
    setupDocumentDisplay(*info, d, true);
    View view;
    view.document = d;
    view.display = info.get();
    view.surface = &surface;
    view.mapping = c.mapping ? *c.mapping : oneToOneMapping(d->width, d->height, c.left, c.top);
    EXPECT_TRUE(prepareRender(view, 0));
    if (throughBands)
        platform::excludeClipRect(surface, {330, 172, 331, 173});
    image::Rect r = c.rect ? *c.rect : view.mapping.windowRect;
    EXPECT_TRUE(composeAndBlit(view, surface, &r, nullptr));
    releaseRenderState();
    return platform::surfaceRgb(surface);
}

TEST(DeviceRows, TheCubeDitherByComparisonsGivesEveryLevelOfTheDither)
{
    for (int t = 0; t < 256; ++t)
        for (int v = 0; v < 256; ++v)
            ASSERT_EQ(ditheredChannel6(v, cubeBase6(t)), 51 * ditheredLevel6(v, t)) << "v " << v << " t " << t;
}

// At every vector level the machine has: the band writer's screen is the same at
// every level too, so each level's dithers are checked against the portable loops.
TEST(DeviceRows, DitheredRowsMatchTheBandWriterAtEveryVectorLevel)
{
    for (simd::Level level : simd::availableLevels()) {
        simd::ScopedLevel at(level);
        for (int depth : {24, 8, 4})
            for (auto [left, top] : {std::pair{0, 0}, {7, 3}, {-5, 9}, {29, -2}}) {
                SCOPED_TRACE(::testing::Message() << simd::levelName(level) << " " << depth << " " << left << ","
                                                  << top);
                ScreenCase c{depth, left, top};
                std::vector<std::uint8_t> plain;
                {
                    simd::ScopedLevel portable(simd::Level::Plain);
                    plain = screen(c, true);
                }
                EXPECT_EQ(screen(c, false), plain);
            }
    }
}

TEST(DeviceRows, StretchedViewsAndPartsOfEveryTypeMatchTheBandWriter)
{
    auto mapping = [](image::Rect window) {
        ViewMapping m;
        m.windowRect = window;
        m.documentRect = {0, 0, 316, 159};
        return m;
    };
    const ViewMapping mappings[] = {
        mapping({3, 0, 3 + 316, 232}),   // taller: rows repeat
        mapping({0, 2, 449, 2 + 159}),   // wider: columns repeat, cut by the screen
        mapping({11, 5, 11 + 150, 5 + 70}), // smaller both ways
    };
    const image::Rect part{40, 17, 123, 88};
    for (auto type : {image::PixelType::Rgb, image::PixelType::Gray, image::PixelType::Cmyk})
        for (int depth : {24, 8, 4})
            for (const ViewMapping* m : {&mappings[0], &mappings[1], &mappings[2], static_cast<const ViewMapping*>(nullptr)}) {
                SCOPED_TRACE(::testing::Message() << image::index(type) << " " << depth << " " << (m ? m - mappings : -1));
                ScreenCase whole{depth, 4, 6, type, m, nullptr};
                EXPECT_EQ(screen(whole, false), screen(whole, true));
                ScreenCase cut{depth, 4, 6, type, m, &part};
                EXPECT_EQ(screen(cut, false), screen(cut, true));
            }
}

} // namespace
} // namespace display
