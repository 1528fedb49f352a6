// A render sets up process-wide state (the engine's hooks, the stroke engine's
// pump interval, the current document) for its own time only.

#include "host/headless_render.h"

#include <gtest/gtest.h>

#include "brush/stroke.h"
#include "image/document.h"
#include "image/host_hooks.h"
#include "macro/macro_text.h"
#include "tests/support/live_heap.h"

namespace {

bool hostPump() { return false; }

TEST(HeadlessRender, LeavesTheProcessAsItFoundIt)
{
    macro::AssembleResult macro = macro::assembleMacro(
        "title \"Strokes\"\n"
        "TintFill transparency=0 mergeMode=0 color=rgb(40,90,200)\n"
        "PaintBrush style=0(\"Solid\") shape=0 customShape=\"\" hasPressure=0 size=20 feather=0 resolution=0 "
        "transparency=0 mergeMode=0 color=rgb(200,20,20) points=[(10,10) (200,150) (300,40)]\n");
    ASSERT_TRUE(macro.ok) << macro.error;
    host::RenderOptions options;
    options.macro = macro.bytes;
    options.screenWidth = 320;
    options.screenHeight = 240;
    options.view = host::RenderView::Screen;
    int progressCalls = 0;
    options.progress = [&progressCalls](double) { ++progressCalls; };
    image::hostHooks().pumpMessages = hostPump;
    const int interval = brush::strokeProgress().interval;

    auto render = [&] {
        host::RenderReport report = host::renderMacro(options);
        EXPECT_EQ(report.result, host::RenderResult::Played) << report.error;
        EXPECT_FALSE(report.picture.empty());
    };
    render(); // the first render fills caches that live as long as the process
    const std::size_t before = testing_support::liveHeap();
    render();
    EXPECT_EQ(testing_support::liveHeap(), before) << "the render's document or screen was kept";
    EXPECT_GT(progressCalls, 0);
    EXPECT_EQ(image::currentDocument(), nullptr);
    EXPECT_EQ(brush::strokeProgress().interval, interval);
    // Playing through the screen session puts back a host with no window.
    EXPECT_EQ(image::hostHooks().pumpMessages, nullptr);
    image::hostHooks() = {};
}

} // namespace
