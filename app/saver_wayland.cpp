// Running a saver mode on a Wayland compositor: the host's saver with a cycle on
// each screen the backend offers (an overlay on every output, or the trial
// window), following the outputs as they come and go.

#include "app/saver_wayland.h"

#include "host/saver.h"

#if DAUBERY_HAVE_WAYLAND
#include "platform/wayland/backend.h"
#endif

#include <cstdio>

namespace app {

#if DAUBERY_HAVE_WAYLAND

namespace {

std::vector<host::SaverScreen> saverScreens(const platform::wayland::Session& session)
{
    std::vector<host::SaverScreen> screens;
    for (const auto& screen : platform::wayland::sessionScreens(session))
        screens.push_back({screen.id, screen.width, screen.height});
    return screens;
}

} // namespace

int runSaverOnWayland(const SaverRequest& request, const host::SaverOverrides& overrides)
{
    namespace wl = platform::wayland;
    wl::Target target;
    target.mode = request.mode == SaverMode::Trial ? wl::WindowMode::Trial : wl::WindowMode::FullScreen;
    target.forcedDepth = request.depth;
    std::string error, notice;
    auto session = wl::openSession(target, &error, &notice);
    if (!session) {
        std::fprintf(stderr, "daubery: %s\n", error.c_str());
        return 1;
    }
    if (!notice.empty())
        std::fprintf(stderr, "daubery: %s\n", notice.c_str());
    wl::Session* s = session.get();
    host::SaverShell shell;
    shell.screens = saverScreens(*s);
    shell.depth = wl::sessionDepth(*s);
    shell.attach = [s](int screen, platform::Window* window, platform::Surface* surface) {
        wl::attachWindow(*s, screen, window, surface);
    };
    shell.detach = [s](int screen) { wl::detachScreen(*s, screen); };
    shell.screensChanged = [s](std::vector<host::SaverScreen>* screens) {
        wl::ScreenChanges changes = wl::takeScreenChanges(*s);
        if (changes.added.empty() && changes.removed.empty())
            return false;
        *screens = saverScreens(*s);
        return true;
    };
    shell.screenVisible = [s](int screen) { return wl::screenVisible(*s, screen); };
    wl::installBackend(*s);
    int code = host::runSaver(shell, overrides);
    // The backend said in one line that the compositor went away.
    if (wl::sessionLost(*s))
        code = 1;
    session.reset();
    return code;
}

#else

int runSaverOnWayland(const SaverRequest&, const host::SaverOverrides&)
{
    std::fputs("daubery: this daubery was built without its Wayland backend\n", stderr);
    return 1;
}

#endif

} // namespace app
