#pragma once
// `daubery paint`: returns the exit code (0 written, 1 the picture could not be
// used, 2 a usage error); errors go to stderr as one line each.

#include <string_view>
#include <vector>

namespace app {

int paintCommand(const std::vector<std::string_view>& args);

} // namespace app
