#pragma once
// The connection to the compositor that both the saver's session and the idle
// watch open.

#include <wayland-client.h>

#include <string>

namespace platform::wayland {

// Connects to $WAYLAND_DISPLAY (wayland-0 when unset) in $XDG_RUNTIME_DIR; null,
// with one line for the user in *error, when there is no compositor there.
wl_display* connectToCompositor(std::string* error);

} // namespace platform::wayland
