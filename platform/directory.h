#pragma once
// Directory search: the files of one folder with a given extension.

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Names (without the folder) of the regular files in `folder` whose name ends with
// `extension` (".bcm"; letter case ignored, as the search of "*.bcm" always did),
// in byte order of their names. Empty when the folder is missing or unreadable.
std::vector<std::string> findFiles(const std::string& folder, std::string_view extension);

} // namespace platform
