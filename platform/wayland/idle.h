#pragma once
// Being told when the user has been idle for a while, through the compositor's idle
// protocol: ext-idle-notify-v1 where it is offered, else KDE's org_kde_kwin_idle.
// Both count the time without input on a seat and say when it passed and when
// input came back; the compositor holds the time while an idle inhibitor (a video
// playing) asks it to. A connection of its own, separate from any saver's.
//
// No Wayland type appears here.

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace platform::wayland {

enum class IdleProtocol {
    None,
    ExtIdleNotify, // ext_idle_notifier_v1, the standard one
    KdeIdle,       // org_kde_kwin_idle
};

// The protocol to use for what the compositor offers: the standard one first.
IdleProtocol chooseIdleProtocol(bool offersExtIdleNotify, bool offersKdeIdle);
const char* idleProtocolName(IdleProtocol protocol);

struct IdleWatch;
struct IdleWatchCloser {
    void operator()(IdleWatch* watch) const;
};
using IdleWatchPtr = std::unique_ptr<IdleWatch, IdleWatchCloser>;

// Connects to $WAYLAND_DISPLAY and asks to be told after timeoutMs without input.
// Null, with one line for the user in *error, when there is no compositor, no seat
// or neither protocol (then *protocol is None).
IdleWatchPtr openIdleWatch(std::uint32_t timeoutMs, IdleProtocol* protocol, std::string* error);

enum class IdleEvent {
    TimedOut, // nothing happened within the wait
    Idle,     // the time without input passed
    Resumed,  // input came back after Idle
    Woken,    // one of the wake descriptors became readable
    Lost,     // the compositor went away
};

// Waits at most timeoutMs (-1: without end) for the next event, or until one of
// wakeFds becomes readable.
IdleEvent waitIdleEvent(IdleWatch& watch, std::span<const int> wakeFds, int timeoutMs);

} // namespace platform::wayland
