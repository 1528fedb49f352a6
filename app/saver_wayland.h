#pragma once
// A saver mode on a Wayland compositor.

#include "app/saver_command.h"
#include "host/saver.h"

namespace app {

// Runs the request's full-screen or trial mode on $WAYLAND_DISPLAY; the exit code.
int runSaverOnWayland(const SaverRequest& request, const host::SaverOverrides& overrides);

} // namespace app
