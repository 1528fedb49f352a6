// The saver's X window: opening it in each mode, its events, and the push of what
// was painted.

#include "platform/x11/internal.h"

#include "platform/close_signals.h"

#include <X11/Xatom.h>
#include <X11/extensions/dpms.h>
#include <X11/keysym.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace platform::x11 {
namespace {

// Pointer movement beyond this many pixels on either axis closes the full-screen window.
constexpr int kMotionThreshold = 4;
// While painting goes on without a pump, what was drawn is pushed at most this often.
constexpr std::uint32_t kFlushIntervalMs = 16;
// Escape is read from the server at most this often; fills poll it per row.
constexpr std::uint32_t kEscapePollMs = 20;
// Whether the display is powered down is asked at most this often (it sends no event).
constexpr std::uint32_t kDpmsPollMs = 500;
// The server moves the pointer off a monitor that goes away: for this long after a
// new layout, pointer motion only sets where motion is measured from.
constexpr std::uint32_t kRelayoutGraceMs = 500;

// The session the hooks work on. Backend hooks carry no session argument, so installBackend sets
// this pointer and SessionCloser clears it before the session is deleted; a hook that finds it
// null does nothing, or for the wait hook only waits.
Session* gActive = nullptr;

std::string hexId(unsigned long id)
{
    char text[32];
    std::snprintf(text, sizeof text, "0x%lx", id);
    return text;
}

// The display mode for a visual depth: 4 or less the 16-colour mode, 5 to 8 the
// 256-colour mode, more the true-colour mode.
int modeForDepth(int depth) { return depth <= 4 ? 4 : depth <= 8 ? 8 : 24; }

// The one-pixel bitmap is all zero bits and serves as both shape and mask. A zero mask bit leaves
// the screen showing through, so nothing is drawn at the pointer. The server keeps what the cursor
// needs, so the pixmap can be freed at once.
Cursor makeBlankCursor(Display* display, ::Window window)
{
    static const char bits[1] = {0};
    Pixmap blank = XCreateBitmapFromData(display, window, bits, 1, 1);
    XColor black{};
    Cursor cursor = XCreatePixmapCursor(display, blank, blank, &black, &black, 0, 0);
    XFreePixmap(display, blank);
    return cursor;
}

void setNames(Display* display, ::Window window)
{
    XStoreName(display, window, "Daubery");
    XClassHint hint{const_cast<char*>("daubery"), const_cast<char*>("Daubery")};
    XSetClassHint(display, window, &hint);
    // Xlib reads format 32 property data as an array of long, even where long has 64 bits, so the
    // pid is widened before its address is passed.
    long pid = static_cast<long>(getpid());
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&pid), 1);
}

// Blocks until the window is mapped. The window must have StructureNotifyMask selected, or
// MapNotify never arrives. Other structure events of this window are taken off the queue and
// dropped on the way; its exposes stay queued for handleEvent.
void waitMapped(Display* display, ::Window window)
{
    XEvent event;
    do
        XWindowEvent(display, window, StructureNotifyMask, &event);
    while (event.type != MapNotify);
}

