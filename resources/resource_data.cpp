/*
 * Finds compiled-in files by a linear search for the exact, case-sensitive path and returns views
 * of the stored bytes without copying them.
 */
#include "resources/resource_data.h"

#include <cstddef>

namespace resources::generated {
struct Entry { const char* name; const std::uint8_t* data; std::size_t size; };
extern const Entry kEntries[];
extern const std::size_t kEntryCount;
} // namespace resources::generated

namespace resources {

std::span<const std::uint8_t> findResource(std::string_view path)
{
    for (std::size_t i = 0; i < generated::kEntryCount; ++i) {
        const auto& entry = generated::kEntries[i];
        if (path == entry.name)
            return {entry.data, entry.size};
    }
    return {};
}

std::string_view findTextResource(std::string_view path)
{
    auto bytes = findResource(path);
    // A missing path gives a null pointer with size 0, which makes an empty view.
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

} // namespace resources
