#pragma once
// The text form of macros: one command per line by its row name with every field
// named. dumpMacro turns a file's bytes into it; assembleMacro turns it back into
// the bytes, so that assembling a dump gives the file again up to the end of its
// last readable command.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace macro {

// The text form of the macro in `bytes`, with a closing comment that says where and
// why the stream ends.
std::string dumpMacro(std::span<const std::uint8_t> bytes);

struct AssembleResult {
    bool ok = false;
    std::vector<std::uint8_t> bytes; // the macro, when ok
    std::string error;               // "line:column: message", when not ok
    int line = 0;                    // 1-based position of the error
    int column = 0;
};

AssembleResult assembleMacro(std::string_view text);

} // namespace macro
