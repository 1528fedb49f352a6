#pragma once
// The few services the engine needs from whoever hosts it (the saver window, the
// headless tools, the tests). The host installs them at start-up; the engine never
// includes the host or the display. Every hook may be left unset: the wrappers then
// give the behaviour of a host with no window and no user.

#include "image/rect.h"

#include <cstdint>

namespace image {

struct Document;
struct CommandArgs;

struct HostHooks {
    // Dispatches pending window messages; true when playback must stop.
    bool (*pumpMessages)() = nullptr;
    // True while the Escape key is held down; long fills poll it to stop early.
    bool (*escapePressed)() = nullptr;
    // Shows the given rectangle of the document (document pixels, inclusive) in the
    // window at once.
    void (*showDocumentRect)(Document* document, const Rect& rect) = nullptr;
    // True while the window that shows the document exists.
    bool (*windowExists)() = nullptr;
    // Marks the given rectangle of the document (null: all of it) for repainting at
    // the window's next paint, for changes that report no rectangle of their own.
    void (*invalidateDocumentRect)(Document* document, const Rect* rect) = nullptr;
    // Called by the macro runner right before it executes each command, with the
    // command's id and argument record; the host's pacing counts its work.
    void (*commandStarted)(int commandId, const CommandArgs* args) = nullptr;
    // The clock, in milliseconds, that spaces the pumps inside long commands; unset,
    // the steady clock. Tests set one of their own to step time exactly.
    std::int64_t (*milliseconds)() = nullptr;
};

// The process-wide hooks; assign members to install them.
HostHooks& hostHooks();

bool pumpMessages();                                          // false when unset

// For the inside of long commands: runs pumpMessages when kPumpIntervalMs have passed
// since the last pump, so the window answers within a frame while one command works.
// True when a pump asked to stop (then at once on every later call): the command ends
// early, and the next pumpMessages, the runner's after the command, says stop as
// well, whatever the host says then, so the macro ends there.
constexpr int kPumpIntervalMs = 20;
bool pumpWhenDue();
bool escapePressed();                                         // false when unset
void showDocumentRect(Document* document, const Rect& rect);  // nothing when unset
bool windowExists();                                          // false when unset
void invalidateDocumentRect(Document* document, const Rect* rect); // nothing when unset
void commandStarted(int commandId, const CommandArgs* args);       // nothing when unset

} // namespace image
