// Running a saver mode on the X display: the window the command line asks for,
// the host's saver on it, and the X11 backend pushing what it paints.

#include "app/saver_command.h"

#include "host/saver.h"
#include "platform/x11/backend.h"

#include <cstdio>
#include <cstdlib>

namespace app {
namespace {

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
        target.mode = platform::x11::WindowMode::Trial;
        break;
    }
    return target;
}

std::vector<host::SaverScreen> screensOf(const std::vector<platform::x11::Monitor>& monitors)
{
    std::vector<host::SaverScreen> screens;
    for (const auto& m : monitors)
        screens.push_back({m.id, m.area.right - m.area.left, m.area.bottom - m.area.top});
    return screens;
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
    if (request->mode == SaverMode::Password) {
        std::fputs("daubery: passwords belong to the desktop's screen locker here; nothing to do\n", stderr);
        return 0;
    }
    auto session = platform::x11::openSession(targetFor(*request), &error);
    if (!session) {
        std::fprintf(stderr, "daubery: %s\n", error.c_str());
        return 1;
    }
    platform::x11::Session* x = session.get();
    host::SaverShell shell;
    shell.width = platform::x11::sessionWidth(*x);
    shell.height = platform::x11::sessionHeight(*x);
    shell.depth = platform::x11::sessionDepth(*x);
    shell.preview = request->mode == SaverMode::Preview;
    shell.screens = screensOf(platform::x11::sessionMonitors(*x));
    shell.attach = [x](int screen, platform::Window* window, platform::Surface* surface) {
        platform::x11::attachMonitor(*x, screen, window, surface);
    };
    shell.detach = [x](int screen) { platform::x11::detachMonitor(*x, screen); };
    shell.screensChanged = [x](std::vector<host::SaverScreen>* screens) {
        std::vector<platform::x11::Monitor> monitors;
        if (!platform::x11::takeMonitorChange(*x, &monitors))
            return false;
        *screens = screensOf(monitors);
        return true;
    };
    shell.screenVisible = [x](int) { return platform::x11::sessionVisible(*x); };
    host::SaverOverrides overrides;
    overrides.percent = request->percent;
    overrides.delaySeconds = request->delaySeconds;
    overrides.paintSeconds = request->paintSeconds;
    overrides.artFolders = request->artFolders;
    overrides.samePicture = request->samePicture;
    platform::x11::installBackend(*x);
    int code = host::runSaver(shell, overrides);
    session.reset();
    return code;
}

} // namespace app
