// The macro reader alone: every byte sequence is read command by command into
// argument records and released again, and its text form assembles back into it.

#include <cstddef>
#include <cstdint>
#include <span>

#include "tests/fuzz/text_round_trip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::checkDumpAssemblesBack(std::span<const std::uint8_t>(data, size));
    return 0;
}
