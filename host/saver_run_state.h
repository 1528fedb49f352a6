#pragma once
// What the saver's window procedure and playback cycle (saver.cpp) share with the
// run that holds a cycle for each screen (screen_cycles.cpp).

#include "host/saver.h"

#include <cstdint>

namespace host {

// The longest a wait sleeps at once; it wakes earlier on every event.
constexpr std::uint32_t kIdleWaitMs = 60'000;
// How often a cycle whose screen cannot be seen asks again (a powered-down display
// sends no event when it wakes).
constexpr std::uint32_t kHiddenPollMs = 1000;

struct RunFlags {
    bool ended = false;  // input, a close: every cycle stops at its next pump
    bool failed = false; // a screen's window could not be made
};
RunFlags& runFlags();

// The first screen's state, which outlives the run (hostState() elsewhere).
HostState& firstScreenState();
// The state of the cycle this thread runs; null: none.
void setThreadState(HostState* state);
bool screenVisible(const HostState& s);
// Opens the playback log into s.log, or says once why it cannot.
void openRunLog(HostState& s);
// Lets go of what the cycle's engine kept on this thread: the document, its display
// data, the stroke engine's blocks and the work rows.
void releaseCycleState(HostState& s);

} // namespace host
