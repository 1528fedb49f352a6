#pragma once
// The preview without a display server: the saver paints straight into shared
// memory that another program (the configuration dialog) shows, and tells it on a
// pipe which areas changed. For toolkits whose windows cannot be handed to another
// process, as on Wayland.
//
// The memory holds width x height pixels, 0x00RRGGBB words in host byte order, top
// row first. Each report is one line of text, "x y w h\n", for an area painted
// since the last one; reports come at most every 16 ms while painting goes on. The
// run ends when the reader closes the pipe, or on SIGTERM, SIGINT or SIGHUP.

#include <memory>
#include <string>

#include "platform/surface.h"
#include "platform/window.h"

namespace platform::shared_frames {

struct Session;
struct SessionCloser {
    void operator()(Session* session) const;
};
using SessionPtr = std::unique_ptr<Session, SessionCloser>;

// Maps the memory of memoryFd and reports on reportFd. Null, with one line for the
// user in *error, when the descriptor holds fewer than width x height pixels or
// cannot be mapped.
SessionPtr openSession(int memoryFd, int width, int height, int reportFd, std::string* error);

// The window and surface that stand for the preview: the surface's pixels move into
// the shared memory (when it is the session's size), and what is drawn is reported.
void attachWindow(Session& session, Window* window, Surface* surface);

// Installs the session as the platform's backend and the signal handlers.
void installBackend(Session& session);

} // namespace platform::shared_frames
