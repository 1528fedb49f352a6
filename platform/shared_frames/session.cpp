/*
 * Lets a surface keep its pixels in shared memory given by descriptor, and writes the changed
 * areas as text lines to a pipe for whoever reads that memory. A session is opened first, then
 * given its window and surface, then installed as the backend. Damage from the surface or the
 * window gathers in one pending rectangle, which goes out when the report interval has passed or
 * when the program is about to wait. The hooks take no session argument, so they find theirs
 * through gActive. A reader that closes the pipe ends the run like a close request.
 */
#include "platform/shared_frames/backend.h"

#include "platform/close_signals.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace platform::shared_frames {
namespace {

// While painting goes on, areas are reported at most this often.
constexpr std::uint32_t kReportIntervalMs = 16;

// The mapping, kept until the session and every surface that keeps its pixels in
// it let it go.
struct Mapping {
    void* address = nullptr;
    std::size_t bytes = 0;
    int users = 0;
};

// Has the signature of PixelMemory::Release, so a surface's memory and the session's closer give
// up their share through the same function.
void dropMappingUser(void* context)
{
    auto* mapping = static_cast<Mapping*>(context);
    if (--mapping->users > 0)
        return;
    munmap(mapping->address, mapping->bytes);
    delete mapping;
}

} // namespace

struct Session {
    Mapping* mapping = nullptr;
    int width = 0;
    int height = 0;
    int reportFd = -1;
    Window* window = nullptr;
    Surface* surface = nullptr;
    // Union of the areas not yet written to the pipe, in surface pixels; empty when there is
    // nothing to tell.
    Rect pending{};
    std::uint32_t lastReport = 0;
    bool readerGone = false;
};

namespace {

// The session the hooks work on; null before installBackend and again once that session is closed.
Session* gActive = nullptr;

// Acts once per session: a failed write and poll can both notice the closed pipe, but the close is
// requested a single time.
void readerGone(Session& s)
{
    if (s.readerGone)
        return;
    s.readerGone = true;
    requestClose();
}

// Writes the pending area as "left top width height". On an 800 x 600 session {-5, 10, 30, 40} is
// cut to {0, 10, 30, 40} and sent as "0 10 30 30".
void report(Session& s)
{
    // Set even when nothing gets written, so a full pipe is tried again after the interval and not
    // at each drawing operation.
    s.lastReport = tickCount();
    Rect r = s.pending;
    s.pending = {};
    r = {std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, s.width), std::min(r.bottom, s.height)};
    if (isEmpty(r) || s.readerGone)
        return;
    // Four ints of at most 11 characters, three spaces, the newline and the final zero need 49
    // bytes.
    char line[64];
    int n = std::snprintf(line, sizeof line, "%d %d %d %d\n", r.left, r.top, r.right - r.left, r.bottom - r.top);
    // A short line goes into a pipe whole or not at all; while the pipe is full the
    // area waits for the next report.
    ssize_t written = write(s.reportFd, line, static_cast<std::size_t>(n));
    if (written < 0 && errno == EPIPE)
        readerGone(s);
    else if (written < 0)
        s.pending = uniteRects(s.pending, r);
}

void damaged(Session& s, const Rect& r)
{
    s.pending = uniteRects(s.pending, r);
    if (tickCount() - s.lastReport >= kReportIntervalMs)
        report(s);
}

// Sends an area that damaged() held back because it came too soon after the last report, when no
// further drawing follows to push it out.
void collectEventsHook()
{
    if (gActive && !isEmpty(gActive->pending) && tickCount() - gActive->lastReport >= kReportIntervalMs)
        report(*gActive);
}

void windowPaintedHook(Window* window, const WindowRect& rect)
{
    if (gActive && window == gActive->window)
        damaged(*gActive, rect);
}

