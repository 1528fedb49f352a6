// Running a saver mode: on the X display (the window the command line asks for,
// the host's saver on it, the X11 backend pushing what it paints), on Wayland, or
// into the shared memory of a preview.

#include "app/saver_command.h"
#include "app/saver_wayland.h"
#include "host/saver.h"
#include "platform/shared_frames/backend.h"

#if DAUBERY_HAVE_X11
#include "platform/x11/backend.h"
#endif

#include <cstdio>
#include <cstdlib>

namespace app {
namespace {

#if DAUBERY_HAVE_X11

// Translates the request into the X11 backend's terms. saverCommand deals with Password and Frames
// before any X session is opened, so their cases only keep the switch complete.
platform::x11::Target targetFor(const SaverRequest& request)
{
    platform::x11::Target target;
    target.windowId = request.windowId;
    target.forcedDepth = request.depth;
    switch (request.mode) {
    case SaverMode::FullScreen:
        target.mode = platform::x11::WindowMode::FullScreen;
        break;
    case SaverMode::Preview:
        target.mode = platform::x11::WindowMode::Preview;
        break;
    case SaverMode::Root:
        target.mode = platform::x11::WindowMode::Root;
        break;
    case SaverMode::Trial:
    case SaverMode::Password:
    case SaverMode::Frames:
        target.mode = platform::x11::WindowMode::Trial;
        break;
    }
    return target;
}

// Reduces each monitor's rectangle to a size: left 1920 and right 3840 give a width of 1920. The
// position is not passed on, so the id is what ties a screen to its monitor.
std::vector<host::SaverScreen> screensOf(const std::vector<platform::x11::Monitor>& monitors)
{
    std::vector<host::SaverScreen> screens;
    for (const auto& m : monitors)
        screens.push_back({m.id, m.area.right - m.area.left, m.area.bottom - m.area.top});
    return screens;
}

// Opens the session, describes it to the host in a SaverShell and lets host::runSaver work through
// the callbacks until it returns the exit code. The callbacks hold a plain pointer, so the session
// has to outlive that call.
int runSaverOnX11(const SaverRequest& request, const host::SaverOverrides& overrides)
{
    std::string error;
    auto session = platform::x11::openSession(targetFor(request), &error);
    if (!session) {
        std::fprintf(stderr, "daubery: %s\n", error.c_str());
        return 1;
    }
    platform::x11::Session* x = session.get();
    host::SaverShell shell;
    shell.width = platform::x11::sessionWidth(*x);
    shell.height = platform::x11::sessionHeight(*x);
    shell.depth = platform::x11::sessionDepth(*x);
    shell.preview = request.mode == SaverMode::Preview;
    shell.screens = screensOf(platform::x11::sessionMonitors(*x));
    shell.attach = [x](int screen, platform::Window* window, platform::Surface* surface) {
        platform::x11::attachMonitor(*x, screen, window, surface);
    };
    shell.detach = [x](int screen) { platform::x11::detachMonitor(*x, screen); };
    // On false *screens is left as it was; on true it is replaced by the full new list, not by the
    // differences.
    shell.screensChanged = [x](std::vector<host::SaverScreen>* screens) {
        std::vector<platform::x11::Monitor> monitors;
        if (!platform::x11::takeMonitorChange(*x, &monitors))
            return false;
        *screens = screensOf(monitors);
        return true;
    };
    // The screen number is ignored: visibility is asked of the session as a whole, so all monitors
    // get the same answer.
    shell.screenVisible = [x](int) { return platform::x11::sessionVisible(*x); };
    platform::x11::installBackend(*x);
    int code = host::runSaver(shell, overrides);
    // From here on the pointer in the shell's callbacks is dangling, so none of them may be called
    // after this.
    session.reset();
    return code;
}

#else

int runSaverOnX11(const SaverRequest&, const host::SaverOverrides&)
{
    std::fputs("daubery: this daubery was built without its X11 backend\n", stderr);
    return 1;
}

#endif

// The preview in shared memory, reported on standard output.
int runSaverOnFrames(const SaverRequest& request, const host::SaverOverrides& overrides)
{
    std::string error;
    auto session = platform::shared_frames::openSession(request.framesFd, request.framesWidth, request.framesHeight,
                                                        1, &error);
    if (!session) {
        std::fprintf(stderr, "daubery: %s\n", error.c_str());
        return 1;
    }
    platform::shared_frames::Session* f = session.get();
    // Only the size, the preview flag and attach are filled in; the other fields keep the defaults
    // of SaverShell. The callback drops the screen number because the session has a single window.
    host::SaverShell shell;
    shell.width = request.framesWidth;
    shell.height = request.framesHeight;
    shell.preview = true;
    shell.attach = [f](int, platform::Window* window, platform::Surface* surface) {
        platform::shared_frames::attachWindow(*f, window, surface);
    };
    platform::shared_frames::installBackend(*f);
    int code = host::runSaver(shell, overrides);
    session.reset();
    return code;
}

} // namespace

int saverCommand(const std::vector<std::string_view>& args)
{
    std::string error;
    auto request = parseSaverCommand(args, std::getenv("XSCREENSAVER_WINDOW"), &error);
    if (!request) {
        std::fprintf(stderr, "daubery: %s\n", error.c_str());
        return 2;
    }
    // Answered before any session is opened, so this mode succeeds even without a display.
    if (request->mode == SaverMode::Password) {
        std::fputs("daubery: passwords belong to the desktop's screen locker here; nothing to do\n", stderr);
        return 0;
    }
    // The optional values are handed over as they are, so the host can tell an option that was not
    // given from an explicit 0.
    host::SaverOverrides overrides;
    overrides.percent = request->percent;
    overrides.delaySeconds = request->delaySeconds;
    overrides.paintSeconds = request->paintSeconds;
    overrides.artFolders = request->artFolders;
    overrides.samePicture = request->samePicture;
    // Has to come before the display is chosen: runsOnWayland answers false for Frames, which
    // would send it on to X11.
    if (request->mode == SaverMode::Frames)
        return runSaverOnFrames(*request, overrides);
    if (runsOnWayland(*request, std::getenv("WAYLAND_DISPLAY"), std::getenv("DISPLAY")))
        return runSaverOnWayland(*request, overrides);
    return runSaverOnX11(*request, overrides);
}

} // namespace app
