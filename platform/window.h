#pragma once
// Windows with a message queue, as the saver host expects of its platform: create,
// paint with the rectangle to repaint, the start command, destroy, quit. One queue
// serves the process; a saver of several monitors has a window for each, and its
// threads take turns, never using the queue at once. A backend (headless or X11)
// adds input messages and shows what is painted; the queue itself is the same for both.

#include <cstdint>

namespace platform {

enum class MessageType : int {
    Create,   // sent once by createWindow
    Paint,    // sent by updateWindow while part of the window is invalid
    Command,  // param: the command identifier
    Destroy,  // sent by destroyWindow
    Quit,     // posted by destroyWindow of the last window; ends the message loop
    Input,    // a key press, button or pointer motion: the saver closes on it
    Resize,   // param: (width << 16) | height, the new client size
    Close,    // a request to end (a signal, the window manager): destroy the window
};

// An exclusive rectangle of window pixels (right and bottom one past the last).
struct WindowRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

inline bool isEmpty(const WindowRect& r) { return r.right <= r.left || r.bottom <= r.top; }
// The smallest rectangle that holds both; an empty one adds nothing.
WindowRect uniteRects(const WindowRect& a, const WindowRect& b);

struct Window;

struct Message {
    Window* window = nullptr;
    MessageType type = MessageType::Quit;
    long param = 0;
};

// The window procedure; returns the message's result.
using WindowProc = long (*)(Window* window, const Message& message);

struct Window {
    int width = 0;
    int height = 0;
    WindowProc procedure = nullptr;
    void* user = nullptr;         // the owner's record
    void* backend = nullptr;      // the backend's record for this window
    bool exists = false;          // false once Destroy has been handled
    WindowRect invalid{};         // area to repaint; empty when none
    bool eraseBackground = false; // the next paint fills the invalid area with black first
    WindowRect paintRect{};       // during Paint: the area being repainted
};

// The shell's default procedure: Input and Close destroy the window (a backend only
// turns events into Input in the modes that close on input); everything else gives 0.
long defaultWindowProc(Window* window, const Message& message);

// Creates a window of the given client size and sends it Create. Returns null when
// the procedure's Create result is -1.
Window* createWindow(int width, int height, WindowProc procedure, void* user);
// Sends Destroy, marks the window gone and, when no other window exists, posts
// Quit; frees the record at the next createWindow or at exit, so pointers held
// during dispatch stay valid.
void destroyWindow(Window* window);

void postMessage(Window* window, MessageType type, long param = 0);
// Calls the procedure at once.
long sendMessage(Window* window, MessageType type, long param = 0);
// Removes the oldest pending message; false when none is pending. A backend with a
// display turns its pending events into messages first.
bool peekMessage(Message* out);
long dispatchMessage(const Message& message);

// Adds a rectangle (null: the whole window) to the area to repaint.
void invalidateRect(Window* window, const WindowRect* rect, bool erase);
// Sends Paint at once when part of the window is invalid, then validates it.
void updateWindow(Window* window);

// Milliseconds since an arbitrary start, wrapping like a 32-bit tick counter.
std::uint32_t tickCount();

// Input polling of the backend: whether Escape is held down now.
bool escapeKeyDown();

// Installed by a backend with a display; the headless backend installs nothing.
struct Backend {
    void (*collectEvents)() = nullptr;  // turns pending display events into messages
    bool (*escapeKeyDown)() = nullptr;
    void (*windowPainted)(Window* window, const WindowRect& rect) = nullptr; // show it
    // Blocks until a display event arrives, a close is requested (closeWakeFd becomes
    // readable) or the timeout passes. Unset: the headless wait on closeWakeFd alone.
    void (*waitForEvents)(std::uint32_t timeoutMs) = nullptr;
};
void installBackend(const Backend& backend);

// True when a message is pending (a posted message, an invalid window or a requested
// close); otherwise blocks in the backend's waitForEvents (headless: sleeps) for at
// most timeoutMs and then tells again. Nothing busy-waits: a loop that waits for a
// deadline calls this with the time left.
bool waitMessage(std::uint32_t timeoutMs);

// Async-signal-safe: marks that a Close is wanted and wakes a blocked wait. The next
// peekMessage posts Close to every existing window.
void requestClose();
// Whether a close was requested and not yet turned into messages.
bool closeRequested();
// The read end of the pipe requestClose writes to, for a backend's poll(); -1 when
// the pipe could not be made (a wait then ends only on its timeout or its events).
int closeWakeFd();

// Empties the queue and forgets every window; for tests and for a second run.
void resetWindows();

} // namespace platform
