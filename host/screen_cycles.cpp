// The saver's run: a cycle for each screen the backend names, each on a thread of
// its own, handed the turn in rotation; the display's messages go to the cycle of
// their window, and the screens follow the monitors as they come and go.

#include "host/saver.h"

#include "brush/stroke.h"
#include "host/art_list.h"
#include "host/cycle_turns.h"
#include "host/saver_run_state.h"
#include "image/host_hooks.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace host {
namespace {

// One screen's cycle: its thread and its state (the first screen's lives on after
// the run; the others' go with their monitor).
struct ScreenCycle {
    CycleThread thread;
    HostState* state = nullptr;
    std::unique_ptr<HostState> owned;
};

struct SaverRun {
    std::vector<std::unique_ptr<ScreenCycle>> cycles;
    std::size_t nextTurn = 0;
    // What a new cycle starts from: the settings (with the place of the first
    // screen) and the run's log.
    HostState model;
};

// A screen's cycle on its thread: its window (start-up and the playback cycle run
// from its messages), until its monitor goes or the run ends; then whatever the
// engine kept for it on this thread is let go.
void playScreen(ScreenCycle& c)
{
    HostState& s = *c.state;
    setThreadState(&s);
    platform::Window* window = platform::createWindow(s.screen.width, s.screen.height, saverWindowProc, &s);
    if (!window) {
        s.window = nullptr;
        runFlags().failed = true;
        std::fprintf(stderr, "daubery: cannot make a screen of %d x %d at depth %d\n", s.screen.width,
                     s.screen.height, s.shell.depth);
    } else {
        while (!pumpMessages())
            waitForTurn(c.thread, kIdleWaitMs);
        if (window->exists)
            platform::destroyWindow(window);
    }
    releaseCycleState(s);
    setThreadState(nullptr);
}

// The run's settings with the one-run overrides.
PlayerSettings runSettings(const SaverOverrides& overrides)
{
    PlayerSettings settings = loadSettings();
    if (overrides.delaySeconds)
        settings.delayTime = std::max(0, *overrides.delaySeconds);
    if (overrides.paintSeconds)
        settings.paintSeconds = std::max(0, *overrides.paintSeconds);
    if (overrides.samePicture)
        settings.samePicture = *overrides.samePicture;
    return settings;
}

bool usesFirstState(const SaverRun& run)
{
    return std::any_of(run.cycles.begin(), run.cycles.end(),
                       [](const std::unique_ptr<ScreenCycle>& c) { return c->state == &firstScreenState(); });
}

// Starts the cycle of the index-th screen. Screen k begins k pieces after the first
// screen's place, so that neighbours show different pieces, unless every screen
// is to show the same one.
void addCycle(SaverRun& run, const SaverShell& shell, const SaverOverrides& overrides, const SaverScreen& screen,
              int index)
{
    const HostState& model = run.model;
    auto cycle = std::make_unique<ScreenCycle>();
    if (!usesFirstState(run)) {
        cycle->state = &firstScreenState();
    } else {
        cycle->owned = std::make_unique<HostState>();
        cycle->state = cycle->owned.get();
    }
    HostState& s = *cycle->state;
    const int macrosPlayed = s.macrosPlayed, picturesCleared = s.picturesCleared;
    s = HostState{};
    s.macrosPlayed = macrosPlayed;
    s.picturesCleared = picturesCleared;
    s.shell = shell;
    s.overrides = overrides;
    s.preview = shell.preview;
    s.settings = model.settings;
    s.log = model.log;
    s.logPath = model.logPath;
    s.logWarned = model.logWarned;
    s.screen = screen;
    s.screenIndex = index;
    if (!s.settings.samePicture)
        s.settings.macroNum += index;
    ScreenCycle* raw = cycle.get();
    run.cycles.push_back(std::move(cycle));
    startCycleThread(raw->thread, [raw] { playScreen(*raw); });
}

void endCycle(const SaverShell& shell, ScreenCycle& c)
{
    finishCycleThread(c.thread);
    // The first screen's surface outlives the run, but is shown nowhere any more.
    c.state->surface.onDamage = nullptr;
    if (shell.detach)
        shell.detach(c.state->screen.id);
}

// What a monitor that went away used was freed on its thread, into that thread's
// own pool of the allocator: handed back to the system, it costs nothing afterwards.
void releaseFreedMemory()
{
#ifdef __GLIBC__
    (void)malloc_trim(0);
#endif
}

ScreenCycle* ownerOf(SaverRun& run, const platform::Window* window)
{
    for (auto& c : run.cycles)
        if (window && c->state->window == window)
            return c.get();
    return nullptr;
}

// Takes the pending messages and hands each to the cycle of its window. A Paint
// comes for as long as its window is invalid, so the first one ends the round; so
// does a round's worth of messages, as events may come faster than they are taken.
void routeMessages(SaverRun& run)
{
    constexpr int kMessagesPerRound = 64;
    platform::Message message;
    for (int n = 0; n < kMessagesPerRound && platform::peekMessage(&message); ++n) {
        if (message.type == platform::MessageType::Quit)
            continue; // the run ends on `ended` or when no cycle is left
        ScreenCycle* owner = ownerOf(run, message.window);
        if (!owner) {
            platform::dispatchMessage(message);
        } else if (message.type == platform::MessageType::Paint) {
            owner->thread.paintDue = true;
            return;
        } else {
            owner->thread.inbox.push_back(message);
        }
    }
}

// The monitors changed: cycles of screens no longer listed end, new screens get
// cycles at their place in the list. A layout without any monitor keeps the old
// one (there is nothing to show it on anyway).
void relayout(SaverRun& run, const SaverShell& shell, const SaverOverrides& overrides,
              const std::vector<SaverScreen>& screens)
{
    if (screens.empty())
        return;
    // New screens go on from where the first screen's cycle is now, also when that
    // one ends here.
    if (!run.cycles.empty()) {
        const HostState& first = *run.cycles.front()->state;
        run.model.settings = first.settings;
        run.model.settings.macroNum -= first.settings.samePicture ? 0 : first.screenIndex;
    }
    auto listed = [&](int id) {
        return std::any_of(screens.begin(), screens.end(), [id](const SaverScreen& screen) { return screen.id == id; });
    };
    for (auto it = run.cycles.begin(); it != run.cycles.end();) {
        if (listed((*it)->state->screen.id)) {
            ++it;
            continue;
        }
        endCycle(shell, **it);
        it = run.cycles.erase(it);
        releaseFreedMemory();
    }
    for (std::size_t i = 0; i < screens.size(); ++i) {
        const int id = screens[i].id;
        auto found = std::find_if(run.cycles.begin(), run.cycles.end(),
                                  [id](const std::unique_ptr<ScreenCycle>& c) { return c->state->screen.id == id; });
        if (found == run.cycles.end())
            addCycle(run, shell, overrides, screens[i], static_cast<int>(i));
        else
            (*found)->state->screenIndex = static_cast<int>(i);
    }
    std::stable_sort(run.cycles.begin(), run.cycles.end(),
                     [](const std::unique_ptr<ScreenCycle>& a, const std::unique_ptr<ScreenCycle>& b) {
                         return a->state->screenIndex < b->state->screenIndex;
                     });
}

// Gives one cycle that wants it the turn, in rotation; false when none does.
bool runOneTurn(SaverRun& run)
{
    const std::uint32_t now = platform::tickCount();
    const std::size_t n = run.cycles.size();
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t i = (run.nextTurn + k) % n;
        ScreenCycle& c = *run.cycles[i];
        if (cycleRunnable(c.thread, now, screenVisible(*c.state))) {
            run.nextTurn = i + 1;
            giveTurn(c.thread);
            return true;
        }
    }
    return false;
}