// A window of our own on the default screen's visual.
bool createOwnWindow(Session& s, int width, int height, bool fullScreen)
{
    Display* d = s.display;
    int screen = DefaultScreen(d);
    XSetWindowAttributes attributes{};
    attributes.background_pixel = BlackPixel(d, screen);
    attributes.border_pixel = BlackPixel(d, screen);
    attributes.colormap = DefaultColormap(d, screen);
    unsigned long mask = CWBackPixel | CWBorderPixel | CWColormap | CWEventMask;
    // Full screen ignores the width and height passed in and takes the whole screen, which may
    // span several monitors; the panes divide it later.
    if (fullScreen) {
        width = DisplayWidth(d, screen);
        height = DisplayHeight(d, screen);
        // Above everything, as a screen saver's pop-up window; no window manager frames it.
        attributes.override_redirect = True;
        attributes.event_mask = KeyPressMask | ButtonPressMask | PointerMotionMask | FocusChangeMask | ExposureMask |
                                StructureNotifyMask | VisibilityChangeMask;
        // The server reads an attribute only when its mask bit is set, so override_redirect has no
        // effect without this.
        mask |= CWOverrideRedirect;
    } else {
        attributes.event_mask = KeyPressMask | ExposureMask | StructureNotifyMask | VisibilityChangeMask;
    }
    s.xwindow = XCreateWindow(d, RootWindow(d, screen), 0, 0, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), 0, DefaultDepth(d, screen), InputOutput,
                              DefaultVisual(d, screen), mask, &attributes);
    if (!s.xwindow)
        return false;
    s.ownWindow = true;
    setNames(d, s.xwindow);
    if (fullScreen) {
        s.blankCursor = makeBlankCursor(d, s.xwindow);
        XDefineCursor(d, s.xwindow, s.blankCursor);
        XMapRaised(d, s.xwindow);
        // Focus can be set only on a viewable window; before MapNotify the server would answer
        // XSetInputFocus with BadMatch.
        waitMapped(d, s.xwindow);
        XSetInputFocus(d, s.xwindow, RevertToParent, CurrentTime);
        ::Window root, child;
        int wx, wy;
        unsigned int buttons;
        // The pointer's place at the start is where motion is measured from. If the pointer is on
        // another screen the query returns False, and the first motion event sets the anchor
        // instead.
        s.anchored = XQueryPointer(d, s.xwindow, &root, &child, &s.anchorX, &s.anchorY, &wx, &wy, &buttons);
    } else {
        // Asking for WM_DELETE_WINDOW makes the window manager send a ClientMessage when the user
        // closes the window, instead of cutting the connection. Only the trial window sets this
        // atom.
        s.deleteWindow = XInternAtom(d, "WM_DELETE_WINDOW", False);
        XSetWMProtocols(d, s.xwindow, &s.deleteWindow, 1);
        XSizeHints hints{};
        hints.flags = PSize;
        hints.width = width;
        hints.height = height;
        XSetWMNormalHints(d, s.xwindow, &hints);
        XMapWindow(d, s.xwindow);
    }
    // This is the size asked for. A window manager may give the trial window another one, which
    // the ConfigureNotify case then takes over.
    s.width = width;
    s.height = height;
    s.visual = DefaultVisual(d, screen);
    s.visualDepth = DefaultDepth(d, screen);
    s.colormap = DefaultColormap(d, screen);
    return true;
}

// Somebody else's window: the daemon's, the root window or a preview parent. We
// select no key or button input on it: only one client may hold ButtonPress on a
// window, and closing on input is the daemon's business there.
bool useForeignWindow(Session& s, ::Window window, std::string* error)
{
    Display* d = s.display;
    XWindowAttributes attributes{};
    // Errors arrive asynchronously, so an earlier request's error is cleared first and takeError
    // syncs afterwards: what it returns then belongs to this window lookup. A bad id becomes a
    // message for the caller.
    clearError();
    Status ok = XGetWindowAttributes(d, window, &attributes);
    if (!ok || takeError(d)) {
        *error = "there is no window " + hexId(window) + " on the display";
        return false;
    }
    s.xwindow = window;
    s.width = attributes.width;
    s.height = attributes.height;
    // The root window is never covered; selecting its visibility changes is harmless.
    XSelectInput(d, window, StructureNotifyMask | ExposureMask | VisibilityChangeMask);
    s.visual = attributes.visual;
    s.visualDepth = attributes.depth;
    s.colormap = attributes.colormap;
    return true;
}

// Input and closes go to the first monitor's window: the saver ends on either.
void postToWindow(Session& s, MessageType type, long param = 0)
{
    // The first pane with a living window gets the message, whichever monitor the event came from.
    for (const auto& pane : s.panes)
        if (pane->window && pane->window->exists) {
            postMessage(pane->window, type, param);
            return;
        }
    // With no window yet, an Input or Close is kept, the latest replacing an earlier one, and
    // attachMonitor posts it to the next window. Other messages are dropped; attachMonitor
    // compares sizes itself, so a lost Resize is made good there.
    if (type == MessageType::Input || type == MessageType::Close)
        s.endBeforeAttach = type;
}

