// Showing what is painted at the compositor's pace: each view keeps two buffers in
// one shared-memory pool, writes only the one the compositor released, sends only
// the damaged rectangle, and attaches a new frame only after the last one's frame
// callback. A view that gets no frame callbacks (its output hidden or off) makes
// the painting wait, with no CPU used, until it is shown again.

#include "platform/wayland/internal.h"

#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace platform::wayland {
namespace {

// The compositor's events are read at most this often while painting goes on.
constexpr std::uint32_t kServiceIntervalMs = 4;
// A frame callback this late means that the compositor does not show the view.
constexpr std::uint32_t kHiddenAfterMs = 500;
// Larger buffers than this are refused rather than allocated.
constexpr int kMaxSide = 16384;

// An area wholly outside comes out inverted: left 900 on a width of 800 gives left 900, right 800,
// which pushView drops as empty.
Rect clipTo(const Rect& r, int width, int height)
{
    return {std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, width), std::min(r.bottom, height)};
}

// Runs its body once, however many calls fail afterwards. With lost set, pushView sends nothing
// more and service stays off the display.
void lose(Session& s)
{
    if (s.lost)
        return;
    s.lost = true;
    // Prefers the error libwayland recorded for the display, then errno, and falls back to EPIPE
    // when neither says anything.
    int code = wl_display_get_error(s.display);
    std::fprintf(stderr, "daubery: the Wayland compositor went away (%s)\n",
                 std::strerror(code ? code : errno ? errno : EPIPE));
    postClose(s);
}

// Only marks the buffer as free. A push that was held up for lack of a buffer is made by the loop
// over the views at the end of service.
void bufferRelease(void* data, wl_buffer*) 
{
    auto* buffer = static_cast<ShmBuffer*>(data);
    buffer->busy = false;
}
const wl_buffer_listener kBufferListener = {bufferRelease};

void frameDone(void* data, wl_callback* callback, std::uint32_t)
{
    auto* view = static_cast<View*>(data);
    wl_callback_destroy(callback);
    // Cleared before the push, because pushView refuses to send while a callback is outstanding.
    view->frame = nullptr;
    ++view->session->frames.presented;
    pushView(*view);
}
const wl_callback_listener kFrameListener = {frameDone};

// Copies rect of the view's picture into the buffer; black where the picture does
// not reach (no window yet, or a window not yet re-made at the view's new size).
void copyPicture(const View& view, ShmBuffer& buffer, const Rect& rect)
{
    const Surface* picture = view.picture;
    for (int y = rect.top; y < rect.bottom; ++y) {
        Pixel* row = buffer.pixels + static_cast<std::size_t>(y) * view.width;
        int x = rect.left;
        if (picture && y < picture->height && !picture->pixels.empty()) {
            int end = std::min(rect.right, picture->width);
            // Guards the size below: with the picture ending left of x the difference is negative
            // and would turn into a huge unsigned count. For a picture 1280 wide and a rect from
            // 1000 to 1500, columns 1000 to 1279 are copied and 1280 to 1499 blackened.
            if (end > x) {
                std::memcpy(row + x, surfaceRow(*picture, y) + x, sizeof(Pixel) * static_cast<std::size_t>(end - x));
                x = end;
            }
        }
        if (x < rect.right)
            std::fill(row + x, row + rect.right, Pixel{0});
    }
}

} // namespace

// Makes the pool and both buffers for a new size; false when the size is refused or the memory
// cannot be had, in which case a failed allocation leaves the view without a pool and pushView
// idle.
bool sizeBuffers(View& view, int width, int height)
{
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
        return false;
    // The same size again keeps the buffers along with their stale areas and any pending damage.
    if (view.pool && width == view.width && height == view.height)
        return true;
    releaseBuffers(view);
    Session& s = *view.session;
    const std::size_t frameBytes = sizeof(Pixel) * static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // Both frames lie one after the other: at 1920 x 1080 a frame takes 8,294,400 bytes, so the
    // pool has 16,588,800 and the second buffer starts at offset 8,294,400.
    view.poolBytes = 2 * frameBytes;
    view.poolFd = memfd_create("daubery-frames", MFD_CLOEXEC);
    if (view.poolFd < 0 || ftruncate(view.poolFd, static_cast<off_t>(view.poolBytes)) != 0) {
        releaseBuffers(view);
        return false;
    }
    void* memory = mmap(nullptr, view.poolBytes, PROT_READ | PROT_WRITE, MAP_SHARED, view.poolFd, 0);
    if (memory == MAP_FAILED) {
        releaseBuffers(view);
        return false;
    }
    view.poolMemory = memory;
    view.pool = wl_shm_create_pool(s.shm, view.poolFd, static_cast<std::int32_t>(view.poolBytes));
    for (int i = 0; i < 2; ++i) {
        ShmBuffer& b = view.buffers[i];
        b.pixels = reinterpret_cast<Pixel*>(static_cast<char*>(memory) + i * frameBytes);
        b.buffer = wl_shm_pool_create_buffer(view.pool, static_cast<std::int32_t>(i * frameBytes), width, height,
                                             width * 4, WL_SHM_FORMAT_XRGB8888);
        // The listener keeps the address of this array element, so the view must stay where it is
        // while its buffers live.
        wl_buffer_add_listener(b.buffer, &kBufferListener, &b);
        b.busy = false;
        // New buffers hold none of the picture, so the first push into each copies the whole of
        // it.
        b.stale = {0, 0, width, height};
    }
    const bool resized = view.width != width || view.height != height;
    view.width = width;
    view.height = height;
    view.pending = {0, 0, width, height};
    // Tells the window to re-make its surface, unless it has the size already. Width goes in the
    // upper bits and height in the lower 16: 1920 x 1080 becomes 125,830,200.
    if (resized && view.window && view.window->exists &&
        (view.window->width != width || view.window->height != height))
        postMessage(view.window, MessageType::Resize, (static_cast<long>(width) << 16) | (height & 0xffff));
    return true;
}

