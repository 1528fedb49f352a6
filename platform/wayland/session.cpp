// The saver's connection to the compositor: its globals, the outputs as they come
// and go, and a view (a layer-shell overlay or a toplevel) for each place it paints.

#include "platform/wayland/internal.h"

#include "platform/close_signals.h"
#include "platform/wayland/connect.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace platform::wayland {
namespace {

// How long openSession waits for the compositor to size every view.
constexpr int kConfigureTimeoutMs = 5000;

// The hooks receive no session, so they find it here. installBackend sets it, SessionCloser clears
// it, and while it is null the hooks do nothing.
Session* gActive = nullptr;

// ---- views ---------------------------------------------------------------------

void layerConfigure(void* data, zwlr_layer_surface_v1* layer, std::uint32_t serial, std::uint32_t width,
                    std::uint32_t height)
{
    auto* view = static_cast<View*>(data);
    // The configure is acknowledged before content of the new size is pushed, as the protocol
    // requires.
    zwlr_layer_surface_v1_ack_configure(layer, serial);
    // The compositor gives the size in logical pixels while buffers count device pixels: 1920 by
    // 1080 at scale 2 makes a buffer of 3840 by 2160.
    int w = static_cast<int>(width) * view->scale;
    int h = static_cast<int>(height) * view->scale;
    if (!sizeBuffers(*view, w, h))
        return;
    // Reached only once the buffers exist. If sizing fails on the first configure the view stays
    // unconfigured, and openSession waits for it until its time runs out.
    view->configured = true;
    pushView(*view);
}

void layerClosed(void* data, zwlr_layer_surface_v1*)
{
    auto* view = static_cast<View*>(data);
    // outputGone destroys this view and frees the output, so neither may be touched after the
    // call.
    if (view->output)
        outputGone(*view->session, *view->output);
}

const zwlr_layer_surface_v1_listener kLayerListener = {layerConfigure, layerClosed};

void toplevelConfigure(void* data, xdg_toplevel*, std::int32_t width, std::int32_t height, wl_array*)
{
    // The size is only noted here. The xdg_surface configure that ends the sequence makes it
    // count, in xdgSurfaceConfigure.
    auto* view = static_cast<View*>(data);
    // Zero: the size is ours to choose.
    view->pendingWidth = width > 0 ? width : view->session->target.width;
    view->pendingHeight = height > 0 ? height : view->session->target.height;
}

// The close button does not destroy the view; it takes the same road as Escape, through a Close
// message to the windows.
void toplevelClose(void* data, xdg_toplevel*) { postClose(*static_cast<View*>(data)->session); }
// This event and the next are newer than version 2, the highest at which registryGlobal binds
// xdg_wm_base, but the listener has slots for them.
void toplevelBounds(void*, xdg_toplevel*, std::int32_t, std::int32_t) {}
void toplevelCapabilities(void*, xdg_toplevel*, wl_array*) {}

const xdg_toplevel_listener kToplevelListener = {toplevelConfigure, toplevelClose, toplevelBounds,
                                                 toplevelCapabilities};

void xdgSurfaceConfigure(void* data, xdg_surface* surface, std::uint32_t serial)
{
    auto* view = static_cast<View*>(data);
    xdg_surface_ack_configure(surface, serial);
    if (!sizeBuffers(*view, view->pendingWidth, view->pendingHeight))
        return;
    view->configured = true;
    pushView(*view);
}

const xdg_surface_listener kXdgSurfaceListener = {xdgSurfaceConfigure};

// A compositor may treat a client that does not answer as hung. The answer goes out only while
// events are dispatched, so service has to be called regularly.
void wmPing(void*, xdg_wm_base* base, std::uint32_t serial) { xdg_wm_base_pong(base, serial); }
const xdg_wm_base_listener kWmBaseListener = {wmPing};

View& newView(Session& s, Output* output)
{
    auto view = std::make_unique<View>();
    view->session = &s;
    view->id = s.nextViewId++;
    view->output = output;
    view->scale = output ? output->scale : 1;
    view->surface = wl_compositor_create_surface(s.compositor);
    if (view->scale > 1)
        wl_surface_set_buffer_scale(view->surface, view->scale);
    // Views live on the heap, so the reference returned and the addresses handed to listeners
    // survive the growth of the vector.
    s.views.push_back(std::move(view));
    return *s.views.back();
}

void makeLayerView(Session& s, Output& output)
{
    View& view = newView(s, &output);
    view.layer = zwlr_layer_shell_v1_get_layer_surface(s.layerShell, view.surface, output.output,
                                                       ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, "daubery");
    zwlr_layer_surface_v1_add_listener(view.layer, &kLayerListener, &view);
    // Zero leaves both dimensions to the compositor. The protocol allows that only when the
    // surface is anchored to opposite edges, hence the four anchors next.
    zwlr_layer_surface_v1_set_size(view.layer, 0, 0);
    zwlr_layer_surface_v1_set_anchor(view.layer,
                                     ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                                         ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
    // -1: over the panels too, and no space kept free for us.
    zwlr_layer_surface_v1_set_exclusive_zone(view.layer, -1);
    // Layer surfaces get no keyboard focus unless they ask, and without it no key would reach
    // keyboardKey.
    zwlr_layer_surface_v1_set_keyboard_interactivity(view.layer, 1);
    // This first commit carries no buffer on purpose: it makes the compositor send the first
    // configure, and attaching a buffer before that is a protocol error.
    wl_surface_commit(view.surface);
}

void makeToplevelView(Session& s, Output* fullScreenOn)
{
    View& view = newView(s, fullScreenOn);
    view.scale = 1;
    view.xdgSurface = xdg_wm_base_get_xdg_surface(s.wmBase, view.surface);
    xdg_surface_add_listener(view.xdgSurface, &kXdgSurfaceListener, &view);
    view.toplevel = xdg_surface_get_toplevel(view.xdgSurface);
    xdg_toplevel_add_listener(view.toplevel, &kToplevelListener, &view);
    xdg_toplevel_set_title(view.toplevel, "Daubery");
    xdg_toplevel_set_app_id(view.toplevel, "daubery");
    if (fullScreenOn) {
        // The size still arrives by configure, so this view waits for one like the others.
        xdg_toplevel_set_fullscreen(view.toplevel, fullScreenOn->output);
    } else {
        // A fixed size: tiling compositors float such a window at that size.
        xdg_toplevel_set_min_size(view.toplevel, s.target.width, s.target.height);
        xdg_toplevel_set_max_size(view.toplevel, s.target.width, s.target.height);
    }
    wl_surface_commit(view.surface);
}

void destroyView(View& view)
{
    // A frame event arriving later would otherwise be delivered with the address of a freed View.
    if (view.frame)
        wl_callback_destroy(view.frame);
    releaseBuffers(view);
    // The protocol wants the role objects gone before what they were made from: toplevel, then
    // xdg_surface, then wl_surface.
    if (view.layer)
        zwlr_layer_surface_v1_destroy(view.layer);
    if (view.toplevel)
        xdg_toplevel_destroy(view.toplevel);
    if (view.xdgSurface)
        xdg_surface_destroy(view.xdgSurface);
    if (view.surface)
        wl_surface_destroy(view.surface);
    // The picture is not destroyed with the view, and its callback holds the view's plain address,
    // so it must be cut off here.
    if (view.picture)
        view.picture->onDamage = nullptr;
}

// ---- outputs -------------------------------------------------------------------

void outputGeometry(void*, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                    const char*, const char*, std::int32_t)
{
}
// The mode is not needed: a view takes its size from its configure events.
void outputMode(void*, wl_output*, std::uint32_t, std::int32_t, std::int32_t, std::int32_t) {}
void outputDone(void* data, wl_output*)
{
    auto* output = static_cast<Output*>(data);
    // The compositor sends done after each batch of changes, so without the flag a later change of
    // mode or scale would make a second view. The first one comes after the scale and name, which
    // newView and screenOf use.
    if (!output->announced) {
        output->announced = true;
        outputAnnounced(*output->session, *output);
    }
}
void outputScale(void* data, wl_output*, std::int32_t factor)
{
    // Sizes are multiplied by this, so a factor below 1 must not get through.
    static_cast<Output*>(data)->scale = std::max(1, factor);
}
// The name event came with wl_output version 4; below that the name stays empty and is reported so
// in Screen.
void outputName(void* data, wl_output*, const char* name) { static_cast<Output*>(data)->name = name ? name : ""; }
void outputDescription(void*, wl_output*, const char*) {}

const wl_output_listener kOutputListener = {outputGeometry, outputMode,  outputDone,
                                            outputScale,    outputName, outputDescription};

void powerMode(void* data, zwlr_output_power_v1*, std::uint32_t mode)
{
    auto* output = static_cast<Output*>(data);
    output->poweredOn = mode != ZWLR_OUTPUT_POWER_V1_MODE_OFF;
}
void powerFailed(void* data, zwlr_output_power_v1* power)
{
    // The output cannot report its power: take it as on.
    auto* output = static_cast<Output*>(data);
    zwlr_output_power_v1_destroy(power);
    // Null keeps releaseOutput from destroying the object a second time.
    output->power = nullptr;
    output->poweredOn = true;
}
const zwlr_output_power_v1_listener kPowerListener = {powerMode, powerFailed};

void watchPower(Session& s, Output& output)
{
    // The power manager and the outputs may be announced in either order, so both addOutput and
    // registryGlobal call this. Whichever comes second starts the watch, and the test on
    // output.power prevents a double one.
    if (!s.powerManager || output.power)
        return;
    output.power = zwlr_output_power_manager_v1_get_output_power(s.powerManager, output.output);
    zwlr_output_power_v1_add_listener(output.power, &kPowerListener, &output);
}

void addOutput(Session& s, std::uint32_t name, std::uint32_t version)
{
    auto output = std::make_unique<Output>();
    output->session = &s;
    output->globalName = name;
    // The listener has handlers up to version 4, so a newer version is not asked for.
    output->output = static_cast<wl_output*>(
        wl_registry_bind(s.registry, name, &wl_output_interface, std::min<std::uint32_t>(version, 4)));
    wl_output_add_listener(output->output, &kOutputListener, output.get());
    watchPower(s, *output);
    s.outputs.push_back(std::move(output));
}

void releaseOutput(Output& output)
{
    if (output.power)
        zwlr_output_power_v1_destroy(output.power);
    // Release tells the compositor that the object is done with; on versions without that request
    // only the local side can be freed.
    if (wl_output_get_version(output.output) >= WL_OUTPUT_RELEASE_SINCE_VERSION)
        wl_output_release(output.output);
    else
        wl_output_destroy(output.output);
}

// ---- the registry --------------------------------------------------------------

template <typename T>
T* bindGlobal(Session& s, std::uint32_t name, const wl_interface* interface, std::uint32_t version,
              std::uint32_t wanted)
{
    // Binding above the offered version is a protocol error, and binding above the wanted one
    // could bring events the listeners don't know. Offered 6 and wanted 4 gives 4; offered 3 gives
    // 3.
    return static_cast<T*>(wl_registry_bind(s.registry, name, interface, std::min(version, wanted)));
}

void registryGlobal(void* data, wl_registry*, std::uint32_t name, const char* interface, std::uint32_t version)
{
    auto& s = *static_cast<Session*>(data);
    if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
        // Version 4 has damage in buffer pixels.
        s.compositor = bindGlobal<wl_compositor>(s, name, &wl_compositor_interface, version, 4);
        s.compositorVersion = std::min<std::uint32_t>(version, 4);
    } else if (std::strcmp(interface, wl_shm_interface.name) == 0) {
        s.shm = bindGlobal<wl_shm>(s, name, &wl_shm_interface, version, 1);
    } else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0) {
        s.wmBase = bindGlobal<xdg_wm_base>(s, name, &xdg_wm_base_interface, version, 2);
        xdg_wm_base_add_listener(s.wmBase, &kWmBaseListener, &s);
    } else if (std::strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0) {
        s.layerShell = bindGlobal<zwlr_layer_shell_v1>(s, name, &zwlr_layer_shell_v1_interface, version, 2);
    } else if (std::strcmp(interface, zwlr_output_power_manager_v1_interface.name) == 0) {
        s.powerManager =
            bindGlobal<zwlr_output_power_manager_v1>(s, name, &zwlr_output_power_manager_v1_interface, version, 1);
        for (auto& output : s.outputs)
            watchPower(s, *output);
    } else if (std::strcmp(interface, wl_output_interface.name) == 0) {
        addOutput(s, name, version);
    } else if (std::strcmp(interface, wl_seat_interface.name) == 0) {
        addSeat(s, bindGlobal<wl_seat>(s, name, &wl_seat_interface, version, 5), name);
    }
}

