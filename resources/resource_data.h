#pragma once
// Data files compiled into the program (everything below resources/data/).

#include <cstdint>
#include <span>
#include <string_view>

namespace resources {

// The bytes of the file at `path` below resources/data/ ("styles/2020.txt"), or an
// empty span when there is none. The bytes are followed by one NUL not counted in
// the span, so text resources can be read as C strings.
std::span<const std::uint8_t> findResource(std::string_view path);

// The text of `path` as a string view (empty when missing).
std::string_view findTextResource(std::string_view path);

} // namespace resources