// How long the scheduler may sleep: until the first timeout of a waiting cycle.
std::uint32_t sleepTime(const SaverRun& run)
{
    const std::uint32_t now = platform::tickCount();
    std::uint32_t ms = kIdleWaitMs;
    for (const auto& c : run.cycles)
        if (!c->thread.finished)
            ms = std::min(ms, c->thread.waitsForVisible ? kHiddenPollMs : cycleWaitLeft(c->thread, now));
    return ms;
}

void schedule(SaverRun& run, const SaverShell& shell, const SaverOverrides& overrides)
{
    while (!runFlags().ended && !run.cycles.empty()) {
        routeMessages(run);
        std::vector<SaverScreen> screens;
        if (shell.screensChanged && shell.screensChanged(&screens))
            relayout(run, shell, overrides, screens);
        std::erase_if(run.cycles, [&](const std::unique_ptr<ScreenCycle>& c) {
            if (!c->thread.finished)
                return false;
            endCycle(shell, *c);
            return true;
        });
        if (runFlags().ended || run.cycles.empty() || runOneTurn(run))
            continue;
        (void)platform::waitMessage(sleepTime(run));
    }
}

} // namespace

int runSaver(const SaverShell& shell, const SaverOverrides& overrides)
{
    RunFlags& flags = runFlags();
    flags = {};
    SaverRun run;
    HostState& first = firstScreenState();
    first = HostState{};
    run.model.settings = runSettings(overrides);
    // Art given for one run leaves the stored list and its place in it alone.
    buildArtList({overrides.artFolders, overrides.artFolders.empty()});
    if (!shell.preview && readSetting("bLog", 0) != 0)
        openRunLog(run.model);
    std::vector<SaverScreen> screens = shell.screens;
    if (screens.empty())
        screens.push_back({0, shell.width, shell.height});
    for (std::size_t i = 0; i < screens.size(); ++i)
        addCycle(run, shell, overrides, screens[i], static_cast<int>(i));
    schedule(run, shell, overrides);
    flags.ended = true;
    for (auto& c : run.cycles)
        endCycle(shell, *c);
    run.cycles.clear();
    if (run.model.log)
        std::fclose(run.model.log);
    first.log = nullptr;
    image::hostHooks() = {};
    brush::strokeProgress().callback = image::pumpMessages;
    clearArtList();
    return flags.failed ? 1 : 0;
}

} // namespace host
