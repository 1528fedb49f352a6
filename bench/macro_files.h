#pragma once
// The macro files the benchmarks play by default.

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace bench {

// The paths of the .bcm files in a folder, sorted; none when it cannot be read.
inline std::vector<std::string> macrosIn(const std::filesystem::path& folder)
{
    std::vector<std::string> found;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.path().extension() == ".bcm")
            found.push_back(entry.path().string());
    std::sort(found.begin(), found.end());
    return found;
}

} // namespace bench
