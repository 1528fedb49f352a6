// Whole playback: the bytes are played with runMacro, from the file reader through
// every executor to the repaint of the screen, on the saver's document for a
// 160 x 120 screen of 24, 8 or 4 bits. A macro is outside input: nothing may
// crash, hang or leak.
// One input in five plays with one of the first allocations failing, chosen by its
// size, so that the failure paths of every executor meet arbitrary documents too.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "macro/player.h"
#include "tests/fuzz/fuzz_player.h"

namespace {

// runMacro reads a file: each input is written to one file of this process, kept
// in memory when /dev/shm is there.
const std::string& inputPath()
{
    static const std::string path = [] {
        const char* dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
        return std::string(dir) + "/daubery-play-fuzz-" + std::to_string(getpid()) + ".bcm";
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

    // The display's three depths in turn, so the row converters of each are played too.
    static constexpr int kDepths[] = {24, 8, 4};
    fuzz::Player player(160, 120, kDepths[size % 3]);
    if (!player.ready())
        std::abort();
    if (size % 5 == 4) {
        image::memoryState().allocations = 0;
        image::memoryState().failAllocation = 1 + (size / 5) % 48;
    }
    (void)macro::runMacro(inputPath().c_str());
    image::memoryState().failAllocation = 0;
    return 0;
}
