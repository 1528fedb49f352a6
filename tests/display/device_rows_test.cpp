#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "display/device_rows.h"
#include "display/view.h"
#include "document_fixture.h"

namespace display {
namespace {

using testing::makeDocument;

// Noise with every byte value, so that each dither level and threshold meets.
void noisePixel(int x, int y, std::uint8_t* p)
{
    std::uint32_t h = static_cast<std::uint32_t>(x) * 2654435761u ^ static_cast<std::uint32_t>(y) * 40503u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    p[0] = static_cast<std::uint8_t>(h);
    p[1] = static_cast<std::uint8_t>(h >> 8);
    p[2] = static_cast<std::uint8_t>(h >> 16);
}

// The screen the band writer leaves: drawing through an excluded rectangle outside
// the picture keeps it on the bitmap path.
std::vector<std::uint8_t> screen(image::Document* d, int depth, int left, int top, bool throughBands)
{
    platform::Surface surface;
    EXPECT_TRUE(platform::createSurface(surface, 331, 173, depth));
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
    view.mapping = oneToOneMapping(d->width, d->height, left, top);
    EXPECT_TRUE(prepareRender(view, 0));
    if (throughBands)
        platform::excludeClipRect(surface, {330, 172, 331, 173});
    image::Rect all = view.mapping.windowRect;
    EXPECT_TRUE(composeAndBlit(view, surface, &all, nullptr));
    releaseRenderState();
    return surface.pixels;
}

TEST(DeviceRows, DitheredRowsMatchTheBandWriterWithAndWithoutWideVectors)
{
    auto doc = makeDocument(image::PixelType::Rgb, 317, 160, noisePixel);
    for (bool wide : {true, false}) {
        allowWideVectors(wide);
        for (int depth : {24, 8, 4})
            for (auto [left, top] : {std::pair{0, 0}, {7, 3}, {-5, 9}, {29, -2}}) {
                SCOPED_TRACE(::testing::Message() << wide << " " << depth << " " << left << "," << top);
                EXPECT_EQ(screen(doc.get(), depth, left, top, false), screen(doc.get(), depth, left, top, true));
            }
    }
    allowWideVectors(true);
}

} // namespace
} // namespace display