// Works on a half-built view, as sizeBuffers needs on its error paths: each handle is tested
// before it is let go and reset afterwards, so a second call does nothing.
void releaseBuffers(View& view)
{
    for (ShmBuffer& b : view.buffers) {
        if (b.buffer)
            wl_buffer_destroy(b.buffer);
        b = {};
    }
    if (view.pool)
        wl_shm_pool_destroy(view.pool);
    view.pool = nullptr;
    if (view.poolMemory)
        munmap(view.poolMemory, view.poolBytes);
    view.poolMemory = nullptr;
    if (view.poolFd >= 0)
        close(view.poolFd);
    view.poolFd = -1;
}

// Sends the pending area as one frame if the view is ready for it. On an early return the pending
// area is kept, so damage goes on gathering until a frame callback, new damage or service calls
// again.
void pushView(View& view)
{
    Session& s = *view.session;
    if (!view.configured || view.frame || s.lost || !view.pool)
        return;
    const Rect r = clipTo(view.pending, view.width, view.height);
    if (isEmpty(r))
        return;
    // Takes turns between the buffers, falling back to the last one if the compositor still holds
    // the other.
    int next = 1 - view.lastBuffer;
    if (view.buffers[next].busy)
        next = view.lastBuffer;
    ShmBuffer& buffer = view.buffers[next];
    if (buffer.busy)
        return; // both held: the release brings the next push
    // Each buffer remembers what it has missed. If area A went out in buffer 0 and B is drawn
    // next, buffer 1 is stale in A and B and copies both, while the compositor is told of B alone.
    for (ShmBuffer& b : view.buffers)
        b.stale = uniteRects(b.stale, r);
    copyPicture(view, buffer, clipTo(buffer.stale, view.width, view.height));
    buffer.stale = {};
    buffer.busy = true;
    wl_surface_attach(view.surface, buffer.buffer, 0, 0);
    // The request that takes damage in buffer pixels exists from version 4 of the surface
    // interface on.
    if (s.compositorVersion >= 4)
        wl_surface_damage_buffer(view.surface, r.left, r.top, r.right - r.left, r.bottom - r.top);
    else
        wl_surface_damage(view.surface, r.left / view.scale, r.top / view.scale,
                          (r.right - r.left + view.scale - 1) / view.scale,
                          (r.bottom - r.top + view.scale - 1) / view.scale);
    // Asked for before the commit, since a frame request belongs to the surface state that the
    // commit applies.
    view.frame = wl_surface_frame(view.surface);
    wl_callback_add_listener(view.frame, &kFrameListener, &view);
    view.frameAskedAt = tickCount();
    wl_surface_commit(view.surface);
    view.pending = {};
    view.lastBuffer = next;
    ++s.frames.committed;
}

// Entry for new drawing. Painting may run long without returning to the event wait, so this also
// lets service collect frame callbacks and buffer releases, without blocking.
void damageView(View& view, const Rect& rect)
{
    view.pending = uniteRects(view.pending, clipTo(rect, view.width, view.height));
    pushView(view);
    Session& s = *view.session;
    if (tickCount() - s.lastService >= kServiceIntervalMs)
        service(s, 0);
}

// One round of the display connection: send requests, wait up to timeoutMs, handle the events,
// then push what they made possible.
void service(Session& s, int timeoutMs)
{
    if (closeRequested())
        timeoutMs = 0;
    pollfd fds[2];
    nfds_t count = 0;
    const int wakeFd = closeWakeFd();
    // The dead connection is left out, since its descriptor could end each poll at once; the wait
    // then lasts until the wake descriptor or the timeout.
    if (s.lost) {
        if (wakeFd >= 0)
            fds[count++] = {wakeFd, POLLIN, 0};
        (void)poll(fds, count, timeoutMs);
        return;
    }
    s.lastService = tickCount();
    wl_display* d = s.display;
    // prepare_read fails while events are queued, so those are handled first. Once it succeeds,
    // each path must end in read_events or cancel_read.
    while (wl_display_prepare_read(d) != 0)
        if (wl_display_dispatch_pending(d) < 0) {
            lose(s);
            return;
        }
    // EAGAIN means the socket is full, not broken; the remaining requests stay queued for a later
    // flush.
    if (wl_display_flush(d) < 0 && errno != EAGAIN) {
        wl_display_cancel_read(d);
        lose(s);
        return;
    }
    fds[count++] = {wl_display_get_fd(d), POLLIN, 0};
    if (wakeFd >= 0)
        fds[count++] = {wakeFd, POLLIN, 0};
    int ready = poll(fds, count, timeoutMs);
    if (ready > 0 && (fds[0].revents & (POLLIN | POLLERR | POLLHUP))) {
        if (wl_display_read_events(d) < 0) {
            lose(s);
            return;
        }
    } else {
        wl_display_cancel_read(d);
    }
    if (wl_display_dispatch_pending(d) < 0) {
        lose(s);
        return;
    }
    for (auto& view : s.views)
        pushView(*view);
    // The commits just made are still in libwayland's own buffer; without this flush they would
    // wait for the next round.
    if (wl_display_flush(d) < 0 && errno != EAGAIN)
        lose(s);
}

bool viewHidden(const View& view)
{
    if (view.output && !view.output->poweredOn)
        return true;
    // Without an outstanding callback nothing can be late, so a view that has drawn nothing lately
    // does not count as hidden.
    return view.frame && tickCount() - view.frameAskedAt > kHiddenAfterMs;
}

} // namespace platform::wayland
