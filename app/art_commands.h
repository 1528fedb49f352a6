#pragma once
// `daubery list` and `daubery config`; each returns the process's exit code (0 done,
// 1 the art or the settings could not be used, 2 a usage error).

#include <string_view>
#include <vector>

namespace app {

int listCommand(const std::vector<std::string_view>& args);
int configCommand(const std::vector<std::string_view>& args);

} // namespace app
