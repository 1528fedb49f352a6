#pragma once
// Profile strings: "key=value" entries in "[section]"s of a small text file, the
// per-user store of the install folder.

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// The entry's value (blanks around it removed, and one pair of enclosing quotes),
// cut to at most maxChars bytes; `fallback` when the file, the section or the key is
// missing. Section and key names compare without regard to the case of ASCII letters.
std::string readProfileString(const std::string& path, std::string_view section, std::string_view key,
                              std::string_view fallback, std::size_t maxChars);

// Sets the entry, keeping every other line of the file as it was; the section is
// appended when missing. The file is replaced atomically. 0 when it cannot be written.
[[nodiscard]] int writeProfileString(const std::string& path, std::string_view section, std::string_view key,
                                     std::string_view value);

} // namespace platform