void registryGlobalRemove(void* data, wl_registry*, std::uint32_t name)
{
    auto& s = *static_cast<Session*>(data);
    for (auto& output : s.outputs)
        if (output->globalName == name) {
            // outputGone erases from the vector this loop walks, so the loop must end here.
            outputGone(s, *output);
            return;
        }
    for (auto it = s.seats.begin(); it != s.seats.end(); ++it)
        if ((*it)->globalName == name) {
            // A Seat does not free its Wayland objects when it is destroyed, so they are released
            // before the erase.
            releaseSeat(**it);
            s.seats.erase(it);
            return;
        }
}

const wl_registry_listener kRegistryListener = {registryGlobal, registryGlobalRemove};

bool allConfigured(const Session& s)
{
    // An empty list also counts as configured; openSession rules that out before it starts to
    // wait.
    return std::all_of(s.views.begin(), s.views.end(), [](const auto& v) { return v->configured; });
}

Screen screenOf(const View& view)
{
    return {view.id, view.width, view.height, view.output ? view.output->name : std::string()};
}

} // namespace

// ---- shared with the other files -----------------------------------------------

void outputAnnounced(Session& s, Output& output)
{
    // The trial window is tied to no output; openSession makes it.
    if (s.target.mode != WindowMode::FullScreen)
        return;
    // The outputs' first done events follow the initial list of globals, so at the start it is
    // already known whether there is a layer shell. Without one only the first output gets a view.
    if (s.layerShell)
        makeLayerView(s, output);
    else if (s.views.empty())
        makeToplevelView(s, &output);
}