Pane* paneOf(Session& s, int id)
{
    for (auto& pane : s.panes)
        if (pane->monitor.id == id)
            return pane.get();
    return nullptr;
}

// Areas that do not meet give a right edge at or before the left, or a bottom at or above the top,
// so the result must be tested with isEmpty before use.
Rect intersect(const Rect& a, const Rect& b)
{
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

Rect shifted(const Rect& r, int dx, int dy) { return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }

// The monitors as the server has them now; a monitor keeps its id while its area
// stays the same.
void readMonitors(Session& s)
{
    std::vector<Monitor> next;
    for (const Rect& area : queryMonitors(s.display)) {
        // Only an exact match of all four edges keeps the id. If monitors 0 and 1 are known and
        // the second changes its resolution, it comes back under a fresh id, so its pane no longer
        // matches and the host has to attach a new one.
        auto same = std::find_if(s.monitors.begin(), s.monitors.end(), [&](const Monitor& m) {
            return m.area.left == area.left && m.area.top == area.top && m.area.right == area.right &&
                   m.area.bottom == area.bottom;
        });
        next.push_back({same != s.monitors.end() ? same->id : s.nextMonitorId++, area});
    }
    auto ids = [](const std::vector<Monitor>& list) {
        std::vector<int> out;
        for (const Monitor& m : list)
            out.push_back(m.id);
        return out;
    };
    // The lists are compared in order, so a monitor added, removed, resized or moved to another
    // place in the list counts as a change. The flag is only raised here; takeMonitorChange lowers
    // it, so a change not yet collected survives a second reading.
    if (ids(next) != ids(s.monitors))
        s.monitorsChanged = true;
    s.monitors = std::move(next);
}

// The screen was re-laid out: our own full-screen window covers it again, and the
// monitors are asked anew.
void followScreenChange(Session& s)
{
    if (!s.perMonitor)
        return;
    // The anchor was measured in the old layout. Dropping it and noting the time lets the
    // MotionNotify case start again from wherever the server put the pointer.
    s.anchored = false;
    s.relaidOutAt = tickCount();
    Display* d = s.display;
    const int w = DisplayWidth(d, DefaultScreen(d)), h = DisplayHeight(d, DefaultScreen(d));
    if (s.ownWindow && (w != s.width || h != s.height))
        XMoveResizeWindow(d, s.xwindow, 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h));
    // Our own window's size is updated by the ConfigureNotify that follows the resize request. The
    // root window gets its new size here.
    if (!s.ownWindow) {
        s.width = w;
        s.height = h;
    }
    readMonitors(s);
}

// Posts Close once per session. A close request followed by the window's destruction, for example,
// would otherwise post two.
void postClose(Session& s)
{
    if (s.closePosted)
        return;
    s.closePosted = true;
    postToWindow(s, MessageType::Close);
}

// Focus changes caused by a grab starting or ending are passed over, as are moves to a child of
// this window and those that only concern the window under the pointer. What remains is focus
// really going elsewhere.
bool isFocusLoss(const XFocusChangeEvent& event)
{
    return (event.mode == NotifyNormal || event.mode == NotifyWhileGrabbed) && event.detail != NotifyInferior &&
           event.detail != NotifyPointer;
}

