#pragma once
// The saver: its window procedure, start-up, the playback cycle (pick a macro, play
// it, stamp the logo, export the picture, wait, clear), repaints and shutdown, on
// a window given by a backend (X11 or headless).

#include "display/display_info.h"
#include "display/view.h"
#include "host/pacing.h"
#include "host/picture_layout.h"
#include "host/settings.h"
#include "platform/surface.h"
#include "platform/window.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace image {
struct Document;
}

namespace host {

struct SaverOverrides {                  // one-run overrides; nothing stored changes
    std::optional<int> percent;          // --percent P  (used clamped to 40..100)
    std::optional<int> delaySeconds;     // --delay S
    std::optional<int> paintSeconds;     // --paint-seconds S (0: as fast as possible)
    std::vector<std::string> artFolders; // --art DIR, repeatable: when given, the art
                                         // list is built from these folders only
    std::optional<bool> samePicture;     // --same: the same piece on every monitor
};

// One monitor (an output) the saver shows pictures on: the backend's name for it
// and its size.
struct SaverScreen {
    int id = 0;
    int width = 0;
    int height = 0;
};

struct SaverShell {                      // what the backend (X11, Wayland or headless) gives
    int width = 800, height = 600;       // the one screen when `screens` is empty
    int depth = 24;                      // 24, 8 or 4: chooses the display mode
    bool preview = false;                // preview behaviour: 2 s waits, no logo, no log
    // The monitors, primary first: each gets a saver cycle of its own, with its own
    // window, picture and document. Empty: one screen of width x height, id 0.
    std::vector<SaverScreen> screens;
    // Called right after the host made a screen's platform window and that window's
    // surface, before anything is painted; the backend keeps both and pushes what is
    // painted. Called again (with the same window) when the surface was re-made at a
    // new size.
    std::function<void(int screen, platform::Window*, platform::Surface*)> attach;
    // Called once a screen's cycle has ended and its window and surface are gone
    // (its monitor went away, or the run ends): the backend may drop what it kept.
    std::function<void(int screen)> detach;
    // Asked after the display's events were taken: true, with the monitors as they
    // are now, when they changed (added, removed, moved or resized). A screen whose
    // id is no longer listed ends; a new id starts a cycle; the backend gives a
    // monitor that moved or changed size a new id.
    std::function<bool(std::vector<SaverScreen>* screens)> screensChanged;
    // Whether the screen can be seen now (not covered, the display not powered
    // down); unset: always. While it cannot, its cycle paints nothing and waits.
    std::function<bool(int screen)> screenVisible;
};

// Creates a saver window for each screen, runs start-up, the playback cycles and
// the message loop until Quit (input on any screen, a signal, or the backend), and
// follows the monitors as they come and go. Returns the process exit code.
int runSaver(const SaverShell& shell, const SaverOverrides& overrides);

// The start command the window posts itself at creation.
constexpr long kStartCommand = 214;
// Seconds a finished picture is shown in preview mode.
constexpr int kPreviewDelaySeconds = 2;

// Everything the saver keeps for one screen's cycle.
struct HostState {
    platform::Window* window = nullptr;   // null again once destroyed
    platform::Surface surface;            // the window's own drawing surface, kept for its life
    SaverScreen screen;                   // the monitor it plays on
    int screenIndex = 0;                  // its place among the monitors, primary 0
    bool preview = false;
    bool terminating = false;             // set on destroy: every loop stops at its next check
    bool cycleStarted = false;            // the start command is honoured once
    bool quit = false;                    // a pump took Quit
    PictureLayout layout;                 // the picture rectangle
    image::Document* document = nullptr;
    std::FILE* log = nullptr;             // full screen with bLog only; the run's, shared
    std::string logPath;
    // What could not be written is said once per run on stderr, then the saver
    // plays on without it.
    bool logWarned = false;
    bool exportWarned = false;
    PlayerSettings settings;
    std::unique_ptr<display::DisplayInfo> displayInfo;
    display::View view;
    SaverShell shell;
    SaverOverrides overrides;
    PacingClock pacing;
    std::uint32_t pacingStartTick = 0;
    int pendingWidth = 0, pendingHeight = 0; // a Resize to apply at the next macro
    int macrosPlayed = 0;                 // played to their end in this run
    int picturesCleared = 0;
};

// The state of the cycle that runs on this thread; elsewhere that of the first
// screen (the primary monitor's, the only one of a single screen), which outlives
// the run.
HostState& hostState();

// The window procedure of the saver window.
long saverWindowProc(platform::Window* window, const platform::Message& message);

// Dispatches every pending message (of this cycle's window); true when playback
// must stop (Quit seen, the window is gone, or its monitor went away).
bool pumpMessages();
// Waits `seconds` blocked on the window's queue, handing every message to `callback`
// (pumpMessages when none); false when the callback asked to stop.
bool waitSeconds(int seconds, bool (*callback)() = nullptr);
// The path of selected entry number index (mod the selected count, a negative index
// taken as 0) into *path, and the index after it; 0 and an empty path when nothing is
// selected.
int pickNextMacro(int index, std::string* path);
// Stamps the logo, scaled by the picture's percentage, into the lower right corner
// of the picture rectangle on the window (not into the document).
void stampLogo();
// The same on any surface for a picture of that layout (`daubery render --view
// screen` shows the screen as the saver window does). On an 8-bit surface the logo
// takes the nearest colours of `palette` (the display's colour palette; none: that
// of the current view's display, else the surface's selected one).
void stampLogoOn(platform::Surface& surface, const PictureLayout& layout, const platform::Palette* palette = nullptr);
// Copies a width x height area of src onto dst, leaving dst unchanged where the
// source has dst's background colour (the key).
void transparentBlit(platform::Surface& dst, int x, int y, int width, int height, platform::Surface& src, int sx,
                     int sy);
// Removes the selection mask, fills the document black and repaints the window.
void clearPicture();
// Writes the finished picture as an 8-bit bitmap beside the macro (see bitmap_export.h).
void exportBitmap(const std::string& macroPath);

} // namespace host