// Reached when the output is unplugged or its layer surface is closed. A view made in place of the
// old one has a new id, so takeScreenChanges reports one screen removed and, once it is
// configured, another added.
void outputGone(Session& s, Output& output)
{
    auto view = std::find_if(s.views.begin(), s.views.end(), [&](const auto& v) { return v->output == &output; });
    if (view != s.views.end()) {
        // A view that came and went between two calls of takeScreenChanges was never reported, so
        // its removal isn't either.
        if ((*view)->announced)
            s.changes.removed.push_back((*view)->id);
        destroyView(**view);
        s.views.erase(view);
    }
    auto it = std::find_if(s.outputs.begin(), s.outputs.end(), [&](const auto& o) { return o.get() == &output; });
    if (it != s.outputs.end()) {
        releaseOutput(**it);
        // This frees the object that the output parameter refers to; nothing below may use it.
        s.outputs.erase(it);
    }
    // Without a layer shell the one full-screen window moves to an output still there.
    if (s.target.mode == WindowMode::FullScreen && !s.layerShell && s.views.empty() && !s.outputs.empty())
        makeToplevelView(s, s.outputs.front().get());
}

View* findView(Session& s, wl_surface* surface)
{
    for (auto& view : s.views)
        if (view->surface == surface)
            return view.get();
    return nullptr;
}

