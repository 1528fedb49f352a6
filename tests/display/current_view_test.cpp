/*
 * Follows a change in a document to the window that shows it, by the repaint hook or by
 * invalidateDocumentRect. Both work on the one view registered with setCurrentView. The tests
 * change pixels directly in the document and then look at the surface, its damage and the window's
 * invalid area.
 */
#include <gtest/gtest.h>

#include "display/view.h"
#include "document_fixture.h"
#include "image/host_hooks.h"

namespace display {
namespace {

using testing::makeDocument;
using testing::Screen;

class CurrentView : public ::testing::Test {
protected:
    void TearDown() override
    {
        // The registered view belongs to a Screen local to the test, so the global pointer has to
        // be cleared before another test runs. This happens even when an ASSERT leaves the test
        // early.
        setCurrentView(nullptr);
        releaseRenderState();
        platform::resetWindows();
    }
};

void paintWhite(image::Document* doc, int x, int y)
{
    // Writing to the buffer repaints nothing by itself, so a white pixel on the surface proves
    // that the call under test drew it.
    std::uint8_t* p = image::pixelPointer(image::baseBuffer(doc), x, y);
    p[0] = p[1] = p[2] = 255;
}

TEST_F(CurrentView, RepaintHookRendersTheDocumentRectangle)
{
    auto doc = makeDocument(image::PixelType::Rgb, 40, 30, [](int, int, std::uint8_t* p) { p[0] = p[1] = p[2] = 0; });
    Screen screen(24, doc.get(), 200, 150);
    setCurrentView(&screen.view);
    // The hook is global and is taken out again right after the call, before the checks.
    image::hostHooks().showDocumentRect = showDocumentRectOnCurrentView;
    paintWhite(doc.get(), 10, 10);
    image::showDocumentRect(doc.get(), {10, 10, 10, 10});
    image::hostHooks().showDocumentRect = nullptr;
    EXPECT_EQ(platform::pixelAt(screen.surface, 210, 160), platform::kWhite);
    platform::Rect d = platform::takeDamage(screen.surface);
    // Pixel 10 lies at 210 and is widened to 209 to 211; damage excludes its right edge, hence
    // 212.
    EXPECT_EQ(d.left, 209);
    EXPECT_EQ(d.top, 159);
    EXPECT_EQ(d.right, 212);
    EXPECT_EQ(d.bottom, 162);

    // Another document is not the window's: nothing is drawn.
    auto other = makeDocument(image::PixelType::Rgb, 4, 4, [](int, int, std::uint8_t* p) { p[0] = p[1] = p[2] = 9; });
    showDocumentRectOnCurrentView(other.get(), {0, 0, 3, 3});
    // The earlier takeDamage emptied the record, so a right edge of 0 means nothing was drawn
    // since.
    EXPECT_EQ(platform::takeDamage(screen.surface).right, 0);
}

TEST_F(CurrentView, InvalidateOrDrawAtOnce)
{
    auto doc = makeDocument(image::PixelType::Rgb, 40, 30, [](int, int, std::uint8_t* p) { p[0] = p[1] = p[2] = 0; });
    Screen screen(24, doc.get(), 200, 150);
    platform::Window* window = platform::createWindow(800, 600, [](platform::Window*, const platform::Message&) { return 0L; },
                                                      nullptr);
    ASSERT_NE(window, nullptr);
    screen.view.window = window;
    setCurrentView(&screen.view);

    image::Rect r{10, 10, 19, 19};
    // With true the area is only marked in the window, and the surface stays untouched until a
    // later paint.
    invalidateDocumentRect(doc.get(), &r, true);
    EXPECT_EQ(window->invalid.left, 209);
    EXPECT_EQ(window->invalid.top, 159);
    EXPECT_EQ(window->invalid.right, 221);
    EXPECT_EQ(window->invalid.bottom, 171);
    EXPECT_EQ(platform::takeDamage(screen.surface).right, 0);

    // Drawing at once uses the last prepared state.
    ASSERT_TRUE(prepareRender(screen.view, 0));
    paintWhite(doc.get(), 15, 15);
    invalidateDocumentRect(doc.get(), &r, false);
    EXPECT_EQ(platform::pixelAt(screen.surface, 215, 165), platform::kWhite);
    // A null rectangle stands for the whole document: 40 columns from 200 end at 240.
    invalidateDocumentRect(doc.get(), nullptr, false);
    EXPECT_EQ(platform::takeDamage(screen.surface).right, 240);
}

} // namespace
} // namespace display
