/*
 * Keeps a current view for each thread and repaints the window area that matches a document
 * rectangle, by invalidating the window or by drawing at once. Calls for a document other than the
 * view's do nothing. The view must be set on the same thread that asks for the repaint.
 */
#include <algorithm>
#include <climits>

#include "display/view.h"

namespace display {

namespace {

View*& currentViewSlot()
{
    // One per thread: each monitor's saver cycle plays on a thread of its own.
    static thread_local View* view = nullptr;
    return view;
}

// Turns an inclusive edge into an exclusive one, 99 into 100; INT_MAX stays, since adding to it
// would overflow.
int plusOne(int v) { return v == INT_MAX ? v : v + 1; }

} // namespace

void setCurrentView(View* view) { currentViewSlot() = view; }

View* currentView() { return currentViewSlot(); }

void invalidateDocumentRect(image::Document* document, const image::Rect* docRect, bool invalidate)
{
    View* view = currentView();
    if (!view || !document || view->document != document)
        return;
    // Without a rectangle the whole window area is meant.
    image::Rect r = docRect ? documentRectToWindow(view->mapping, *docRect) : view->mapping.windowRect;
    if (invalidate) {
        if (view->window) {
            platform::WindowRect area{r.left, r.top, plusOne(r.right), plusOne(r.bottom)};
            platform::invalidateRect(view->window, &area, false);
        }
        return;
    }
    if (view->surface)
        (void)composeAndBlit(*view, *view->surface, &r, nullptr);
}

void showDocumentRectOnCurrentView(image::Document* document, const image::Rect& rect)
{
    View* view = currentView();
    if (!view || !view->surface || !document || view->document != document || image::isEmpty(rect))
        return;
    image::Rect r = documentRectToWindow(view->mapping, rect);
    (void)renderRect(*view, *view->surface, &r, nullptr);
}

} // namespace display