// ---- the interface -------------------------------------------------------------

void SessionCloser::operator()(Session* session) const
{
    if (!session)
        return;
    // The hooks are taken out before anything is freed, so none can reach a session half torn
    // down.
    if (gActive == session) {
        gActive = nullptr;
        platform::installBackend(Backend{});
    }
    // Null when connecting failed; then there are no Wayland objects and just the record is left
    // to free.
    if (session->display) {
        // Views go before the outputs they point to, and the objects made from the connection go
        // before the connection itself.
        for (auto& view : session->views)
            destroyView(*view);
        session->views.clear();
        for (auto& seat : session->seats)
            releaseSeat(*seat);
        for (auto& output : session->outputs)
            releaseOutput(*output);
        if (session->powerManager)
            zwlr_output_power_manager_v1_destroy(session->powerManager);
        if (session->layerShell)
            zwlr_layer_shell_v1_destroy(session->layerShell);
        if (session->wmBase)
            xdg_wm_base_destroy(session->wmBase);
        if (session->shm)
            wl_shm_destroy(session->shm);
        if (session->compositor)
            wl_compositor_destroy(session->compositor);
        if (session->registry)
            wl_registry_destroy(session->registry);
        // The destroy requests are only queued so far and flushing sends them; a lost connection
        // can no longer take them.
        if (!session->lost)
            wl_display_flush(session->display);
        wl_display_disconnect(session->display);
    }
    if (session->xkb)
        xkb_context_unref(session->xkb);
    delete session;
}

