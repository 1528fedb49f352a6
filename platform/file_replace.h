#pragma once
// Writing a whole file so that it is either the old file or the new one, never a
// part: the bytes go to a temporary file in the same folder, which is flushed and
// renamed into place.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace platform {

// Makes the folder and its parents when missing (new folders get mode 0700).
[[nodiscard]] int makeFolders(const std::string& folder);

// Replaces (or creates) `path` with `bytes`; the folder must exist. 0 on failure,
// with the old file untouched and no temporary file left behind.
[[nodiscard]] int replaceFile(const std::string& path, std::span<const std::uint8_t> bytes);

// The whole file, or nothing when it cannot be read. `missing` tells a file that
// does not exist from one that cannot be read.
std::optional<std::vector<std::uint8_t>> readWholeFile(const std::string& path, bool* missing = nullptr);

// Whether a new file can be made in the folder (it exists and is writable).
bool folderWritable(const std::string& folder);

} // namespace platform
