/*
 * Keeps the process's windows, their message queue and the installed backend's hooks in one static
 * record, reached through windowSystem(). A message loop waits in waitMessage, takes a message
 * with peekMessage and hands it to dispatchMessage, which calls the window's procedure through
 * sendMessage, or through updateWindow for a paint. Paint is not queued by invalidateRect: it
 * grows a window's invalid rectangle, and peekMessage makes a Paint from that once the queue is
 * empty. A close request takes its own path, an atomic flag plus a byte in a pipe, until
 * peekMessage turns it into Close messages.
 */
#include "platform/window.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <deque>
#include <memory>
#include <vector>

namespace platform {
namespace {

struct WindowSystem {
    std::deque<Message> queue;
    // Held by pointer so that a Window keeps its address when the vector grows; queued messages
    // and callers hold that raw address.
    std::vector<std::unique_ptr<Window>> windows;
    Backend backend;
};

// The self-pipe that wakes a blocked wait when a close is requested from a signal
// handler. Made before main, so the handler never has to create it.
struct CloseWake {
    std::atomic<int> requested{0};
    int fds[2] = {-1, -1};
    CloseWake()
    {
        // Non-blocking on both ends: drain() stops when the pipe is empty instead of hanging, and
        // a write from a signal handler returns even when the pipe is full.
        if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0)
            fds[0] = fds[1] = -1;
    }
    void drain() const
    {
        // Several requests may have left several bytes. Reading until nothing is left matters,
        // since one leftover byte would make the next poll() return at once.
        char buffer[64];
        if (fds[0] >= 0)
            while (::read(fds[0], buffer, sizeof buffer) > 0) {
            }
    }
};
// A signal handler may only touch atomics that take no lock; otherwise it could wait on the very
// thread it interrupted.
static_assert(std::atomic<int>::is_always_lock_free);
CloseWake gCloseWake;

WindowSystem& windowSystem()
{
    static WindowSystem system;
    return system;
}

// Drops the records of windows destroyed earlier; none of them is in use any more.
void collectDestroyedWindows()
{
    auto& windows = windowSystem().windows;
    std::erase_if(windows, [](const std::unique_ptr<Window>& w) { return !w->exists; });
}

} // namespace

WindowRect uniteRects(const WindowRect& a, const WindowRect& b)
{
    // An empty rectangle still has coordinates. Uniting {0,0,0,0} with {100,100,120,120} by min
    // and max alone would give {0,0,120,120} and repaint far too much.
    if (isEmpty(a))
        return b;
    if (isEmpty(b))
        return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

long defaultWindowProc(Window* window, const Message& message)
{
    if (message.type == MessageType::Input || message.type == MessageType::Close)
        destroyWindow(window);
    return 0;
}

Window* createWindow(int width, int height, WindowProc procedure, void* user)
{
    collectDestroyedWindows();
    auto window = std::make_unique<Window>();
    window->width = width;
    window->height = height;
    window->procedure = procedure;
    window->user = user;
    // Set before Create is sent, because invalidateRect and updateWindow ignore a window that does
    // not exist, and the procedure may call them while handling Create.
    window->exists = true;
    Window* raw = window.get();
    windowSystem().windows.push_back(std::move(window));
    if (sendMessage(raw, MessageType::Create) == -1) {
        raw->exists = false;
        return nullptr;
    }
    return raw;
}

void destroyWindow(Window* window)
{
    // A second call for the same window stops here, so Destroy and Quit are not sent again.
    if (!window || !window->exists)
        return;
    sendMessage(window, MessageType::Destroy);
    window->exists = false;
    auto& system = windowSystem();
    // Queued messages hold the raw pointer, and the record is freed at a later createWindow, so
    // none may stay behind. Quit is added after this and carries no window.
    std::erase_if(system.queue, [window](const Message& m) { return m.window == window; });
    // A monitor's window may go while the others play on; the run ends with the last.
    if (std::none_of(system.windows.begin(), system.windows.end(),
                     [](const std::unique_ptr<Window>& w) { return w->exists; }))
        system.queue.push_back({nullptr, MessageType::Quit, 0});
}

void postMessage(Window* window, MessageType type, long param)
{
    windowSystem().queue.push_back({window, type, param});
}

long sendMessage(Window* window, MessageType type, long param)
{
    if (!window || !window->procedure)
        return 0;
    return window->procedure(window, {window, type, param});
}

bool peekMessage(Message* out)
{
    auto& system = windowSystem();
    // The flag is cleared before the pipe is drained. A request landing between the two loses its
    // byte but leaves the flag set, and messagePending looks at the flag before any wait.
    if (gCloseWake.requested.exchange(0) != 0) {
        gCloseWake.drain();
        for (auto& window : system.windows)
            if (window->exists)
                system.queue.push_back({window.get(), MessageType::Close, 0});
    }
    if (system.backend.collectEvents)
        system.backend.collectEvents();
    if (system.queue.empty()) {
        // As on every window system, a paint comes only when nothing else is pending.
        for (auto& window : system.windows) {
            // The invalid area is left as it is here; only updateWindow clears it. A Paint that is
            // taken but not dispatched is therefore offered again by the next call.
            if (window->exists && !isEmpty(window->invalid)) {
                *out = {window.get(), MessageType::Paint, 0};
                return true;
            }
        }
        return false;
    }
    *out = system.queue.front();
    system.queue.pop_front();
    return true;
}

long dispatchMessage(const Message& message)
{
    // Goes through updateWindow because that sets paintRect and clears the invalid area. A posted
    // Paint for a window with nothing invalid does nothing.
    if (message.type == MessageType::Paint && message.window) {
        updateWindow(message.window);
        return 0;
    }
    if (!message.window || !message.window->exists)
        return 0;
    return sendMessage(message.window, message.type, message.param);
}

void invalidateRect(Window* window, const WindowRect* rect, bool erase)
{
    if (!window || !window->exists)
        return;
    WindowRect whole{0, 0, window->width, window->height};
    WindowRect r = rect ? *rect : whole;
    // Clips to the window: in one of 800x600, {-10,20,900,50} becomes {0,20,800,50}. A rectangle
    // wholly outside comes out empty and is dropped.
    r = {std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, window->width),
         std::min(r.bottom, window->height)};
    if (isEmpty(r))
        return;
    window->invalid = uniteRects(window->invalid, r);
    window->eraseBackground = window->eraseBackground || erase;
}