SessionPtr openSession(const Target& target, std::string* error, std::string* notice)
{
    // Owned from the start, so each early return below runs SessionCloser on as much as has been
    // built.
    SessionPtr s(new Session);
    s->target = target;
    // A forced depth of 8 or 4 is taken as it is; another value, such as 16 or 0, gives 24.
    s->depth = target.forcedDepth == 8 || target.forcedDepth == 4 ? target.forcedDepth : 24;
    s->display = connectToCompositor(error);
    if (!s->display)
        return nullptr;
    // A null context is tolerated: keyboardKeymap then loads no keymap and keys have no symbols.
    s->xkb = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    s->registry = wl_display_get_registry(s->display);
    // The binds made by registryGlobal go out during the first roundtrip and are answered in the
    // second, where outputDone creates the full-screen views.
    wl_registry_add_listener(s->registry, &kRegistryListener, s.get());
    // The globals, then the outputs' and seats' first events.
    if (wl_display_roundtrip(s->display) < 0 || wl_display_roundtrip(s->display) < 0) {
        *error = "the Wayland compositor closed the connection";
        return nullptr;
    }
    if (!s->compositor || !s->shm) {
        *error = "the Wayland compositor offers no wl_compositor or wl_shm";
        return nullptr;
    }
    // The layer shell alone is enough for full screen, but the trial window is a toplevel and
    // needs xdg-shell.
    if (!s->wmBase && !(target.mode == WindowMode::FullScreen && s->layerShell)) {
        *error = "the Wayland compositor offers neither xdg-shell nor the layer shell";
        return nullptr;
    }
    if (target.mode == WindowMode::Trial) {
        makeToplevelView(*s, nullptr);
    } else if (s->views.empty()) {
        *error = "the Wayland compositor shows no output";
        return nullptr;
    } else if (!s->layerShell) {
        *notice = "the compositor offers no layer shell: full screen on one output, the others are left as they are";
    }
    const std::uint32_t start = tickCount();
    while (!allConfigured(*s)) {
        // The configure events are dispatched inside these roundtrips. Each returns when the
        // compositor has answered, not when a size came, so the loop needs the time limit below.
        if (wl_display_roundtrip(s->display) < 0) {
            *error = "the Wayland compositor closed the connection";
            return nullptr;
        }
        if (tickCount() - start > kConfigureTimeoutMs) {
            *error = "the Wayland compositor did not give the saver's surfaces a size";
            return nullptr;
        }
    }
    // What is there at the start is no change.
    for (auto& view : s->views)
        view->announced = true;
    return s;
}

