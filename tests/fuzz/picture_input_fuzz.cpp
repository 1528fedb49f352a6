// The picture input of the painter: any bytes, as a PNG or JPEG file, are either
// refused with a one-line error or decoded into a picture of the size they declare,
// in bounded time and memory.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "paint/picture_file.h"

namespace {

const std::string& inputPath()
{
    static const std::string path = [] {
        const char* dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
        return std::string(dir) + "/daubery-picture-fuzz-" + std::to_string(getpid());
    }();
    return path;
}

void removeInput() { std::remove(inputPath().c_str()); }

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::atexit(removeInput);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::FILE* file = std::fopen(inputPath().c_str(), "wb");
    if (!file)
        std::abort();
    if (size != 0 && std::fwrite(data, 1, size, file) != size)
        std::abort();
    std::fclose(file);

    paint::Picture picture;
    std::string error;
    if (!paint::readPicture(inputPath(), &picture, &error)) {
        if (error.empty() || error.find('\n') != std::string::npos) {
            std::fprintf(stderr, "refused without a one-line error: '%s'\n", error.c_str());
            std::abort();
        }
        return 0;
    }
    if (picture.width < 1 || picture.height < 1 ||
        picture.rgb.size() != static_cast<std::size_t>(picture.width) * picture.height * 3) {
        std::fprintf(stderr, "a picture of %d x %d with %zu bytes\n", picture.width, picture.height, picture.rgb.size());
        std::abort();
    }
    return 0;
}