void waitForEventsHook(std::uint32_t timeoutMs)
{
    Session* s = gActive;
    if (!s)
        return;
    // The interval is ignored here: painting pauses, so what is pending would otherwise stay
    // unseen for the whole wait.
    if (!isEmpty(s->pending))
        report(*s);
    if (closeRequested())
        return;
    // The pipe's write end says POLLERR once the reader has closed it; an area left
    // over from a full pipe is sent when there is room.
    const short room = isEmpty(s->pending) ? 0 : POLLOUT;
    pollfd fds[2] = {{closeWakeFd(), POLLIN, 0}, {s->reportFd, room, 0}};
    // poll takes a signed int, so a value above 0x7fffffff, such as 0xffffffff, becomes -1 and
    // waits without limit.
    const int timeout = timeoutMs > 0x7fffffffu ? -1 : static_cast<int>(timeoutMs);
    if (poll(fds, 2, timeout) > 0 && (fds[1].revents & (POLLERR | POLLHUP)))
        readerGone(*s);
}

bool escapeKeyDownHook() { return closeSignalReceived() || (gActive && gActive->readerGone); }

} // namespace

// Takes the hooks out before anything is freed, since they would reach the session through
// gActive. A surface still attached must be alive here, because its callback is cleared. The two
// descriptors are not closed.
void SessionCloser::operator()(Session* session) const
{
    if (!session)
        return;
    if (gActive == session) {
        gActive = nullptr;
        platform::installBackend(Backend{});
    }
    if (session->surface)
        session->surface->onDamage = nullptr;
    if (session->mapping)
        dropMappingUser(session->mapping);
    delete session;
}

SessionPtr openSession(int memoryFd, int width, int height, int reportFd, std::string* error)
{
    struct stat info{};
    // 800 x 600 gives 1,920,000 bytes. A negative side merely wraps in unsigned arithmetic, and
    // the next test rejects it before bytes is used.
    const std::size_t bytes = sizeof(Pixel) * static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    if (width <= 0 || height <= 0 || fstat(memoryFd, &info) != 0 || static_cast<std::size_t>(info.st_size) < bytes) {
        *error = "the preview's shared memory (descriptor " + std::to_string(memoryFd) + ") does not hold " +
                 std::to_string(width) + " x " + std::to_string(height) + " pixels";
        return nullptr;
    }
    void* address = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, memoryFd, 0);
    if (address == MAP_FAILED) {
        *error = "cannot map the preview's shared memory";
        return nullptr;
    }
    // Painting never waits for a slow reader.
    fcntl(reportFd, F_SETFL, fcntl(reportFd, F_GETFL) | O_NONBLOCK);
    SessionPtr s(new Session);
    // The count starts at 1 for the session itself; attachWindow adds the surface's share.
    s->mapping = new Mapping{address, bytes, 1};
    s->width = width;
    s->height = height;
    s->reportFd = reportFd;
    return s;
}

void attachWindow(Session& session, Window* window, Surface* surface)
{
    session.window = window;
    session.surface = surface;
    if (!surface)
        return;
    // Only a surface of exactly the session's size moves in, as the reader expects rows of that
    // width. The address test keeps a second call with the same surface from moving the pixels
    // onto themselves.
    if (surface->width == session.width && surface->height == session.height &&
        surface->pixels.data() != static_cast<Pixel*>(session.mapping->address)) {
        // The memory's release drops the user again, also when the move fails.
        ++session.mapping->users;
        (void)replacePixelMemory(*surface, PixelMemory(static_cast<Pixel*>(session.mapping->address),
                                                       static_cast<std::size_t>(session.width) * session.height,
                                                       dropMappingUser, session.mapping));
    }
    Session* s = &session;
    // The callback holds a plain pointer to the session, which is why the closer has to clear it.
    surface->onDamage = [s](const Rect& r) { damaged(*s, r); };
    // The reader has seen nothing of this surface yet, so the first report covers all of it.
    session.pending = {0, 0, surface->width, surface->height};
}

void installBackend(Session& session)
{
    gActive = &session;
    Backend backend;
    backend.collectEvents = collectEventsHook;
    backend.escapeKeyDown = escapeKeyDownHook;
    backend.windowPainted = windowPaintedHook;
    backend.waitForEvents = waitForEventsHook;
    platform::installBackend(backend);
    installCloseSignalHandlers();
}

} // namespace platform::shared_frames
