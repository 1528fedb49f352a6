#pragma once
// The finished picture as an 8-bit palette bitmap file: 256 colours made from the
// picture's own by box splitting (pure white and black always among them), the
// pixels error-diffused onto them from the bottom row upward, as the rows are
// stored.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace image {
struct PixelBuffer;
}

namespace host {

constexpr int kBitmapHeaderBytes = 1078; // file header, info header and 256 colour entries

// The file's bytes; nothing when a row cannot be read or memory runs out.
std::optional<std::vector<std::uint8_t>> encodeBitmapFile(image::PixelBuffer* pixels);
// Writes the file in full or not at all (a temporary file renamed into place); 0 on
// failure.
[[nodiscard]] int writeBitmapFile(const std::string& path, image::PixelBuffer* pixels);

// The exported file's name for a macro: the macro's path with the extension of its
// file name replaced by "BMP" (".BMP" appended when the file name has none).
std::string exportFileName(const std::string& macroPath);
// Where the export goes: beside the macro, or in the user's exports folder when the
// macro's folder cannot be written.
std::string exportPathFor(const std::string& macroPath);

} // namespace host
