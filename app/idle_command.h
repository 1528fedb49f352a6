#pragma once
// `daubery idle`: the Wayland idle daemon.

#include <string_view>
#include <vector>

namespace app {

// Starts the saver after the user has been idle for a while and ends it when the
// user comes back, until a signal stops it; returns the exit code.
int idleCommand(const std::vector<std::string_view>& args);

} // namespace app
