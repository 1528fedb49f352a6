// The picture input of the painter: any bytes, as a PNG or JPEG file, are either
// refused with a one-line error or decoded into a picture of the size they declare,
// in bounded time and memory.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "paint/picture_file.h"
#include "tests/fuzz/input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string& path = fuzz::inputFile(data, size);
    image::RgbPicture picture;
    std::string error;
    if (!paint::readPicture(path, &picture, &error)) {
        if (error.empty() || error.find('\n') != std::string::npos) {
            std::fprintf(stderr, "refused without a one-line error: '%s'\n", error.c_str());
            std::abort();
        }
        return 0;
    }
    if (picture.width < 1 || picture.height < 1 ||
        picture.pixels.size() != static_cast<std::size_t>(picture.width) * picture.height * 3) {
        std::fprintf(stderr, "a picture of %d x %d with %zu bytes\n", picture.width, picture.height,
                     picture.pixels.size());
        std::abort();
    }
    return 0;
}
