#pragma once
// The X11 backend: the saver's window on an X display. It opens the window the
// saver runs in (the screen saver daemon's window or the root window, a preview
// window given by id, a full-screen window of its own, or a normal window for
// trying it out), turns X events into window messages, and pushes what is painted
// on the window's surface to the X server, converted to the window's visual. The
// surface keeps its pixels as 0x00RRGGBB words; only the push knows the visual.
//
// No Xlib type appears here, so that callers need not include Xlib's macros.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/surface.h"
#include "platform/window.h"

namespace platform::x11 {

enum class WindowMode {
    Root,       // XSCREENSAVER_WINDOW's window, else the root window; selects no input, never grabs
    Preview,    // a window given by id, as the preview parent
    FullScreen, // a full-screen window of our own, cursor hidden, closed by input
    Trial,      // a normal window, closed by Escape, q or the window manager
};

struct Target {
    WindowMode mode = WindowMode::Trial;
    unsigned long windowId = 0; // Root and Preview: the window; 0 with Root: the root window
    int width = 800;            // Trial: the size of the new window
    int height = 600;
    int forcedDepth = 0;        // 0: the display mode the visual calls for; else 24, 8 or 4
    bool useShm = true;         // false: plain XPutImage even where MIT-SHM is offered
};

struct Session;
struct SessionCloser {
    void operator()(Session* session) const;
};
using SessionPtr = std::unique_ptr<Session, SessionCloser>;

// Connects to $DISPLAY and opens (or creates and maps) the target's window. Null,
// with one line for the user in *error, when that fails.
SessionPtr openSession(const Target& target, std::string* error);

// The window's client size and the display mode (24, 8 or 4 bits) its visual calls
// for, or the forced one.
int sessionWidth(const Session& session);
int sessionHeight(const Session& session);
int sessionDepth(const Session& session);
unsigned long sessionWindowId(const Session& session);
bool sessionUsesShm(const Session& session);
// Whether the attached surface's pixels live in the image the server reads, so that
// pushes copy nothing (a local server, a 24-bit visual of 0x00RRGGBB pixels).
bool sessionSharesPixels(const Session& session);

// One monitor the X window shows: the session's own name for it and its area on
// the window.
struct Monitor {
    int id = 0;
    Rect area{0, 0, 0, 0};
};

// The monitors the window is split into, primary first. In full-screen mode and
// on the bare root window (no XSCREENSAVER_WINDOW): the server's monitors (RandR
// 1.5 monitors, else RandR 1.2 CRTCs, else Xinerama heads, else the whole screen);
// mirrored monitors are one. Any other window is one monitor, id 0, its own size.
std::vector<Monitor> sessionMonitors(const Session& session);
// True once after the server's monitors changed (added, removed, moved, resized),
// with the new list in *monitors; a monitor that moved or changed size has a new id.
bool takeMonitorChange(Session& session, std::vector<Monitor>* monitors);

// The platform window and its surface that stand for monitor `id` (see
// sessionMonitors). Everything drawn on the surface from now on is pushed to the
// monitor's area; the whole surface is pushed at the next flush. Called again with
// a surface re-made at a new size. Where it can, it moves the surface's pixels into
// memory shared with the server (see sessionSharesPixels); they stay valid after
// the session is closed.
void attachMonitor(Session& session, int id, Window* window, Surface* surface);
// Forgets what attachMonitor kept for the monitor: its surface may be gone now.
void detachMonitor(Session& session, int id);
// attachMonitor for the first monitor.
void attachWindow(Session& session, Window* window, Surface* surface);

// Whether the window can be seen: not fully covered by other windows, and the
// display not powered down (DPMS, where the server has it).
bool sessionVisible(Session& session);

// Installs the session as the platform's backend (events, Escape polling, showing
// painted areas) and the SIGTERM, SIGINT and SIGHUP handlers that end the run
// through the window's destroy path.
void installBackend(Session& session);

// Pushes what was drawn since the last push; pushRect pushes one rectangle of the
// surface at once. syncDisplay waits until the server has taken every request.
void flushDrawing(Session& session);
void pushRect(Session& session, const Rect& rect);
void syncDisplay(Session& session);

// Blocks until an X event or a signal arrives or timeoutMs passes, pushing what
// was drawn first.
void waitForEvents(std::uint32_t timeoutMs);

} // namespace platform::x11
