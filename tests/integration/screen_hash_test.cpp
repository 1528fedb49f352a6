// Whole screens of every shipped piece, and of one noise picture per pixel type, at
// 24, 8 and 4 bits, compared with hashes recorded from a known good build. Faster
// screen code must keep every pixel: a change here means the picture changed.
//
// Every shipped piece must have its hashes recorded. To record them (after a
// deliberate change, or for new art), run the test with DAUBERY_RECORD_SCREEN_HASHES
// set to a file; it writes every hash there, in the fixture's format.
//
// The hashes only say that nothing changed; a few small screens are also compared
// pixel by pixel with what the rules of the screen give, computed here.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "display/display_info.h"
#include "display/view.h"
#include "host/engine_setup.h"
#include "image/document.h"
#include "image/host_hooks.h"
#include "image/new_image.h"
#include "image/pixel_buffer.h"
#include "macro/player.h"
#include "platform/surface.h"

namespace {

namespace fs = std::filesystem;

const char* const kFixture = DAUBERY_TEST_DATA "/screen_hashes.txt";

std::uint64_t fnv1a(const std::vector<std::uint8_t>& bytes)
{
    std::uint64_t h = 1469598103934665603ULL;
    for (std::uint8_t b : bytes)
        h = (h ^ b) * 1099511628211ULL;
    return h;
}

std::string hex(std::uint64_t v)
{
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
    return text;
}

// "piece view depth" -> hash.
using Hashes = std::map<std::string, std::string>;

Hashes readFixture()
{
    Hashes hashes;
    std::ifstream in(kFixture);
    std::string piece, view, depth, hash;
    while (in >> piece >> view >> depth >> hash)
        hashes[piece + " " + view + " " + depth] = hash;
    return hashes;
}

bool recordedPiece(const Hashes& hashes, const std::string& piece)
{
    auto it = hashes.lower_bound(piece + " ");
    return it != hashes.end() && it->first.compare(0, piece.size() + 1, piece + " ") == 0;
}

// The display of one depth, as a process has one: a document keeps the palette of
// the first 8-bit display it is shown on, so the display outlives the document.
std::unique_ptr<display::DisplayInfo> displayOfDepth(int depth)
{
    platform::Surface probe;
    EXPECT_TRUE(platform::createSurface(probe, 8, 8, depth));
    return display::setupDisplay(probe, 0);
}

// A screen of the depth and size painted mid gray, the view over the document on it.
struct Screen {
    platform::Surface surface;
    display::View view;
};

void openScreen(Screen& s, image::Document* document, display::DisplayInfo& info, int width, int height,
                const display::ViewMapping& mapping)
{
    ASSERT_TRUE(platform::createSurface(s.surface, width, height, info.outputDepth));
    platform::fillRect(s.surface, {0, 0, width, height}, {128, 128, 128});
    display::setupDocumentDisplay(info, document, true);
    s.view.document = document;
    s.view.display = &info;
    s.view.surface = &s.surface;
    s.view.mapping = mapping;
}

display::ViewMapping scaledMapping(image::Rect window, image::Rect document)
{
    display::ViewMapping m;
    m.windowRect = window;
    m.documentRect = document;
    return m;
}

// Every view of a finished document at one depth: fully inside the screen, cut on
// three sides at odd offsets, shrunk, enlarged, and a few partial repaints.
void hashViews(image::Document* d, display::DisplayInfo& info, const std::string& prefix, Hashes& out)
{
    const int depth = info.outputDepth;
    const int w = d->width, h = d->height;
    struct Case {
        const char* name;
        int width, height;
        display::ViewMapping mapping;
    };
    const Case cases[] = {
        {"inside", w + 160, h + 120, display::oneToOneMapping(w, h, 80, 60)},
        {"cut", w - 23, h - 79, display::oneToOneMapping(w, h, -13, 7)},
        {"shrunk", w / 2 + 74, h / 2 + 42, scaledMapping({37, 21, 37 + w / 2 - 1, 21 + h / 2 - 1}, {0, 0, w - 1, h - 1})},
        {"enlarged", 320, 240, scaledMapping({5, 3, 5 + 299, 3 + 224}, {w / 4, h / 4, w / 4 + 199, h / 4 + 149})},
    };
    for (const Case& c : cases) {
        Screen s;
        openScreen(s, d, info, c.width, c.height, c.mapping);
        ASSERT_TRUE(display::renderRect(s.view, s.surface, nullptr, nullptr));
        out[prefix + " " + c.name + " " + std::to_string(depth)] = hex(fnv1a(platform::surfaceRgb(s.surface)));
    }
    Screen s;
    openScreen(s, d, info, w + 160, h + 120, display::oneToOneMapping(w, h, 80, 60));
    const image::Rect parts[] = {{81, 61, 82, 61}, {123, 77, 123 + w / 2, 300}, {0, 0, 200, 100},
                                 {80 + w - 3, 60 + h - 2, 80 + w + 40, 60 + h + 40}, {300, 61, 300, 61 + h}};
    for (const image::Rect& r : parts)
        ASSERT_TRUE(display::renderRect(s.view, s.surface, &r, nullptr));
    out[prefix + " parts " + std::to_string(depth)] = hex(fnv1a(platform::surfaceRgb(s.surface)));
}

// Repaints during playback reach the screen at once, as on the saver's screen.
display::View* gPlayView = nullptr;
void showNow(image::Document* document, const image::Rect& rect)
{
    display::showDocumentRectOnCurrentView(document, rect);
}
void invalidateNow(image::Document* document, const image::Rect* rect)
{
    if (gPlayView && document == gPlayView->document) {
        image::Rect r = rect ? display::documentRectToWindow(gPlayView->mapping, *rect) : gPlayView->mapping.windowRect;
        (void)display::renderRect(*gPlayView, *gPlayView->surface, &r, nullptr);
    }
}

void hashPiece(const fs::path& macro, Hashes& out)
{
    const std::string piece = macro.stem().string();
    // Each depth plays on a document of its own, shown on a display of that depth.
    for (int depth : {24, 4, 8}) {
        SCOPED_TRACE(depth);
        image::NewImageArgs args;
        args.pixelType = static_cast<int>(image::PixelType::Rgb);
        args.widthInches = 6.4;
        args.heightInches = 4.8;
        args.resolution = 100;
        ASSERT_TRUE(image::executeNewImage(nullptr, &args));
        image::Document* d = image::currentDocument();
        ASSERT_NE(d, nullptr);
        auto info = displayOfDepth(depth);
        ASSERT_NE(info, nullptr);
        Screen play;
        openScreen(play, d, *info, d->width + 160, d->height + 120,
                   display::oneToOneMapping(d->width, d->height, 80, 60));
        display::setCurrentView(&play.view);
        gPlayView = &play.view;
        image::hostHooks().showDocumentRect = showNow;
        image::hostHooks().invalidateDocumentRect = invalidateNow;
        bool played = macro::runMacro(macro.string().c_str());
        image::hostHooks() = {};
        display::setCurrentView(nullptr);
        gPlayView = nullptr;
        EXPECT_TRUE(played);
        out[piece + " play " + std::to_string(depth)] = hex(fnv1a(platform::surfaceRgb(play.surface)));
        hashViews(d, *info, piece, out);
        image::setCurrentDocument(nullptr);
        image::releaseDocument(d);
        display::releaseRenderState();
    }
}

// A noise picture of the type (every byte from a fixed generator), and for PALETTE a
// noise palette of 256 entries, which an 8-bit screen reduces to its own.
image::Document* noiseDocument(image::PixelType type, int w, int h)
{
    std::uint32_t state = 12345;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return static_cast<std::uint8_t>(state >> 24);
    };
    image::Palette palette;
    palette.count = 256;
    for (auto& e : palette.entries)
        e = {next(), next(), next()};
    image::PixelBuffer* buffer =
        image::createPixelBuffer(type, type == image::PixelType::Palette ? &palette : nullptr, w, h, 75);
    if (!buffer)
        return nullptr;
    int bytes = type == image::PixelType::Bilevel ? (w + 7) / 8 : w * std::max(1, buffer->bytesPerPixel);
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = image::pixelPointer(buffer, 0, y);
        for (int i = 0; i < bytes; ++i)
            row[i] = next();
    }
    return image::createDocument(nullptr, buffer, nullptr, nullptr, image::documentKindNumber(type), nullptr);
}

