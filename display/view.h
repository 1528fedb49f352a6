#pragma once
// How a window shows a document: the mapping between window and document
// coordinates, and the rendering of a window rectangle from the document's
// composed rows through the band writer.

#include <cstdint>

#include "display/display_info.h"
#include "image/rect.h"
#include "platform/surface.h"
#include "platform/window.h"

namespace image {
struct Document;
struct PixelFormat;
}

namespace display {

struct ViewMapping {
    image::Rect windowRect{0, 0, -1, -1};   // where the shown part lies in the window, inclusive
    image::Rect documentRect{0, 0, -1, -1}; // the part of the document shown, inclusive
    int outputOffsetX = 0;                  // added to the output position of every band
    int outputOffsetY = 0;
    int maskViewOption = 0;                 // passed to the row composition
    // Called for each composed row in mask-overlay mode before tinting.
    void (*overlay)(int x, int y, int n, std::uint8_t* row, const image::PixelFormat& format) = nullptr;
    // Called after each renderRect with the window rectangle drawn.
    void (*afterRender)(platform::Window* window, platform::Surface& dc, const image::Rect& rect) = nullptr;
};

// The document rectangle (0, 0, w - 1, h - 1) shown 1:1 with its top-left pixel at
// (left, top) of the window.
ViewMapping oneToOneMapping(int documentWidth, int documentHeight, int left, int top);

// What a window shows. The host keeps one for the saver window; every pointer is
// borrowed.
struct View {
    image::Document* document = nullptr;
    ViewMapping mapping;
    DisplayInfo* display = nullptr;
    platform::Window* window = nullptr;   // for invalidation; may be none
    platform::Surface* surface = nullptr; // the window's own drawing surface
};

// The process-wide view of the saver window (none until the host sets it).
void setCurrentView(View* view);
View* currentView();

// Draws rect (window coordinates, inclusive; none: the whole window rectangle of the
// mapping) on dc, clipped to the window rectangle; then takes the exclusion rectangle,
// when given and not empty, out of that clip for the after-render hook. dc's own
// clipping region is put back before it returns.
[[nodiscard]] int renderRect(View& view, platform::Surface& dc, const image::Rect* rect,
                             const image::Rect* exclusion);
// Chooses the shown object and readies the row buffers; 0 when there is nothing to
// show or no memory.
[[nodiscard]] int prepareRender(View& view, int flag);
// Draws rect from the state the last prepareRender left; 0 when none is prepared.
[[nodiscard]] int composeAndBlit(View& view, platform::Surface& dc, const image::Rect* rect,
                                 const image::Rect* exclusion);
// Forgets the prepared state and frees the row buffers (tests, shutdown).
void releaseRenderState();

// Only for the current view's document: invalidates (without erasing) the window
// rectangle of docRect (none: the whole window rectangle), or, without invalidate,
// draws it at once on the view's surface from the last prepared state.
void invalidateDocumentRect(image::Document* document, const image::Rect* docRect, bool invalidate);

// The engine's repaint, with the signature of image::HostHooks::showDocumentRect:
// renders the document rectangle on the current view's surface.
void showDocumentRectOnCurrentView(image::Document* document, const image::Rect& rect);

struct Point {
    int x = 0;
    int y = 0;
    friend constexpr bool operator==(const Point&, const Point&) = default;
};

Point windowToDocument(const ViewMapping& mapping, int x, int y);
Point documentToWindow(const ViewMapping& mapping, int x, int y, bool pixelCentre);
// One pixel more on every side than the document rectangle covers.
image::Rect documentRectToWindow(const ViewMapping& mapping, const image::Rect& rect);

} // namespace display
