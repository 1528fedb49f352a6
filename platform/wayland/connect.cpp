#include "platform/wayland/connect.h"

#include <cstdlib>

namespace platform::wayland {

wl_display* connectToCompositor(std::string* error)
{
    const char* name = std::getenv("WAYLAND_DISPLAY");
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const bool named = name && *name;
    // Without a runtime folder libwayland can only find an absolute socket path; it
    // would say so in a line of its own.
    if ((!runtime || !*runtime) && !(named && name[0] == '/')) {
        *error = "cannot connect to a Wayland compositor: XDG_RUNTIME_DIR is not set";
        return nullptr;
    }
    wl_display* display = wl_display_connect(nullptr);
    if (!display)
        *error = named ? std::string("cannot connect to the Wayland compositor '") + name + "'"
                       : "cannot connect to a Wayland compositor: WAYLAND_DISPLAY is not set";
    return display;
}

} // namespace platform::wayland
