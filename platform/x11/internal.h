#pragma once
// What the X11 backend's files share: the session record and the image push. Only
// platform/x11/*.cpp include this (it brings in Xlib and its macros).

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/surface.h"
#include "platform/window.h"
#include "platform/x11/backend.h"

namespace platform::x11 {

// Colours of a visual that has a colormap (PseudoColor and the other classes with
// few colours): each RGB colour gets a cell of its own where one can be allocated,
// else the nearest cell the colormap already has.
struct ColourCells {
    Display* display = nullptr;
    Colormap colormap = 0;
    int size = 0;                                   // cells of the colormap
    std::unordered_map<std::uint32_t, unsigned long> known; // 0xRRGGBB -> pixel
    std::vector<unsigned long> allocated;           // cells we own, freed at the end
    std::vector<XColor> cells;                      // the colormap's colours, read on the first failure
    unsigned long pixelFor(std::uint32_t rgb);
    void release();
};

// Our mapping of a shared-memory segment. The push's image and, when the visual's
// pixels are the surface's, the surface itself keep their pixels in it; it is
// unmapped when the last of them lets it go.
struct MappedSegment {
    char* address = nullptr;
    int users = 0;
};

// Turns rectangles of a surface into the visual's pixels in one image of the
// surface's size and puts them on the drawable, through shared memory where the
// server offers it. Where the visual's pixels are the surface's and shared memory
// works, the surface's pixels live in the image's segment and a push converts and
// copies nothing.
struct ImagePush {
    Display* display = nullptr;
    Drawable drawable = 0;
    GC gc = nullptr;
    Visual* visual = nullptr;
    int depth = 0;
    bool trueColour = false;
    bool standard32 = false; // 32 bits per pixel, 0xRRGGBB, host byte order: the surface's pixels
    std::array<std::uint32_t, 256> redBits{}, greenBits{}, blueBits{};
    ColourCells colours;
    bool shmWanted = true;
    bool shmUsed = false;
    XShmSegmentInfo shm{};
    MappedSegment* segment = nullptr; // while shmUsed
    XImage* image = nullptr;
    int width = 0;
    int height = 0;
    int originX = 0; // where the surface's top left corner lies on the drawable
    int originY = 0;
};

// Sets up the pixel conversion for a visual; colormap serves visuals without true colour.
void initImagePush(ImagePush& push, Display* display, Drawable drawable, Visual* visual, int depth, Colormap colormap,
                   bool useShm);
// (Re-)makes the image for a surface of width x height; false when out of memory.
bool sizeImagePush(ImagePush& push, int width, int height);
// Sizes the image for the surface and, where the visual allows, moves the surface's
// pixels into the image's shared memory (a segment of its own for each surface);
// false when the surface keeps its own memory and pushes convert or copy.
bool shareImageMemory(ImagePush& push, Surface& surface);
// Whether the surface's pixels are the image's.
bool sharesImageMemory(const ImagePush& push, const Surface& surface);
// Converts rect (clipped to the image and to limitW x limitH) and puts it.
void putSurfaceRect(ImagePush& push, const Surface& surface, Rect rect, int limitW, int limitH);
void releaseImagePush(ImagePush& push);

// X errors are recorded, not fatal: a preview parent may vanish under us.
void installErrorHandler();
// Starts recording into a fresh error code; takeError syncs and returns it (0: none).
void clearError();
int takeError(Display* display);

// Waits until fd (none when negative) is readable, a close is requested or timeoutMs passed.
void waitForSignal(int fd, std::uint32_t timeoutMs);

// The monitors of the X screen, primary first, clipped to the screen, those that
// overlap (mirrors) taken as one; the whole screen when the server names none.
std::vector<Rect> queryMonitors(Display* display);
// Asks the server for its RandR screen, CRTC and output changes; false without
// RandR 1.2. *eventBase: RandR's first event number.
bool watchMonitors(Display* display, int* eventBase);
// Whether the event tells of a new layout of the screen (RandR's events, the root
// window's new configuration); RandR's are taken into Xlib's idea of the screen.
bool isMonitorEvent(XEvent& event, int eventBase);

// The part of the X window that one monitor shows, with the platform window and
// surface that stand for it and the push of what is drawn there.
struct Pane {
    Monitor monitor;
    platform::Window* window = nullptr;
    Surface* surface = nullptr;
    ImagePush push;
    Rect pending{0, 0, 0, 0}; // surface coordinates
    std::uint32_t lastFlush = 0;
};

struct Session {
    Target target;
    Display* display = nullptr;
    ::Window xwindow = 0;
    bool ownWindow = false;
    bool windowGone = false;
    int width = 0;  // current client size of the X window
    int height = 0;
    int depth = 24; // display mode
    Cursor blankCursor = 0;
    Atom deleteWindow = 0;
    Visual* visual = nullptr; // of the X window, for every pane's push
    int visualDepth = 0;
    Colormap colormap = 0;
    bool shmOffered = false;
    // Full screen and the bare root window are split into one pane per monitor;
    // every other window is one pane, id 0, of the window's size.
    bool perMonitor = false;
    std::vector<Monitor> monitors; // as the host was last told, primary first
    bool monitorsChanged = false;  // not yet taken
    int nextMonitorId = 1;
    int randrEventBase = -1;
    std::vector<std::unique_ptr<Pane>> panes; // attached, in no order
    bool obscured = false;         // the window is fully covered
    bool dpms = false;             // the server has DPMS
    bool poweredDown = false;      // as last asked
    std::uint32_t dpmsCheckedAt = 0;
    bool closePosted = false;
    // Input or a close that came before any monitor's window was attached: posted
    // to the first one attached.
    std::optional<MessageType> endBeforeAttach;
    int anchorX = 0; // pointer position the full-screen window measures motion from
    int anchorY = 0;
    bool anchored = false;
    std::uint32_t relaidOutAt = 0; // when the screen was last laid out again
    KeyCode escapeCode = 0;
    std::uint32_t escapeCheckedAt = 0;
    bool escapeWasDown = false;
};

} // namespace platform::x11