Hashes renderEverything(std::vector<std::string>* skipped)
{
    Hashes recorded = readFixture();
    bool recording = std::getenv("DAUBERY_RECORD_SCREEN_HASHES") != nullptr;
    Hashes out;
    EXPECT_TRUE(host::startEngine());
    std::vector<fs::path> macros;
    for (const auto& entry : fs::directory_iterator(DAUBERY_BUILT_ART))
        if (entry.path().extension() == ".bcm")
            macros.push_back(entry.path());
    std::sort(macros.begin(), macros.end());
    EXPECT_FALSE(macros.empty());
    for (const fs::path& macro : macros) {
        SCOPED_TRACE(macro.string());
        if (!recording && !recordedPiece(recorded, macro.stem().string())) {
            skipped->push_back(macro.stem().string());
            continue;
        }
        hashPiece(macro, out);
    }
    const std::pair<const char*, image::PixelType> types[] = {{"noise-bilevel", image::PixelType::Bilevel},
                                                             {"noise-gray", image::PixelType::Gray},
                                                             {"noise-palette", image::PixelType::Palette},
                                                             {"noise-rgb", image::PixelType::Rgb},
                                                             {"noise-cmyk", image::PixelType::Cmyk}};
    for (auto [name, type] : types) {
        SCOPED_TRACE(name);
        for (int depth : {24, 4, 8}) {
            auto info = displayOfDepth(depth);
            image::Document* d = noiseDocument(type, 301, 203);
            EXPECT_NE(d, nullptr);
            if (!d || !info)
                continue;
            hashViews(d, *info, name, out);
            image::releaseDocument(d);
            display::releaseRenderState();
        }
    }
    return out;
}

