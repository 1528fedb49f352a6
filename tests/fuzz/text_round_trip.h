#pragma once
// The promise of the text form: assembling the dump of a macro gives the macro back
// byte for byte up to the end of its last readable command. A broken promise aborts,
// so the fuzzer keeps the input.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

#include "macro/macro_file.h"
#include "macro/macro_text.h"
#include "macro/player.h"

namespace fuzz {

// Reads every command of `bytes` as the player does and gives the offset where the
// last readable command ends (the header's end when none can be read), or -1 when the
// title header itself is cut short.
inline long readableEnd(std::span<const std::uint8_t> bytes)
{
    const bool titled = bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFF;
    if (titled && (bytes.size() < 3 || 3u + bytes[2] > bytes.size()))
        return -1;
    macro::MacroFile file = macro::macroFromBytes(bytes);
    std::uint64_t end = macro::skipMacroHeader(&file);
    for (;;) {
        macro::ReadResult read = macro::readCommand(&file);
        if (!read.node)
            break;
        macro::destroyNode(read.node);
        end = file.position;
    }
    return static_cast<long>(end);
}

[[noreturn]] inline void fail(const char* what, const std::string& detail)
{
    std::fprintf(stderr, "round trip: %s\n%s\n", what, detail.c_str());
    std::abort();
}

inline void checkDumpAssemblesBack(std::span<const std::uint8_t> bytes)
{
    const long end = readableEnd(bytes);
    const std::string text = macro::dumpMacro(bytes);
    if (end < 0)
        return;
    macro::AssembleResult assembled = macro::assembleMacro(text);
    if (!assembled.ok)
        fail("the dump does not assemble", assembled.error + "\n--- dump:\n" + text);
    std::span<const std::uint8_t> expected = bytes.first(static_cast<std::size_t>(end));
    if (assembled.bytes.size() != expected.size() ||
        !std::equal(expected.begin(), expected.end(), assembled.bytes.begin()))
        fail("the dump assembles to other bytes",
             "expected " + std::to_string(expected.size()) + " bytes, got " +
                 std::to_string(assembled.bytes.size()) + "\n--- dump:\n" + text);
}

} // namespace fuzz
