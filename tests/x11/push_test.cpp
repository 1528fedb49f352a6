// The X11 backend's push: what is drawn on a window's surface reaches the X window
// exactly, on every visual Xvfb offers, through shared memory and without it.

#include <gtest/gtest.h>

// After GoogleTest: Xlib's macros (None, Bool) would break its headers.
#include "platform/x11/backend.h"
#include "tests/x11/x_window.h"
#include "tests/x11/xvfb.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <vector>

namespace {

using testing_x11::TestDisplay;
using testing_x11::Xvfb;

constexpr int kW = 61; // odd, so the four-pixel loop of the fast path has a tail
constexpr int kH = 37;

// Few enough colours for an 8-bit colormap: a 5 x 5 x 5 cube, laid out unevenly.
platform::Rgb patternColour(int x, int y)
{
    int i = (x * 7 + y * 13 + (x ^ y)) % 125;
    auto level = [](int v) { return static_cast<std::uint8_t>(v * 255 / 4); };
    return {level(i / 25), level(i / 5 % 5), level(i % 5)};
}

void paintPattern(platform::Surface& surface, const platform::Rect& r)
{
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            platform::setPixel(surface, x, y, patternColour(x, y));
}

// The surface's colour as the visual can show it: the top bits of each channel.
std::uint32_t shown(const platform::Rgb& c, const testing_x11::Readback& back)
{
    auto keep = [](int v, int bits) { return static_cast<std::uint32_t>(v & (0xff << (8 - bits)) & 0xff); };
    return keep(c.r, back.bits[0]) << 16 | keep(c.g, back.bits[1]) << 8 | keep(c.b, back.bits[2]);
}

// A session drawing into the test's window as a preview.
platform::x11::SessionPtr openPreview(::Window host, bool shm, std::string* error)
{
    platform::x11::Target target;
    target.mode = platform::x11::WindowMode::Preview;
    target.windowId = host;
    target.useShm = shm;
    return platform::x11::openSession(target, error);
}

struct VisualCase {
    const char* name;
    const char* screen;
    bool shm;
    int mode;    // the display mode the visual calls for
    bool shared; // the surface's pixels live in the image the server reads
};

void PrintTo(const VisualCase& c, std::ostream* os) { *os << c.name; }

class X11Push : public ::testing::TestWithParam<VisualCase> {};

TEST_P(X11Push, SurfaceReachesTheWindowExactly)
{
    Xvfb server;
    START_XVFB_OR_SKIP(server, GetParam().screen);
    setenv("DISPLAY", server.display().c_str(), 1);
    TestDisplay test(server.display());
    ASSERT_NE(test.get(), nullptr);
    ::Window host = test.makeWindow(kW, kH);

    std::string error;
    auto session = openPreview(host, GetParam().shm, &error);
    ASSERT_TRUE(session) << error;
    EXPECT_EQ(platform::x11::sessionWidth(*session), kW);
    EXPECT_EQ(platform::x11::sessionDepth(*session), GetParam().mode);
    EXPECT_EQ(platform::x11::sessionUsesShm(*session), false) << "no image is made before a surface is attached";

    platform::Surface surface;
    ASSERT_TRUE(platform::createSurface(surface, kW, kH, 24));
    paintPattern(surface, {0, 0, kW, kH});
    platform::x11::attachWindow(*session, nullptr, &surface);
    EXPECT_EQ(platform::x11::sessionUsesShm(*session), GetParam().shm);
    EXPECT_EQ(platform::x11::sessionSharesPixels(*session), GetParam().shared);
    platform::x11::flushDrawing(*session);
    platform::x11::syncDisplay(*session);

    auto back = test.read(host);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            ASSERT_EQ(back.at(x, y), shown(patternColour(x, y), back)) << "at " << x << ", " << y;

    // Drawing afterwards is pushed as a damaged rectangle; nothing else changes.
    platform::fillRect(surface, {5, 3, 17, 30}, {255, 255, 255});
    platform::x11::flushDrawing(*session);
    platform::x11::syncDisplay(*session);
    back = test.read(host);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            bool inside = x >= 5 && x < 17 && y >= 3 && y < 30;
            platform::Rgb expected = inside ? platform::Rgb{255, 255, 255} : patternColour(x, y);
            ASSERT_EQ(back.at(x, y), shown(expected, back)) << "at " << x << ", " << y;
        }
}

