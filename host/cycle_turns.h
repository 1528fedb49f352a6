#pragma once
// Several saver cycles in one process, one for each monitor. A cycle plays whole
// macros that call back into the host between commands, so each runs on a thread
// of its own (the engine keeps its playing state per thread); the threads take
// turns, so that only one of them, or the scheduler that hands out the turns, runs
// at any time. Nothing the cycles share needs a lock, and no cycle waits on another
// for longer than one slice.

#include "platform/window.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <thread>

namespace host {

// Longest a cycle keeps the turn while others want it: well within one frame.
constexpr std::uint32_t kTurnSliceMs = 8;

struct CycleThread {
    std::thread thread;
    std::condition_variable turn;
    std::deque<platform::Message> inbox; // messages for the cycle's window, oldest first
    platform::Window* window = nullptr;  // the cycle's window once made
    bool paintDue = false;               // its window has an area to repaint
    bool waiting = false;                // handed the turn back to wait
    bool waitsForVisible = false;        // ... until its screen can be seen again
    std::uint32_t waitStart = 0;
    std::uint32_t waitMs = 0;
    bool stop = false;                   // asked to end: the monitor went, or the run ends
    bool finished = false;               // the body returned
};

// Starts the thread; it runs body once given its first turn.
void startCycleThread(CycleThread& cycle, std::function<void()> body);
// The scheduler's side: gives the cycle the turn and waits until it hands it back.
void giveTurn(CycleThread& cycle);
// Asks the cycle to stop, gives it turns until its body returned, and joins it.
void finishCycleThread(CycleThread& cycle);

// The cycle that this thread runs; null on the scheduler's thread.
CycleThread* currentCycleThread();
// Hands the turn back when the cycle has had it for a slice, so that the others
// paint and the scheduler takes the display's events.
void yieldIfSliceUsed(CycleThread& cycle);
// Hands the turn back until timeoutMs passed, a message came or a stop was asked.
void waitForTurn(CycleThread& cycle, std::uint32_t timeoutMs);

// Whether the cycle wants the turn now; `visible`: whether its screen can be seen.
bool cycleRunnable(const CycleThread& cycle, std::uint32_t now, bool visible);
// Milliseconds until a waiting cycle wants the turn for its timeout alone.
std::uint32_t cycleWaitLeft(const CycleThread& cycle, std::uint32_t now);

} // namespace host
