// The text form's assembler: any text is either refused with a line and column
// inside it, or assembled into bytes that dump and assemble back into themselves.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string_view>

#include "macro/macro_text.h"
#include "tests/fuzz/text_round_trip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    macro::AssembleResult result = macro::assembleMacro(text);
    if (!result.ok) {
        if (result.error.empty() || result.line < 1 || result.column < 1) {
            std::fprintf(stderr, "refused without a position: '%s' at %d:%d\n", result.error.c_str(), result.line,
                         result.column);
            std::abort();
        }
        return 0;
    }
    fuzz::checkDumpAssemblesBack(result.bytes);
    return 0;
}
