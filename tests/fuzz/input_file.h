#pragma once
// Inputs for code that reads a path: each input is written into one memory file of
// the process (memfd), named by its /proc/self/fd path, so nothing is ever left on
// disk, not even by a crash or a fork-mode child.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

namespace fuzz {

// The path of a file that holds exactly `data` until the next call.
inline const std::string& inputFile(const std::uint8_t* data, std::size_t size)
{
    static const int fd = memfd_create("daubery-fuzz-input", 0);
    static const std::string path = "/proc/self/fd/" + std::to_string(fd);
    if (fd < 0 || ftruncate(fd, 0) != 0 || lseek(fd, 0, SEEK_SET) != 0)
        std::abort();
    for (std::size_t written = 0; written < size;) {
        const ssize_t n = write(fd, data + written, size - written);
        if (n <= 0)
            std::abort();
        written += static_cast<std::size_t>(n);
    }
    return path;
}

} // namespace fuzz
