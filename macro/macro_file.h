#pragma once
// A macro being read: a file on disk or bytes in memory, read front to back.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>

namespace macro {

struct MacroFile {
    std::FILE* file = nullptr;               // set when reading from disk
    std::span<const std::uint8_t> bytes;     // set when reading from memory
    std::uint64_t size = 0;                  // total bytes of the macro
    std::uint64_t position = 0;              // next byte to read
};

// A macro over bytes held by the caller for as long as it is read.
MacroFile macroFromBytes(std::span<const std::uint8_t> bytes);

// Opens `path` for reading; false when it cannot be opened.
[[nodiscard]] int openMacroFile(const char* path, MacroFile* out);
void closeMacroFile(MacroFile* macro);

// Bytes left before the end of the macro.
constexpr std::uint64_t remainingBytes(const MacroFile& macro)
{
    return macro.position < macro.size ? macro.size - macro.position : 0;
}

// Reads up to n bytes into out; returns how many arrived.
std::size_t readMacroBytes(MacroFile* macro, void* out, std::size_t n);

// Moves the read position to `position` (clamped to the end).
void seekMacro(MacroFile* macro, std::uint64_t position);

} // namespace macro