TEST(ScreenHashes, EveryScreenMatchesTheRecordedPictures)
{
    std::vector<std::string> skipped;
    Hashes got = renderEverything(&skipped);
    if (const char* path = std::getenv("DAUBERY_RECORD_SCREEN_HASHES")) {
        std::ofstream record(path);
        for (const auto& [key, hash] : got)
            record << key << " " << hash << "\n";
        GTEST_SKIP() << "recorded " << got.size() << " hashes into " << path;
    }
    Hashes recorded = readFixture();
    ASSERT_FALSE(recorded.empty()) << kFixture;
    for (const auto& [key, hash] : got) {
        auto it = recorded.find(key);
        if (it == recorded.end())
            ADD_FAILURE() << "no recorded hash for " << key;
        else
            EXPECT_EQ(hash, it->second) << key;
    }
    for (const auto& [key, hash] : recorded)
        if (!got.count(key) && std::find(skipped.begin(), skipped.end(), key.substr(0, key.find(' '))) == skipped.end())
            ADD_FAILURE() << "recorded but not rendered: " << key;
    for (const auto& name : skipped)
        ADD_FAILURE() << "no recorded screen hashes for the shipped piece '" << name
                      << "'. Record them with\n  DAUBERY_RECORD_SCREEN_HASHES=/tmp/hashes.txt <build folder>/test_integration"
                      << " --gtest_filter=ScreenHashes.*\nand copy /tmp/hashes.txt over " << kFixture
                      << " (the noise registers run on from piece to piece, so a new piece also changes the hashes"
                      << " of the pieces played after it)";
}

