/*
 * Assembles the text form of a macro into its binary bytes. assembleMacro runs parseMacro over the
 * tokens, which hands the title and each command to its own parser; a command's fields are
 * collected by name in any order, then emitCommand passes them to writeCommand in the order of the
 * command's layout. The parse functions share one Parser with a single token of lookahead. The
 * first error ends the work and travels back as a filled Result, and the caller gets its position
 * and message but no bytes.
 */
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "macro/command_table.h"
#include "macro/command_writer.h"
#include "macro/macro_text.h"
#include "macro/style_names.h"
#include "macro/text_layout.h"
#include "macro/text_lexer.h"

namespace macro {
namespace {

using Result = std::optional<TextError>;

// The assembler's place in the text: the lexer and the token it looks at.
struct Parser {
    Lexer lexer;
    // Read but not yet used: a parse function starts on its first token and, on success, leaves
    // the token after its last one here.
    Token tok;
};

// A field's value as the text gives it.
struct Value {
    // Set before the value is parsed; a second use of the same field is recognised by it.
    bool given = false;
    // Kept for errors found only after the whole command is read, such as points that do not fit
    // hasPressure.
    Token at;                              // where it was given
    int number = 0;                        // Byte, Word, Transparency, HasPressure, Style
    std::string text;                      // String
    std::vector<std::uint8_t> colorBytes;  // Color, as written to the file
    // One inner vector per point; parsePoints makes sure they all have the same size, 2 or 3.
    std::vector<std::vector<int>> points;  // BrushPoints, PointPairs
};

// A name in single quotes, for messages.
std::string quoted(std::string_view name)
{
    std::string text(1, '\'');
    text.append(name);
    text.push_back('\'');
    return text;
}

// For errors noticed after the parser has moved on; error points at the current token instead.
TextError errorAt(const Token& at, const std::string& message) { return {at.line, at.column, message}; }
TextError error(const Parser& p, const std::string& message) { return errorAt(p.tok, message); }

// An empty Result means success, so callers test it and return a filled one unchanged.
Result advance(Parser& p) { return nextToken(p.lexer, p.tok); }

// Moves on, skipping line ends: inside brackets and parentheses a value may run over
// several lines.
Result advanceInside(Parser& p)
{
    // The end of the text is not skipped: an unclosed bracket stops on the End token, and the next
    // expectation fails there.
    do {
        if (auto e = advance(p))
            return e;
    } while (p.tok.kind == TokenKind::Newline);
    return std::nullopt;
}

bool isPunct(const Parser& p, char ch) { return p.tok.kind == TokenKind::Punct && p.tok.text[0] == ch; }
bool isIdent(const Parser& p, std::string_view name) { return p.tok.kind == TokenKind::Ident && p.tok.text == name; }
bool atLineEnd(const Parser& p) { return p.tok.kind == TokenKind::Newline || p.tok.kind == TokenKind::End; }

// inside says whether line ends after the mark are skipped. The mark that closes a value must pass
// false, or the next line would be read as part of this command.
Result expectPunct(Parser& p, char ch, bool inside)
{
    if (!isPunct(p, ch))
        return error(p, "expected " + quoted(std::string_view(&ch, 1)));
    return inside ? advanceInside(p) : advance(p);
}

// Both bounds are inclusive and are tested before the cast to int, so a huge number is refused
// instead of wrapping. out changes only when the number is in range.
Result expectNumber(Parser& p, long long low, long long high, int& out, bool inside, const std::string& what)
{
    if (p.tok.kind != TokenKind::Number)
        return error(p, "expected " + what);
    if (p.tok.number < low || p.tok.number > high)
        return error(p, what + " must be " + std::to_string(low) + ".." + std::to_string(high));
    out = static_cast<int>(p.tok.number);
    return inside ? advanceInside(p) : advance(p);
}

// title "TEXT", or a header cut short as a dump shows it: title "TE" length=5 (the
// length byte claims more text than follows) or title length=none (the FF FF mark
// alone). A cut header is the end of the file, so `cut` is set.
Result parseTitle(Parser& p, std::vector<std::uint8_t>& out, bool& cut)
{
    if (auto e = advance(p))
        return e;
    bool hasText = p.tok.kind == TokenKind::String;
    std::string text;
    if (hasText) {
        text = p.tok.text;
        if (text.size() > 255)
            return error(p, "a title holds at most 255 bytes");
        if (auto e = advance(p))
            return e;
    }
    int length = static_cast<int>(text.size());
    bool noLength = false;
    if (isIdent(p, "length")) {
        if (auto e = advance(p))
            return e;
        if (auto e = expectPunct(p, '=', false))
            return e;
        // none is accepted only without a text, since text bytes cannot follow a header that has
        // no length byte.
        if (!hasText && isIdent(p, "none")) {
            noLength = true;
            if (auto e = advance(p))
                return e;
        } else if (auto e = expectNumber(p, static_cast<long long>(text.size()), 255, length, false,
                                         "the title's length")) {
            return e;
        }
        // A length of 5 for the text TE claims three bytes that are not there, so the title is
        // cut; a length of 2 only repeats its size, and commands may follow.
        cut = noLength || length > static_cast<int>(text.size());
    } else if (!hasText) {
        return error(p, "expected the title as a quoted string");
    }
    if (!atLineEnd(p))
        return error(p, "expected the end of the line");
    // Written only once the whole line has parsed. TE with length=5 gives FF FF 05 54 45, and
    // length=none gives FF FF alone.
    out.insert(out.end(), {0xFF, 0xFF});
    if (!noLength)
        out.push_back(static_cast<std::uint8_t>(length));
    out.insert(out.end(), text.begin(), text.end());
    return std::nullopt;
}

// A style by index, by name, or as index("name") when the name must match.
Result parseStyle(Parser& p, const CommandDescriptor& row, Value& v)
{
    std::span<const std::string_view> names = styleNames(row.row);
    if (p.tok.kind == TokenKind::String) {
        // If a table repeats a name, its first index is taken.
        for (std::size_t i = 0; i < names.size(); ++i)
            if (names[i] == p.tok.text) {
                v.number = static_cast<int>(i);
                return advance(p);
            }
        return error(p, quoted(row.name) + " has no style \"" + p.tok.text + "\"");
    }
    if (auto e = expectNumber(p, 0, 255, v.number, false, "a style index or name"))
        return e;
    // A bare index ends here; any byte is accepted, even one outside the table.
    if (!isPunct(p, '('))
        return std::nullopt;
    if (auto e = advanceInside(p))
        return e;
    if (p.tok.kind != TokenKind::String)
        return error(p, "expected the style's name as a quoted string");
    // Compared with the name a reader would select rather than with names[number]: an index past
    // the table has to be written with the name it falls back to.
    std::string_view selected = styleNameFor(row.row, v.number);
    if (p.tok.text != selected)
        return error(p, "style " + std::to_string(v.number) + " is \"" + std::string(selected) + "\", not \"" +
                            p.tok.text + "\"");
    if (auto e = advanceInside(p))
        return e;
    return expectPunct(p, ')', false);
}

// gray's two extras keep bytes the reader ignores: high=H (the gray word's high
// byte) and space=T (a space byte other than 1..4).
Result parseGrayExtras(Parser& p, int& high, int& spaceByte)
{
    bool haveHigh = false, haveSpace = false;
    while (isPunct(p, ',')) {
        if (auto e = advanceInside(p))
            return e;
        bool isHigh = isIdent(p, "high");
        bool isSpace = isIdent(p, "space");
        if ((!isHigh && !isSpace) || (isHigh && haveHigh) || (isSpace && haveSpace))
            return error(p, "expected 'high=' or 'space=' once each");
        if (auto e = advanceInside(p))
            return e;
        if (auto e = expectPunct(p, '=', true))
            return e;
        if (isHigh) {
            haveHigh = true;
            if (auto e = expectNumber(p, 0, 255, high, true, "the high byte"))
                return e;
        } else {
            haveSpace = true;
            // expectNumber moves past the number, so its token is saved for the error below.
            Token at = p.tok;
            if (auto e = expectNumber(p, 0, 255, spaceByte, true, "a space byte"))
                return e;
            // That leaves 0, 1 and 5..255. With 2, 3 or 4 the bytes would name another colour
            // space.
            if (spaceByte >= 2 && spaceByte <= 4)
                return errorAt(at, "space 2, 3 and 4 are hsl, rgb and cmyk, not gray");
        }
    }
    return std::nullopt;
}

Result parseColor(Parser& p, Value& v)
{
    struct Space {
        std::string_view name;
        int space;
        int components;
    };
    // The numbers are the space bytes written to the file, followed by how many values the
    // parentheses must hold.
    static constexpr Space kSpaces[] = {{"gray", 1, 1}, {"hsl", 2, 3}, {"rgb", 3, 3}, {"cmyk", 4, 4}};
    const Space* space = nullptr;
    for (const Space& s : kSpaces)
        if (isIdent(p, s.name))
            space = &s;
    if (!space)
        return error(p, "expected a colour: gray(..), rgb(..), hsl(..) or cmyk(..)");
    // Line ends are not skipped yet, so the opening parenthesis must stand on the same line as the
    // name.
    if (auto e = advance(p))
        return e;
    if (auto e = expectPunct(p, '(', true))
        return e;
    std::vector<int> components;
    for (int i = 0; i < space->components; ++i) {
        if (i > 0)
            if (auto e = expectPunct(p, ',', true))
                return e;
        int c = 0;
        if (auto e = expectNumber(p, 0, 255, c, true, "a colour component"))
            return e;
        components.push_back(c);
    }
    int high = 0;
    int spaceByte = space->space;
    if (space->space == 1)
        if (auto e = parseGrayExtras(p, high, spaceByte))
            return e;
    if (auto e = expectPunct(p, ')', false))
        return e;
    // rgb(255,0,16) becomes 03 FF 00 10. gray(128,high=2,space=9) becomes 09 80 02, the high byte
    // coming after the gray value.
    v.colorBytes.push_back(static_cast<std::uint8_t>(spaceByte));
    for (int c : components)
        v.colorBytes.push_back(static_cast<std::uint8_t>(c));
    if (space->space == 1)
        v.colorBytes.push_back(static_cast<std::uint8_t>(high));
    return std::nullopt;
}

// [(x,y) (x,y) ...], or (x,y,pressure) for brushes; commas between points optional.
Result parsePoints(Parser& p, Value& v)
{
    if (auto e = expectPunct(p, '[', true))
        return e;
    while (!isPunct(p, ']')) {
        if (v.points.size() == 65535)
            return error(p, "a command holds at most 65535 points");
        Token start = p.tok;
        if (auto e = expectPunct(p, '(', true))
            return e;
        std::vector<int> point;
        for (;;) {
            int c = 0;
            // Takes a 16-bit word in signed or unsigned form: -1 and 65535 have the same bits.
            if (auto e = expectNumber(p, -32768, 65535, c, true, "a coordinate"))
                return e;
            point.push_back(c);
            if (isPunct(p, ')'))
                break;
            // Reached only when no closing parenthesis follows, so a fourth value is refused
            // before it is read.
            if (point.size() == 3)
                return error(p, "expected ')': a point has two or three values");
            if (auto e = expectPunct(p, ',', true))
                return e;
        }
        if (point.size() < 2)
            return errorAt(start, "a point has two or three values");
        // Because of this check emitCommand can take the first point's size as the size of them
        // all.
        if (!v.points.empty() && v.points.front().size() != point.size())
            return errorAt(start, "every point of a command has the same number of values");
        v.points.push_back(std::move(point));
        if (auto e = advanceInside(p))
            return e;
        // The comma may also follow the last point: [(1,2),] is accepted.
        if (isPunct(p, ','))
            if (auto e = advanceInside(p))
                return e;
    }
    // A plain advance, so the line end after the bracket stays visible to parseCommand, whose loop
    // stops at it.
    return advance(p);
}

Result parseValue(Parser& p, const CommandDescriptor& row, const TextField& field, Value& v)
{
    switch (field.kind) {
    case FieldKind::Byte:
    case FieldKind::Transparency:
    // Any byte is kept as given: hasPressure=7 stays 7 and counts as set.
    case FieldKind::HasPressure: return expectNumber(p, 0, 255, v.number, false, "a byte value");
    case FieldKind::Word: return expectNumber(p, 0, 65535, v.number, false, "a word value");
    case FieldKind::String:
        if (p.tok.kind != TokenKind::String)
            return error(p, "expected a quoted string");
        if (p.tok.text.size() > 255)
            return error(p, "a string holds at most 255 bytes");
        v.text = p.tok.text;
        return advance(p);
    case FieldKind::Style: return parseStyle(p, row, v);
    case FieldKind::Color: return parseColor(p, v);
    case FieldKind::BrushPoints:
    case FieldKind::PointPairs: return parsePoints(p, v);
    case FieldKind::PointCount: break;
    }
    return error(p, "this field is given by the points");
}

// Checks the points against the pressure flag (deriving the flag when it is not
// given), then writes the fields in file order.
Result emitCommand(const CommandDescriptor& row, std::span<const TextField> layout, std::vector<Value>& values,
                   std::vector<std::uint8_t>& out)
{
    const Value* pointValue = nullptr;
    Value* pressure = nullptr;
    for (std::size_t i = 0; i < layout.size(); ++i) {
        if (layout[i].kind == FieldKind::BrushPoints || layout[i].kind == FieldKind::PointPairs)
            pointValue = &values[i];
        if (layout[i].kind == FieldKind::HasPressure)
            pressure = &values[i];
    }
    // 0 stands for no points, whether the field is missing or its list is empty; either pressure
    // flag is then accepted.
    std::size_t arity = pointValue && !pointValue->points.empty() ? pointValue->points.front().size() : 0;
    if (pressure) {
        // Three values a point give 1; two values, or no points, give 0.
        if (!pressure->given)
            pressure->number = arity == 3 ? 1 : 0;
        std::size_t wanted = pressure->number ? 3 : 2;
        if (arity != 0 && arity != wanted)
            return errorAt(pointValue->at, pressure->number ? "with hasPressure the points are (x,y,pressure)"
                                                            : "without hasPressure the points are (x,y)");
    } else if (arity == 3) {
        return errorAt(pointValue->at, quoted(row.name) + " points are (x,y)");
    }
    std::vector<FieldValue> fields(layout.size());
    for (std::size_t i = 0; i < layout.size(); ++i) {
        Value& v = values[i];
        FieldValue& field = fields[i];
        // A HasPressure that was not given still uses number, because it was derived above; other
        // missing fields take the layout's default.
        field.number = v.given || layout[i].kind == FieldKind::HasPressure ? v.number : layout[i].defaultValue;
        field.text = std::move(v.text);
        if (v.given)
            field.color = std::move(v.colorBytes);
        // The points are flattened: (1,2) (3,4) becomes 1, 2, 3, 4.
        for (const std::vector<int>& point : v.points)
            field.points.insert(field.points.end(), point.begin(), point.end());
    }
    writeCommand(out, row.row, fields);
    return std::nullopt;
}

Result parseCommand(Parser& p, std::vector<std::uint8_t>& out)
{
    const CommandDescriptor* row = commandByName(p.tok.text);
    if (!row)
        return error(p, "unknown command " + quoted(p.tok.text));
    if (row->form == BinaryForm::TextOnly || row->form == BinaryForm::NoReader)
        return error(p, quoted(p.tok.text) + " has no binary form and cannot be written to a macro");
    // Row 0 can be found by name, but its byte would end the macro before anything written after
    // it.
    if (row->row == 0)
        return error(p, quoted(p.tok.text) + " is byte 0, which ends a macro");
    std::span<const TextField> layout = textLayout(row->row);
    // Runs parallel to layout: values[i] belongs to layout[i], whatever order the text uses.
    std::vector<Value> values(layout.size());
    if (auto e = advance(p))
        return e;
    while (!atLineEnd(p)) {
        if (p.tok.kind != TokenKind::Ident)
            return error(p, "expected a field name");
        // A point count is passed over, as it follows from the points; naming one is reported as
        // an unknown field.
        std::size_t index = 0;
        while (index < layout.size() &&
               (layout[index].name != p.tok.text || layout[index].kind == FieldKind::PointCount))
            ++index;
        if (index == layout.size())
            return error(p, layout.empty() ? quoted(row->name) + " takes no fields"
                                           : quoted(row->name) + " has no field " + quoted(p.tok.text));
        Value& v = values[index];
        if (v.given)
            return error(p, "field " + quoted(p.tok.text) + " given twice");
        v.given = true;
        if (auto e = advance(p))
            return e;
        if (auto e = expectPunct(p, '=', false))
            return e;
        v.at = p.tok;
        if (auto e = parseValue(p, *row, layout[index], v))
            return e;
    }
    // Also reached by a command with no fields given, which is then written from defaults.
    return emitCommand(*row, layout, values, out);
}

Result parseMacro(Parser& p, std::vector<std::uint8_t>& out)
{
    if (auto e = advance(p))
        return e;
    bool anyCommand = false;
    bool titled = false;
    bool cutTitle = false;
    // Each pass takes one line end, title or command. The title and command parsers stop at the
    // line end without consuming it, so it comes back here.
    while (p.tok.kind != TokenKind::End) {
        if (p.tok.kind == TokenKind::Newline) {
            if (auto e = advance(p))
                return e;
            continue;
        }
        if (p.tok.kind != TokenKind::Ident)
            return error(p, "expected a command name or 'title'");
        // Tested before the title case, so a second title after a cut one gets this message too.
        // Blank lines may still follow.
        if (cutTitle)
            return error(p, "a title cut short is the end of the macro: nothing can follow it");
        if (p.tok.text == "title") {
            if (titled || anyCommand)
                return error(p, titled ? "a macro has one title" : "the title must come before the first command");
            titled = true;
            if (auto e = parseTitle(p, out, cutTitle))
                return e;
        } else {
            anyCommand = true;
            if (auto e = parseCommand(p, out))
                return e;
        }
    }
    return std::nullopt;
}

} // namespace

AssembleResult assembleMacro(std::string_view text)
{
    AssembleResult result;
    Parser parser{Lexer{text}, Token{}};
    if (auto e = parseMacro(parser, result.bytes)) {
        // Commands before the faulty one are already in bytes; dropping them keeps part of a macro
        // from being taken for a whole one.
        result.bytes.clear();
        result.line = e->line;
        result.column = e->column;
        // Reads like 3:7: unknown command 'Foo', with the line first and then the column.
        result.error = std::to_string(e->line) + ":" + std::to_string(e->column) + ": " + e->message;
        return result;
    }
    result.ok = true;
    return result;
}

} // namespace macro