void handleEvent(Session& s, XEvent& event)
{
    const bool fullScreen = s.target.mode == WindowMode::FullScreen;
    switch (event.type) {
    case Expose: {
        const XExposeEvent& e = event.xexpose;
        Rect r{e.x, e.y, e.x + e.width, e.y + e.height};
        // The host repaints the picture part; the rest comes from the surface as it is.
        for (auto& pane : s.panes) {
            // The exposed area is in window coordinates, while a pane's are relative to its
            // monitor. With monitors at x 0 to 1920 and 1920 to 3840, an expose of x 1900 to 2000
            // gives the first pane 1900 to 1920 and the second 0 to 80.
            Rect part = shifted(intersect(r, pane->monitor.area), -pane->monitor.area.left, -pane->monitor.area.top);
            if (isEmpty(part))
                continue;
            if (pane->window && pane->window->exists)
                invalidateRect(pane->window, &part, false);
            // Nothing is put on the window here. The part waits until the next pushPending for
            // this pane, which gives the host a chance to repaint first.
            pane->pending = uniteRects(pane->pending, part);
        }
        break;
    }
    case ConfigureNotify: {
        const XConfigureEvent& e = event.xconfigure;
        // Root structure events can be selected as well, so the window is checked. A move without
        // a new size needs nothing.
        if (e.window != s.xwindow || (e.width == s.width && e.height == s.height))
            break;
        s.width = e.width;
        s.height = e.height;
        // Monitors keep their sizes; a window of one pane takes the new size.
        if (!s.perMonitor) {
            s.monitors = {{0, {0, 0, e.width, e.height}}};
            for (auto& pane : s.panes)
                pane->monitor.area = s.monitors.front().area;
            // Width goes in the upper 16 bits and height in the lower: 1280 by 720 is sent as
            // 0x050002d0.
            postToWindow(s, MessageType::Resize, (static_cast<long>(e.width) << 16) | (e.height & 0xffff));
        }
        break;
    }
    case VisibilityNotify: {
        if (event.xvisibility.window == s.xwindow)
            s.obscured = event.xvisibility.state == VisibilityFullyObscured;
        break;
    }
    case DestroyNotify:
        if (event.xdestroywindow.window == s.xwindow) {
            // Set before the close is posted: from here on pushes are skipped, and SessionCloser
            // neither destroys the window nor changes its event selection.
            s.windowGone = true;
            postClose(s);
        }
        break;
    case KeyPress:
        if (fullScreen) {
            postToWindow(s, MessageType::Input);
        } else if (s.target.mode == WindowMode::Trial) {
            // Index 0 is the key's unshifted symbol, so q closes the trial window with or without
            // Shift.
            KeySym key = XLookupKeysym(&event.xkey, 0);
            if (key == XK_Escape || key == XK_q || key == XK_Q)
                postClose(s);
        }
        break;
    case ButtonPress:
        if (fullScreen)
            postToWindow(s, MessageType::Input);
        break;
    case MotionNotify:
        if (fullScreen) {
            const XMotionEvent& e = event.xmotion;
            // The anchor stays put between events, so slow drift adds up: from an anchor at x 500,
            // reaching 504 is tolerated and 505 ends the saver.
            if (!s.anchored || tickCount() - s.relaidOutAt < kRelayoutGraceMs) {
                s.anchorX = e.x_root;
                s.anchorY = e.y_root;
                s.anchored = true;
            } else if (std::abs(e.x_root - s.anchorX) > kMotionThreshold ||
                       std::abs(e.y_root - s.anchorY) > kMotionThreshold) {
                postToWindow(s, MessageType::Input);
            }
        }
        break;
    case FocusOut:
        if (fullScreen && isFocusLoss(event.xfocus))
            postToWindow(s, MessageType::Input);
        break;
    case ClientMessage:
        // The atom is zero unless the trial window set it; without the first test a message whose
        // data is zero would count as a close.
        if (s.deleteWindow && static_cast<Atom>(event.xclient.data.l[0]) == s.deleteWindow)
            postClose(s);
        break;
    default:
        break;
    }
}

// Puts what a pane has gathered and empties the gathering. With no surface or no window left the
// area is discarded, since there is nothing to copy from or to. The time is noted even for an
// empty area, so the interval that onDamage keeps restarts with each call that gets this far.
void pushPending(Session& s, Pane& pane)
{
    if (!pane.surface || s.windowGone) {
        pane.pending = {};
        return;
    }
    Rect r = pane.pending;
    pane.pending = {};
    pane.lastFlush = tickCount();
    if (isEmpty(r))
        return;
    putSurfaceRect(pane.push, *pane.surface, r, pane.monitor.area.right - pane.monitor.area.left,
                   pane.monitor.area.bottom - pane.monitor.area.top);
    XFlush(s.display);
}

void pushAllPending(Session& s)
{
    for (auto& pane : s.panes)
        pushPending(s, *pane);
}

