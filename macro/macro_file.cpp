#include "macro/macro_file.h"

#include <cstring>

namespace macro {

MacroFile macroFromBytes(std::span<const std::uint8_t> bytes)
{
    MacroFile macro;
    macro.bytes = bytes;
    macro.size = bytes.size();
    return macro;
}

int openMacroFile(const char* path, MacroFile* out)
{
    std::FILE* file = std::fopen(path, "rb");
    if (!file)
        return 0;
    // The size bounds every count read later, so a count can never ask for more
    // than the file holds.
    long size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0)
        size = std::ftell(file);
    if (size < 0 || std::fseek(file, 0, SEEK_SET) != 0) {
        std::fclose(file);
        return 0;
    }
    *out = MacroFile{};
    out->file = file;
    out->size = static_cast<std::uint64_t>(size);
    return 1;
}

void closeMacroFile(MacroFile* macro)
{
    if (macro->file)
        std::fclose(macro->file);
    macro->file = nullptr;
}

std::size_t readMacroBytes(MacroFile* macro, void* out, std::size_t n)
{
    // Never past the size found at opening, so a device that reads on forever still
    // ends where its size says.
    std::uint64_t left = remainingBytes(*macro);
    std::size_t want = n < left ? n : static_cast<std::size_t>(left);
    if (want == 0)
        return 0;
    std::size_t got = want;
    if (macro->file)
        got = std::fread(out, 1, want, macro->file);
    else
        std::memcpy(out, macro->bytes.data() + macro->position, want);
    macro->position += got;
    return got;
}

void seekMacro(MacroFile* macro, std::uint64_t position)
{
    macro->position = position < macro->size ? position : macro->size;
    if (macro->file)
        std::fseek(macro->file, static_cast<long>(macro->position), SEEK_SET);
}

} // namespace macro