INSTANTIATE_TEST_SUITE_P(Visuals, X11Push,
                         ::testing::Values(VisualCase{"TrueColour24Shm", "200x150x24", true, 24, true},
                                           VisualCase{"TrueColour24Plain", "200x150x24", false, 24, false},
                                           VisualCase{"TrueColour16", "200x150x16", true, 24, false},
                                           VisualCase{"PseudoColour8", "200x150x8", true, 8, false},
                                           VisualCase{"PseudoColour8Plain", "200x150x8", false, 8, false}),
                         [](const auto& param) { return std::string(param.param.name); });

// On an 8-bit screen whose colormap another client has filled, each colour is shown
// as the nearest one the colormap holds.
TEST(X11Push, FullColormapGivesTheNearestColours)
{
    Xvfb server;
    START_XVFB_OR_SKIP(server, "200x150x8");
    setenv("DISPLAY", server.display().c_str(), 1);
    TestDisplay test(server.display());
    Display* d = test.get();
    Colormap cmap = DefaultColormap(d, DefaultScreen(d));
    // Every free cell taken, and set to a coarse ramp of greys.
    std::vector<unsigned long> cells;
    unsigned long pixel = 0;
    while (XAllocColorCells(d, cmap, False, nullptr, 0, &pixel, 1))
        cells.push_back(pixel);
    ASSERT_GT(cells.size(), 8u);
    std::vector<XColor> ramp(cells.size());
    for (std::size_t i = 0; i < cells.size(); ++i) {
        auto level = static_cast<unsigned short>((i * 255 / (cells.size() - 1)) * 257);
        ramp[i] = {cells[i], level, level, level, DoRed | DoGreen | DoBlue, 0};
    }
    XStoreColors(d, cmap, ramp.data(), static_cast<int>(ramp.size()));
    XSync(d, False);
    ::Window host = test.makeWindow(kW, kH);

    std::string error;
    auto session = openPreview(host, true, &error);
    ASSERT_TRUE(session) << error;
    platform::Surface surface;
    ASSERT_TRUE(platform::createSurface(surface, kW, kH, 24));
    paintPattern(surface, {0, 0, kW, kH});
    platform::x11::attachWindow(*session, nullptr, &surface);
    platform::x11::flushDrawing(*session);
    platform::x11::syncDisplay(*session);

    std::vector<XColor> all(256);
    for (int i = 0; i < 256; ++i)
        all[static_cast<std::size_t>(i)].pixel = static_cast<unsigned long>(i);
    XQueryColors(d, cmap, all.data(), 256);
    auto back = test.read(host);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            platform::Rgb c = patternColour(x, y);
            long best = LONG_MAX;
            for (const XColor& cell : all) {
                long dr = (cell.red >> 8) - c.r, dg = (cell.green >> 8) - c.g, db = (cell.blue >> 8) - c.b;
                best = std::min(best, dr * dr + dg * dg + db * db);
            }
            std::uint32_t shownRgb = back.at(x, y);
            long dr = static_cast<long>(shownRgb >> 16) - c.r, dg = static_cast<long>((shownRgb >> 8) & 0xff) - c.g,
                 db = static_cast<long>(shownRgb & 0xff) - c.b;
            ASSERT_EQ(dr * dr + dg * dg + db * db, best) << "at " << x << ", " << y;
        }
}