// The platform's hooks, on the one active session.
void collectEventsHook()
{
    Session* s = gActive;
    if (!s)
        return;
    // Finished drawing goes out before events are read, so the host's reaction to them does not
    // hold it back.
    pushAllPending(*s);
    // A new layout is taken before the other events that came with it, so that the
    // pointer the server moved with it does not count as the user's.
    std::vector<XEvent> events;
    bool relaidOut = false;
    // The queue is emptied before anything is handled. Several layout events in one batch lead to
    // one followScreenChange, and the remaining events keep their order.
    while (XPending(s->display)) {
        XEvent event;
        XNextEvent(s->display, &event);
        if (s->perMonitor && isMonitorEvent(event, s->randrEventBase))
            relaidOut = true;
        else
            events.push_back(event);
    }
    if (relaidOut)
        followScreenChange(*s);
    for (XEvent& event : events)
        handleEvent(*s, event);
}

bool escapeKeyDownHook()
{
    Session* s = gActive;
    if (!s)
        return false;
    // A termination signal is reported as Escape held down, so long fills that poll this hook stop
    // for it too.
    if (closeSignalReceived())
        return true;
    std::uint32_t now = tickCount();
    // XQueryKeymap waits for the server's answer, so between polls the last state is repeated.
    if (now - s->escapeCheckedAt >= kEscapePollMs) {
        s->escapeCheckedAt = now;
        char keys[32];
        XQueryKeymap(s->display, keys);
        KeyCode code = s->escapeCode;
        // The map has one bit per keycode: keycode 9 is bit 1 of keys[1]. A code of 0 means the
        // keyboard has no Escape key, and the answer is then false.
        s->escapeWasDown = code && (keys[code / 8] & (1 << (code % 8)));
    }
    return s->escapeWasDown;
}

// A finished paint is pushed at once, together with whatever was pending. The time limit applies
// only to damage reported while drawing is still going on.
void windowPaintedHook(Window* window, const WindowRect& rect)
{
    Session* s = gActive;
    if (!s)
        return;
    for (auto& pane : s->panes)
        if (pane->window == window) {
            pane->pending = uniteRects(pane->pending, rect);
            pushPending(*s, *pane);
        }
}

// The surface's onDamage holds a raw pointer to this pane, so it is removed before the pane goes.
// The surface must still exist at this point; detachMonitor clears the pointer first for one that
// does not.
void releasePane(Pane& pane)
{
    if (pane.surface)
        pane.surface->onDamage = nullptr;
    releaseImagePush(pane.push);
}

} // namespace

void SessionCloser::operator()(Session* session) const
{
    if (!session)
        return;
    // The hooks are taken out before anything is torn down, and only if they belong to this
    // session, so closing an inactive one leaves the active one working.
    if (gActive == session) {
        gActive = nullptr;
        platform::installBackend(Backend{});
    }
    if (session->display) {
        // Images, colours and graphics contexts are released while the connection is open;
        // XCloseDisplay comes last because each step before it sends requests.
        for (auto& pane : session->panes)
            releasePane(*pane);
        if (session->ownWindow && !session->windowGone)
            XDestroyWindow(session->display, session->xwindow);
        else if (!session->windowGone)
            XSelectInput(session->display, session->xwindow, NoEventMask);
        if (session->blankCursor)
            XFreeCursor(session->display, session->blankCursor);
        XCloseDisplay(session->display);
    }
    delete session;
}

