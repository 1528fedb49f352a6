#pragma once
// Writing pictures losslessly as PNG or binary PPM.

#include <cstdint>
#include <string>
#include <vector>

namespace host {

// An RGB picture, three bytes per pixel, rows from the top, no padding.
struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
};

enum class ImageFileKind { Png, Ppm, Bmp, Unknown };

// By the path's extension, without regard to case.
ImageFileKind imageFileKind(const std::string& path);

// Writes the picture to a temporary file beside `path` and renames it into place,
// so an existing picture is never left half written. Returns an empty string on
// success, else the reason.
std::string writePng(const std::string& path, const RgbImage& image);
std::string writePpm(const std::string& path, const RgbImage& image);

// Replaces `path` with `bytes` in the same all-or-nothing way.
std::string writeFileAtomically(const std::string& path, const void* bytes, std::size_t size);

} // namespace host
