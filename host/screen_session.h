#pragma once
// The saver window's picture without a display server: a window of the screen's
// size whose drawing surface stands for a device of 24, 8 or 4 bits, the display
// description built from it, and the view that shows the document 1:1 at the
// picture rectangle. Every repaint of the engine lands on the surface as it would
// on the screen.

#include "display/display_info.h"
#include "display/view.h"
#include "host/picture_layout.h"
#include "platform/surface.h"
#include "platform/window.h"

#include <functional>
#include <memory>

namespace image {
struct Document;
}

namespace host {

struct ScreenSession {
    platform::Window* window = nullptr;
    platform::Surface surface;
    std::unique_ptr<display::DisplayInfo> displayInfo;
    display::View view;
    PictureLayout layout;
    bool quit = false;
    // Called after every repaint that reached the surface.
    std::function<void()> afterRepaint;
};

// Opens the window and the view over `document` and installs the engine's hooks
// (message pump, window check, repaint). 0 when the surface or the display
// description cannot be made.
[[nodiscard]] int openScreenSession(ScreenSession& session, image::Document* document, int screenWidth,
                                    int screenHeight, int depth, const PictureLayout& layout);
// Removes the hooks, destroys the window and lets the screen's pixels go.
void closeScreenSession(ScreenSession& session);

// Keeps the view in step with a document whose size changed (rotations, crops):
// the new shape is shown 1:1 from the picture's top-left corner and the window is
// repainted on its black background.
void followDocumentSize(ScreenSession& session);
// The same for a view kept outside a session: `document` is the one the view
// shows, `window` the one it is painted in.
void followDocumentSize(image::Document* document, display::View& view, display::DisplayInfo* displayInfo,
                        const PictureLayout& layout, platform::Window* window);

// A new RGB document of the picture's size at the layout's resolution, made the
// current one; null when it cannot be made.
image::Document* newPictureDocument(const PictureLayout& layout);

// Paints whatever part of the window is invalid now.
void updateScreen(ScreenSession& session);

// True once after a command reported that the picture's geometry changed (update
// flag 2: a rotation, a crop), which comes with no rectangle to repaint; clears the
// report.
bool takeGeometryChange(image::Document* document);
// After such a command the whole window is repainted, so that the screen shows the
// turned picture that the document holds. The session's pump does it after every
// command.
void repaintAfterGeometryChange(ScreenSession& session);

} // namespace host