// Every early return lets SessionPtr run SessionCloser, which copes with a session whose display
// never opened. On failure the result is null and error holds the reason, so error must point to a
// string.
SessionPtr openSession(const Target& target, std::string* error)
{
    SessionPtr s(new Session);
    s->target = target;
    s->display = XOpenDisplay(nullptr);
    if (!s->display) {
        const char* name = std::getenv("DISPLAY");
        *error = name && *name ? std::string("cannot open the X display '") + name + "'"
                               : "cannot open the X display: DISPLAY is not set";
        return nullptr;
    }
    // Xlib's default handler ends the process on any protocol error. This one only records the
    // code, and must be in place before a window id from the user is tried.
    installErrorHandler();
    bool ok = false;
    switch (target.mode) {
    case WindowMode::Root:
        ok = useForeignWindow(*s, target.windowId ? target.windowId : DefaultRootWindow(s->display), error);
        break;
    case WindowMode::Preview:
        ok = useForeignWindow(*s, target.windowId, error);
        break;
    case WindowMode::FullScreen:
    case WindowMode::Trial:
        ok = createOwnWindow(*s, target.width, target.height, target.mode == WindowMode::FullScreen);
        if (!ok)
            *error = "cannot create a window on the X display";
        break;
    }
    if (!ok)
        return nullptr;
    s->shmOffered = target.useShm && XShmQueryExtension(s->display);
    s->perMonitor = target.mode == WindowMode::FullScreen || (target.mode == WindowMode::Root && !target.windowId);
    if (s->perMonitor) {
        (void)watchMonitors(s->display, &s->randrEventBase);
        // The root window is selected only beside our own window. In Root mode useForeignWindow
        // has already done it, and a second XSelectInput would replace that mask and lose the
        // exposes.
        if (s->ownWindow)
            XSelectInput(s->display, DefaultRootWindow(s->display), StructureNotifyMask);
        readMonitors(*s);
        // The first reading is the starting state, which callers get from sessionMonitors, not a
        // change to report.
        s->monitorsChanged = false;
    } else {
        s->monitors = {{0, {0, 0, s->width, s->height}}};
    }
    int dpmsEvent = 0, dpmsError = 0;
    s->dpms = DPMSQueryExtension(s->display, &dpmsEvent, &dpmsError) && DPMSCapable(s->display);
    // This is the depth the host draws in. It may be forced to differ from the window's, because
    // initImagePush is given visualDepth and converts to that.
    s->depth = target.forcedDepth ? modeForDepth(target.forcedDepth) : modeForDepth(s->visualDepth);
    s->escapeCode = XKeysymToKeycode(s->display, XK_Escape);
    XSync(s->display, False);
    return s;
}

int sessionWidth(const Session& session) { return session.width; }
int sessionHeight(const Session& session) { return session.height; }
int sessionDepth(const Session& session) { return session.depth; }
unsigned long sessionWindowId(const Session& session) { return session.xwindow; }
bool sessionUsesShm(const Session& session)
{
    return std::any_of(session.panes.begin(), session.panes.end(),
                       [](const std::unique_ptr<Pane>& pane) { return pane->push.shmUsed; });
}

// Looks at the first pane only; other panes may differ.
bool sessionSharesPixels(const Session& session)
{
    const Pane* pane = session.panes.empty() ? nullptr : session.panes.front().get();
    return pane && pane->surface && sharesImageMemory(pane->push, *pane->surface);
}

std::vector<Monitor> sessionMonitors(const Session& session) { return session.monitors; }

// Hands each change over once. Without one, the caller's list is left untouched.
bool takeMonitorChange(Session& session, std::vector<Monitor>* monitors)
{
    if (!session.monitorsChanged)
        return false;
    session.monitorsChanged = false;
    *monitors = session.monitors;
    return true;
}