std::vector<Screen> sessionScreens(const Session& session)
{
    std::vector<Screen> screens;
    // A view not yet configured has no size to report; takeScreenChanges hands it over later.
    for (const auto& view : session.views)
        if (view->configured)
            screens.push_back(screenOf(*view));
    return screens;
}

int sessionDepth(const Session& session) { return session.depth; }
bool sessionLost(const Session& session) { return session.lost; }
FrameCounts frameCounts(const Session& session) { return session.frames; }

void attachWindow(Session& session, int screenId, Window* window, Surface* surface)
{
    for (auto& view : session.views) {
        if (view->id != screenId)
            continue;
        // Otherwise drawing into the former picture would go on marking damage on this view.
        if (view->picture && view->picture != surface)
            view->picture->onDamage = nullptr;
        view->window = window;
        view->picture = surface;
        if (surface) {
            // The callback keeps the plain address, which holds as long as the view does;
            // destroyView and detachScreen clear the callback.
            View* v = view.get();
            surface->onDamage = [v](const Rect& r) { damageView(*v, r); };
        }
        // All of it counts as changed, so what the picture already holds is sent without waiting
        // for the next drawing.
        damageView(*view, {0, 0, view->width, view->height});
        return;
    }
}

void detachScreen(Session& session, int screenId)
{
    for (auto& view : session.views)
        if (view->id == screenId) {
            if (view->picture)
                view->picture->onDamage = nullptr;
            view->window = nullptr;
            view->picture = nullptr;
            damageView(*view, {0, 0, view->width, view->height});
        }
}

bool screenVisible(const Session& session, int screenId)
{
    for (const auto& view : session.views)
        if (view->id == screenId)
            return !viewHidden(*view);
    // An id that is gone, such as that of an unplugged output, counts as not visible.
    return false;
}

ScreenChanges takeScreenChanges(Session& session)
{
    // Added screens are gathered here and not in the configure handlers: an output plugged in is
    // passed over until its view has a size, then reported once.
    for (auto& view : session.views)
        if (view->configured && !view->announced) {
            view->announced = true;
            session.changes.added.push_back(screenOf(*view));
        }
    ScreenChanges changes = std::move(session.changes);
    // Moving from the lists does not promise to leave them empty, and leftovers would be reported
    // again.
    session.changes = {};
    return changes;
}

void flushDrawing(Session& session) { service(session, 0); }

// ---- the platform's hooks ------------------------------------------------------

namespace {

void collectEventsHook()
{
    if (gActive)
        service(*gActive, 0);
}

bool escapeKeyDownHook()
{
    if (!gActive)
        return false;
    // A close signal or a lost connection reads as Escape held down, so code that polls for the
    // key stops for these as well.
    if (closeSignalReceived() || gActive->lost)
        return true;
    return std::any_of(gActive->seats.begin(), gActive->seats.end(), [](const auto& seat) { return seat->escapeDown; });
}

void windowPaintedHook(Window* window, const WindowRect& rect)
{
    if (!gActive)
        return;
    for (auto& view : gActive->views)
        if (view->window == window)
            damageView(*view, rect);
}

void waitForEventsHook(std::uint32_t timeoutMs)
{
    if (!gActive)
        return;
    // service takes an int with -1 for no limit. 5000 passes unchanged, while 0xffffffff, too
    // large for an int, becomes -1 and waits until something arrives.
    service(*gActive, timeoutMs > 0x7fffffffu ? -1 : static_cast<int>(timeoutMs));
}

} // namespace

void installBackend(Session& session)
{
    // The session must stay alive while it is set here. A later call with another session moves
    // the hooks to that one.
    gActive = &session;
    Backend backend;
    backend.collectEvents = collectEventsHook;
    backend.escapeKeyDown = escapeKeyDownHook;
    backend.windowPainted = windowPaintedHook;
    backend.waitForEvents = waitForEventsHook;
    platform::installBackend(backend);
    installCloseSignalHandlers();
}

} // namespace platform::wayland
