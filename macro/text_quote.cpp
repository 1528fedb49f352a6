/*
 * Writes bytes as a quoted string in the escapes that the lexer's readString accepts; a line feed
 * becomes \x0A, so the result stays on one line.
 */
#include "macro/text_quote.h"

namespace macro {

std::string quoteText(std::string_view bytes)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out = "\"";
    for (char ch : bytes) {
        // Unsigned, so that bytes from 0x80 up index kHex correctly.
        auto b = static_cast<unsigned char>(ch);
        if (b == '"' || b == '\\') {
            out += '\\';
            out += ch;
        } else if (b >= 0x20 && b < 0x7F) {
            out += ch;
        } else {
            out += "\\x";
            out += kHex[b >> 4];
            out += kHex[b & 15];
        }
    }
    out += '"';
    return out;
}

} // namespace macro
