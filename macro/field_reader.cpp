/*
 * Decodes the argument bytes of a command into numbers, strings and colours. All reads end in
 * readBlock, which clears the reader's ok flag on the first short read, so a caller can read a
 * whole record in file order and test ok once at the end.
 */
#include "macro/field_reader.h"

#include <algorithm>
#include <cstring>

namespace macro {

void readBlock(FieldReader& in, void* out, std::size_t n)
{
    if (!in.ok)
        return;
    // A partial read fails too, though the file position has already moved past the bytes that did
    // arrive.
    in.ok = readMacroBytes(in.file, out, n) == n;
}

int readByte(FieldReader& in)
{
    std::uint8_t b = 0;
    readBlock(in, &b, 1);
    return in.ok ? b : 0;
}

int readWord(FieldReader& in)
{
    // Low byte first: the bytes 34 12 give 0x1234.
    std::uint8_t b[2] = {};
    readBlock(in, b, 2);
    return in.ok ? b[0] | b[1] << 8 : 0;
}

int readSignedWord(FieldReader& in)
{
    // The detour through 16 bits carries the sign: FF FF reads as 65535 and becomes -1.
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(readWord(in)));
}

void readString(FieldReader& in, char (&out)[image::kArgStringSize])
{
    std::memset(out, 0, sizeof out);
    int n = readByte(in);
    char text[256] = {};
    readBlock(in, text, static_cast<std::size_t>(n));
    if (!in.ok)
        return;
    // All n bytes are consumed even when fewer are kept, so the next field starts in the right
    // place.
    std::size_t length = static_cast<std::size_t>(std::find(text, text + n, 0) - text);
    if (length > image::kArgStringSize - 1)
        length = image::kArgStringSize - 1;
    std::memcpy(out, text, length);
}

image::ColorSpec readColor(FieldReader& in)
{
    image::ColorSpec color{};
    // After a failed read this is gray; the half-built colour is dropped below.
    int space = colorSpaceFromByte(readByte(in));
    switch (space) {
    case image::kSpaceHsl:
        color.h = static_cast<std::uint8_t>(readByte(in));
        color.s = static_cast<std::uint8_t>(readByte(in));
        color.l = static_cast<std::uint8_t>(readByte(in));
        break;
    case image::kSpaceRgb:
        color.r = static_cast<std::uint8_t>(readByte(in));
        color.g = static_cast<std::uint8_t>(readByte(in));
        color.b = static_cast<std::uint8_t>(readByte(in));
        break;
    case image::kSpaceCmyk:
        color.c = static_cast<std::uint8_t>(readByte(in));
        color.m = static_cast<std::uint8_t>(readByte(in));
        color.y = static_cast<std::uint8_t>(readByte(in));
        color.k = static_cast<std::uint8_t>(readByte(in));
        break;
    default:
        // Only the low byte of the gray word is the level.
        color.gray = static_cast<std::uint8_t>(readWord(in) & 0xFF);
        break;
    }
    if (!in.ok)
        return image::ColorSpec{};
    image::completeColor(color, space);
    return color;
}

int readTransparency(FieldReader& in) { return image::opacityFromTransparency(readByte(in)); }

} // namespace macro
