#pragma once
// The tools' files: reading an input once with a bound on its size, encoding
// pictures losslessly as PNG or binary PPM, and writing an output so that nothing
// the user has is replaced by something else.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "image/rgb_picture.h"

namespace host {

enum class ImageFileKind { Png, Ppm, Bmp, Unknown };

// By the path's extension, without regard to case.
ImageFileKind imageFileKind(const std::string& path);
// By a --format name: "png", "ppm" or "bmp".
ImageFileKind imageFileKindByName(const std::string& name);

// The most any tool keeps of one input: a macro or a text larger than this is
// refused rather than read on without end (as /dev/zero would be).
constexpr std::size_t kInputLimitBytes = std::size_t{256} << 20;
constexpr const char* kInputLimitText = "256 MB";

// Reads `path` ("-": standard input) once from its start, so pipes, FIFOs and
// devices work. Returns an empty string on success, else the reason in a few words
// ("is a folder", "is larger than 256 MB", the system's message).
std::string readInputFile(const std::string& path, std::vector<std::uint8_t>* out,
                          std::size_t limit = kInputLimitBytes);

// The file's bytes in the given format; empty on failure (out of memory). The PNG
// compression level runs from 1 (fastest, for the many frames of a time-lapse) to 9.
std::vector<std::uint8_t> encodePng(const image::RgbPicture& image, int compressionLevel = 6);
std::vector<std::uint8_t> encodePpm(const image::RgbPicture& image);

// Writes `bytes` to `path`:
// - "-" is standard output;
// - a path that is a symbolic link is written through to the file it points to,
//   and the link stays;
// - a device or FIFO is opened and written directly;
// - a regular file, or a name that does not exist yet, is written to a new
//   temporary file beside it that is then renamed into place, so an earlier file
//   is never left half written (its permissions are kept);
// - a folder is refused.
// Returns an empty string on success, else the reason.
std::string writeOutputFile(const std::string& path, std::span<const std::uint8_t> bytes);

// Shorthands: encode, then writeOutputFile.
std::string writePng(const std::string& path, const image::RgbPicture& image);
std::string writePpm(const std::string& path, const image::RgbPicture& image);

} // namespace host