// Pixels in memory shared with the server: a surface re-made at a new size gets
// memory of its own, another surface attached at the same size does not take over
// the first one's, and a surface outlives the session with its pixels intact.
TEST(X11Push, SharedPixelsFollowEachSurfaceAndOutliveTheSession)
{
    Xvfb server;
    START_XVFB_OR_SKIP(server, "200x150x24");
    setenv("DISPLAY", server.display().c_str(), 1);
    TestDisplay test(server.display());
    ASSERT_NE(test.get(), nullptr);
    ::Window host = test.makeWindow(kW, kH);
    std::string error;
    auto session = openPreview(host, true, &error);
    ASSERT_TRUE(session) << error;
    auto shows = [&](const platform::Surface& surface, int w, int h) {
        platform::x11::flushDrawing(*session);
        platform::x11::syncDisplay(*session);
        auto back = test.read(host);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (back.at(x, y) != platform::toPixel(platform::pixelAt(surface, x, y)))
                    return ::testing::AssertionFailure() << "at " << x << ", " << y;
        return ::testing::AssertionSuccess();
    };

    platform::Surface first;
    ASSERT_TRUE(platform::createSurface(first, kW - 10, kH - 6, 24));
    paintPattern(first, {0, 0, kW, kH});
    platform::x11::attachWindow(*session, nullptr, &first);
    ASSERT_TRUE(platform::x11::sessionSharesPixels(*session));
    EXPECT_TRUE(shows(first, kW - 10, kH - 6));

    // Re-made at the window's size, as after a resize: the pattern is drawn again.
    const platform::Pixel* before = first.pixels.data();
    ASSERT_TRUE(platform::createSurface(first, kW, kH, 24));
    platform::x11::flushDrawing(*session); // a push between the re-make and the attach copies
    paintPattern(first, {0, 0, kW, kH});
    platform::x11::attachWindow(*session, nullptr, &first);
    ASSERT_TRUE(platform::x11::sessionSharesPixels(*session));
    EXPECT_NE(first.pixels.data(), before);
    EXPECT_TRUE(shows(first, kW, kH));

    platform::Surface second;
    ASSERT_TRUE(platform::createSurface(second, kW, kH, 24));
    platform::fillRect(second, {0, 0, kW, kH}, {10, 200, 30});
    platform::x11::attachWindow(*session, nullptr, &second);
    ASSERT_TRUE(platform::x11::sessionSharesPixels(*session));
    EXPECT_NE(second.pixels.data(), first.pixels.data());
    EXPECT_TRUE(shows(second, kW, kH));
    EXPECT_EQ(platform::pixelAt(first, 3, 4), patternColour(3, 4));

    session.reset();
    platform::fillRect(second, {0, 0, kW, kH}, platform::kWhite);
    EXPECT_EQ(platform::pixelAt(second, kW - 1, kH - 1), platform::kWhite);
    EXPECT_EQ(platform::pixelAt(first, kW - 1, kH - 1), patternColour(kW - 1, kH - 1));
}

TEST(X11Session, RootModeSelectsNoKeyOrButtonInput)
{
    Xvfb server;
    START_XVFB_OR_SKIP(server, "200x150x24");
    setenv("DISPLAY", server.display().c_str(), 1);
    TestDisplay test(server.display());
    ::Window host = test.makeWindow(120, 90);
    for (auto mode : {platform::x11::WindowMode::Root, platform::x11::WindowMode::Preview}) {
        platform::x11::Target target;
        target.mode = mode;
        target.windowId = host;
        std::string error;
        auto session = platform::x11::openSession(target, &error);
        ASSERT_TRUE(session) << error;
        XSync(test.get(), False);
        XWindowAttributes a{};
        XGetWindowAttributes(test.get(), host, &a);
        EXPECT_EQ(a.all_event_masks & (KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask), 0);
        EXPECT_NE(a.all_event_masks & StructureNotifyMask, 0) << "resizes and the window's end are watched";
    }
}

TEST(X11Session, MissingWindowIsOneClearError)
{
    Xvfb server;
    START_XVFB_OR_SKIP(server, "200x150x24");
    setenv("DISPLAY", server.display().c_str(), 1);
    platform::x11::Target target;
    target.mode = platform::x11::WindowMode::Preview;
    target.windowId = 0xdead;
    std::string error;
    EXPECT_FALSE(platform::x11::openSession(target, &error));
    EXPECT_EQ(error, "there is no window 0xdead on the display");
}

} // namespace