// Ties a host window and surface to a monitor's pane, making the pane on first use and keeping it,
// with its image, on later calls. An id no longer in the monitor list is ignored. A null surface
// still records the window, so it can receive messages before there is anything to push.
void attachMonitor(Session& session, int id, Window* window, Surface* surface)
{
    Pane* pane = paneOf(session, id);
    if (!pane) {
        auto monitor = std::find_if(session.monitors.begin(), session.monitors.end(),
                                    [id](const Monitor& m) { return m.id == id; });
        if (monitor == session.monitors.end())
            return;
        auto made = std::make_unique<Pane>();
        made->monitor = *monitor;
        initImagePush(made->push, session.display, session.xwindow, session.visual, session.visualDepth,
                      session.colormap, session.shmOffered);
        made->push.originX = monitor->area.left;
        made->push.originY = monitor->area.top;
        pane = made.get();
        // The panes are held by pointer, so their addresses stay the same when the vector grows or
        // loses an element; the onDamage callback relies on that.
        session.panes.push_back(std::move(made));
    }
    pane->window = window;
    pane->surface = surface;
    if (window && window->exists && session.endBeforeAttach) {
        postMessage(window, *session.endBeforeAttach);
        session.endBeforeAttach.reset();
    }
    if (!surface)
        return;
    // A window resized before its surface was attached (the host makes it on its
    // cycle's first turn) would otherwise never hear of it.
    if (!session.perMonitor && window && window->exists &&
        (surface->width != session.width || surface->height != session.height))
        postMessage(window, MessageType::Resize, (static_cast<long>(session.width) << 16) | (session.height & 0xffff));
    (void)shareImageMemory(pane->push, *surface);
    Session* s = &session;
    // Keeps a long drawing visible as it proceeds: damage is gathered, and pushed once 16 ms have
    // passed since the last push. The remainder waits for a paint, an event collection, a wait or
    // flushDrawing.
    surface->onDamage = [s, pane](const Rect& r) {
        pane->pending = uniteRects(pane->pending, r);
        if (tickCount() - pane->lastFlush >= kFlushIntervalMs)
            pushPending(*s, *pane);
    };
    // The window shows nothing of this surface yet, so all of it is due at the first push.
    pane->pending = {0, 0, surface->width, surface->height};
}

void detachMonitor(Session& session, int id)
{
    std::erase_if(session.panes, [id](const std::unique_ptr<Pane>& pane) {
        if (pane->monitor.id != id)
            return false;
        // The host let the surface go already: only the push is ours to release.
        pane->surface = nullptr;
        releasePane(*pane);
        return true;
    });
}

void attachWindow(Session& session, Window* window, Surface* surface)
{
    if (!session.monitors.empty())
        attachMonitor(session, session.monitors.front().id, window, surface);
}

bool sessionVisible(Session& session)
{
    if (session.obscured)
        return false;
    if (!session.dpms)
        return true;
    // The power state costs a round trip, so it is reused between polls; a check time of 0 means
    // it was never asked. A failed query or disabled power management counts as powered up, so
    // drawing goes on.
    const std::uint32_t now = tickCount();
    if (session.dpmsCheckedAt == 0 || now - session.dpmsCheckedAt >= kDpmsPollMs) {
        session.dpmsCheckedAt = now;
        CARD16 level = 0;
        BOOL enabled = False;
        session.poweredDown = DPMSInfo(session.display, &level, &enabled) && enabled && level != DPMSModeOn;
    }
    return !session.poweredDown;
}

void installBackend(Session& session)
{
    // The session must stay alive until SessionCloser runs. Installing another session redirects
    // all hooks to that one.
    gActive = &session;
    Backend backend;
    backend.collectEvents = collectEventsHook;
    backend.escapeKeyDown = escapeKeyDownHook;
    backend.windowPainted = windowPaintedHook;
    backend.waitForEvents = waitForEvents;
    platform::installBackend(backend);
    installCloseSignalHandlers();
}

void flushDrawing(Session& session) { pushAllPending(session); }

// Puts the same rectangle, in each pane's own coordinates, on every pane. Pending areas are left
// as they are, and the requests are not flushed here.
void pushRect(Session& session, const Rect& rect)
{
    if (session.windowGone)
        return;
    for (auto& pane : session.panes)
        if (pane->surface)
            putSurfaceRect(pane->push, *pane->surface, rect, pane->monitor.area.right - pane->monitor.area.left,
                           pane->monitor.area.bottom - pane->monitor.area.top);
}

void syncDisplay(Session& session) { XSync(session.display, False); }

void waitForEvents(std::uint32_t timeoutMs)
{
    Session* s = gActive;
    if (!s) {
        waitForSignal(-1, timeoutMs);
        return;
    }
    // Drawing is pushed before sleeping, so the window is up to date during the wait.
    pushAllPending(*s);
    // Xlib may already have read events into its own queue, and the socket would then stay silent.
    // Checking first, which also flushes our requests, avoids sleeping through the timeout with
    // work waiting.
    if (XEventsQueued(s->display, QueuedAfterFlush) > 0)
        return;
    waitForSignal(ConnectionNumber(s->display), timeoutMs);
}

} // namespace platform::x11
