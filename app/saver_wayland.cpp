// Running a saver mode on a Wayland compositor: the host's saver on the first
// screen the backend offers (an overlay on each output, or the trial window), the
// other outputs covered in black.

#include "app/saver_wayland.h"

#include "host/saver.h"

#if DAUBERY_HAVE_WAYLAND
#include "platform/wayland/backend.h"
#endif

#include <cstdio>

namespace app {

#if DAUBERY_HAVE_WAYLAND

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
    const wl::Screen screen = wl::sessionScreens(*s).front();
    host::SaverShell shell;
    shell.width = screen.width;
    shell.height = screen.height;
    shell.depth = wl::sessionDepth(*s);
    shell.attach = [s, id = screen.id](platform::Window* window, platform::Surface* surface) {
        wl::attachWindow(*s, id, window, surface);
    };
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
