#include "host/image_file.h"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace host {
namespace {

std::string lowerExtension(const std::string& path)
{
    auto dot = path.find_last_of('.');
    auto slash = path.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    std::string ext = path.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext;
}

std::string temporaryPathFor(const std::string& path)
{
    return path + ".tmp-" + std::to_string(::getpid());
}

// Closes the temporary file and moves it over `path`, or removes it on failure.
std::string finishTemporary(std::FILE* file, const std::string& temporary, const std::string& path,
                            std::string error)
{
    if (std::fclose(file) != 0 && error.empty())
        error = std::strerror(errno);
    if (error.empty() && std::rename(temporary.c_str(), path.c_str()) != 0)
        error = std::strerror(errno);
    if (!error.empty())
        std::remove(temporary.c_str());
    return error;
}

struct PngWriteState {
    std::string error;
};

void onPngError(png_structp png, png_const_charp message)
{
    static_cast<PngWriteState*>(png_get_error_ptr(png))->error = message;
    png_longjmp(png, 1);
}

void onPngWarning(png_structp, png_const_charp) {}

} // namespace

ImageFileKind imageFileKind(const std::string& path)
{
    std::string ext = lowerExtension(path);
    if (ext == "png")
        return ImageFileKind::Png;
    if (ext == "ppm")
        return ImageFileKind::Ppm;
    if (ext == "bmp")
        return ImageFileKind::Bmp;
    return ImageFileKind::Unknown;
}

std::string writeFileAtomically(const std::string& path, const void* bytes, std::size_t size)
{
    std::string temporary = temporaryPathFor(path);
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file)
        return std::strerror(errno);
    std::string error;
    if (size && std::fwrite(bytes, 1, size, file) != size)
        error = std::strerror(errno);
    return finishTemporary(file, temporary, path, error);
}

std::string writePpm(const std::string& path, const RgbImage& image)
{
    std::string header = "P6\n" + std::to_string(image.width) + " " + std::to_string(image.height) + "\n255\n";
    std::vector<std::uint8_t> bytes(header.begin(), header.end());
    bytes.insert(bytes.end(), image.pixels.begin(), image.pixels.end());
    return writeFileAtomically(path, bytes.data(), bytes.size());
}

std::string writePng(const std::string& path, const RgbImage& image)
{
    std::string temporary = temporaryPathFor(path);
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file)
        return std::strerror(errno);

    PngWriteState state;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, onPngError, onPngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, nullptr);
        return finishTemporary(file, temporary, path, "out of memory");
    }
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                     PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        const std::size_t stride = static_cast<std::size_t>(image.width) * 3;
        for (int y = 0; y < image.height; ++y)
            png_write_row(png, image.pixels.data() + stride * static_cast<std::size_t>(y));
        png_write_end(png, nullptr);
    } else if (state.error.empty()) {
        state.error = "cannot write PNG";
    }
    png_destroy_write_struct(&png, &info);
    return finishTemporary(file, temporary, path, state.error);
}

} // namespace host
