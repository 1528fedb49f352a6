/*
 * Watches one seat for idleness through whichever of two Wayland idle protocols the compositor
 * offers, and hands the changes out one at a time. openIdleWatch connects, binds the globals,
 * picks a protocol and asks for the timeout. From then on the protocol's callbacks, which run only
 * while libwayland dispatches events, append to a queue in the watch. waitIdleEvent empties that
 * queue first and goes to the connection only when it finds nothing there. Both protocols feed the
 * same queue, so the waiting code need not know which is in use.
 */
#include "platform/wayland/idle.h"

#include "platform/wayland/connect.h"

#include <wayland-client.h>

#include "ext-idle-notify-v1-client-protocol.h"
#include "kde-idle-client-protocol.h"

#include <poll.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <vector>

namespace platform::wayland {

// The listeners are given its address, so it has to stay in place until the display is
// disconnected. Members not reached when opening failed stay null, and the closer skips them.
struct IdleWatch {
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_seat* seat = nullptr;
    ext_idle_notifier_v1* notifier = nullptr;
    ext_idle_notification_v1* notification = nullptr;
    org_kde_kwin_idle* kdeIdle = nullptr;
    org_kde_kwin_idle_timeout* kdeTimeout = nullptr;
    // A queue and not a single value, because one dispatch can deliver both an idle and a resumed
    // event, and their order matters.
    std::deque<IdleEvent> events;
};

namespace {

void queueIdle(IdleWatch* watch) { watch->events.push_back(IdleEvent::Idle); }
void queueResumed(IdleWatch* watch) { watch->events.push_back(IdleEvent::Resumed); }

void extIdled(void* data, ext_idle_notification_v1*) { queueIdle(static_cast<IdleWatch*>(data)); }
void extResumed(void* data, ext_idle_notification_v1*) { queueResumed(static_cast<IdleWatch*>(data)); }
const ext_idle_notification_v1_listener kExtListener = {extIdled, extResumed};

void kdeIdled(void* data, org_kde_kwin_idle_timeout*) { queueIdle(static_cast<IdleWatch*>(data)); }
void kdeResumed(void* data, org_kde_kwin_idle_timeout*) { queueResumed(static_cast<IdleWatch*>(data)); }
const org_kde_kwin_idle_timeout_listener kKdeListener = {kdeIdled, kdeResumed};

// Called for each global the compositor announces. The first seat is kept and later ones are
// passed over; everything is bound at version 1, so only requests and events of that version may
// be used.
void global(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t)
{
    auto* watch = static_cast<IdleWatch*>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !watch->seat)
        watch->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    else if (std::strcmp(interface, ext_idle_notifier_v1_interface.name) == 0)
        watch->notifier =
            static_cast<ext_idle_notifier_v1*>(wl_registry_bind(registry, name, &ext_idle_notifier_v1_interface, 1));
    else if (std::strcmp(interface, org_kde_kwin_idle_interface.name) == 0)
        watch->kdeIdle =
            static_cast<org_kde_kwin_idle*>(wl_registry_bind(registry, name, &org_kde_kwin_idle_interface, 1));
}
// Does nothing, but libwayland needs a function for each event of a listener.
void globalRemove(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener kRegistryListener = {global, globalRemove};

} // namespace

// Prefers ext-idle-notify when both are offered.
IdleProtocol chooseIdleProtocol(bool offersExtIdleNotify, bool offersKdeIdle)
{
    if (offersExtIdleNotify)
        return IdleProtocol::ExtIdleNotify;
    return offersKdeIdle ? IdleProtocol::KdeIdle : IdleProtocol::None;
}

const char* idleProtocolName(IdleProtocol protocol)
{
    switch (protocol) {
    case IdleProtocol::ExtIdleNotify:
        return "ext-idle-notify-v1";
    case IdleProtocol::KdeIdle:
        return "org_kde_kwin_idle";
    case IdleProtocol::None:
        break;
    }
    return "none";
}

// Frees a watch in any state of completion. Objects go before the ones they were made from, and
// all of them before the connection.
void IdleWatchCloser::operator()(IdleWatch* watch) const
{
    if (!watch)
        return;
    if (watch->display) {
        if (watch->notification)
            ext_idle_notification_v1_destroy(watch->notification);
        if (watch->notifier)
            ext_idle_notifier_v1_destroy(watch->notifier);
        if (watch->kdeTimeout)
            org_kde_kwin_idle_timeout_release(watch->kdeTimeout);
        if (watch->kdeIdle)
            org_kde_kwin_idle_destroy(watch->kdeIdle);
        if (watch->seat)
            wl_seat_destroy(watch->seat);
        if (watch->registry)
            wl_registry_destroy(watch->registry);
        // The destroy requests are only queued so far; this tries to send them before the socket
        // closes.
        wl_display_flush(watch->display);
        wl_display_disconnect(watch->display);
    }
    delete watch;
}

// Null on failure, with the reason in *error. *protocol is set as soon as the choice is made, so
// it can name a protocol even when a later step fails.
IdleWatchPtr openIdleWatch(std::uint32_t timeoutMs, IdleProtocol* protocol, std::string* error)
{
    *protocol = IdleProtocol::None;
    // Owned from the start, so each early return below runs the closer on what exists by then.
    IdleWatchPtr watch(new IdleWatch);
    watch->display = connectToCompositor(error);
    if (!watch->display)
        return nullptr;
    watch->registry = wl_display_get_registry(watch->display);
    wl_registry_add_listener(watch->registry, &kRegistryListener, watch.get());
    // The globals arrive as events; after this round trip the ones present at connection time have
    // been announced and bound, so a null member means not offered.
    if (wl_display_roundtrip(watch->display) < 0) {
        *error = "the Wayland compositor closed the connection";
        return nullptr;
    }
    *protocol = chooseIdleProtocol(watch->notifier, watch->kdeIdle);
    if (*protocol == IdleProtocol::None) {
        *error = "the compositor offers no idle protocol (neither ext-idle-notify-v1 nor org_kde_kwin_idle); "
                 "use its own idle settings or tool to run 'daubery /s' instead";
        return nullptr;
    }
    if (!watch->seat) {
        *error = "the compositor has no seat whose input could be watched";
        return nullptr;
    }
    if (*protocol == IdleProtocol::ExtIdleNotify) {
        watch->notification = ext_idle_notifier_v1_get_idle_notification(watch->notifier, timeoutMs, watch->seat);
        ext_idle_notification_v1_add_listener(watch->notification, &kExtListener, watch.get());
    } else {
        watch->kdeTimeout = org_kde_kwin_idle_get_idle_timeout(watch->kdeIdle, watch->seat, timeoutMs);
        org_kde_kwin_idle_timeout_add_listener(watch->kdeTimeout, &kKdeListener, watch.get());
    }
    // A request the compositor rejects shows up only as a connection error, which this round trip
    // brings out here and not in the first wait. An idle event arriving meanwhile is queued for
    // waitIdleEvent.
    if (wl_display_roundtrip(watch->display) < 0) {
        *error = "the Wayland compositor refused the idle timeout";
        return nullptr;
    }
    return watch;
}

// Returns the oldest queued event, or waits once for the display, a wake descriptor or the
// timeout. A negative timeoutMs waits without limit. After Lost the watch is of no further use
// except to be closed.
IdleEvent waitIdleEvent(IdleWatch& watch, std::span<const int> wakeFds, int timeoutMs)
{
    wl_display* d = watch.display;
    if (watch.events.empty()) {
        // Events already read from the socket must be dispatched before a new read can be
        // prepared; they may fill the queue, yet the poll below still takes place.
        while (wl_display_prepare_read(d) != 0)
            if (wl_display_dispatch_pending(d) < 0)
                return IdleEvent::Lost;
        if (wl_display_flush(d) < 0 && errno != EAGAIN) {
            wl_display_cancel_read(d);
            return IdleEvent::Lost;
        }
        // The display has index 0, which the test after poll and the loop from 1 rely on.
        std::vector<pollfd> fds{{wl_display_get_fd(d), POLLIN, 0}};
        // Callers may pass -1 for a descriptor they do not have.
        for (int fd : wakeFds)
            if (fd >= 0)
                fds.push_back({fd, POLLIN, 0});
        int ready = poll(fds.data(), fds.size(), timeoutMs);
        if (ready > 0 && (fds[0].revents & (POLLIN | POLLERR | POLLHUP))) {
            if (wl_display_read_events(d) < 0)
                return IdleEvent::Lost;
        } else {
            // Also reached when poll times out or a signal interrupts it; the prepared read must
            // be given up or the next one would not be balanced.
            wl_display_cancel_read(d);
        }
        if (wl_display_dispatch_pending(d) < 0)
            return IdleEvent::Lost;
        // An idle event wins over a wake descriptor that is ready at the same time. The descriptor
        // is not read here, so it still shows as ready at the next wait.
        if (watch.events.empty()) {
            for (std::size_t i = 1; i < fds.size(); ++i)
                if (fds[i].revents)
                    return IdleEvent::Woken;
            // Can come before the time is up: an interrupted poll, or display traffic without an
            // idle event, ends here too. A caller that needs the full time has to check a clock.
            return IdleEvent::TimedOut;
        }
    }
    // One event per call; the rest are returned by the next calls without polling.
    IdleEvent event = watch.events.front();
    watch.events.pop_front();
    return event;
}

} // namespace platform::wayland
