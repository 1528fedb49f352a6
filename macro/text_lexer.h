#pragma once
// Tokens of the text form. Line ends are tokens, except that a line starting with a
// blank continues the line above; '#' starts a comment that runs to the line's end.

#include <optional>
#include <string>
#include <string_view>

namespace macro {

enum class TokenKind : int { Ident, Number, String, Punct, Newline, End };

struct Token {
    TokenKind kind = TokenKind::End;
    std::string text;     // identifier, the bytes of a string, or one punctuation character
    long long number = 0; // held below a billion in size: larger numbers fit no field anyway
    int line = 1;         // 1-based position of the token's first character
    int column = 1;
};

struct TextError {
    int line;
    int column;
    std::string message;
};

struct Lexer {
    std::string_view text;
    std::size_t pos = 0;
    int line = 1;
    int column = 1;
};

// The next token into `token`, or the error that stops the text.
std::optional<TextError> nextToken(Lexer& lexer, Token& token);

} // namespace macro
