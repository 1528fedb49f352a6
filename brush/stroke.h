#pragma once
// The stroke engine: turns a recorded path into dabs of a brush style, merges them
// into an object's pixels (at once in build-up mode, through a per-pixel coverage
// in coverage mode) and shows finished regions while the stroke runs. There is one
// engine for each thread (the painter plays strokes on several at once), as there
// is one document state, scatter register and noise register for each, and at
// most one stroke open at a time.

#include <cstdint>

#include "brush/style.h"
#include "image/rect.h"

namespace image {
struct Document;
struct PixelStore;
} // namespace image

namespace brush {

// Called once at program start (the host does it before any macro plays);
// beginStroke fails until then. Gives 0 when out of memory.
[[nodiscard]] int initStrokeEngine();
// Closes any open stroke and releases the engine (program exit, and between tests).
void releaseStrokeEngine();

// Opens a stroke on `target` (an object's pixels, or a mask's), whose top-left pixel
// lies at (originX, originY) of the document. With `show` set, finished regions are
// shown through image::showDocumentRect as they are painted. `document` (or nullptr)
// gives the selection mask and is passed to the display. The style is borrowed for
// the stroke's length; its size changes during a fading stroke and is put back at
// the end. 0 when the stroke cannot start; nothing is left open then.
[[nodiscard]] int beginStroke(image::PixelStore* target, int originX, int originY, BrushStyle* style,
                              bool show, image::Document* document);

// One path point in document coordinates, with its source point (equal to it for
// every brush but the clone brush). Ignored while no stroke is open.
void strokePoint(int sourceX, int sourceY, int x, int y);

// The next point starts a new sub-stroke: it lays a fresh dab whatever the spacing.
void restartSubStroke();

// Finishes every pending region and closes the stroke; nothing when none is open.
void endStroke();

// Union of everything the last (or the open) stroke changed, document coordinates.
image::Rect strokeRectangle();

bool strokeIsOpen();

// The point counter of the commands that drive strokes: every `interval` points the
// progress callback runs (the host's message pump when none is installed). The
// counter is process-wide and never reset by the program.
struct StrokeProgress {
    int interval = 20;
    std::uint64_t counter = 0;
    bool (*callback)() = nullptr; // true when playback must stop
};

StrokeProgress& strokeProgress();
void resetStrokeProgress();

// Counts one point; true when the callback ran and asked to stop.
bool countStrokePoint();

} // namespace brush
