/*
 * Puts a name in double quotes so that it stays readable whatever bytes it holds. Printable ASCII
 * and well-formed printable UTF-8 pass unchanged, quotes, backslashes and common control
 * characters get a letter escape, and other bytes become octal, one at a time.
 */
#include "platform/quote_name.h"

namespace platform {
namespace {

// The length of the UTF-8 character of printable code points that starts at `at`,
// or 0 when the bytes there are not one (cut, overlong, a surrogate, a C1 control).
std::size_t utf8Length(std::string_view s, std::size_t at)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    char32_t code = 0;
    // C0 and C1 could only begin overlong forms, so two-byte leads start at C2.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
    } else {
        return 0;
    }
    // Checked before the continuation bytes are read, so a character cut off by the end of the
    // name is not read past it.
    if (at + length > s.size())
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (byte(at + i) & 0x3F);
    }
    // E0 80 80 decodes to 0 and counts as overlong; ED A0 80 decodes to D800, a surrogate.
    const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    const bool unprintable = code < 0xA0 || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF;
    return overlong || unprintable ? 0 : length;
}

} // namespace

std::string quotedName(std::string_view name)
{
    std::string out = "\"";
    for (std::size_t i = 0; i < name.size();) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        const char* escape = nullptr;
        switch (c) {
        case '"': escape = "\\\""; break;
        case '\\': escape = "\\\\"; break;
        case '\a': escape = "\\a"; break;
        case '\b': escape = "\\b"; break;
        case '\t': escape = "\\t"; break;
        case '\n': escape = "\\n"; break;
        case '\v': escape = "\\v"; break;
        case '\f': escape = "\\f"; break;
        case '\r': escape = "\\r"; break;
        default: break;
        }
        if (escape) {
            out += escape;
            ++i;
        } else if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
            ++i;
        } else if (std::size_t n = c >= 0x80 ? utf8Length(name, i) : 0) {
            out.append(name.substr(i, n));
            i += n;
        } else {
            // Three digits every time, so a digit following in the name cannot be taken as part of
            // the escape: byte 1B becomes \033. Only one byte is consumed, and the next is
            // examined afresh.
            const char octal[] = {'\\', static_cast<char>('0' + (c >> 6)), static_cast<char>('0' + ((c >> 3) & 7)),
                                  static_cast<char>('0' + (c & 7)), 0};
            out += octal;
            ++i;
        }
    }
    return out + "\"";
}

} // namespace platform