// The colour a true-colour screen shows for the pixel at (x, y) of the buffer, by the
// rules: RGB as it is, a gray level on all three channels, a palette index as its
// entry, and CMYK inks as (255 - ink) less (255 - ink) x black / 256.
std::array<std::uint8_t, 3> ruleColour(const image::PixelBuffer* b, int x, int y)
{
    const std::uint8_t* p = image::pixelPointer(const_cast<image::PixelBuffer*>(b), 0, y) + x * b->bytesPerPixel;
    switch (b->type) {
    case image::PixelType::Gray:
        return {p[0], p[0], p[0]};
    case image::PixelType::Palette: {
        const image::PaletteEntry& e = b->palette->entries[p[0]];
        return {e.r, e.g, e.b};
    }
    case image::PixelType::Cmyk: {
        std::array<std::uint8_t, 3> rgb{};
        for (int c = 0; c < 3; ++c) {
            int v = 255 - p[c];
            rgb[c] = static_cast<std::uint8_t>(v - ((v * p[3]) >> 8));
        }
        return rgb;
    }
    default:
        return {p[0], p[1], p[2]};
    }
}

// A small document of each kind on a 24-bit screen, at scale 1 and scaled up and
// down, against the screen the rules give: each window pixel shows the document
// pixel floor((offset + 0.5) x scale) from the rectangles' corners, and the screen
// around the window rectangle keeps its own colour.
TEST(ScreenRules, SmallTrueColourScreensShowWhatTheRulesGive)
{
    ASSERT_TRUE(host::startEngine());
    auto info = displayOfDepth(24);
    ASSERT_NE(info, nullptr);
    constexpr int kWidth = 13, kHeight = 9, kScreenWidth = 40, kScreenHeight = 30;
    const std::pair<const char*, image::PixelType> types[] = {{"gray", image::PixelType::Gray},
                                                             {"palette", image::PixelType::Palette},
                                                             {"rgb", image::PixelType::Rgb},
                                                             {"cmyk", image::PixelType::Cmyk}};
    struct Case {
        const char* name;
        image::Rect window, document;
    };
    const Case cases[] = {
        {"one to one", {5, 4, 5 + kWidth - 1, 4 + kHeight - 1}, {0, 0, kWidth - 1, kHeight - 1}},
        {"enlarged", {2, 3, 2 + 30, 3 + 20}, {0, 0, kWidth - 1, kHeight - 1}},
        {"shrunk", {7, 1, 7 + 5, 1 + 3}, {2, 1, kWidth - 1, kHeight - 2}},
    };
    for (auto [typeName, type] : types) {
        image::Document* d = noiseDocument(type, kWidth, kHeight);
        ASSERT_NE(d, nullptr);
        const image::PixelBuffer* buffer = image::baseBuffer(d);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(typeName) + ", " + c.name);
            Screen screen;
            openScreen(screen, d, *info, kScreenWidth, kScreenHeight, scaledMapping(c.window, c.document));
            ASSERT_TRUE(display::renderRect(screen.view, screen.surface, nullptr, nullptr));
            std::vector<std::uint8_t> shown = platform::surfaceRgb(screen.surface);
            const image::Rect& w = c.window;
            const image::Rect& r = c.document;
            const double across = double(r.right - r.left + 1) / (w.right - w.left + 1);
            const double down = double(r.bottom - r.top + 1) / (w.bottom - w.top + 1);
            int wrong = 0;
            std::string first;
            for (int y = 0; y < kScreenHeight; ++y)
                for (int x = 0; x < kScreenWidth; ++x) {
                    std::array<std::uint8_t, 3> expected{128, 128, 128};
                    if (x >= w.left && x <= w.right && y >= w.top && y <= w.bottom)
                        expected = ruleColour(buffer, r.left + int(std::floor((x - w.left + 0.5) * across)),
                                              r.top + int(std::floor((y - w.top + 0.5) * down)));
                    const std::uint8_t* got = &shown[(static_cast<std::size_t>(y) * kScreenWidth + x) * 3];
                    if (!std::equal(expected.begin(), expected.end(), got)) {
                        if (wrong++ == 0) {
                            std::ostringstream where;
                            where << "(" << x << ", " << y << ") shows " << int(got[0]) << " " << int(got[1]) << " "
                                  << int(got[2]) << ", the rules give " << int(expected[0]) << " "
                                  << int(expected[1]) << " " << int(expected[2]);
                            first = where.str();
                        }
                    }
                }
            EXPECT_EQ(wrong, 0) << first;
        }
        image::releaseDocument(d);
        display::releaseRenderState();
    }
}

} // namespace
