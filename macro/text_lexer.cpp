/*
 * Cuts the text into tokens, one per nextToken call, with the Lexer as the cursor that carries
 * position, line and column between calls. nextToken skips blanks and comments, decides whether a
 * line end counts, then picks the reader from the first character. Failures come back as a
 * TextError with a position, and an empty optional means that the token was filled in. At the end
 * of the text the token keeps its default kind, End.
 */
#include "macro/text_lexer.h"

#include <cctype>

#include "macro/text_quote.h"

namespace macro {
namespace {

// '\r' counts as a blank, so CRLF text gives the same tokens as LF text.
bool isBlank(char ch) { return ch == ' ' || ch == '\t' || ch == '\r'; }
// The cast matters: the ctype functions are undefined for negative char values, which bytes from
// 0x80 up can be.
bool isWordChar(char ch) { return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_'; }
bool isHexDigit(char ch) { return std::isxdigit(static_cast<unsigned char>(ch)) != 0; }

bool atEnd(const Lexer& lx) { return lx.pos >= lx.text.size(); }
char peek(const Lexer& lx, std::size_t ahead = 0)
{
    // Past the end this gives '\0', which is no blank, digit or word character, so the scanning
    // loops stop there without a test of their own.
    return lx.pos + ahead < lx.text.size() ? lx.text[lx.pos + ahead] : '\0';
}

char advance(Lexer& lx)
{
    // Must not be called at the end of the text, as the index is not checked. All movement goes
    // through here, which keeps line and column in step with pos.
    char ch = lx.text[lx.pos++];
    if (ch == '\n') {
        ++lx.line;
        lx.column = 1;
    } else {
        ++lx.column;
    }
    return ch;
}

void skipBlanksAndComment(Lexer& lx)
{
    while (!atEnd(lx) && isBlank(peek(lx)))
        advance(lx);
    if (peek(lx) == '#')
        while (!atEnd(lx) && peek(lx) != '\n')
            advance(lx);
}

// After a line end: true when the next line starts with a blank and holds more
// than a comment, so that it continues the command above.
bool continues(const Lexer& lx)
{
    std::size_t p = lx.pos;
    if (p >= lx.text.size() || (lx.text[p] != ' ' && lx.text[p] != '\t'))
        return false;
    while (p < lx.text.size() && isBlank(lx.text[p]))
        ++p;
    // A blank or comment-only line gives false and so ends the command.
    return p < lx.text.size() && lx.text[p] != '\n' && lx.text[p] != '#';
}

int digitValue(char ch)
{
    if (std::isdigit(static_cast<unsigned char>(ch)))
        return ch - '0';
    return std::tolower(static_cast<unsigned char>(ch)) - 'a' + 10;
}

std::optional<TextError> readNumber(Lexer& lx, Token& token)
{
    token.kind = TokenKind::Number;
    bool negative = peek(lx) == '-';
    if (negative)
        advance(lx);
    int base = 10;
    if (peek(lx) == '0' && (peek(lx, 1) == 'x' || peek(lx, 1) == 'X')) {
        base = 16;
        advance(lx);
        advance(lx);
    }
    int digits = 0;
    long long value = 0;
    while (isHexDigit(peek(lx)) && digitValue(peek(lx)) < base) {
        // Once the value reaches a billion, further digits are consumed but not added, so long
        // input cannot overflow: 70000000000 stops at 7000000000, still too big for a word.
        if (value < 1000000000)
            value = value * base + digitValue(advance(lx));
        else
            advance(lx);
        ++digits;
    }
    // Catches a lone "-" and a "0x" with no digits after it.
    if (digits == 0)
        return TextError{token.line, token.column, "expected a number"};
    // In "12ab" the loop stops at 'a', and the error points there instead of splitting the text
    // into two tokens.
    if (isWordChar(peek(lx)))
        return TextError{lx.line, lx.column, "unexpected character in a number"};
    token.number = negative ? -value : value;
    return std::nullopt;
}

std::optional<TextError> readString(Lexer& lx, Token& token)
{
    token.kind = TokenKind::String;
    advance(lx);
    for (;;) {
        if (atEnd(lx) || peek(lx) == '\n')
            return TextError{token.line, token.column, "string not closed on its line"};
        char ch = advance(lx);
        if (ch == '"')
            return std::nullopt;
        if (ch != '\\') {
            token.text += ch;
            continue;
        }
        // The backslash is already consumed, so its own column is one back.
        int line = lx.line, column = lx.column - 1;
        char escape = atEnd(lx) ? '\0' : peek(lx);
        if (escape == '"' || escape == '\\') {
            token.text += advance(lx);
        } else if (escape == 'x' && isHexDigit(peek(lx, 1)) && isHexDigit(peek(lx, 2))) {
            advance(lx);
            // The two digits are read in separate statements to fix their order: \x41 gives 4 x 16
            // + 1 = 65, 'A'.
            int high = digitValue(advance(lx));
            int low = digitValue(advance(lx));
            token.text += static_cast<char>(high * 16 + low);
        } else {
            return TextError{line, column, "unknown escape in a string (use \\\", \\\\ or \\xHH)"};
        }
    }
}

} // namespace

std::optional<TextError> nextToken(Lexer& lx, Token& token)
{
    for (;;) {
        skipBlanksAndComment(lx);
        token = Token{};
        token.line = lx.line;
        token.column = lx.column;
        if (atEnd(lx))
            return std::nullopt;
        if (peek(lx) != '\n')
            break;
        // The token's position was taken before this step, so a Newline token points at the end of
        // its own line, not at the next line.
        advance(lx);
        if (!continues(lx)) {
            token.kind = TokenKind::Newline;
            return std::nullopt;
        }
    }
    char ch = peek(lx);
    if (std::isalpha(static_cast<unsigned char>(ch)) || ch == '_') {
        token.kind = TokenKind::Ident;
        while (isWordChar(peek(lx)))
            token.text += advance(lx);
        return std::nullopt;
    }
    if (std::isdigit(static_cast<unsigned char>(ch)) || ch == '-')
        return readNumber(lx, token);
    if (ch == '"')
        return readString(lx, token);
    if (ch == '=' || ch == '(' || ch == ')' || ch == '[' || ch == ']' || ch == ',') {
        token.kind = TokenKind::Punct;
        token.text = advance(lx);
        return std::nullopt;
    }
    return TextError{lx.line, lx.column, "unexpected character " + quoteText(std::string(1, ch))};
}

} // namespace macro