void updateWindow(Window* window)
{
    if (!window || !window->exists || isEmpty(window->invalid))
        return;
    window->paintRect = window->invalid;
    // Cleared before the procedure runs, so that an area invalidated during the paint stays for
    // the next one.
    window->invalid = {};
    sendMessage(window, MessageType::Paint);
    window->eraseBackground = false;
    // The procedure may have destroyed the window while painting, hence the second look at exists.
    // The record itself is still there, as only createWindow and resetWindows free records.
    if (windowSystem().backend.windowPainted && window->exists)
        windowSystem().backend.windowPainted(window, window->paintRect);
    window->paintRect = {};
}

std::uint32_t tickCount()
{
    using namespace std::chrono;
    // The cast keeps the low 32 bits, which wrap after about 49.7 days. Unsigned subtraction still
    // gives the elapsed time: from 4294967290 to 4 is 10 ms.
    auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    return static_cast<std::uint32_t>(ms);
}

bool escapeKeyDown()
{
    auto& backend = windowSystem().backend;
    return backend.escapeKeyDown ? backend.escapeKeyDown() : false;
}

void installBackend(const Backend& backend) { windowSystem().backend = backend; }

namespace {
bool messagePending()
{
    // Only loads the flag, where peekMessage exchanges it, so asking does not use up the request.
    auto& system = windowSystem();
    if (gCloseWake.requested.load() != 0)
        return true;
    if (system.backend.collectEvents)
        system.backend.collectEvents();
    if (!system.queue.empty())
        return true;
    return std::any_of(system.windows.begin(), system.windows.end(),
                       [](const std::unique_ptr<Window>& w) { return w->exists && !isEmpty(w->invalid); });
}
} // namespace

bool waitMessage(std::uint32_t timeoutMs)
{
    if (messagePending())
        return true;
    if (timeoutMs == 0)
        return false;
    auto& backend = windowSystem().backend;
    if (backend.waitForEvents) {
        backend.waitForEvents(timeoutMs);
    } else {
        // poll() takes an int; a longer wait simply comes back and is asked again.
        int ms = static_cast<int>(std::min<std::uint32_t>(timeoutMs, 1u << 30));
        pollfd wake{gCloseWake.fds[0], POLLIN, 0};
        if (wake.fd >= 0)
            (void)::poll(&wake, 1, ms);
        else
            (void)::poll(nullptr, 0, ms);
    }
    // Asked afresh, because the wait may also have ended by its timeout, another signal or an
    // event that produced no message.
    return messagePending();
}

void requestClose()
{
    // A handler can run between a failed call and the reading of its errno, so the value is put
    // back at the end.
    int savedErrno = errno;
    // Stored before the byte is written: a wait woken by the byte must already find the flag set.
    gCloseWake.requested.store(1);
    if (gCloseWake.fds[1] >= 0) {
        char byte = 1;
        (void)!::write(gCloseWake.fds[1], &byte, 1);
    }
    errno = savedErrno;
}

bool closeRequested() { return gCloseWake.requested.load() != 0; }

int closeWakeFd() { return gCloseWake.fds[0]; }

void resetWindows()
{
    // No Destroy is sent, and the records are freed at once, so no Window pointer from before may
    // be used afterwards.
    auto& system = windowSystem();
    system.queue.clear();
    system.windows.clear();
    system.backend = {};
    gCloseWake.requested.store(0);
    gCloseWake.drain();
}

} // namespace platform
