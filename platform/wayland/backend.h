#pragma once
// The Wayland backend: the saver's surfaces on a Wayland compositor, through
// libwayland-client with shared-memory buffers and no toolkit. Full screen is a
// layer-shell overlay on every output (a fullscreen toplevel on one output where
// the compositor has no layer shell); the trial mode is a toplevel window. It
// turns input into window messages and pushes what is painted at the compositor's
// pace: a new frame only after the last one's frame callback, only the damaged
// rectangles, from two buffers that are never written while the compositor holds
// them.
//
// No Wayland type appears here, so that callers need not include its headers.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/surface.h"
#include "platform/window.h"

namespace platform::wayland {

enum class WindowMode {
    FullScreen, // every output, cursor hidden, closed by input
    Trial,      // a normal window, closed by Escape, q or the compositor
};

struct Target {
    WindowMode mode = WindowMode::Trial;
    int width = 800; // Trial: the size of the window
    int height = 600;
    int forcedDepth = 0; // 0: 24 bits; else 24, 8 or 4
};

struct Session;
struct SessionCloser {
    void operator()(Session* session) const;
};
using SessionPtr = std::unique_ptr<Session, SessionCloser>;

// Connects to $WAYLAND_DISPLAY and makes the target's surfaces, waiting until the
// compositor gave each of them its size. Null, with one line for the user in *error,
// when that fails. *notice gets a line for the user that is not an error (the
// outputs left alone where there is no layer shell), else stays empty.
SessionPtr openSession(const Target& target, std::string* error, std::string* notice);

// A place the saver paints in: one output's overlay, or the one window.
struct Screen {
    int id = 0;       // stays the same while the screen lives
    int width = 0;    // in buffer pixels
    int height = 0;
    std::string name; // the output's name, where the compositor says it
};
// The screens now shown, in the compositor's order of outputs.
std::vector<Screen> sessionScreens(const Session& session);
int sessionDepth(const Session& session);

// The platform window and its surface that stand for screen `screenId`. What is
// drawn on the surface from now on is pushed; the whole surface at the next frame.
// Called again with a surface re-made at a new size. A screen with no window shows
// black.
void attachWindow(Session& session, int screenId, Window* window, Surface* surface);
// Lets go of the window and surface of a screen (it shows black again, if it is
// still there).
void detachScreen(Session& session, int screenId);
// Whether the compositor shows the screen: false while its output is powered off
// or its frame callbacks stay away (a hidden window, an output that is off).
bool screenVisible(const Session& session, int screenId);

// Installs the session as the platform's backend (events, Escape polling, showing
// painted areas) and the SIGTERM, SIGINT and SIGHUP handlers that end the run
// through the window's destroy path.
void installBackend(Session& session);

// Screens added or gone since the last call (an output plugged in or out).
struct ScreenChanges {
    std::vector<Screen> added;
    std::vector<int> removed;
};
ScreenChanges takeScreenChanges(Session& session);

// Whether the compositor went away or broke the connection; the windows were sent
// Close when it happened.
bool sessionLost(const Session& session);

// Pushes what was drawn since the last frame, where the compositor is ready for it.
void flushDrawing(Session& session);

// Frames committed and frame callbacks received so far, for measuring the pace.
struct FrameCounts {
    long committed = 0;
    long presented = 0;
};
FrameCounts frameCounts(const Session& session);

} // namespace platform::wayland
