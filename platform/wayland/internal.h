#pragma once
// What the Wayland backend's files share: the session record, its outputs, seats
// and views. Only platform/wayland/*.cpp include this.

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#include "wlr-output-power-management-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/surface.h"
#include "platform/wayland/backend.h"
#include "platform/window.h"

namespace platform::wayland {

struct Session;

struct Output {
    Session* session = nullptr;
    wl_output* output = nullptr;
    std::uint32_t globalName = 0;
    std::string name;
    int scale = 1;
    bool announced = false;  // its first done event came: it has a view
    zwlr_output_power_v1* power = nullptr;
    bool poweredOn = true;
};

struct Seat {
    Session* session = nullptr;
    wl_seat* seat = nullptr;
    std::uint32_t globalName = 0;
    wl_pointer* pointer = nullptr;
    wl_keyboard* keyboard = nullptr;
    xkb_keymap* keymap = nullptr;
    xkb_state* keyState = nullptr;
    wl_surface* pointerSurface = nullptr; // the surface the pointer is over
    double anchorX = 0, anchorY = 0;      // where it entered, for the motion threshold
    bool escapeDown = false;
};

// One of the two buffers of a view, in the view's one pool.
struct ShmBuffer {
    wl_buffer* buffer = nullptr;
    Pixel* pixels = nullptr;
    bool busy = false; // attached and not released: the compositor may read it
    Rect stale{};      // where it is older than what the surface shows
};

// What is shown on one output, or the one window.
struct View {
    Session* session = nullptr;
    int id = 0;
    Output* output = nullptr; // the output it covers; null for the trial window
    wl_surface* surface = nullptr;
    zwlr_layer_surface_v1* layer = nullptr;
    xdg_surface* xdgSurface = nullptr;
    xdg_toplevel* toplevel = nullptr;
    bool configured = false;
    bool announced = false; // reported as an added screen
    int scale = 1;
    int width = 0; // buffer pixels
    int height = 0;
    int pendingWidth = 0; // a toplevel's size from its last configure
    int pendingHeight = 0;
    // The pool holds both buffers, one after the other.
    int poolFd = -1;
    void* poolMemory = nullptr;
    std::size_t poolBytes = 0;
    wl_shm_pool* pool = nullptr;
    ShmBuffer buffers[2];
    int lastBuffer = 1;
    wl_callback* frame = nullptr; // the outstanding frame callback
    std::uint32_t frameAskedAt = 0;
    Rect pending{}; // drawn and not yet sent
    Window* window = nullptr;
    Surface* picture = nullptr;
};

struct Session {
    Target target;
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_compositor* compositor = nullptr;
    std::uint32_t compositorVersion = 0;
    wl_shm* shm = nullptr;
    xdg_wm_base* wmBase = nullptr;
    zwlr_layer_shell_v1* layerShell = nullptr;
    zwlr_output_power_manager_v1* powerManager = nullptr;
    xkb_context* xkb = nullptr;
    std::vector<std::unique_ptr<Output>> outputs;
    std::vector<std::unique_ptr<Seat>> seats;
    std::vector<std::unique_ptr<View>> views;
    int nextViewId = 1;
    int depth = 24;
    bool lost = false;
    bool closePosted = false;
    ScreenChanges changes;
    FrameCounts frames;
    std::uint32_t lastService = 0;
};

// session.cpp: the views of outputs coming and going.
void outputAnnounced(Session& s, Output& output);
void outputGone(Session& s, Output& output);
View* findView(Session& s, wl_surface* surface);

// input.cpp
void addSeat(Session& s, wl_seat* seat, std::uint32_t globalName);
void releaseSeat(Seat& seat);
void postInput(Session& s);
void postClose(Session& s);

// frames.cpp: buffers and the pace of pushes.
bool sizeBuffers(View& view, int width, int height);
void releaseBuffers(View& view);
void pushView(View& view);
void damageView(View& view, const Rect& rect);
// Reads and dispatches what the compositor sent, waiting at most timeoutMs (-1:
// until something arrives), then pushes what is ready. Marks the session lost, with
// one line on stderr, when the connection breaks.
void service(Session& s, int timeoutMs);
// Whether the compositor has stopped showing the view: its output powered off, or
// the last frame's callback long overdue.
bool viewHidden(const View& view);

} // namespace platform::wayland
