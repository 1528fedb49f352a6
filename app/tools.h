#pragma once
// The headless tools of the daubery program. Each returns the process's exit code:
// 0 done, 1 the input could not be used, 2 a usage error; errors go to stderr as
// one line each.

#include <string_view>
#include <vector>

namespace app {

int renderCommand(const std::vector<std::string_view>& args);
int dumpCommand(const std::vector<std::string_view>& args);
int asmCommand(const std::vector<std::string_view>& args);

} // namespace app
