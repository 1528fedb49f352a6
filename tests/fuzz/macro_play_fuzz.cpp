// Whole playback: the bytes are played with runMacro, from the file reader through
// every executor to the repaint of the screen, on the saver's document for a
// 160 x 120 screen (or DAUBERY_FUZZ_SCREEN) of 24, 8 or 4 bits. A macro is outside
// input: nothing may crash, hang or leak. One input in five plays with one of the
// first allocations failing, chosen by its size, so that the failure paths of every
// executor meet arbitrary documents too.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "macro/player.h"
#include "tests/fuzz/fuzz_player.h"
#include "tests/fuzz/input_file.h"

namespace {

// The screen: 160 x 120 unless DAUBERY_FUZZ_SCREEN gives another as WxH, to play a
// corpus again on the document of a large screen (its resolution scales every
// coordinate recorded at another).
struct Screen {
    int width = 160;
    int height = 120;
};

Screen screen()
{
    static const Screen chosen = [] {
        Screen s;
        if (const char* text = std::getenv("DAUBERY_FUZZ_SCREEN")) {
            int w = 0, h = 0;
            if (std::sscanf(text, "%dx%d", &w, &h) == 2 && w >= 16 && h >= 16 && w <= 8192 && h <= 8192)
                s = {w, h};
        }
        return s;
    }();
    return chosen;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string& path = fuzz::inputFile(data, size);
    // The display's three depths in turn, so the row converters of each are played too.
    static constexpr int kDepths[] = {24, 8, 4};
    fuzz::Player player(screen().width, screen().height, kDepths[size % 3]);
    if (!player.ready())
        std::abort();
    if (size % 5 == 4) {
        image::memoryState().allocations = 0;
        image::memoryState().failAllocation = 1 + (size / 5) % 48;
    }
    (void)macro::runMacro(path.c_str());
    image::memoryState().failAllocation = 0;
    return 0;
}
