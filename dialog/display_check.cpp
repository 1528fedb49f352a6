/*
 * Answers from environment variables, with a trial X connection only when DISPLAY alone is set.
 */
#include "dialog/display_check.h"

#include <X11/Xlib.h>

#include <cstdlib>

namespace dialog {

namespace {

bool isSet(const char* name)
{
    const char* value = std::getenv(name);
    // A variable set to an empty string counts as unset.
    return value != nullptr && *value != '\0';
}

} // namespace

bool haveDisplay()
{
    if (isSet("QT_QPA_PLATFORM") || isSet("WAYLAND_DISPLAY"))
        return true;
    if (!isSet("DISPLAY"))
        return false;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    XCloseDisplay(display);
    return true;
}

} // namespace dialog
