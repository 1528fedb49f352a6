/*
 * Wraps the host's optional callbacks so that the engine can call them without checking whether
 * they are installed. The hooks are shared by the whole process, while pump timing and a pending
 * stop are kept per thread. A stop seen by pumpWhenDue is latched there and used up by the next
 * pumpMessages.
 */
#include "image/host_hooks.h"

#include <chrono>

namespace image {

HostHooks& hostHooks()
{
    static HostHooks hooks;
    return hooks;
}

namespace {

std::int64_t nowMs()
{
    if (hostHooks().milliseconds)
        return hostHooks().milliseconds();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct PumpState {
    std::int64_t last = nowMs();
    bool stopPending = false; // a pump inside a command asked to stop
};

PumpState& pumpState()
{
    thread_local PumpState state;
    return state;
}

} // namespace

bool pumpMessages()
{
    bool stop = hostHooks().pumpMessages ? hostHooks().pumpMessages() : false;
    PumpState& state = pumpState();
    // Taken after the hook returns, so time spent dispatching does not count towards the next
    // interval.
    state.last = nowMs();
    if (state.stopPending) {
        state.stopPending = false;
        return true;
    }
    return stop;
}

bool pumpWhenDue()
{
    PumpState& state = pumpState();
    if (state.stopPending)
        return true;
    // With the last pump at 1000 ms, a call at 1019 returns false and one at 1020 pumps.
    if (!hostHooks().pumpMessages || nowMs() - state.last < kPumpIntervalMs)
        return false;
    if (!pumpMessages())
        return false;
    // Set after pumpMessages, which would otherwise clear it at once.
    state.stopPending = true;
    return true;
}

bool escapePressed() { return hostHooks().escapePressed ? hostHooks().escapePressed() : false; }

void showDocumentRect(Document* document, const Rect& rect)
{
    if (hostHooks().showDocumentRect)
        hostHooks().showDocumentRect(document, rect);
}

void invalidateDocumentRect(Document* document, const Rect* rect)
{
    if (hostHooks().invalidateDocumentRect)
        hostHooks().invalidateDocumentRect(document, rect);
}

void commandStarted(int commandId, const CommandArgs* args)
{
    if (hostHooks().commandStarted)
        hostHooks().commandStarted(commandId, args);
}

bool windowExists() { return hostHooks().windowExists ? hostHooks().windowExists() : false; }

} // namespace image
