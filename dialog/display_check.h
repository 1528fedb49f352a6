#pragma once
// Whether there is a display to show the dialog on, asked before Qt starts (Qt ends
// the process with a fatal error when it cannot connect to one).

namespace dialog {

// True when QT_QPA_PLATFORM chooses a platform, when the X display in DISPLAY opens,
// or when WAYLAND_DISPLAY is set.
bool haveDisplay();

} // namespace dialog
