#pragma once
// The saver modes of the daubery program: the screen-saver command line (/s, /p ID,
// /l ID, /a ID, letters in either case after any of blank, '-' and '/') and the
// xscreensaver hack options (--root, --window-id ID, --window, also with one dash),
// with the one-run overrides --percent, --delay, --paint-seconds, --art, --depth and
// --same, and the display server chosen by --wayland or --x11.
// The configuration dialog (/c, or no argument) is not started here.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

enum class SaverMode {
    FullScreen, // /s: a full-screen window of our own
    Preview,    // /p ID, /l ID, --window-id ID: inside the given window
    Root,       // --root: XSCREENSAVER_WINDOW's window, else the root window
    Trial,      // --window: a normal window
    Password,   // /a ID: nothing to do on this platform
    Frames,     // --frames-fd FD --frames-size WxH: a preview in shared memory
};

// The display server a saver mode runs on.
enum class DisplayServer {
    Chosen,  // Wayland when WAYLAND_DISPLAY is set and DISPLAY is not, else X11
    X11,     // --x11
    Wayland, // --wayland
};

struct SaverRequest {
    SaverMode mode = SaverMode::FullScreen;
    DisplayServer server = DisplayServer::Chosen;
    unsigned long windowId = 0; // Preview: the window; Root: 0 for the root window
    int depth = 0;              // --depth 24, 8 or 4; 0: what the visual calls for
    int framesFd = -1;          // Frames: the shared memory, and its size
    int framesWidth = 0;
    int framesHeight = 0;
    std::optional<int> percent;
    std::optional<int> delaySeconds;
    std::optional<int> paintSeconds;
    std::vector<std::string> artFolders;
    std::optional<bool> samePicture; // --same: the same piece on every monitor
};

// Whether the first argument names a saver mode or a saver option (rather than a
// tool, /c or nothing at all).
bool isSaverCommandLine(const std::vector<std::string_view>& args);

// A window id in decimal or 0x hex (1 to 0xffffffff).
std::optional<unsigned long> parseWindowId(std::string_view text);

// The request the arguments make, or none with one line for the user in *error.
// screensaverWindow is the value of XSCREENSAVER_WINDOW, or null when it is unset.
std::optional<SaverRequest> parseSaverCommand(const std::vector<std::string_view>& args,
                                              const char* screensaverWindow, std::string* error);

// Whether the request runs on Wayland, given WAYLAND_DISPLAY and DISPLAY (null when
// unset). The preview and --root modes draw into X windows and always take X11.
bool runsOnWayland(const SaverRequest& request, const char* waylandDisplay, const char* display);

// Parses and runs a saver mode; returns the exit code (2 for a usage error).
int saverCommand(const std::vector<std::string_view>& args);

} // namespace app
