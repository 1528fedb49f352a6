/*
 * Lists one folder with error codes instead of exceptions, filters the entries by name ending and
 * file type, and sorts what is left.
 */
#include "platform/directory.h"

#include "platform/registry.h"

#include <algorithm>
#include <filesystem>

namespace platform {

std::vector<std::string> findFiles(const std::string& folder, std::string_view extension)
{
    std::vector<std::string> names;
    std::error_code ec;
    std::filesystem::directory_iterator it(folder.empty() ? std::string(".") : folder, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        // A name that is only the extension (".bcm") is a hidden file, not a macro.
        if (name.size() <= extension.size() ||
            !registryNamesEqual(std::string_view(name).substr(name.size() - extension.size()), extension))
            continue;
        std::error_code typeError;
        // This follows symbolic links, so a link to a regular file counts and a dangling one does
        // not.
        if (!it->is_regular_file(typeError))
            continue;
        names.push_back(std::move(name));
    }
    // Directory order is unspecified.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace platform
