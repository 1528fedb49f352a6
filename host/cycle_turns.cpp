/*
 * Passes a single turn between the scheduler's thread and the cycle threads, using one mutex and a
 * pointer to the cycle that may run. giveTurn sets the pointer and sleeps until it is null again;
 * a cycle clears it to yield, to wait or when its body ends. What a cycle records before handing
 * back is what the scheduler reads to choose the next one.
 */
#include "host/cycle_turns.h"

#include <mutex>

namespace host {
namespace {

struct Turns {
    std::mutex mutex;
    std::condition_variable schedulerTurn;
    CycleThread* running = nullptr; // null: the scheduler has the turn
    std::uint32_t sliceStart = 0;
};

Turns& turns()
{
    static Turns t;
    return t;
}

thread_local CycleThread* tCycle = nullptr;

// The cycle's side: lets the scheduler run and sleeps until the turn comes back.
void handBack(CycleThread& cycle, std::unique_lock<std::mutex>& lock)
{
    Turns& t = turns();
    t.running = nullptr;
    t.schedulerTurn.notify_one();
    cycle.turn.wait(lock, [&] { return t.running == &cycle; });
}

} // namespace

void startCycleThread(CycleThread& cycle, std::function<void()> body)
{
    // The thread keeps a reference to cycle, so the object must stay in place until it is joined.
    cycle.thread = std::thread([&cycle, body = std::move(body)] {
        Turns& t = turns();
        {
            std::unique_lock lock(t.mutex);
            cycle.turn.wait(lock, [&] { return t.running == &cycle; });
        }
        tCycle = &cycle;
        body();
        tCycle = nullptr;
        std::lock_guard lock(t.mutex);
        // Set under the lock before the turn goes back, so the scheduler sees it as soon as
        // giveTurn returns.
        cycle.finished = true;
        t.running = nullptr;
        t.schedulerTurn.notify_one();
    });
}

void giveTurn(CycleThread& cycle)
{
    Turns& t = turns();
    std::unique_lock lock(t.mutex);
    // A finished cycle would never hand the turn back, and the wait below would not end.
    if (cycle.finished)
        return;
    t.running = &cycle;
    t.sliceStart = platform::tickCount();
    cycle.turn.notify_one();
    t.schedulerTurn.wait(lock, [&] { return t.running == nullptr; });
}

void finishCycleThread(CycleThread& cycle)
{
    cycle.stop = true;
    // The body has to return once it sees stop, or this loop goes on; a cycle never started is
    // skipped.
    while (!cycle.finished && cycle.thread.joinable())
        giveTurn(cycle);
    if (cycle.thread.joinable())
        cycle.thread.join();
}

CycleThread* currentCycleThread() { return tCycle; }

void yieldIfSliceUsed(CycleThread& cycle)
{
    Turns& t = turns();
    // Unsigned subtraction survives the counter's wrap: from 0xFFFFFFFE to 6 is 8 ms.
    if (platform::tickCount() - t.sliceStart < kTurnSliceMs)
        return;
    std::unique_lock lock(t.mutex);
    // Not waiting means runnable at once, so the cycle resumes in a later round.
    cycle.waiting = false;
    handBack(cycle, lock);
}

void waitForTurn(CycleThread& cycle, std::uint32_t timeoutMs)
{
    std::unique_lock lock(turns().mutex);
    cycle.waiting = true;
    cycle.waitStart = platform::tickCount();
    cycle.waitMs = timeoutMs;
    handBack(cycle, lock);
    cycle.waiting = false;
}

bool cycleRunnable(const CycleThread& cycle, std::uint32_t now, bool visible)
{
    if (cycle.finished)
        return false;
    if (!cycle.waiting || cycle.stop || !cycle.inbox.empty() || cycle.paintDue)
        return true;
    if (cycle.waitsForVisible && visible)
        return true;
    return now - cycle.waitStart >= cycle.waitMs;
}

std::uint32_t cycleWaitLeft(const CycleThread& cycle, std::uint32_t now)
{
    std::uint32_t waited = now - cycle.waitStart;
    // With 30 of 100 ms waited 70 are left; an overdue wait gives 0 instead of wrapping.
    return waited >= cycle.waitMs ? 0 : cycle.waitMs - waited;
}

} // namespace host
