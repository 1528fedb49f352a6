/*
 * Ties one picture window to the engine through hook functions that take no session argument and
 * so reach it through a single global pointer. The pump hook first brings the view in step with
 * the document, then dispatches messages; a Paint ends in the window procedure, which draws the
 * document onto the session's surface. Opening sets the pointer, window, view and hooks, and
 * closing takes them back, so the session must stay at one address in between.
 */
#include "host/screen_session.h"

#include "image/command_args.h"
#include "image/document.h"
#include "image/host_hooks.h"
#include "image/new_image.h"

namespace host {
namespace {

// The one session the hooks and the window procedure reach; the saver has one
// window per process.
ScreenSession* gSession = nullptr;

// Window rectangles end one past the last pixel, image rectangles on it: 0..800 becomes 0..799.
image::Rect inclusiveRect(const platform::WindowRect& r) { return {r.left, r.top, r.right - 1, r.bottom - 1}; }

long screenWindowProc(platform::Window* window, const platform::Message& message)
{
    if (message.type != platform::MessageType::Paint || !gSession)
        return 0;
    // Black goes down before the picture, so whatever part of the paint rectangle the picture does
    // not cover ends up black.
    if (window->eraseBackground) {
        platform::selectClipRect(gSession->surface, nullptr);
        platform::fillRect(gSession->surface, window->paintRect, platform::kBlack);
    }
    image::Rect r = inclusiveRect(window->paintRect);
    (void)display::renderRect(gSession->view, gSession->surface, &r, nullptr);
    if (gSession->afterRepaint)
        gSession->afterRepaint();
    return 0;
}

bool pumpScreen()
{
    // Without a session there is nothing to pump, and false lets the caller's work go on.
    if (!gSession)
        return false;
    // This comes first because it also catches a turn that leaves the size as it was, which
    // followDocumentSize cannot notice.
    repaintAfterGeometryChange(*gSession);
    followDocumentSize(*gSession);
    platform::Message message;
    while (platform::peekMessage(&message)) {
        if (message.type == platform::MessageType::Quit) {
            // The flag outlasts this call: later pumps also answer true, though the Quit message
            // has been taken.
            gSession->quit = true;
            return true;
        }
        platform::dispatchMessage(message);
    }
    return gSession->quit || !gSession->window || !gSession->window->exists;
}

bool screenWindowExists() { return gSession && gSession->window && gSession->window->exists; }

void showOnScreen(image::Document* document, const image::Rect& rect)
{
    if (!gSession)
        return;
    // The mapping must fit the document's present size before a rectangle is shown through it.
    followDocumentSize(*gSession);
    display::showDocumentRectOnCurrentView(document, rect);
    if (gSession->afterRepaint)
        gSession->afterRepaint();
}

void invalidateOnScreen(image::Document* document, const image::Rect* rect)
{
    display::invalidateDocumentRect(document, rect, true);
}

} // namespace

// The document must not be null, as its size is read for the mapping. Both failure returns come
// before the global pointer and the hooks are set, so a failed open leaves neither behind.
int openScreenSession(ScreenSession& session, image::Document* document, int screenWidth, int screenHeight,
                      int depth, const PictureLayout& layout)
{
    if (!platform::createSurface(session.surface, screenWidth, screenHeight, depth))
        return 0;
    session.displayInfo = display::setupDisplay(session.surface, 0);
    if (!session.displayInfo)
        return 0;
    display::setupDocumentDisplay(*session.displayInfo, document, true);
    session.layout = layout;
    // Set before the window is made, so that the window procedure finds the session from its first
    // message.
    gSession = &session;
    session.window = platform::createWindow(screenWidth, screenHeight, screenWindowProc, &session);
    session.view.document = document;
    session.view.display = session.displayInfo.get();
    session.view.window = session.window;
    session.view.surface = &session.surface;
    session.view.mapping = display::oneToOneMapping(document->width, document->height, layout.left, layout.top);
    display::setCurrentView(&session.view);

    auto& hooks = image::hostHooks();
    hooks.pumpMessages = pumpScreen;
    hooks.windowExists = screenWindowExists;
    hooks.showDocumentRect = showOnScreen;
    hooks.invalidateDocumentRect = invalidateOnScreen;
    return 1;
}

void closeScreenSession(ScreenSession& session)
{
    // The hooks go first, so that the engine cannot call into a session that is being taken down.
    image::hostHooks() = {};
    display::setCurrentView(nullptr);
    platform::destroyWindow(session.window);
    session.window = nullptr;
    // The screen's pixels are the largest block a session holds (4 bytes a screen
    // pixel); they go with the window instead of with the session record.
    session.surface = platform::Surface{};
    // A session opened after this one keeps its own pointer.
    if (gSession == &session)
        gSession = nullptr;
}

void followDocumentSize(ScreenSession& session)
{
    followDocumentSize(session.view.document, session.view, session.displayInfo.get(), session.layout,
                       session.window);
}

void followDocumentSize(image::Document* document, display::View& view, display::DisplayInfo* displayInfo,
                        const PictureLayout& layout, platform::Window* window)
{
    if (!document)
        return;
    // A new palette (installed by Invert on a palette document) drops the display
    // data; the picture is shown with the new one from the next paint on.
    if (!document->display.set && displayInfo)
        display::setupDocumentDisplay(*displayInfo, document, true);
    // The mapped rectangle is inclusive: a 640 x 480 document in step with the view has right 639
    // and bottom 479, and nothing is repainted.
    const image::Rect& shown = view.mapping.documentRect;
    if (shown.right == document->width - 1 && shown.bottom == document->height - 1)
        return;
    view.mapping = display::oneToOneMapping(document->width, document->height, layout.left, layout.top);
    // The whole window is made invalid, as the new shape may leave parts of the old one uncovered.
    platform::invalidateRect(window, nullptr, true);
    platform::updateWindow(window);
}

image::Document* newPictureDocument(const PictureLayout& layout)
{
    image::NewImageArgs newImage;
    newImage.pixelType = static_cast<int>(image::PixelType::Rgb);
    newImage.widthInches = kDocumentWidthInches;
    newImage.heightInches = kDocumentHeightInches;
    newImage.resolution = layout.resolution;
    return image::executeNewImage(nullptr, &newImage) ? image::currentDocument() : nullptr;
}

void updateScreen(ScreenSession& session) { platform::updateWindow(session.window); }

bool takeGeometryChange(image::Document* document)
{
    if (!document || !document->context || !(document->context->flags & image::kUpdateGeometryFlag))
        return false;
    // Only this bit is cleared; other update flags stay for whoever reads them.
    document->context->flags &= ~image::kUpdateGeometryFlag;
    return true;
}

void repaintAfterGeometryChange(ScreenSession& session)
{
    if (!takeGeometryChange(session.view.document))
        return;
    followDocumentSize(session);
    // Needed even after followDocumentSize: a square picture turned by 90 degrees keeps its size,
    // so that call returns without repainting.
    platform::invalidateRect(session.window, nullptr, true);
    platform::updateWindow(session.window);
}

} // namespace host
